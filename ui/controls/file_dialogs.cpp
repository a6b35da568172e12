/*
 * Runs the platform's file chooser for opening, saving and picking folders, and wraps it in
 * helpers that read and write a dialog's edit field. DoModal turns the members into a
 * chooser_request through the virtual PrepareRequest, runs the chooser, and copies the outcome
 * back. While the chooser runs, it calls back into OnFileNameOK, which can refuse a choice, and
 * OnButton, during which m_session points to the live session. The derived dialogs work by
 * overriding these steps and GetPathName, so callers should take the path from GetPathName after
 * IDOK.
 */
#include "ui/controls/file_dialogs.h"

#include "kernel/foundation/message_box.h"
#include "ui/framework/keloview_resources.h"

namespace Kelo {

using namespace kwin;

namespace {

std::u16string std16(const CKeloString& s) { return std::u16string(s.GetString(), static_cast<std::size_t>(s.GetLength())); }
CKeloString kstr(const std::u16string& s) { return CKeloString(std::u16string_view(s)); }
// Lets optional arguments be null: a missing one is kept as an empty string.
CKeloString text_or_empty(const char16_t* s) { return s ? CKeloString(s) : CKeloString(); }

// A null argument selects the plain text, otherwise the argument is formatted into it. Returns the
// id of the button pressed.
int message(unsigned textId, const char16_t* argument, unsigned style) {
  const CKeloString text = argument ? keloview_resources().formatString(textId, argument)
                                    : keloview_resources().getString(textId);
  return KeloMessageBox(text.GetString(), style);
}

// Passes the running chooser's state to the folder picker's button.
struct session_scope {
  session_scope(chooser_session*& slot, chooser_session& s) : m_slot(slot) { m_slot = &s; }
  // Runs on every way out of the button handler, so m_session never outlives the session reference
  // it was taken from.
  ~session_scope() { m_slot = nullptr; }
  chooser_session*& m_slot;
};

}  // namespace

// A flags value of DWORD(-1) means "not given" and picks the open or save defaults; 0 is taken
// literally as no flags. The last parameter has no effect.
CKeloFileDialog::CKeloFileDialog(int open, const char16_t* defaultExt, const char16_t* fileName, const char16_t* filter,
                                 DWORD flags, CWnd* parent, DWORD)
    : m_flags(flags != DWORD(-1) ? flags : open ? default_open_flags : default_save_flags),
      m_open(open),
      m_defaultExt(text_or_empty(defaultExt)),
      m_fileName(text_or_empty(fileName)),
      m_filter(text_or_empty(filter)),
      m_parent(parent) {}

CKeloFileDialog::~CKeloFileDialog() = default;

// Fills in all but the encoding choice, which DoModal adds afterwards. Overrides call this first
// and then replace what differs, as the folder picker does.
void CKeloFileDialog::PrepareRequest(chooser_request& r) {
  r.what = m_open ? chooser_request::kind::open_file : chooser_request::kind::save_file;
  r.parent = m_parent ? m_parent->GetSafeHwnd() : HWND{};
  r.title = std16(m_title);
  // A chooser without a title would leave its window's caption empty.
  if (r.title.empty())
    r.title = std16(keloview_resources().getString(m_open ? keloview_text::fileOpenTitle : keloview_text::fileSaveTitle));
  r.initial_dir = std16(m_initialDir.string());
  r.initial_name = std16(m_fileName);
  r.default_ext = std16(m_defaultExt);
  r.filter = std16(m_filter);
  r.flags = m_flags;
}

std::int64_t CKeloFileDialog::DoModal() {
  chooser_request request;
  PrepareRequest(request);
  // Code page 0 preselects item 0 and 65001 item 1. Any other value becomes -1, which also keeps
  // the code after the run from writing a choice back.
  if (m_codePage == 0 || m_codePage == 65001) {
    GenerateControlId();  // the group that holds the choice
    request.choice_label = std16(keloview_resources().getString(keloview_text::labelCharEncoding));
    request.choice_items = {u"ANSI", u"UTF-8"};
    request.choice_selected = m_codePage == 0 ? 0 : 1;
  } else {
    m_codePage = -1;
  }
  chooser_result result;
  m_results.clear();
  current_file_chooser().run(
      request, result,
      [this](const std::u16string& path) {
        // Stored before the question is put, because the OnFileNameOK overrides read the candidate
        // through ChosenPath or GetPathName. A refused path stays here until the next one replaces
        // it.
        m_chosen = kstr(path);
        return OnFileNameOK() == 0;
      },
      [this](unsigned id, chooser_session& s) {
        session_scope scope(m_session, s);
        OnButton(id, s);
      });
  // The choice counts whatever the result.
  if (m_codePage != -1 && (result.choice_selected == 0 || result.choice_selected == 1))
    m_codePage = result.choice_selected == 0 ? 0 : 65001;
  if (result.result == kwin::IDOK) {
    for (const std::u16string& p : result.paths) m_results.emplace_back(kstr(p));
    // With several files chosen, the first one becomes the path GetPathName works from.
    if (!result.paths.empty()) m_chosen = kstr(result.paths.front());
  }
  return result.result;
}

std::int64_t CKeloFileDialog::DoModal(pathname& folder) {
  // A folder that is empty or does not exist is ignored, and the dialog starts in m_initialDir as
  // set before.
  if (!folder.empty() && folder.is_directory()) m_initialDir = folder;
  // A virtual call, so a derived DoModal() runs here too. Unless the result is IDOK, the caller's
  // folder is left untouched.
  const std::int64_t r = DoModal();
  if (r == kwin::IDOK) {
    const pathname first = (m_flags & OFN_ALLOWMULTISELECT) ? (m_results.empty() ? pathname() : m_results.front())
                                                            : pathname(GetPathName());
    if (!first.empty()) folder = first.dirname();
  }
  return r;
}

// The return value is true even when nothing was chosen, so test the list. Its paths are as the
// chooser gave them; an extension added by CKeloFileDialogEx shows only in GetPathName.
bool CKeloFileDialog::GetFiles(std::vector<pathname>& files) const {
  files.clear();
  for (const pathname& p : m_results)
    if (!p.empty()) files.push_back(p);
  return true;
}

CKeloString CKeloFileDialog::GetPathName() const { return m_chosen; }

// Takes effect only while a button is being handled, since m_session is null at other times. The
// current selection is passed on as the result.
void CKeloFileDialog::Close(bool ok) {
  if (m_session) m_session->close(ok, m_session->selection());
}

void CKeloFileDialog::OnButtonClicked(unsigned id) {
  if (m_buttonCallback) m_buttonCallback(id);
}

// Drops the session argument; handlers further down reach the same session through Session().
void CKeloFileDialog::OnButton(unsigned id, chooser_session&) { OnButtonClicked(id); }

CKeloFileDialogEx::CKeloFileDialogEx(int open, const char16_t* defaultExt, const char16_t* fileName,
                                     const char16_t* filter, DWORD extFlags, DWORD flags, CWnd* parent, DWORD size)
    : CKeloFileDialog(open, defaultExt, fileName, filter, flags, parent, size), m_extFlags(extFlags) {}

// Must run before PrepareRequest copies m_flags. With ensure_extension and a default extension,
// the overwrite question moves from the chooser to OnFileNameOK. Running it twice does no harm:
// the second pass finds the flag cleared and ask_overwrite already set.
void CKeloFileDialogEx::PrepareFlags() {
  if (m_flags & OFN_OVERWRITEPROMPT) m_extFlags |= ask_overwrite;
  // The dialog asks itself, about the name with the extension added.
  if ((m_extFlags & ensure_extension) && !DefaultExt().IsEmpty()) m_flags &= ~OFN_OVERWRITEPROMPT;
}

std::int64_t CKeloFileDialogEx::DoModal() {
  PrepareFlags();
  return CKeloFileDialog::DoModal();
}

// The base version calls the virtual DoModal(), so PrepareFlags runs a second time on this path.
std::int64_t CKeloFileDialogEx::DoModal(pathname& folder) {
  PrepareFlags();
  return CKeloFileDialog::DoModal(folder);
}

CKeloString CKeloFileDialogEx::GetPathName() const {
  CKeloString path = CKeloFileDialog::GetPathName();
  if (!(m_extFlags & ensure_extension) || DefaultExt().IsEmpty()) return path;
  // Only the part after the last dot is compared, ignoring case, so the default extension is given
  // without its dot. For "txt", "a" becomes "a.txt", "a.TXT" stays, and "a.doc" becomes
  // "a.doc.txt".
  const int dot = path.ReverseFind(u'.');
  if (dot < 0 || path.Mid(dot + 1).CompareNoCase(DefaultExt()) != 0) path.AppendFormat(u".%s", DefaultExt().GetString());
  return path;
}

int CKeloFileDialogEx::OnFileNameOK() {
  if (CKeloFileDialog::OnFileNameOK()) return 1;
  // While OFN_OVERWRITEPROMPT is still set the question is left to the chooser, so that the user
  // is not asked twice.
  if ((m_flags & OFN_OVERWRITEPROMPT) || !(m_extFlags & ask_overwrite)) return 0;
  const CKeloString path = GetPathName();
  if (!pathname(path).exists()) return 0;
  // Any answer but Yes refuses the name and keeps the dialog open for another.
  return message(keloview_text::overwritePrompt, path.GetString(), MB_ICONEXCLAMATION | MB_YESNO) == IDYES ? 0 : 1;
}

CKeloFolderPickerDialog::CKeloFolderPickerDialog(const char16_t* initialFolder, DWORD flags, CWnd* parent,
                                                 IKeloCheckFolderSelectable* check, bool newFolderButton)
    : CKeloFileDialog(1, nullptr, nullptr, nullptr, flags == DWORD(-1) ? 0x800008 : flags, parent),
      m_check(check),
      m_newFolderButton(newFolderButton) {
  if (initialFolder) m_initialDir = initialFolder;
}

void CKeloFolderPickerDialog::PrepareRequest(chooser_request& r) {
  CKeloFileDialog::PrepareRequest(r);
  r.what = chooser_request::kind::folder;
  r.initial_name.clear();
  if (m_newFolderButton) {
    r.button_id = 1;
    r.button_text = std16(keloview_resources().getString(keloview_text::newFolder));
  }
}

// A folder made with the button takes precedence over the path the chooser reported.
CKeloString CKeloFolderPickerDialog::GetPathName() const {
  return m_createdFolder.IsEmpty() ? CKeloFileDialog::GetPathName() : m_createdFolder;
}

int CKeloFolderPickerDialog::OnFileNameOK() {
  if (CKeloFileDialog::OnFileNameOK()) return 1;
  if (!m_check) return 0;
  // Uses ChosenPath, since GetPathName could return a created folder instead of the candidate. The
  // check works on a local copy, so changes it makes to the path are dropped.
  pathname chosen(ChosenPath());
  return m_check->ok(chosen) ? 0 : 1;
}

// The base call comes first, so m_buttonCallback hears of every button, including those not
// handled here. The new folder is the selected path or, with nothing selected, the typed name
// inside the folder being shown.
void CKeloFolderPickerDialog::OnButtonClicked(unsigned id) {
  CKeloFileDialog::OnButtonClicked(id);
  chooser_session* s = Session();
  if (id != 1 || !s) return;
  // Forgets the folder of an earlier press, so that a failure below cannot leave it as the result.
  m_createdFolder.Empty();
  pathname path(kstr(s->selection()));
  if (path.empty()) {
    const pathname folder(kstr(s->folder()));
    if (folder.empty()) return;
    const std::u16string name = s->name_text();
    if (name.empty()) {
      message(keloview_text::noNewFolderName, nullptr, MB_ICONEXCLAMATION | MB_OK);
      return;
    }
    path = folder + u"\\" + pathname(kstr(name));
  }
  if (path.mkdirheir()) {
    // A refused folder stays on disk and the picker stays open.
    if (!m_check || m_check->ok(path)) {
      // Taken after the check has run, so a path the check has altered is the one returned.
      m_createdFolder = path.string();
      s->close(true, std16(m_createdFolder));
    }
    return;
  }
  message(path.exists() ? keloview_text::folderIsNotADirectory : keloview_text::createFolderFailed, path.c_str(),
          MB_ICONEXCLAMATION | MB_OK);
}

// Accepts a folder if the named file may be written there: "C:\out" with "a.txt" asks about
// "C:\out\a.txt". Without a file name, any folder that is not empty will do. The path is built on
// a copy, so the caller's folder does not change.
bool CKeloCheckOverwriteFolder::ok(pathname& folder) {
  if (folder.empty()) return false;
  if (m_fileName.IsEmpty()) return true;
  pathname p = folder;
  if (!p.has_trail_sepchar()) p += u"/";
  p += pathname(m_fileName);
  p.slash_to_backsl();
  return p.query_write_file(true, nullptr);
}

// An empty result means the picker was not confirmed; the callers below test for that.
pathname KeloBrowseFolder(CWnd* parent, const char16_t* initialFolder, const char16_t* title,
                          IKeloCheckFolderSelectable* check, bool newFolderButton) {
  CKeloFolderPickerDialog dlg(initialFolder, 0x800008, parent, check, newFolderButton);
  dlg.m_title = text_or_empty(title);
  if (dlg.DoModal() != kwin::IDOK) return {};
  return pathname(dlg.GetPathName());
}

pathname KeloBrowseFolder(CWnd* parent, const pathname& initialFolder, const char16_t* title,
                          IKeloCheckFolderSelectable* check, bool newFolderButton) {
  return KeloBrowseFolder(parent, initialFolder.c_str(), title, check, newFolderButton);
}

bool KeloBrowseFolder(CWnd* dialog, unsigned editId, const char16_t* title, IKeloCheckFolderSelectable* check,
                      const pathname& defaultFolder, bool newFolderButton) {
  if (!dialog) return false;
  const HWND edit = dialog->GetDlgItem(static_cast<int>(editId));
  CKeloString text = kstr(GetWindowText(edit));
  text.Trim();
  const pathname initial = text.IsEmpty() ? defaultFolder : pathname(text);
  const pathname chosen = KeloBrowseFolder(dialog, initial, title, check, newFolderButton);
  // True is returned only when the edit gets a new folder. Cancelling or choosing the folder
  // already entered leaves the text alone.
  if (chosen.empty() || chosen == pathname(text)) return false;
  SetWindowText(edit, std16(chosen.string()));
  return true;
}

// Repeats until folder names an existing directory or the user cancels. folder is changed along
// the way, so after false it may hold another path or be empty. The check applies only to folders
// picked by browsing; one that exists at the start is accepted without it.
bool KeloSelectSpecificFolder(pathname& folder, const char16_t* name, IKeloCheckFolderSelectable* check,
                              CWnd* parent) {
  // The cast selects the constructor taking const void* rather than one taking a string.
  const pathname app_folder = pathname(static_cast<const void*>(nullptr)).dirname();
  folder = folder.combine(app_folder);
  if (!folder.empty()) folder = folder.get_full_pathname();
  const char16_t* what = name ? name : u"";
  for (;;) {
    bool browse = false;
    if (folder.empty()) {
      if (message(keloview_text::folderNotSpecified, what, MB_ICONEXCLAMATION | MB_OKCANCEL) != IDOK) return false;
      browse = true;
    } else if (folder.exists()) {
      if (folder.is_directory()) return true;
      if (message(keloview_text::folderIsNotADirectory, folder.c_str(), MB_ICONEXCLAMATION | MB_OKCANCEL) != IDOK)
        return false;
      browse = true;
    } else {
      const int answer = message(keloview_text::folderNotExists, folder.c_str(), MB_ICONQUESTION | MB_YESNOCANCEL);
      if (answer == IDCANCEL) return false;
      if (answer == IDYES) {
        // After creating the folder, the loop starts over, so success is still decided by the
        // directory test above.
        if (folder.mkdirheir()) continue;
        if (message(keloview_text::createFolderFailed_selectOther, folder.c_str(), MB_ICONEXCLAMATION | MB_OKCANCEL) !=
            IDOK)
          return false;
      }
      browse = true;
    }
    if (browse) {
      const CKeloString title = keloview_resources().formatString(keloview_text::selectSpecificFolder, what);
      // The choice is not returned directly but goes through the same tests in the next round.
      folder = KeloBrowseFolder(parent, folder, title.GetString(), check, false);
      if (folder.empty()) return false;
    }
  }
}

bool KeloBrowseFileName(CWnd* dialog, unsigned editId, int open, const char16_t* defaultExt, const char16_t* filter,
                        const pathname& base, DWORD flags, bool relative) {
  if (!dialog) return false;
  const HWND edit = dialog->GetDlgItem(static_cast<int>(editId));
  CKeloString text = kstr(GetWindowText(edit));
  text.Trim();
  pathname dir, file;
  if (!text.IsEmpty()) {
    // The text is read relative to base: "src\a.cpp" with base "C:\proj" starts the dialog in
    // "C:\proj\src" with "a.cpp" filled in. A directory gives only the starting place.
    const pathname full = pathname(text).combine(base).get_full_pathname();
    if (full.is_directory())
      dir = full;
    else
      full.split(dir, file);
  }
  if (!dir.empty()) dir.append_sepchar_gracefully(u'\\');
  CKeloFileDialog dlg(open, defaultExt, file.empty() ? nullptr : file.c_str(), filter, flags, dialog);
  dlg.m_initialDir = dir.empty() && !base.empty() ? base : dir;
  if (dlg.DoModal() != kwin::IDOK) return false;
  pathname chosen(dlg.GetPathName());
  if (relative && !base.empty()) chosen = chosen.get_relative_pathname(base);
  // Unlike the folder version, a confirmed choice is written and reported as true even if it
  // equals the old text.
  SetWindowText(edit, std16(chosen.string()));
  return true;
}

}  // namespace Kelo
