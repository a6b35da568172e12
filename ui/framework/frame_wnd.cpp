/*
 * Runs the life of the main frame and passes its window's events on. LoadFrame makes the toolkit
 * window, and OnCreate fills it with the view, the status bar, docking and the modules' parts.
 * From then on idle, timer, drop, close and message calls go to the module manager, the status bar
 * and the active view. window_gone undoes what is tied to the window, whether the frame object, a
 * failed creation or the window itself ends first. The module manager may be null, and its part is
 * then skipped.
 */
#include "ui/framework/frame_wnd.h"

#include <wx/accel.h>
#include <wx/app.h>
#include <wx/aui/framemanager.h>

#include <algorithm>

#include "platform/ui/dock_manager.h"
#include "platform/ui/registered_message.h"
#include "platform/ui/window_class.h"
#include "ui/controls/sysconf.h"
#include "ui/controls/visual_manager.h"
#include "ui/framework/frame_view.h"
#include "ui/framework/frame_window.h"
#include "ui/framework/kelo_app.h"
#include "ui/framework/module_message_queue.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/pane_layout.h"
#include "ui/framework/toolbar_mgr.h"
#include "ui/framework/view_wnd.h"

namespace Kelo {

namespace {
CKeloFrameWnd* g_main_frame = nullptr;
}

active_view3d::~active_view3d() = default;

CKeloFrameWnd::CKeloFrameWnd()
    : m_paneLayout(std::make_unique<CKeloPaneLayout>(*this)),
      m_toolbarMgr(std::make_unique<CKeloCustomToolBarMgr>()) {
  // The first frame made becomes the main frame. A later one does not replace it, nor take over
  // when the first is destroyed.
  if (!g_main_frame) g_main_frame = this;
  // The library's look draws the parts of custom controls.
  CKeloVisualManager::InstallAsDefault();
}

CKeloFrameWnd::CKeloFrameWnd(CKeloModuleMgr& modules) : CKeloFrameWnd() {
  m_modules = &modules;
  // There is no view yet, hence the null handler manager; OnCreate initializes again with the
  // view's.
  m_modules->initialize(this, nullptr);
}

CKeloFrameWnd::~CKeloFrameWnd() {
  if (m_ownsWindow) {
    if (auto* window = dynamic_cast<kelo_frame_window*>(GetWxWindow())) {
      // The order counts: the modules are told while the window still exists, then the window
      // forgets this object so that its own destructor does not call back into it. Destroy may
      // delete the window only later.
      window_gone();
      window->forget_owner();
      window->Destroy();
    }
  }
  // The manager may have been initialized for another frame since; then it is left alone.
  if (m_modules && m_modules->frame() == this) m_modules->cleanup();
  if (g_main_frame == this) g_main_frame = nullptr;
}

wxFrame* CKeloFrameWnd::frame_window() const { return dynamic_cast<wxFrame*>(GetWxWindow()); }

// Call it before LoadFrame: OnCreate makes the window of the view it finds, and the 3-D view only
// when there is none.
void CKeloFrameWnd::SetView(std::unique_ptr<CKeloFrameView> view) { m_view = std::move(view); }

view3d* CKeloFrameWnd::active_view_object() const { return m_view ? m_view->view3d_object() : nullptr; }

handler_manager* CKeloFrameWnd::handler_mgr() const { return m_view ? m_view->handler_mgr() : nullptr; }

CKeloView* CKeloFrameWnd::view_window() const { return m_view ? m_view->view_window() : nullptr; }

bool CKeloFrameWnd::LoadFrame(kwin::DWORD style, wxFrame* parent) {
  if (GetWxWindow()) return false;
  m_created = false;
  long wxStyle = style ? long(style) : long(wxDEFAULT_FRAME_STYLE | wxCLIP_CHILDREN);
  // Without a close item the frame closes only through the program.
  if (KeloApp().DefaultConfig().getBool(u"settings", u"noClose", false)) wxStyle &= ~long(wxCLOSE_BOX);
  auto* window = new kelo_frame_window(*this, parent, wxStyle);
  Attach(window);
  m_ownsWindow = true;
  // Cleared for the new window, so that window_gone reports its end to the modules once.
  m_destroyed = false;
  if (OnCreate() == -1) {
    window_gone();
    window->forget_owner();
    window->Destroy();
    return false;
  }
  if (m_modules && !m_modules->Accels().empty())
    window->SetAcceleratorTable(make_accelerator_table(m_modules->Accels()));
  const CKeloApp* app = KeloGetApp();
  if (m_modules && !(app && app->IsCommandLineIgnored())) {
    std::vector<CKeloString> args = CommandLineArgs();
    if (!m_modules->ProcessCommandLine(args)) return false;
  }
  window->DragAcceptFiles(true);
  return true;
}

// Returns 0, or -1 to make LoadFrame drop the window. The view's window comes first because
// docking, the active view and the modules' handler manager all need it. m_created stays false
// until the bars are laid out, so tool bars loaded meanwhile wait for the one layout at the end.
int CKeloFrameWnd::OnCreate() {
  wxFrame* window = frame_window();
  if (!m_view) m_view = make_3d_frame_view(m_modules);
  if (!m_view->Create(window, view_id) || !m_view->window()) return -1;
  if (!m_status.create(window)) return -1;
  m_status.UpdateIdleMessage();
  // Not null here, since EnableDocking gives null only without a window.
  kwin::dock_manager* docks = EnableDocking();
  docks->AddPane(m_view->window(), wxAuiPaneInfo().Name("view").CenterPane().PaneBorder(false));
  if (std::shared_ptr<active_view3d> drawing = m_view->drawing()) SetActiveView(drawing);
  if (m_modules) {
    m_modules->initialize(this, m_view->handler_mgr());
    // Bound before the modules' OnCreate, so messages posted during it already wake the window.
    bind_module_queue();
    if (!m_modules->OnCreate()) return -1;
  }
  layout_bars();
  m_created = true;
  m_view->window()->SetFocus();
  return 0;
}

void CKeloFrameWnd::layout_bars() {
  wxFrame* window = frame_window();
  kwin::dock_manager* docks = DockManager();
  if (!window || !docks) return;
  // The tool bars in rows for the width the frame has, top then bottom,
  // then the modules' panes on sides 0, 1 and 2.
  m_toolbarMgr->LayoutBars(*docks, window->GetClientSize().x);
  m_paneLayout->LayoutSides();
  // Docking changes show only on Update, so one call after both layouts is enough.
  docks->Update();
}

std::vector<CKeloString> CKeloFrameWnd::CommandLineArgs() const {
  std::vector<CKeloString> args;
  if (!wxTheApp) return args;
  // Starts at 1 because argument 0 is the program's name.
  for (int i = 1; i < wxTheApp->argc; ++i) {
    const wxString a = wxTheApp->argv[i];
    std::u16string text;
    for (wxUniChar c : a) {
      const unsigned cp = c.GetValue();
      // Characters beyond 16 bits become a surrogate pair: 0x1F600 leaves 0xF600, whose upper part
      // 0x3D gives D83D and lower ten bits 0x200 give DE00.
      if (cp >= 0x10000) {
        text.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
        text.push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
      } else {
        text.push_back(char16_t(cp));
      }
    }
    args.emplace_back(text.c_str(), int(text.size()));
  }
  return args;
}

void CKeloFrameWnd::bind_module_queue() {
  auto* window = dynamic_cast<kelo_frame_window*>(GetWxWindow());
  if (!window || !m_modules) return;
  // Posts from any thread wake the frame; the frame drains the queue.
  if (!m_queueWake) m_queueWake = m_modules->message_queue().wake();
  // The function holds a bare window pointer, so unbind_module_queue must run before the window is
  // deleted.
  m_modules->message_queue().set_wake([window] { window->queue_wake(); });
}

void CKeloFrameWnd::unbind_module_queue() {
  // Back to the queue's own wake-up, which needs no window.
  if (m_modules && m_queueWake) m_modules->message_queue().set_wake(std::move(m_queueWake));
  // Emptied so that the next bind saves the queue's wake-up again.
  m_queueWake = nullptr;
}

void CKeloFrameWnd::window_gone() {
  // The modules hear of the end before the queue's wake-up and the dock manager are taken away.
  // m_destroyed keeps a repeated call from telling them twice.
  if (!m_destroyed) OnDestroy();
  m_created = false;
  m_menuBar = nullptr;
  unbind_module_queue();
  m_dockManager.reset();
}

void CKeloFrameWnd::OnDestroy() {
  m_destroyed = true;
  if (m_modules) m_modules->OnDestroy();
  // Saved after the modules' OnDestroy, so layer changes made there are included.
  if (layer_manager_ptr& layers = layer_mgr()) layers->save();
}

kwin::dock_manager* CKeloFrameWnd::EnableDocking() {
  // Made on first use and again after window_gone dropped it; the close events belong to the
  // manager, so they are bound with each new one.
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
  // Null and repeated bars are ignored. The list only borrows its pointers, so a bar must be
  // removed before it is deleted.
  if (toolBar && std::find(m_toolBars.begin(), m_toolBars.end(), toolBar) == m_toolBars.end())
    m_toolBars.push_back(toolBar);
}

void CKeloFrameWnd::RemoveToolBar(kwin::CBasePane* toolBar) { std::erase(m_toolBars, toolBar); }

std::vector<kwin::CBasePane*> CKeloFrameWnd::GetToolBars() const {
  // Registered bars come first, then the configured ones; a bar without a pane is left out and a
  // pane in both lists appears once.
  std::vector<kwin::CBasePane*> bars = m_toolBars;
  for (const CKeloToolBar* bar : m_toolbarMgr->Bars())
    if (kwin::CBasePane* pane = bar->pane(); pane && std::find(bars.begin(), bars.end(), pane) == bars.end())
      bars.push_back(pane);
  return bars;
}

void CKeloFrameWnd::notify(bool leaving) {
  // The local copy keeps the view object alive during the call, even if the active view is changed
  // meanwhile.
  const std::shared_ptr<active_view3d> view = m_activeView;
  if (view) view->enable_drawing(leaving);
}

kwin::LRESULT CKeloFrameWnd::WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) {
  switch (msg) {
    case kwin::WM_ENTERMENULOOP: OnEnterMenuLoop(); return 0;
    case kwin::WM_EXITMENULOOP: OnExitMenuLoop(); return 0;
    case kwin::WM_TIMER: OnTimer(wParam); return 0;
    // The last step of a post from another thread: the queue's wake-up queues a toolkit event, and
    // its handler sends this message on the window's own thread.
    case WM_MODULE_MESSAGE:
      if (m_modules) m_modules->OnModuleMessage();
      return 0;
    default: break;
  }
  // Modules see only registered messages here; one they leave unhandled goes to the base class.
  if (kwin::IsRegisteredMessage(msg) && m_modules) {
    bool handled = false;
    const std::int64_t result = m_modules->WindowProc(msg, wParam, lParam, handled);
    if (handled) return kwin::LRESULT(result);
  }
  return CWnd::WindowProc(msg, wParam, lParam);
}

bool CKeloFrameWnd::register_message_notify(CKeloModule* module, unsigned msg) {
  return m_modules && m_modules->register_message_notify(module, msg);
}

void CKeloFrameWnd::SetWindowTitle(const CKeloString& title) {
  m_title.set_title(title);
  OnUpdateFrameTitle(true);
}

void CKeloFrameWnd::OnUpdateFrameTitle(bool addToTitle) {
  const CKeloString text = m_title.text(addToTitle);
  if (GetWxWindow()) SetWindowText(std::u16string(text.GetString(), size_t(text.GetLength())));
  m_title.clear_pending();
}

// Notes which window has the focus now. The next idle pass moves the focus to the view only if
// that window still has it, so a move by the user in between is respected.
void CKeloFrameWnd::DelayFocusView() { m_delayedFocus = kwin::GetFocus(); }

void CKeloFrameWnd::OnIdleUpdateCmdUI() {
  if (m_title.update_pending()) OnUpdateFrameTitle(true);
  m_status.update_indicators();
  if (m_modules) m_modules->OnIdleUpdateCmdUI();
  if (const std::shared_ptr<active_view3d> view = m_activeView) view->on_idle();
  if (m_delayedFocus) {
    if (kwin::GetFocus() == m_delayedFocus && m_view && m_view->window()) m_view->window()->SetFocus();
    // Cleared whether or not the focus moved, so a request counts for one idle pass.
    m_delayedFocus = kwin::HWND();
  }
}

void CKeloFrameWnd::OnTimer(std::uint64_t id) {
  // Ids no module owns are ignored.
  if (m_modules) m_modules->OnTimer(id);
}

void CKeloFrameWnd::OnDropFiles(std::vector<CKeloString>& paths) {
  if (m_modules) m_modules->OnDropFiles(paths);
}

bool CKeloFrameWnd::QueryClose() {
  // True lets the window close; without modules nobody can object.
  if (!m_modules) return true;
  m_modules->OnPreCommand();
  return m_modules->OnQueryTerminate();
}

void CKeloFrameWnd::OnEnable(bool enable) {
  if (m_modules) m_modules->OnEnable(enable);
}

void CKeloFrameWnd::OnSysColorChange() {
  // Metrics and colours are read again before the modules are told, so they redraw with the new
  // values.
  KeloGetSysConf().init_metrics();
  KeloGetSysConf().init_colors();
  if (m_modules) m_modules->OnSysColorChange();
}

void CKeloFrameWnd::OnWindowPosChanged() {
  if (!m_modules) return;
  // Moves and sizes both arrive here, and the modules get the whole rectangle either way.
  const kwin::RECT r = GetWindowRect();
  kwin::WINDOWPOS pos;
  pos.hwnd = GetSafeHwnd();
  pos.x = r.left;
  pos.y = r.top;
  pos.cx = r.width();
  pos.cy = r.height();
  m_modules->OnFrameWindowPosChanged(&pos);
}

CKeloFrameWnd* main_frame() { return g_main_frame; }

// Does for callers without a frame pointer what notify does within the frame; true enables
// drawing.
void notify_menu_loop(bool leaving) {
  CKeloFrameWnd* frame = main_frame();
  if (!frame) return;
  const std::shared_ptr<active_view3d> view = frame->GetActiveView();
  if (view) view->enable_drawing(leaving);
}

}  // namespace Kelo
