/*
 * Joins a docking pane to the dialog object that runs over its window. A message enters
 * content::WindowProc, goes to the pane's virtual DialogProc and by default comes back through
 * BaseProc to the dialog base, so a pane can step in before it. Initialisation, data exchange and
 * the layout table are forwarded to the pane in the same way. PostNcDestroy and the destructor can
 * both unregister the pane, guarded by m_registered.
 */
#include "ui/controls/kelo_pane_dialog.h"

#include <algorithm>

#include "ui/base/app_services.h"
#include "ui/controls/column_defs.h"

namespace Kelo {

// The dialog over the pane's window: a child window, whatever the template
// says; what a pane overrides reaches the pane.
class CKeloPaneDialog::content : public CKeloDialog {
 public:
  content(CKeloPaneDialog& owner, bool layout) : CKeloDialog(layout), m_owner(owner) {}
  kwin::DWORD CreationStyle(kwin::DWORD style) const override {
    return (style & ~(kwin::WS_POPUP | kwin::WS_CAPTION | kwin::WS_THICKFRAME | kwin::WS_SYSMENU)) | kwin::WS_CHILD;
  }
  bool OnInitDialog() override {
    CKeloDialog::OnInitDialog();
    return m_owner.OnInitDialog();
  }
  void DoDataExchange(kwin::CDataExchange* dx) override { m_owner.DoDataExchange(dx); }
  const CKeloLayoutMgr::LayoutInfo& GetLayoutInfo() const override { return m_owner.GetLayoutInfo(); }
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override {
    return m_owner.DialogProc(msg, wParam, lParam);
  }
  // Names the base class explicitly: a virtual call to WindowProc would return to DialogProc and
  // recurse without end.
  kwin::LRESULT BaseProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) {
    return CKeloDialog::WindowProc(msg, wParam, lParam);
  }
  // Enter and Esc in a pane close nothing.
  void OnOK() override {}
  void OnCancel() override {}

 private:
  CKeloPaneDialog& m_owner;
};

CKeloPaneDialog::CKeloPaneDialog(CKeloModule& module, bool layout)
    : m_module(module), m_content(std::make_unique<content>(*this, layout)) {}

CKeloPaneDialog::~CKeloPaneDialog() {
  KeloForgetActivePane(this);
  Undock();
  if (m_registered)
    KeloAppServices().UnregisterPane(m_module, this);
  m_content->DestroyWindow();
}

CKeloDialog& CKeloPaneDialog::Dialog() { return *m_content; }

const CKeloLayoutMgr::LayoutInfo& CKeloPaneDialog::GetLayoutInfo() const {
  // The table holds only its end row, so the layout manager finds neither a row nor a default;
  // flags 0 then centre each control, moving it by half the size change. Both objects are static
  // because a reference is returned.
  static const CKeloLayoutMgr::LayoutData data[] = {{CKeloLayoutMgr::END_ID, 0}};
  static const CKeloLayoutMgr::LayoutInfo info = {data, nullptr};
  return info;
}

kwin::LRESULT CKeloPaneDialog::DialogProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) {
  return m_content->BaseProc(msg, wParam, lParam);
}

bool CKeloPaneDialog::InitListColumns(resource_mgr& mgr, kwin::CListCtrl& list, int columnCount, bool scrollBar,
                                      int minWidth, int firstColumn) const {
  return Kelo::InitListColumns(mgr, m_templateId, list, columnCount, scrollBar, std::max(minWidth, 0), firstColumn);
}

bool CKeloPaneDialog::InitMatrixColumns(resource_mgr& mgr, CKeloMatrixCtrl& matrix, int columnCount, bool scrollBar,
                                        int minWidth, int firstColumn) const {
  return Kelo::InitMatrixColumns(mgr, m_templateId, matrix, columnCount, scrollBar, std::max(minWidth, 0),
                                 firstColumn);
}

void CKeloPaneDialog::PostNcDestroy() {
  if (m_registered)
    KeloAppServices().UnregisterPane(m_module, this);
  // Cleared so that the destructor, which may run later, does not unregister the pane a second
  // time.
  m_registered = false;
  kwin::CPaneDialog::PostNcDestroy();
}

void CKeloPaneDialog::OnUpdateCmdUI(kwin::CWnd* frame, bool disableIfNoHandler) {
  kwin::CPaneDialog::OnUpdateCmdUI(frame, disableIfNoHandler);
  KeloUpdateActivePane(this, IsActive());
}

}  // namespace Kelo
