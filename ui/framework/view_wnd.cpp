/*
 * Ties a native child window to the drawing library's view object, which the constructor makes
 * through a replaceable factory and OnCreate brings to life once the window exists. WindowProc
 * offers each later message to the handler manager and sends what it leaves to the On... methods,
 * which look up the module manager through environment() on every call. An environment or menu
 * runner set from outside replaces the application's or the toolkit's. Settings are written twice,
 * around the library's create call, and the destructor takes window, handlers and view object down
 * in that order.
 */
#include "ui/framework/view_wnd.h"

#include <wx/menu.h>
#include <wx/window.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "kernel/foundation/driver_profile.h"
#include "kernel/foundation/message_box.h"
#include "kernel/xml/configuration.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/base/keloview_resources.h"
#include "ui/base/ui_config.h"
#include "ui/controls/wnd_class.h"
#include "ui/framework/app_settings.h"
#include "ui/framework/kelo_app.h"
#include "ui/framework/module_mgr.h"

namespace Kelo {

view_popup_menus::~view_popup_menus() = default;

namespace {

// The toolkit's popup menus. The toolkit places a popup at its top-left
// corner only; right alignment is left to it.
class toolkit_popup_menus : public view_popup_menus {
 public:
  bool show(wxWindow* owner, wxMenu& menu, kwin::POINT screen, bool) override {
    if (!owner) return false;
    return owner->PopupMenu(&menu, owner->ScreenToClient(wxPoint(screen.x, screen.y)));
  }
  unsigned track(wxWindow* owner, wxMenu& menu, kwin::POINT screen, bool) override {
    if (!owner) return 0;
    const int id = owner->GetPopupMenuSelectionFromUser(menu, owner->ScreenToClient(wxPoint(screen.x, screen.y)));
    // Each negative id, wxID_NONE among them, becomes 0, so only commands with positive ids can be
    // told from no choice.
    return id == wxID_NONE || id < 0 ? 0 : static_cast<unsigned>(id);
  }
};

toolkit_popup_menus& toolkit_menus() {
  static toolkit_popup_menus menus;
  return menus;
}

CKeloString executable_name() {
  std::error_code error;
  // The link names the running program's full path, of which only the last part is used:
  // /opt/app/viewer gives "viewer". The error_code overload reports failure without throwing, and
  // the name is then empty.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return CKeloString();
  return from_utf8(exe.filename().string());
}

// Maps 0..255 to 0..1, so 128 becomes about 0.502.
float unit(unsigned char component) { return component / 255.0f; }

// The fields of the settings record the view sets once the drawing library
// has its window (their meaning: draw/gl_view.h); the others stay as read.
void set_created_settings(view3d_settings& s) {
  const std::uint8_t head[] = {0x7A, 0xC3, 0x30, 0x00, 0x00, 0x00};
  std::copy(std::begin(head), std::end(head), s.bytes);
  const std::uint8_t middle[] = {0x0C, 0x00, 0x0D, 0x00, 0x0F, 0x00, 0x01, 0x01, 0xF4, 0x01, 0x17, 0x0A, 0x00};
  // The first copy fills offsets 0 to 5 and this one 0x08 to 0x14, so neither touches bytes 6 and
  // 7. A change in either array's length moves these bounds.
  std::copy(std::begin(middle), std::end(middle), s.bytes + 0x08);
  s.set_flags(view3d_settings::flag_panels);
  s.set_f64(0x20, 10000.0);
  s.set_f64(0x28, 500.0);
  s.set_f32(0x30, 0.8f);
  s.set_u8(0x34, 1);
}

// Shared by all views and read only in the constructor, so a replacement affects views made
// afterwards.
CKeloView::view_factory g_view_factory = &create_glview;

}  // namespace

view_environment application_view_environment() {
  CKeloApp& app = KeloApp();
  view_environment env;
  // The environment holds plain pointers and owns nothing; what they point to must outlive its
  // use.
  env.modules = &app.ModuleMgr();
  env.config = &app.DefaultConfig();
  env.datasets = app.DatasetMgr().get();
  env.layers = app.LayerMgr().get();
  env.notify = app.NotifyHandler();
  return env;
}

CKeloView::CKeloView() {
  // A failed registration is logged by the kernel; the view goes on.
  NvCreateProfile(product_name, executable_name().GetString(), nullptr);
  // The factory may return null; OnCreate then refuses the window.
  m_handlers.set_view(g_view_factory(&m_handlers));
}

CKeloView::view_factory CKeloView::set_view_factory(view_factory factory) {
  const view_factory previous = g_view_factory;
  // Null is turned into create_glview here, so the constructor can call the pointer without a
  // test.
  g_view_factory = factory ? factory : &create_glview;
  return previous;
}

CKeloView::~CKeloView() {
  if (wxWindow* w = GetWxWindow()) {
    Detach();
    w->Destroy();
  }
  // The handlers shut down while the view object is still set; clearing it first would leave them
  // to terminate without it.
  m_handlers.terminate();
  // The view object goes with the window it drew into.
  m_handlers.set_view(glview_ptr());
}

// A flag decides rather than a null test, so an environment full of null pointers still counts as
// given. Nothing is cached: without one set, the application is asked again at each call.
view_environment CKeloView::environment() const { return m_envSet ? m_env : application_view_environment(); }

view_popup_menus& CKeloView::menus() { return m_menus ? *m_menus : toolkit_menus(); }

bool CKeloView::Create(kwin::HWND parent, const kwin::RECT& rect, int id) {
  return CreateEx(0, class_name, u"", kwin::WS_CHILD | kwin::WS_VISIBLE, rect, parent, id);
}

bool CKeloView::PreCreateWindow(kwin::CREATESTRUCT& cs) {
  // A refusal by the base class stops here, before the window class is registered.
  if (!CWnd::PreCreateWindow(cs)) return false;
  cs.dwExStyle |= kwin::WS_EX_CLIENTEDGE;
  cs.style &= ~kwin::WS_BORDER;
  const kwin::module_state_scope scope(keloview_module());
  // The class brush stands for the window colour (COLOR_WINDOW + 1).
  KeloRegisterWndClass(class_name, reinterpret_cast<const void*>(std::uintptr_t(kwin::COLOR_WINDOW + 1)),
                       kwin::IDC_ARROW, kwin::CS_DBLCLKS | kwin::CS_HREDRAW | kwin::CS_VREDRAW,
                       kwin::GetSysColor(kwin::COLOR_WINDOW));
  cs.lpszClass = class_name;
  return true;
}

kwin::LRESULT CKeloView::WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) {
  // Creation goes ahead of the handler manager because OnCreate is what initializes it with the
  // window and the view object.
  if (msg == kwin::WM_CREATE) return OnCreate();
  // The map-interaction controllers see the window's messages first.
  bool handled = false;
  const std::int64_t answer =
      m_handlers.wndproc(msg, static_cast<std::uint64_t>(wParam), static_cast<std::int64_t>(lParam), handled);
  if (handled) return static_cast<kwin::LRESULT>(answer);
  const unsigned key = static_cast<unsigned>(wParam);
  // The low half of lParam is the repeat count and the high half the key flags: 0x01000001 gives
  // repeat 1 and flags 0x0100.
  const unsigned repeat = kwin::LOWORD(static_cast<std::uintptr_t>(lParam));
  const unsigned flags = kwin::HIWORD(static_cast<std::uintptr_t>(lParam));
  switch (msg) {
    // Width and height are the low and high halves of lParam, read as signed 16-bit values:
    // 0x02580320 is 800 by 600.
    case WM_SIZE:
      OnSize(static_cast<unsigned>(wParam), static_cast<std::int16_t>(kwin::LOWORD(static_cast<std::uintptr_t>(lParam))),
             static_cast<std::int16_t>(kwin::HIWORD(static_cast<std::uintptr_t>(lParam))));
      return 0;
    case WM_ENTERMENULOOP: OnEnterMenuLoop(); return 0;
    case WM_EXITMENULOOP: OnExitMenuLoop(); return 0;
    // A non-zero answer keeps the key from the toolkit (and so from the menu).
    case WM_KEYDOWN: return OnKeyDown(key, repeat, flags) ? 1 : 0;
    case WM_KEYUP: return OnKeyUp(key, repeat, flags) ? 1 : 0;
    case WM_SYSKEYDOWN: return OnSysKeyDown(key, repeat, flags) ? 1 : 0;
    case WM_SYSKEYUP: return OnSysKeyUp(key, repeat, flags) ? 1 : 0;
    default: return kwin::DefWindowProc(m_hWnd, msg, wParam, lParam);
  }
}

// Returns 0 when the view is ready and -1 to refuse the window, as is the convention for
// WM_CREATE.
int CKeloView::OnCreate() {
  glview* view = view3d();
  if (!view) return -1;
  const view_environment env = environment();
  m_handlers.initialize(m_hWnd, view);

  view3d_colors colors;
  const CKeloConfig& config = uiConfig();
  const auto& panel = config.panel_color();
  const auto& text = config.panel_text_color();
  // The first four values are the panel colour and the last four the text colour, each in the
  // order red, green, blue, alpha.
  const float from_config[8] = {unit(panel.red), unit(panel.green), unit(panel.blue), unit(panel.alpha),
                                unit(text.red),  unit(text.green),  unit(text.blue),  unit(text.alpha)};
  std::copy(from_config, from_config + 4, colors.panel);
  std::copy(from_config + 4, from_config + 8, colors.panel_text);

  view3d_settings settings;
  view->get_settings(settings);
  // "noGLFrameBuffer" false lets the library render through a frame buffer.
  const bool no_frame_buffer = env.config ? env.config->getBool(u"settings", u"noGLFrameBuffer", true) : true;
  // This has to be set before create, which makes the view in its window. With no configuration at
  // hand no_frame_buffer is true and the flags passed are 0.
  settings.set_flags(no_frame_buffer ? 0 : view3d_settings::flag_framebuffer);
  view->set_settings(settings);

  bool too_old = false;
  if (view->create(GetWxWindow(), env.datasets, env.layers, colors, env.notify, too_old)) {
    // Read afresh after create, so that fields it may have changed are not overwritten with the
    // earlier copy.
    view->get_settings(settings);
    set_created_settings(settings);
    view->set_settings(settings);
    view->set_credit_text(KeloApp().UserCopyright());
    return 0;
  }
  // create reports through too_old why it failed, which picks between the message for an outdated
  // OpenGL and the one for none.
  const unsigned text_id = too_old ? keloview_text::viewOpenGLTooOld : keloview_text::viewNoOpenGL;
  KeloMessageBox(keloview_resources().getString(text_id).GetString(), MB_ICONERROR);
  return -1;
}

void CKeloView::OnSize(unsigned type, int cx, int cy) {
  if (CKeloModuleMgr* modules = environment().modules) modules->OnViewSize(type, cx, cy);
}

void CKeloView::OnEnterMenuLoop() {
  // The argument is false when a menu loop starts and true when it has ended, not the other way
  // round.
  if (glview* view = view3d()) view->menu_loop(false);
}

void CKeloView::OnExitMenuLoop() {
  if (glview* view = view3d()) view->menu_loop(true);
}

bool CKeloView::OnKeyDown(unsigned key, unsigned repeat, unsigned flags) {
  CKeloModuleMgr* modules = environment().modules;
  // Without a module manager the key counts as not taken, and WindowProc then answers 0.
  return modules && modules->OnKeyDown(key, repeat, flags);
}

bool CKeloView::OnKeyUp(unsigned key, unsigned repeat, unsigned flags) {
  CKeloModuleMgr* modules = environment().modules;
  return modules && modules->OnKeyUp(key, repeat, flags);
}

bool CKeloView::OnSysKeyDown(unsigned key, unsigned repeat, unsigned flags) {
  CKeloModuleMgr* modules = environment().modules;
  // A key a module takes ends here, so the default handling below never sees it.
  if (modules && modules->OnSysKeyDown(key, repeat, flags)) return true;
  // The default handling: the key goes on to the menu.
  return kwin::DefWindowProc(m_hWnd, WM_SYSKEYDOWN, key, kwin::MAKELPARAM(repeat, flags)) != 0;
}

bool CKeloView::OnSysKeyUp(unsigned key, unsigned repeat, unsigned flags) {
  CKeloModuleMgr* modules = environment().modules;
  if (modules && modules->OnSysKeyUp(key, repeat, flags)) return true;
  // Repeat and flags are joined again into the lParam that WindowProc split. A non-zero default
  // answer also counts as the key being taken.
  return kwin::DefWindowProc(m_hWnd, WM_SYSKEYUP, key, kwin::MAKELPARAM(repeat, flags)) != 0;
}

bool CKeloView::OnCmdMsg(unsigned id, int code) { return m_handlers.OnCmdMsg(id, code); }

bool CKeloView::ShowPopupMenu(std::unique_ptr<wxMenu>& menu, kwin::POINT point, bool right_align) {
  if (!menu) return false;
  // The menu interface takes screen points, while callers give points relative to this window.
  const kwin::POINT screen = kwin::ClientToScreen(m_hWnd, point);
  // On failure the menu is left with the caller, who can still use or free it.
  if (!menus().show(GetWxWindow(), *menu, screen, right_align)) return false;
  // The popup has closed: its menu goes with it.
  menu.reset();
  return true;
}

unsigned CKeloView::TrackPopupMenu(wxMenu* menu, kwin::POINT point, bool right_align) {
  if (!menu) return 0;
  // Unlike ShowPopupMenu, this only borrows the menu: the caller keeps it and acts on the returned
  // command.
  return menus().track(GetWxWindow(), *menu, kwin::ClientToScreen(m_hWnd, point), right_align);
}

}  // namespace Kelo
