// The splash window on the test clock: the first texts, notify rules, the
// wipe of a module's picture one step per tick, the close 500 ms after the
// last step, notify without a splash; and the splash picture with fixed
// version and build lines against a reference picture.
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include <chrono>

#include "platform/ui/canvas.h"
#include "platform/ui/timer.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/framework/kelo_app.h"
#include "ui/framework/splash_wnd.h"

namespace splash_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

// Timers run at most every 10 ms, the system's floor.
struct clock_scope : kv_gui::clock_scope {
  void tick(int ms = 10) { advance(ms); }
};

// The close-wait limit is the process's: a case that sets it puts the
// limit back however it ends, or later splashes of the program would wait
// that long at most.
class close_wait_scope {
 public:
  explicit close_wait_scope(int ms) : m_before(CKeloSplashWnd::SetCloseWaitLimit(ms)) {}
  ~close_wait_scope() { CKeloSplashWnd::SetCloseWaitLimit(m_before); }
  close_wait_scope(const close_wait_scope&) = delete;
  close_wait_scope& operator=(const close_wait_scope&) = delete;

 private:
  int m_before;
};

// A module offering a small picture, counting how often it was asked.
struct picture_module : CKeloModule {
  picture_module() : CKeloModule(KeloApp().ModuleMgr()) {}
  int asked = 0;
  bool get_splash_image(image_buffer& image) override {
    ++asked;
    image.create32({40, 20});
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) {
        unsigned char* p = image.pixels() + y * image.scanline_bytes() + 4 * x;
        p[0] = 40, p[1] = 160, p[2] = 240, p[3] = 255;
      }
    return true;
  }
};

// Modules join the application's list while they live.
struct module_scope {
  CKeloModule plain{KeloApp().ModuleMgr()};
  picture_module module;
};

}  // namespace

TEST(SplashGui, LoadingTextsFadesAndClose) {
  clock_scope t;
  module_scope modules;
  auto splash = std::make_unique<CKeloSplashWnd>();
  ASSERT_TRUE(CKeloSplashWnd::Window());
  SplashImageContext* c = CKeloSplashWnd::Context();
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->HasPicture());
  EXPECT_EQ(c->Title(), u"initializing Tarvel");
  EXPECT_EQ(c->Message(), u"");
  EXPECT_TRUE(IsWindowVisible(CKeloSplashWnd::Window()));
  // A second splash in the same process is none.
  CKeloSplashWnd second;
  EXPECT_EQ(CKeloSplashWnd::Context(), c);

  splash->notify(nullptr, nullptr, false);
  EXPECT_EQ(c->Title(), u"initializing Tarvel");
  splash->notify(u"loading plugins...", u"", false);
  EXPECT_EQ(c->Title(), u"loading plugins...");
  EXPECT_TRUE(c->Images().empty());
  splash->notify(nullptr, u"flood plug-in", true);
  EXPECT_EQ(c->Title(), u"loading plugins...");
  EXPECT_EQ(c->Message(), u"flood plug-in");
  ASSERT_EQ(c->Images().size(), 2u);
  EXPECT_EQ(modules.module.asked, 1);
  splash->notify(nullptr, u"next", true);  // modules are asked once
  EXPECT_EQ(modules.module.asked, 1);
  const auto& entry = c->Images().at(&modules.module);
  EXPECT_TRUE(entry.has_image);
  EXPECT_EQ(entry.row_offset, 128);
  EXPECT_EQ(entry.fade, 0);
  EXPECT_FALSE(c->Images().at(&modules.plain).has_image);

  // One step a tick while showing.
  for (int i = 0; i < 100; ++i) t.tick();
  EXPECT_EQ(entry.fade, 100);
  EXPECT_TRUE(c->IsFading());
  // Closing: the wipe finishes, then the window lingers 500 ms.
  CKeloSplashWnd::BeginClose();
  for (int i = 0; i < 155; ++i) t.tick();
  EXPECT_EQ(entry.fade, 255);
  EXPECT_FALSE(c->IsFading());
  t.tick();  // no wipe left: the linger starts
  t.tick(499);
  kv_gui::pump(20);
  EXPECT_TRUE(CKeloSplashWnd::Window());
  t.tick(1);
  kv_gui::pump_until([] { return !CKeloSplashWnd::Window(); }, 1000);
  EXPECT_FALSE(CKeloSplashWnd::Window());
  EXPECT_EQ(CKeloSplashWnd::Context(), nullptr);
  // notify without a splash does nothing.
  splash->notify(u"x", u"y", true);
  splash.reset();
  kv_gui::pump(20);
}

TEST(SplashGui, ClosesHalfASecondAfterTheDestructorWithoutPictures) {
  const close_wait_scope limit(5000);
  const auto start = std::chrono::steady_clock::now();
  {
    CKeloSplashWnd splash;
    ASSERT_TRUE(CKeloSplashWnd::Window());
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_FALSE(CKeloSplashWnd::Window());
  EXPECT_GE(ms, 500);
  EXPECT_LT(ms, 4000);
  kv_gui::pump(20);
}

// A timer whose handler takes longer than its period is always due: the
// splash still shows and start-up goes on (it held the program for good).
TEST(SplashGui, ShowsWhileATimerIsAlwaysDue) {
  // Each tick repaints a window slowly, as the splash's own fade does in a
  // slowed build: the next tick is due before the paint has ended.
  wxFrame frame(nullptr, wxID_ANY, "busy", wxDefaultPosition, wxSize(200, 100));
  frame.Bind(wxEVT_PAINT, [&frame](wxPaintEvent&) {
    wxPaintDC dc(&frame);
    wxMilliSleep(15);
  });
  frame.Show();
  kv_gui::pump(50);
  struct slow_timer : CWnd {
    wxFrame* frame = nullptr;
    LRESULT WindowProc(UINT msg, WPARAM, LPARAM) override {
      if (msg == WM_TIMER) {
        frame->Refresh();
        wxMilliSleep(15);
      }
      return 0;
    }
  };
  slow_timer busy;
  busy.frame = &frame;
  busy.Attach(&frame);
  ASSERT_NE(SetTimer(busy.GetSafeHwnd(), 1, 10), 0u);
  wxMilliSleep(20);
  const close_wait_scope limit(100);
  const auto start = std::chrono::steady_clock::now();
  {
    CKeloSplashWnd splash;
    EXPECT_TRUE(CKeloSplashWnd::Window());
    KillTimer(busy.GetSafeHwnd(), 1);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  busy.Detach();
  kv_gui::pump(20);
}

TEST(SplashGui, Picture) {
  SplashImageContext c;
  c.SetLines(u"Tarvel Version 3.4.11", u"Build 2026-01-15 (4f2a9c1)");
  c.SetTitle(u"loading datasets...");
  c.SetMessage(u"/data/flood/dataset.xml");
  c.LoadImage(HWND{}, SIZE{480, 360});
  image_canvas out(480, 360);
  out.BitBlt(0, 0, 480, 360, &c.Display(), 0, 0, SRCCOPY);
  EXPECT_TRUE(kv_test::matches_golden(out, KELO_GUI_TEST_DATA, "splash_picture", 2, 0.002));
}

// Every frame of a wipe must be the picture blended afresh, whatever the
// frames before it left on the work surface; the last one (fade 255) too.
TEST(SplashGui, WipeFramesMatchThePictureBlendedAfresh) {
  module_scope modules;
  const auto lines = [](SplashImageContext& c) {
    c.SetLines(u"Tarvel Version 3.4.11", u"Build 2026-01-15 (4f2a9c1)");
    c.LoadImage(HWND{}, SIZE{480, 360});
  };
  SplashImageContext plain;
  lines(plain);
  GdiFlush();
  const std::vector<std::uint32_t> picture(plain.Work().bits(), plain.Work().bits() + 480 * 360);

  SplashImageContext c;
  lines(c);
  c.CollectModuleImages();
  ASSERT_TRUE(c.IsFading());
  for (int frame = 1; frame <= 255; ++frame) {
    c.FadeStep();
    c.Compose();
    if (frame != 1 && frame != 2 && frame != 77 && frame != 128 && frame != 254 && frame != 255) continue;
    CKeloAlphaDC expected;
    ASSERT_TRUE(expected.create({480, 360}));
    GdiFlush();
    std::copy(picture.begin(), picture.end(), expected.bits());
    for (const auto& [module, entry] : c.Images())
      if (entry.has_image) BlendSplashImage(expected, *entry.image, entry.fade, entry.row_offset);
    GdiFlush();
    int differing = 0;
    for (int i = 0; i < 480 * 360; ++i) differing += c.Work().bits()[i] != expected.bits()[i];
    EXPECT_EQ(differing, 0) << "frame " << frame;
  }
  EXPECT_FALSE(c.IsFading());
}

}  // namespace splash_gui_test
