#pragma once
// Edits that offer completions while the user types, and a push button that
// fills a file-name edit of its dialog through the file dialog. The edits
// complete file and folder names from the file system; Tab moves on to the
// next field (Shift+Tab back) as in any other edit.
#include <memory>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "platform/ui/text_completion.h"
#include "platform/ui/window.h"
#include "ui/keloview_export.h"

namespace Kelo {

// The parent's notice before the browse button opens its file dialog.
constexpr unsigned BN_KELO_BROWSE_PREPARE = 10000;

class KELOVIEW_API CKeloAutoCompleteEditCtrl : public kwin::CWnd {
 public:
  CKeloAutoCompleteEditCtrl() = default;
  // Binds the object to the dialog's edit.
  bool SubclassDlgItem(int id, const kwin::CWnd& parent);
  // Completes from source; false when there is no edit to complete in.
  bool Init(unsigned options, std::shared_ptr<kwin::completion_source> source);
  unsigned Options() const { return m_options; }
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 protected:
  bool PreTranslateMessage(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam);

 private:
  unsigned m_options = 0;
  bool m_initialised = false;
};

class KELOVIEW_API CKeloAutoCompleteListEditCtrl : public CKeloAutoCompleteEditCtrl {
 public:
  enum : unsigned { ACLO_NONE = 0, ACLO_CURRENTDIR = 1 };
  // File-system completion with the list options.
  bool Init(unsigned options, unsigned listOptions);
  // Relative names complete under the folder when it is an existing
  // directory; otherwise the list goes back to options 0. False before Init.
  bool SetCurrentWorkingDirectory(const pathname& folder);
  unsigned ListOptions() const { return m_listOptions; }
  const std::shared_ptr<kwin::filesystem_completion>& List() const { return m_list; }

 private:
  std::shared_ptr<kwin::filesystem_completion> m_list;
  unsigned m_listOptions = 0;
};

class KELOVIEW_API CKeloBrowseFileNameButton : public kwin::CWnd {
 public:
  CKeloBrowseFileNameButton(unsigned editId, int open, const CKeloString& defaultExt, const CKeloString& filter,
                            const pathname& initialDir, kwin::DWORD flags, bool relative);
  bool SubclassDlgItem(int id, const kwin::CWnd& parent);
  // A full path with a trailing '\' and backslashes only.
  void SetInitialDir(const pathname& folder);
  const pathname& InitialDir() const { return m_initialDir; }
  // The button's own click.
  void OnBnClicked();
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  unsigned m_editId;
  int m_open;
  CKeloString m_defaultExt;
  CKeloString m_filter;
  pathname m_initialDir;
  kwin::DWORD m_flags;
  bool m_relative;
};

}  // namespace Kelo
