/*
 * Links toolkit edits to the program's own objects in two ways. SetTextCompletion wraps a
 * completion source in a toolkit completer, which asks the source for candidates for the typed
 * prefix; the file-system source answers from a directory listing. RouteKeysToObject turns a few
 * key presses into WM_KEYDOWN calls on the window's object.
 */
#include "platform/ui/text_completion.h"

#include <wx/textcompleter.h>
#include <wx/textentry.h>
#include <wx/window.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "kernel/foundation/kelo_string.h"
#include "platform/ui/wx_text.h"

namespace kwin {

namespace {

using kwin::to_wx;

using kwin::from_wx;

class completer : public wxTextCompleterSimple {
 public:
  // Shares ownership, so the source lives as long as the completer; a working folder changed later
  // counts from the next request.
  explicit completer(std::shared_ptr<completion_source> source) : m_source(std::move(source)) {}
  void GetCompletions(const wxString& prefix, wxArrayString& res) override {
    for (const std::u16string& c : m_source->complete(from_wx(prefix))) res.push_back(to_wx(c));
  }

 private:
  std::shared_ptr<completion_source> m_source;
};

bool is_sep(char16_t c) { return c == u'/' || c == u'\\'; }

}  // namespace

completion_source::~completion_source() = default;

std::vector<std::u16string> filesystem_completion::complete(const std::u16string& typed) {
  std::vector<std::u16string> out;
  if (typed.empty()) return out;
  // Splits after the last separator: "src/ma" gives the folder part "src/" and the rest "ma".
  // Offers repeat the folder part as typed, for example "src/main.cpp".
  std::size_t cut = typed.size();
  while (cut > 0 && !is_sep(typed[cut - 1])) --cut;
  const std::u16string folder_part = typed.substr(0, cut), rest = typed.substr(cut);
  std::u16string folder = folder_part.empty() ? u"." : folder_part;
  const bool absolute = is_sep(typed[0]);
  if (!absolute) {
    if (m_folder.empty()) return out;
    folder = m_folder + u"/" + folder_part;
  }
  std::u16string native = folder;
  std::replace(native.begin(), native.end(), u'\\', u'/');
  std::error_code ec;
  const std::filesystem::path dir(Kelo::to_utf8(CKeloString(std::u16string_view(native))));
  // A folder that cannot be opened gives no offers; an error during the walk ends it but keeps
  // those found.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::u16string name = Kelo::from_utf8(it->path().filename().string()).GetString();
    if (name.compare(0, rest.size(), rest) != 0) continue;
    // Has its own error code, so an entry of unknown kind is offered without a slash and the walk
    // goes on.
    std::error_code kind;
    const bool is_dir = it->is_directory(kind);
    out.push_back(folder_part + name + (is_dir ? u"/" : u""));
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool SetTextCompletion(HWND edit, std::shared_ptr<completion_source> source) {
  auto* entry = dynamic_cast<wxTextEntry*>(window_of(edit));
  if (!entry || !source) return false;
  // The toolkit takes ownership of the completer.
  return entry->AutoComplete(new completer(std::move(source)));
}

// Call once per window, as each call binds another handler. The object is looked up at each key
// press, so it may be attached or replaced later.
void RouteKeysToObject(HWND hwnd) {
  wxWindow* w = window_of(hwnd);
  if (!w) return;
  w->Bind(wxEVT_KEY_DOWN, [hwnd](wxKeyEvent& e) {
    UINT vk = 0;
    switch (e.GetKeyCode()) {
      case WXK_TAB: vk = VK_TAB; break;
      case WXK_RETURN:
      case WXK_NUMPAD_ENTER: vk = VK_RETURN; break;
      case WXK_ESCAPE: vk = VK_ESCAPE; break;
      case WXK_UP: vk = VK_UP; break;
      case WXK_DOWN: vk = VK_DOWN; break;
      default: break;
    }
    CWnd* object = object_of(hwnd);
    if (vk && object && object->WindowProc(WM_KEYDOWN, vk, e.ShiftDown() ? KEYDATA_SHIFT : 0)) return;
    e.Skip();
  });
}

}  // namespace kwin
