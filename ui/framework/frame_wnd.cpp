#include "ui/framework/frame_wnd.h"

#include <algorithm>

#include "platform/ui/dock_manager.h"
#include "platform/ui/window_class.h"
#include "ui/controls/visual_manager.h"

namespace Kelo {

namespace {
CKeloFrameWnd* g_main_frame = nullptr;
}

active_view3d::~active_view3d() = default;

CKeloFrameWnd::CKeloFrameWnd() {
  if (!g_main_frame) g_main_frame = this;
  // The library's look draws the parts of custom controls.
  CKeloVisualManager::InstallAsDefault();
}

CKeloFrameWnd::~CKeloFrameWnd() {
  if (g_main_frame == this) g_main_frame = nullptr;
}

kwin::dock_manager* CKeloFrameWnd::EnableDocking() {
  if (!m_dockManager && GetWxWindow()) m_dockManager = std::make_unique<kwin::dock_manager>(GetWxWindow());
  return m_dockManager.get();
}

void CKeloFrameWnd::RegisterPane(IKeloPane* pane) {
  if (pane && std::find(m_panes.begin(), m_panes.end(), pane) == m_panes.end()) m_panes.push_back(pane);
}

void CKeloFrameWnd::UnregisterPane(IKeloPane* pane) { std::erase(m_panes, pane); }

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
