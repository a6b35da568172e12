#pragma once
// Kelo::CKeloToolBarDialog: lists the frame's panes and tool bars with
// check boxes; OK shows or hides those whose box changed.
#include "platform/ui/list_ctrl.h"
#include "ui/controls/kelo_dialog.h"

namespace kwin {
class CBasePane;
}

namespace Kelo {

class CKeloModuleMgr;

class KELOVIEW_API CKeloToolBarDialog : public CKeloDialog {
 public:
  static constexpr unsigned IDD = 2008;
  static constexpr int list_id = 3035;

  CKeloToolBarDialog(CKeloModuleMgr& modules, wxWindow* parent);
  ~CKeloToolBarDialog() override;
  // Runs with the library's own templates and resource texts.
  std::intptr_t DoModal() override;
  kwin::CListCtrl& List() { return m_list; }

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(kwin::CDataExchange* dx) override;

 private:
  void insertItem(kwin::CBasePane* pane);

  CKeloModuleMgr& m_modules;
  kwin::CListCtrl m_list;
};

}  // namespace Kelo
