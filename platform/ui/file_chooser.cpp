/*
 * Runs a file or folder dialog again and again until the user cancels or the caller's accept takes
 * the choice. Each round builds a fresh dialog from the request and a starting folder and name; a
 * refused choice, or a completed name that already exists, replaces those two before the next
 * round. Callers get the chooser from current_file_chooser, which prefers an installed one to the
 * toolkit's. Two helpers work on text alone: one completes a name with its extension, the other
 * finds the filter entry that fits it.
 */
#include "platform/ui/file_chooser.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filedlgcustomize.h>
#include <wx/filename.h>

#include <algorithm>

#include "platform/ui/window.h"
#include "platform/ui/wx_text.h"

namespace kwin {

namespace {

using kwin::to_wx;

using kwin::from_wx;

// The file choosers' size: the list shows its name, size and date columns.
const wxSize chooser_size(860, 600);

// "Text|pattern|...||" becomes the toolkit's wildcard "Text|pattern|...".
wxString wildcard(const std::u16string& filter) {
  // "Text|*.a||" becomes "Text|*.a"; a filter that is empty or all bars falls back to the
  // toolkit's default wildcard.
  std::u16string f = filter;
  while (!f.empty() && f.back() == u'|') f.pop_back();
  return f.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : to_wx(f);
}

// The encoding choice through the dialog's customisation.
class choice_hook : public wxFileDialogCustomizeHook {
 public:
  // Starting from the request's index means selected() still has an answer when no choice control
  // is made.
  explicit choice_hook(const chooser_request& r) : m_request(r), m_selected(r.choice_selected) {}
  void AddCustomControls(wxFileDialogCustomize& c) override {
    if (!m_request.choice_items.empty()) {
      c.AddStaticText(to_wx(m_request.choice_label));
      wxArrayString items;
      for (const auto& i : m_request.choice_items) items.push_back(to_wx(i));
      m_choice = c.AddChoice(items.size(), items.begin());
      if (m_selected >= 0) m_choice->SetSelection(m_selected);
    }
  }
  void TransferDataFromCustomControls() override {
    if (m_choice) m_selected = m_choice->GetSelection();
  }
  int selected() const { return m_selected; }

 private:
  // Held by reference, so the request must outlive the hook; run keeps each hook within one round.
  const chooser_request& m_request;
  wxFileDialogChoice* m_choice = nullptr;
  int m_selected;
};

class toolkit_chooser : public file_chooser {
 public:
  void run(const chooser_request& request, chooser_result& result,
           const std::function<bool(const std::u16string&)>& accept,
           const std::function<void(unsigned, chooser_session&)>&) override {
    wxWindow* parent = window_of(request.parent);
    // Our paths may hold either separator; the toolkit takes '/'.
    std::u16string dir = request.initial_dir, name = request.initial_name;
    std::replace(dir.begin(), dir.end(), u'\\', u'/');
    std::replace(name.begin(), name.end(), u'\\', u'/');
    // Reset first, so that a cancelled run leaves IDCANCEL and no paths even in a result used
    // before.
    result = chooser_result{};
    result.choice_selected = request.choice_selected;
    // A refused choice opens the chooser again where it was made.
    for (;;) {
      std::vector<std::u16string> paths;
      if (request.what == chooser_request::kind::folder) {
        // The toolkit's folder dialog offers its own new-folder button.
        wxDirDialog d(parent, to_wx(request.title), to_wx(dir), wxDD_DEFAULT_STYLE);
        if (d.ShowModal() != wxID_OK) return;
        paths.push_back(from_wx(d.GetPath()));
      } else {
        long style = request.what == chooser_request::kind::open_file ? wxFD_OPEN : wxFD_SAVE;
        if (request.flags & OFN_FILEMUSTEXIST) style |= wxFD_FILE_MUST_EXIST;
        if (request.flags & OFN_OVERWRITEPROMPT) style |= wxFD_OVERWRITE_PROMPT;
        if (request.flags & OFN_ALLOWMULTISELECT) style |= wxFD_MULTIPLE;
        // The sense is reversed here: the toolkit changes the working directory only when asked,
        // the request's flag forbids it.
        if (!(request.flags & OFN_NOCHANGEDIR)) style |= wxFD_CHANGE_DIR;
        wxFileDialog d(parent, to_wx(request.title), to_wx(dir), to_wx(name), wildcard(request.filter), style);
        // A name offered for saving shows under the filter of its type.
        if (request.what == chooser_request::kind::save_file)
          if (const int index = filter_index_for(request.filter, name); index > 0) d.SetFilterIndex(index);
        // The toolkit's own first size cuts the list's last column short.
        d.SetSize(d.FromDIP(chooser_size));
        choice_hook hook(request);
        // The dialog calls back into the hook while it is shown, so the hook must live until
        // ShowModal returns.
        d.SetCustomizeHook(hook);
        const int r = d.ShowModal();
        // Read before the cancel check, so the choice is reported whatever button ended the
        // dialog.
        result.choice_selected = hook.selected();
        if (r != wxID_OK) return;
        wxArrayString chosen;
        if (style & wxFD_MULTIPLE)
          d.GetPaths(chosen);
        else
          chosen.push_back(d.GetPath());
        for (const wxString& p : chosen) paths.push_back(from_wx(p));
        if (request.what == chooser_request::kind::save_file && paths.size() == 1) {
          const std::u16string named = with_default_extension(paths.front(), request.default_ext);
          // The toolkit asked about overwriting the name as typed: a file of
          // the full name opens the chooser again on it, so that its own
          // question comes before anything is replaced.
          if (named != paths.front() && (style & wxFD_OVERWRITE_PROMPT) && wxFileName::Exists(to_wx(named))) {
            // With the extension "txt", typing "plan" while "plan.txt" exists reopens the dialog
            // on "plan.txt". Confirming that name leaves it unchanged by with_default_extension,
            // so the loop does not come back here for it.
            const wxFileName full(to_wx(named));
            dir = from_wx(full.GetPath());
            name = from_wx(full.GetFullName());
            continue;
          }
          paths.front() = named;
        }
      }
      if (paths.empty()) return;
      // Only the first path is put to accept, even when several were chosen; without an accept
      // function the choice stands.
      if (!accept || accept(paths.front())) {
        result.result = IDOK;
        result.paths = paths;
        return;
      }
      const wxFileName refused(to_wx(paths.front()));
      // A refused folder becomes the next starting folder with no name, while a refused file is
      // split: "/a/b.txt" reopens in "/a" with "b.txt" filled in.
      dir = from_wx(request.what == chooser_request::kind::folder ? refused.GetFullPath() : refused.GetPath());
      name = request.what == chooser_request::kind::folder ? std::u16string() : from_wx(refused.GetFullName());
    }
  }
};

// Not owned: nothing here deletes it, so whoever installs a chooser must keep it alive until
// another or null takes its place.
file_chooser* g_installed = nullptr;

}  // namespace

std::u16string with_default_extension(const std::u16string& path, const std::u16string& ext) {
  std::u16string suffix = ext;
  while (!suffix.empty() && suffix.front() == u'.') suffix.erase(suffix.begin());
  const std::size_t slash = path.find_last_of(u"/\\");
  const std::size_t base = slash == std::u16string::npos ? 0 : slash + 1;
  // The dot is sought from the last part on, so one in a folder name does not count: "a.b/plan"
  // with "txt" gives "a.b/plan.txt". A path ending in a separator has no name to complete.
  if (suffix.empty() || base >= path.size() || path.find(u'.', base) != std::u16string::npos) return path;
  return path + u"." + suffix;
}

int filter_index_for(const std::u16string& filter, const std::u16string& name) {
  const std::size_t slash = name.find_last_of(u"/\\");
  const std::size_t dot = name.rfind(u'.');
  if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return -1;
  const auto lower = [](std::u16string s) {
    for (char16_t& c : s)
      if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    return s;
  };
  // Only the last extension counts: "Plan.tar.GZ" looks for "*.gz". A name ending in a dot yields
  // "*." and is turned away below.
  const std::u16string wanted = u"*" + lower(name.substr(dot));
  if (wanted == u"*.") return -1;
  // Text and patterns alternate; the patterns are the odd fields.
  std::size_t at = 0;
  for (int field = 0; at <= filter.size(); ++field) {
    const std::size_t bar = std::min(filter.find(u'|', at), filter.size());
    const std::u16string part = filter.substr(at, bar - at);
    if (field % 2 == 1) {
      if (part.empty()) break;
      for (std::size_t p = 0; p <= part.size();) {
        const std::size_t semi = std::min(part.find(u';', p), part.size());
        // Text and patterns share an entry, so halving the field number gives its index: in
        // "A|*.a|B|*.b;*.c||" the name "x.c" matches in field 3, which is entry 1.
        if (lower(part.substr(p, semi - p)) == wanted) return field / 2;
        p = semi + 1;
      }
    } else if (part.empty()) {
      // The closing double bar leaves an empty text field, which ends the scan.
      break;
    }
    at = bar + 1;
  }
  return -1;
}

chooser_session::~chooser_session() = default;
file_chooser::~file_chooser() = default;

file_chooser& current_file_chooser() {
  static toolkit_chooser toolkit;
  return g_installed ? *g_installed : toolkit;
}

file_chooser* set_file_chooser(file_chooser* chooser) {
  file_chooser* previous = g_installed;
  g_installed = chooser;
  return previous;
}

}  // namespace kwin
