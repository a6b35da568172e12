#pragma once
// Kelo::CKeloSaveProjectDialog: the name and location of a project saved
// into a folder of its own. The guide under the fields shows the folder the
// project will go to; Save is enabled once both fields hold text. OK checks
// the name, asks before creating a missing location and before saving into
// an existing project folder.
#include "kernel/foundation/pathname.h"
#include "ui/controls/auto_complete.h"
#include "ui/controls/kelo_dialog.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloSaveProjectDialog : public CKeloDialog {
 public:
  enum : unsigned {
    IDD = 2019,
    IDC_BTN_REF = 3000,
    IDC_EDT_NAME = 3083,
    IDC_EDT_LOCATION = 3084,
    IDC_STC_GUIDE = 3085,
  };

  CKeloSaveProjectDialog();
  explicit CKeloSaveProjectDialog(wxWindow* parent);
  ~CKeloSaveProjectDialog() override;

  // Set before the run, read after OK.
  CKeloString m_name;
  pathname m_location;

  // The folder the name edit completes in (the folder last shown).
  const pathname& CompletionFolder() const { return m_completionFolder; }

  // A name without the blanks and dots around it.
  static CKeloString TrimName(const CKeloString& text);
  // The location as a full path with a trailing separator; empty stays empty.
  static pathname TargetFolder(const CKeloString& location);

  void OnEnChangeEdit();
  void OnBnClickedBtnRef();

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(kwin::CDataExchange* dx) override;
  bool OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  CKeloAutoCompleteListEditCtrl m_nameEdit;
  CKeloAutoCompleteListEditCtrl m_locationEdit;
  pathname m_completionFolder;
};

}  // namespace Kelo
