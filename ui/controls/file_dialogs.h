#pragma once
// File and folder choosers: a file dialog with an optional encoding choice
// and multi-selection, an extended one that appends its default extension
// and asks before overwriting, a folder picker with a new-folder button and
// an acceptance check, and helpers that run them for a dialog's edit,
// insist on an existing folder, or pick a file name relative to a base.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "platform/ui/file_chooser.h"
#include "platform/ui/window.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API IKeloCheckFolderSelectable {
 public:
  virtual ~IKeloCheckFolderSelectable() = default;
  virtual bool ok(pathname& folder) = 0;
};

class KELOVIEW_API CKeloFileDialog {
 public:
  static constexpr kwin::DWORD default_open_flags = 0x80180C;
  static constexpr kwin::DWORD default_save_flags = 0x80080E;

  CKeloFileDialog(int open, const char16_t* defaultExt = nullptr, const char16_t* fileName = nullptr,
                  const char16_t* filter = nullptr, kwin::DWORD flags = kwin::DWORD(-1), kwin::CWnd* parent = nullptr,
                  kwin::DWORD size = 0);
  virtual ~CKeloFileDialog();
  CKeloFileDialog(const CKeloFileDialog&) = delete;
  CKeloFileDialog& operator=(const CKeloFileDialog&) = delete;

  virtual std::int64_t DoModal();
  // Starts in the folder and writes back the folder of the chosen file.
  virtual std::int64_t DoModal(pathname& folder);
  bool GetFiles(std::vector<pathname>& files) const;
  virtual CKeloString GetPathName() const;
  unsigned GenerateControlId() { return static_cast<unsigned>(++m_nextControlId); }
  // Ends the running chooser, confirmed or not.
  void Close(bool ok);
  virtual void OnButtonClicked(unsigned id);
  // Nonzero refuses the name and keeps the dialog open.
  virtual int OnFileNameOK() { return 0; }

  // -1: no encoding choice; 0 (system) or 65001 (UTF-8) offer it.
  int m_codePage = -1;
  std::function<void(unsigned)> m_buttonCallback;
  kwin::DWORD m_flags;
  pathname m_initialDir;
  CKeloString m_title;

 protected:
  bool IsOpen() const { return m_open; }
  const CKeloString& DefaultExt() const { return m_defaultExt; }
  // The choice being confirmed (inside OnFileNameOK) or the last confirmed.
  const CKeloString& ChosenPath() const { return m_chosen; }
  virtual void PrepareRequest(kwin::chooser_request& request);
  virtual void OnButton(unsigned id, kwin::chooser_session& session);
  kwin::chooser_session* Session() const { return m_session; }
  kwin::CWnd* Parent() const { return m_parent; }

 private:
  int m_open;
  CKeloString m_defaultExt;
  CKeloString m_fileName;
  CKeloString m_filter;
  kwin::CWnd* m_parent;
  int m_nextControlId = 1;
  CKeloString m_chosen;
  std::vector<pathname> m_results;
  kwin::chooser_session* m_session = nullptr;
};

class KELOVIEW_API CKeloFileDialogEx : public CKeloFileDialog {
 public:
  enum : kwin::DWORD { ensure_extension = 1, ask_overwrite = 2 };
  CKeloFileDialogEx(int open, const char16_t* defaultExt, const char16_t* fileName, const char16_t* filter,
                    kwin::DWORD extFlags, kwin::DWORD flags = kwin::DWORD(-1), kwin::CWnd* parent = nullptr,
                    kwin::DWORD size = 0);
  std::int64_t DoModal() override;
  std::int64_t DoModal(pathname& folder) override;
  CKeloString GetPathName() const override;
  int OnFileNameOK() override;
  kwin::DWORD ExtendedFlags() const { return m_extFlags; }

 private:
  void PrepareFlags();
  kwin::DWORD m_extFlags;
};

class KELOVIEW_API CKeloFolderPickerDialog : public CKeloFileDialog {
 public:
  CKeloFolderPickerDialog(const char16_t* initialFolder = nullptr, kwin::DWORD flags = kwin::DWORD(-1),
                          kwin::CWnd* parent = nullptr, IKeloCheckFolderSelectable* check = nullptr,
                          bool newFolderButton = false);
  bool IsEnabled() const { return true; }
  CKeloString GetPathName() const override;
  int OnFileNameOK() override;
  void OnButtonClicked(unsigned id) override;
  const CKeloString& CreatedFolder() const { return m_createdFolder; }

 protected:
  void PrepareRequest(kwin::chooser_request& request) override;

 private:
  IKeloCheckFolderSelectable* m_check;
  CKeloString m_createdFolder;
  bool m_newFolderButton;
};

class KELOVIEW_API CKeloCheckOverwriteFolder : public IKeloCheckFolderSelectable {
 public:
  explicit CKeloCheckOverwriteFolder(const CKeloString& fileName) : m_fileName(fileName) {}
  bool ok(pathname& folder) override;

 private:
  CKeloString m_fileName;
};

KELOVIEW_API pathname KeloBrowseFolder(kwin::CWnd* parent, const char16_t* initialFolder, const char16_t* title,
                                       IKeloCheckFolderSelectable* check, bool newFolderButton);
KELOVIEW_API pathname KeloBrowseFolder(kwin::CWnd* parent, const pathname& initialFolder, const char16_t* title,
                                       IKeloCheckFolderSelectable* check, bool newFolderButton);
KELOVIEW_API bool KeloBrowseFolder(kwin::CWnd* dialog, unsigned editId, const char16_t* title,
                                   IKeloCheckFolderSelectable* check, const pathname& defaultFolder,
                                   bool newFolderButton);
KELOVIEW_API bool KeloSelectSpecificFolder(pathname& folder, const char16_t* name, IKeloCheckFolderSelectable* check,
                                           kwin::CWnd* parent);
KELOVIEW_API bool KeloBrowseFileName(kwin::CWnd* dialog, unsigned editId, int open, const char16_t* defaultExt,
                                     const char16_t* filter, const pathname& base, kwin::DWORD flags, bool relative);

}  // namespace Kelo
