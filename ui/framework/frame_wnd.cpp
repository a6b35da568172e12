#include "ui/framework/frame_wnd.h"

#include <algorithm>

#include "platform/ui/dock_manager.h"
#include "platform/ui/window_class.h"
#include "ui/controls/visual_manager.h"
#include "ui/framework/pane_layout.h"

namespace Kelo {

namespace {
CKeloFrameWnd* g_main_frame = nullptr;
}

active_view3d::~active_view3d() = default;

CKeloFrameWnd::CKeloFrameWnd() : m_paneLayout(std::make_unique<CKeloPaneLayout>(*this)) {
  if (!g_main_frame) g_main_frame = this;
  // The library's look draws the parts of custom controls.
  CKeloVisualManager::InstallAsDefault();
}

CKeloFrameWnd::~CKeloFrameWnd() {
  if (g_main_frame == this) g_main_frame = nullptr;
}

kwin::dock_manager* CKeloFrameWnd::EnableDocking() {
  if (!m_dockManager && GetWxWindow()) {
    m_dockManager = std::make_unique<kwin::dock_manager>(GetWxWindow());
    m_paneLayout->BindCloseEvents(*m_dockManager);
  }
  return m_dockManager.get();
}

void CKeloFrameWnd::RegisterPane(IKeloPane* pane) { m_paneLayout->RegisterPane(pane); }
void CKeloFrameWnd::UnregisterPane(IKeloPane* pane) { m_paneLayout->UnregisterPane(pane); }
const std::vector<IKeloPane*>& CKeloFrameWnd::GetPanes() const { return m_paneLayout->GetPanes(); }
void CKeloFrameWnd::LayoutPane(IKeloPane* pane) { m_paneLayout->LayoutPane(pane); }
int CKeloFrameWnd::GetInitialPaneSize(int side) const { return m_paneLayout->GetInitialPaneSize(side); }
void CKeloFrameWnd::SetInitialPaneSize(int side, int size) { m_paneLayout->SetInitialPaneSize(side, size); }
bool CKeloFrameWnd::RegisterOutputPane(IKeloOutputPane* pane) { return m_paneLayout->RegisterOutputPane(pane); }
void CKeloFrameWnd::UnregisterOutputPane(IKeloOutputPane* pane) { m_paneLayout->UnregisterOutputPane(pane); }
bool CKeloFrameWnd::CloseOutputPane(IKeloOutputPane* pane) { return m_paneLayout->CloseOutputPane(pane); }
void CKeloFrameWnd::EnumOutputPane(IKeloEnumOutputPaneListener& listener) { m_paneLayout->EnumOutputPane(listener); }
void CKeloFrameWnd::EnumOutputPane(const std::function<void(IKeloOutputPane*)>& fn) {
  m_paneLayout->EnumOutputPane(fn);
}
IKeloOutputPane* CKeloFrameWnd::FindOutputPane(const std::function<IKeloOutputPane*(IKeloOutputPane*)>& fn) {
  return m_paneLayout->FindOutputPane(fn);
}
bool CKeloFrameWnd::EnumOutputPaneUntilSuccess(const std::function<bool(IKeloOutputPane*)>& fn) {
  return m_paneLayout->EnumOutputPaneUntilSuccess(fn);
}
bool CKeloFrameWnd::OnCloseMiniFrame(wxWindow* miniFrame) { return m_paneLayout->OnCloseMiniFrame(miniFrame); }
bool CKeloFrameWnd::OnCloseDockingPane(kwin::CDockablePane* pane) { return m_paneLayout->OnCloseDockingPane(pane); }
kwin::LRESULT CKeloFrameWnd::OnPressClosedButton(kwin::CDockablePane* pane) {
  return m_paneLayout->OnPressClosedButton(pane);
}

void CKeloFrameWnd::AddToolBar(kwin::CBasePane* toolBar) {
  if (toolBar && std::find(m_toolBars.begin(), m_toolBars.end(), toolBar) == m_toolBars.end())
    m_toolBars.push_back(toolBar);
}

void CKeloFrameWnd::RemoveToolBar(kwin::CBasePane* toolBar) { std::erase(m_toolBars, toolBar); }

void CKeloFrameWnd::notify(bool leaving) {
  const std::shared_ptr<active_view3d> view = m_activeView;
  if (view) view->enable_drawing(leaving);
}

kwin::LRESULT CKeloFrameWnd::WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) {
  switch (msg) {
    case kwin::WM_ENTERMENULOOP: OnEnterMenuLoop(); return 0;
    case kwin::WM_EXITMENULOOP: OnExitMenuLoop(); return 0;
    default: return CWnd::WindowProc(msg, wParam, lParam);
  }
}

CKeloFrameWnd* main_frame() { return g_main_frame; }

void notify_menu_loop(bool leaving) {
  CKeloFrameWnd* frame = main_frame();
  if (!frame) return;
  const std::shared_ptr<active_view3d> view = frame->GetActiveView();
  if (view) view->enable_drawing(leaving);
}

}  // namespace Kelo
