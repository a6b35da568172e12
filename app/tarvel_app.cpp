#include "app/tarvel_app.h"

#include <wx/frame.h>
#include <wx/menu.h>

#include <memory>

#include "app/tarvel_resources.h"
#include "draw/call_log.h"
#include "platform/ui/window.h"
#include "ui/controls/ui_helpers.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/splash_wnd.h"

namespace {

// Points the application's notification handler at the splash window for
// its life, so the start-up texts appear on it.
class splash_notify_scope {
 public:
  splash_notify_scope(Kelo::CKeloApp& app, Kelo::world_notify_handler* handler) : m_app(app) {
    m_app.SetNotifyHandler(handler);
  }
  ~splash_notify_scope() { m_app.SetNotifyHandler(nullptr); }
  splash_notify_scope(const splash_notify_scope&) = delete;
  splash_notify_scope& operator=(const splash_notify_scope&) = delete;

 private:
  Kelo::CKeloApp& m_app;
};

constexpr int SW_SHOWMAXIMIZED = 3;

}  // namespace

CTarvelApp::CTarvelApp() = default;

CTarvelApp::~CTarvelApp() = default;

int CTarvelApp::InitInstance() {
  // Nothing in the program reads the drawables' call logs; kept, they would
  // grow with every change of a drawable.
  Kelo::draw::call_log::set_recording(false);
  const int base = CKeloApp::InitInstance();
  if (base == 0) return base;

  const bool noLogo = DefaultConfig().getBool(u"settings", u"noLogo", false);
  CKeloString caption = DefaultConfig().getString(u"settings", u"caption", u"");
  caption.Trim();

  std::unique_ptr<Kelo::CKeloSplashWnd> splash;
  std::unique_ptr<splash_notify_scope> guard;
  if (!noLogo) {
    splash = std::make_unique<Kelo::CKeloSplashWnd>();
    guard = std::make_unique<splash_notify_scope>(*this, splash.get());
  }
  const auto fail = [&] {
    guard.reset();
    splash.reset();
    return 0;
  };

  if (!InitWorld()) return fail();

  m_frame = std::make_unique<Kelo::CKeloFrameWnd>(ModuleMgr());
  if (!m_frame->LoadFrame()) {
    // A frame whose window stayed (the command line was refused) goes too.
    if (wxFrame* window = m_frame->frame_window()) window->Destroy();
    m_frame.reset();
    return fail();
  }
  wxFrame* window = m_frame->frame_window();
  SetTopWindow(window);
  window->SetIcons(tarvel::program_icons());
  // Menu 100 until the menu configuration gives a menu bar.
  if (!window->GetMenuBar()) window->SetMenuBar(tarvel::make_fallback_menu());
  m_frame->status().set_idle_text(tarvel::idle_message());
  m_frame->UpdateIdleMessage();
  m_frame->SetWindowTitle(caption.IsEmpty() ? CKeloString(tarvel::program_string(tarvel::IDR_MAINFRAME)) : caption);

  // The closing splash shows the frame it brings forward: the frame is
  // maximised, when it is to be, before it is first shown.
  if (ShowCommand() == SW_SHOWMAXIMIZED) {
    // Laid out at about the size it gets, so that its first frames do not
    // draw the panes and the view at the smaller size it had before.
    window->SetSize(wxGetClientDisplayRect());
    window->Maximize(true);
  }
  if (!noLogo) splash->set_foreground(kwin::handle_of(window));
  guard.reset();
  splash.reset();

  window->Show(true);
  window->Update();
  Kelo::ForceSetForegroundWindow(kwin::handle_of(window));
  return 1;
}

int CTarvelApp::ExitInstance() {
  // The frame's window is gone with the message loop; its object goes now.
  m_frame.reset();
  return CKeloApp::ExitInstance();
}
