// Video playback and the capture preview in a caller's window, as a person
// sees them: the picture fitted into the rectangle with its aspect kept and
// black bars beside it, events posted to the caller's window, and moving
// capture frames. The screenshots are saved for a person to look at.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "kernel/foundation/tests/sanitized_build.h"
#include "kernel/foundation/tests/scope_end.h"
#include "kernel/foundation/tests/temp_tree.h"
#include "platform/ui/window.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/map/tests/gui/screen_grab.h"
#include "ui/map/video_capture.h"
#include "ui/map/video_player.h"

namespace video_window_gui_test {

using namespace Kelo;

namespace {

struct rgb {
  int r, g, b;
};

rgb pixel(const wxImage& image, int x, int y) {
  if (!image.IsOk() || x >= image.GetWidth() || y >= image.GetHeight()) return {-1, -1, -1};
  return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

void expect_colour(const wxImage& image, int x, int y, rgb want, int tolerance) {
  const rgb got = pixel(image, x, y);
  SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
  EXPECT_NEAR(got.r, want.r, tolerance);
  EXPECT_NEAR(got.g, want.g, tolerance);
  EXPECT_NEAR(got.b, want.b, tolerance);
}

constexpr unsigned notify_message = 0x8123;

// The caller's window: counts the notification messages it receives.
struct owner_window : kwin::CWnd {
  int notifications = 0;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM w, kwin::LPARAM l) override {
    if (msg == notify_message) ++notifications;
    return CWnd::WindowProc(msg, w, l);
  }
};

// A top-level window whose client area (a grey panel) hosts the video.
struct host_window {
  wxFrame* frame;
  owner_window owner;
  host_window(int width, int height) {
    frame = new wxFrame(nullptr, wxID_ANY, "video", wxPoint(40, 40), wxDefaultSize);
    frame->SetClientSize(width, height);
    auto* panel = new wxPanel(frame);
    panel->SetBackgroundColour(wxColour(200, 200, 200));
    owner.Attach(panel);
    frame->Show();
    kv_gui::pump(100);
  }
  ~host_window() {
    owner.Detach();
    frame->Destroy();
    kv_gui::pump(10);
  }
  kwin::HWND handle() const { return owner.GetSafeHwnd(); }
};

TEST(VideoWindowGui, PlaybackIsFittedIntoTheRectangle) {
  kelo_test::temp_tree dir;
  const std::string clip = dir.at("blue.avi");
  // Two frames a second: under the thread sanitizer on a slow machine the
  // scaler took longer for a frame than ten a second left it, and the
  // event pump (wxYield) never ran dry.
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i color=c=0x3060C0:s=640x480:r=2:d=20 -c:v mjpeg -q:v 2 '" +
                         clip + "' 2>/dev/null").c_str()),
            0);
  // Long enough that a loaded machine does not reach its end before the pause.
  host_window host(800, 400);
  CKeloDXShowSimplePlay player(notify_message);
  const std::u16string path(clip.begin(), clip.end());
  EXPECT_FALSE(player.render_file(kwin::HWND{0x7FFFFFF0}, {0, 0, 800, 400}, path.c_str()))
      << "not a window: refused before the file is opened";
  ASSERT_TRUE(player.render_file(host.handle(), {0, 0, 800, 400}, path.c_str()));
  EXPECT_TRUE(kwin::window_of(player.video_window()) != nullptr);
  EXPECT_EQ(player.destination_rect(), (kwin::RECT{133, 0, 666, 400}));
  ASSERT_TRUE(player.seek_time(1000, CKeloDXShowSimplePlay::seek_absolute));
  ASSERT_TRUE(player.play());
  // The window system shows the new window a little later.
  kv_gui::pump_until([&] { return pixel(kv_map_gui::grab_window(host.frame), 400, 200).b > 100; }, 3000);
  const wxImage shown = kv_map_gui::save_screenshot(host.frame, std::string(KELO_GUI_SCREENSHOT_DIR) + "/video_playback.png");

  // The client area starts below the frame's decorations, if any.
  const wxPoint c = host.frame->ClientToScreen(wxPoint(0, 0)) - host.frame->GetScreenRect().GetTopLeft();
  expect_colour(shown, c.x + 400, c.y + 200, {0x30, 0x60, 0xC0}, 12);
  expect_colour(shown, c.x + 60, c.y + 200, {0, 0, 0}, 4);   // the bar on the left
  expect_colour(shown, c.x + 740, c.y + 200, {0, 0, 0}, 4);  // and on the right

  // Moved and resized: the bars follow the new rectangle.
  player.move_window(100, 0);
  player.resize_window(300, 400);
  EXPECT_EQ(player.destination_rect(), (kwin::RECT{0, 87, 300, 312}));
  kv_gui::pump(100);
  const wxImage moved = kv_map_gui::grab_window(host.frame);
  expect_colour(moved, c.x + 50, c.y + 200, {200, 200, 200}, 8);  // the host shows left of the video window
  expect_colour(moved, c.x + 250, c.y + 200, {0x30, 0x60, 0xC0}, 12);
  expect_colour(moved, c.x + 250, c.y + 40, {0, 0, 0}, 4);
  player.visible_window(false);
  kv_gui::pump(100);
  expect_colour(kv_map_gui::grab_window(host.frame), c.x + 250, c.y + 200, {200, 200, 200}, 8);

  // Events reach the caller's window as its message; notify_handle reads them.
  ASSERT_TRUE(player.pause());
  kv_gui::pump_until([&] { return host.owner.notifications > 0; }, 2000);
  EXPECT_EQ(host.owner.notifications, 1);
  EXPECT_EQ(player.notify_handle(0, 0), 0);
  EXPECT_FALSE(player.wait_for_paused(0));
  // The end of the clip.
  ASSERT_TRUE(player.seek_time(19900, CKeloDXShowSimplePlay::seek_absolute));
  ASSERT_TRUE(player.play());
  kv_gui::pump_until([&] { return host.owner.notifications > 1; }, 3000 * kelo_test::k_sanitizer_slowdown);
  EXPECT_EQ(host.owner.notifications, 2) << "EC_COMPLETE, posted once";
  EXPECT_TRUE(player.wait_for_eventcode(CKeloDXShowSimplePlay::EC_COMPLETE, 1000 * kelo_test::k_sanitizer_slowdown));
}

TEST(VideoWindowGui, CapturePreviewDrawsTheFrames) {
  CKeloDXShowCapture::SetSourcesForTesting(
      {{CKeloString(u"Test Camera"), "lavfi", "testsrc=size=320x240:rate=30"}},
      {{CKeloString(u"Test Microphone"), "lavfi", "sine=frequency=440"}});
  kelo_test::at_scope_end real_sources([] { CKeloDXShowCapture::SetSourcesForTesting({}, {}, true); });
  {
    host_window host(480, 240);
    CKeloDXShowCapture capture;
    ASSERT_TRUE(capture.initialize(host.handle(), {0, 0, 480, 240}, true));
    kv_gui::pump_until([&] { return pixel(kv_map_gui::grab_window(host.frame), 240, 60).r > 100; }, 3000);
    const wxImage shown =
        kv_map_gui::save_screenshot(host.frame, std::string(KELO_GUI_SCREENSHOT_DIR) + "/capture_preview.png");
    const wxPoint c = host.frame->ClientToScreen(wxPoint(0, 0)) - host.frame->GetScreenRect().GetTopLeft();
    expect_colour(shown, c.x + 30, c.y + 120, {0, 0, 0}, 4);  // a bar: 320x240 fits as 320x240 at 80
    // The test pattern's colour bars fill the picture.
    const rgb centre = pixel(shown, c.x + 240, c.y + 60);
    EXPECT_GT(centre.r + centre.g + centre.b, 100);
  }
}

}  // namespace

}  // namespace video_window_gui_test
