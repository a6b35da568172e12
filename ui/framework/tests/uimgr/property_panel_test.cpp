// Where the popup panel opens: at a point, below a rectangle or to its
// right, moved up or to the left where the work area ends; the shadow it
// casts on the screen behind it, and the press outside that closes it and
// still reaches the window under it, on a bare display and under a window
// manager (which stacks the panel, a window it manages, but not the shadow).
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <functional>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/ui/window_class.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/drop_shadow.h"
#include "ui/framework/tests/uimgr/uimgr_support.h"
#include "ui/property/property_panel.h"

namespace property_panel_test {

using namespace Kelo;
using namespace kwin;

namespace {

struct sized_panel : CKeloPropertyPanel {
  using CKeloPropertyPanel::CKeloPropertyPanel;
  SIZE calc_win_size() override { return {100, 50}; }
};

struct placement_case {
  const char* name;
  int mode;  // -1 at a point, 0 below, 1 to the right
  RECT anchor;  // the point is its top-left corner
  POINT expected;
};

TEST(PropertyPanel, Placement) {
  const RECT work{0, 0, 1000, 800};
  const placement_case cases[] = {
      {"at a point", -1, {200, 300, 0, 0}, {200, 300}},
      {"at a point near the bottom: pushed up", -1, {200, 780, 0, 0}, {200, 750}},
      {"at a point ending on the bottom edge", -1, {200, 750, 0, 0}, {200, 750}},
      {"below, right-aligned to a wide rectangle", 0, {200, 100, 360, 120}, {200, 120}},
      {"below a narrow rectangle: its right edge", 0, {200, 100, 260, 120}, {160, 120}},
      {"below, near the bottom: above the rectangle", 0, {200, 760, 260, 780}, {160, 710}},
      {"to the right", 1, {500, 100, 550, 120}, {548, 100}},
      {"to the right near the right edge: to the left", 1, {900, 100, 950, 120}, {802, 100}},
      {"to the right near the bottom: bottom-aligned", 1, {500, 770, 550, 790}, {548, 740}},
  };
  for (const placement_case& c : cases) {
    SCOPED_TRACE(c.name);
    const POINT at = c.mode < 0 ? sized_panel(POINT{c.anchor.left, c.anchor.top}, nullptr).placement({100, 50}, work)
                                : sized_panel(c.anchor, c.mode, nullptr).placement({100, 50}, work);
    EXPECT_EQ(at.x, c.expected.x);
    EXPECT_EQ(at.y, c.expected.y);
  }
  sized_panel panel(POINT{0, 0}, nullptr);
  EXPECT_EQ(panel.GetBackColor(), GetSysColor(COLOR_MENU));
  EXPECT_FALSE(panel.cancelled());
}

int brightness(std::uint32_t p) { return int(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3; }

TEST(PropertyPanel, ShadowFadesTowardsItsRim) {
  // Rim, then deeper in, then the core; the far side of a thin shadow is a rim again.
  EXPECT_EQ(CKeloDropShadow::shade(200, 0, 10, 50, 50), 182);
  EXPECT_LT(CKeloDropShadow::shade(200, 2, 10, 50, 50), CKeloDropShadow::shade(200, 1, 10, 50, 50));
  EXPECT_EQ(CKeloDropShadow::shade(200, 20, 20, 50, 50), CKeloDropShadow::shade(200, 4, 20, 50, 50));
  EXPECT_EQ(CKeloDropShadow::shade(200, 49, 20, 50, 50), 182);
  EXPECT_EQ(CKeloDropShadow::shade(0, 20, 20, 50, 50), 0);
}

// A white window that counts the presses it gets.
struct press_target {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "below", wxPoint(60, 60), wxSize(400, 300), wxBORDER_NONE);
  wxWindow* area = new wxWindow(frame, wxID_ANY);
  std::vector<wxPoint> presses;
  bool painted = false;
  press_target() {
    area->SetBackgroundColour(*wxWHITE);
    area->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { presses.push_back(e.GetPosition()); });
    // Painted, it is on the screen (a window manager maps it a while after
    // the toolkit shows it) for the shadow to read.
    area->Bind(wxEVT_PAINT, [this](wxPaintEvent& e) {
      painted = true;
      e.Skip();
    });
    frame->Show();
    uimgr_test::pump_until([this] { return area->IsShownOnScreen() && painted; });
    uimgr_test::pump(100);
  }
  ~press_target() {
    frame->Destroy();
    uimgr_test::pump(20);
  }
};

// openbox on the test's display while it lives; ready() once it has taken
// the screen. The windows it managed are given back when it ends.
class window_manager_scope {
 public:
  window_manager_scope() {
    char program[] = "openbox";
    char option[] = "--sm-disable";
    char* argv[] = {program, option, nullptr};
    if (posix_spawnp(&m_pid, program, nullptr, nullptr, argv, environ) != 0) return;
    for (int i = 0; i < 250 && !m_ready; ++i) {
      m_ready = std::system("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'") == 0;
      if (!m_ready) uimgr_test::pump(40);
    }
  }
  ~window_manager_scope() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
    uimgr_test::pump(100);
  }
  bool ready() const { return m_ready; }

 private:
  pid_t m_pid = -1;
  bool m_ready = false;
};

void shadow_and_press_outside(bool managed);

TEST(PropertyPanel, CastsAShadowAndAPressOutsideReachesTheWindowBelow) { shadow_and_press_outside(false); }

// A window manager stacks the panel, a window it manages, among its own
// windows; the shadow, which it does not manage, still lies behind the
// panel, and the panel takes the mouse once the manager has put it on the
// screen.
TEST(PropertyPanel, UnderAWindowManagerTheShadowStaysBehind) {
  window_manager_scope wm;
  ASSERT_TRUE(wm.ready()) << "openbox did not take the screen";
  shadow_and_press_outside(true);

  // The panel also takes the keyboard, as a drop-down does: Escape typed
  // on the display closes it, cancelled.
  press_target below;
  const wxPoint origin = below.area->GetScreenPosition();
  sized_panel panel(POINT{origin.x + 50, origin.y + 40}, below.frame);
  bool shown = false;
  below.area->CallAfter([&] {
    shown = uimgr_test::pump_until([&] { return panel.surface() && kwin::GetCapture() == panel.surface(); });
    wxUIActionSimulator().Char(WXK_ESCAPE);
    // Not taken: the panel is ended otherwise, for the test to go on.
    if (!uimgr_test::pump_until([&] { return panel.cancelled(); })) panel.EndDialog(kwin::IDABORT);
  });
  EXPECT_EQ(panel.DoModal(), kwin::IDCANCEL);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(panel.cancelled()) << "ended by Escape, not by a press outside";
}

void shadow_and_press_outside(bool managed) {
  SCOPED_TRACE(managed ? "under a window manager" : "on a bare display");
  press_target below;
  const wxPoint origin = below.area->GetScreenPosition();
  sized_panel panel(POINT{origin.x + 50, origin.y + 40}, below.frame);
  struct seen {
    bool shown = false;
    RECT shadow{};
    int beside = -1, under_edge = -1, core = -1, outside = -1;
    std::uint32_t inside = 0;
    wxRect panel;
  } s;
  // Clicked outside, on the white window below.
  const wxPoint press(origin.x + 300, origin.y + 200);
  below.area->CallAfter([&] {
    // On the screen once it holds the mouse (a window manager maps it a
    // while after the toolkit shows it).
    s.shown = uimgr_test::pump_until(
        [&] { return panel.surface() && panel.shadow().shown() && kwin::GetCapture() == panel.surface(); });
    uimgr_test::pump(200);
    s.shadow = panel.shadow().rect();
    // The screen around the panel, read by an independent tool.
    const int left = origin.x + 50, top = origin.y + 40;
    kwin::image_canvas around(140, 80);
    if (!kv_test::grab_screen(left - 10, top - 10, around, "/tmp/kelo-panel-" + std::to_string(::getpid()) + ".png"))
      return;
    const auto at = [&](int x, int y) { return around.pixel(x - left + 10, y - top + 10); };
    const wxRect panelRect = panel.GetWxWindow()->GetScreenRect();
    const int right = panelRect.GetRight() + 1, bottom = panelRect.GetBottom() + 1;
    s.panel = panelRect;
    s.inside = at(right - 3, top + 25);  // the panel, over its own shadow
    s.core = brightness(at(right, top + 25));  // right of the panel, next to it
    s.beside = brightness(at(right + CKeloDropShadow::depth - 1, top + 25));  // the shadow's rim
    s.under_edge = brightness(at(left + 50, bottom));
    s.outside = brightness(at(right + CKeloDropShadow::depth + 2, top + 25));
    wxUIActionSimulator sim;
    sim.MouseMove(press);
    uimgr_test::pump(50);
    sim.MouseDown();
    uimgr_test::pump(50);
    sim.MouseUp();
  });
  EXPECT_EQ(panel.DoModal(), kwin::IDCANCEL);
  uimgr_test::pump(100);
  ASSERT_TRUE(s.shown);
  EXPECT_EQ(s.panel.x, origin.x + 50);
  EXPECT_EQ(s.panel.y, origin.y + 40);
  EXPECT_EQ(s.shadow.left, s.panel.x + CKeloDropShadow::depth);
  EXPECT_EQ(s.shadow.top, s.panel.y + CKeloDropShadow::depth);
  EXPECT_EQ(s.shadow.width(), s.panel.width);
  EXPECT_EQ(s.shadow.height(), s.panel.height);
  const COLORREF menu = GetSysColor(COLOR_MENU);
  EXPECT_EQ(s.inside, (std::uint32_t(GetRValue(menu)) << 16) | (GetGValue(menu) << 8) | GetBValue(menu))
      << "the panel lies above its shadow";
  EXPECT_EQ(s.outside, 255) << "white beyond the shadow";
  EXPECT_LT(s.beside, 255);
  EXPECT_LT(s.core, s.beside) << "darker next to the panel";
  EXPECT_LT(s.under_edge, 255);
  EXPECT_FALSE(panel.shadow().shown()) << "gone with the panel";

  // The press ended the panel and then reached the window under it.
  EXPECT_EQ(panel.last_point().x, press.x);
  EXPECT_EQ(panel.last_point().y, press.y);
  EXPECT_FALSE(panel.cancelled());
  ASSERT_EQ(below.presses.size(), 1u);
  EXPECT_EQ(below.presses[0], below.area->ScreenToClient(press));
  EXPECT_TRUE(panel.is_prop_lost_focus(RECT{origin.x, origin.y, origin.x + 20, origin.y + 20}));
  EXPECT_FALSE(panel.is_prop_lost_focus(RECT{press.x - 5, press.y - 5, press.x + 5, press.y + 5}))
      << "a press on the opening button itself";
}

}  // namespace

}  // namespace property_panel_test
