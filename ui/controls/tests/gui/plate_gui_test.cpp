// The static plate as a window (its buffer is painted again after any text
// change, the same text included), the group box asking its parent to paint
// its background at its own place, and the plate looks and a combo-box frame
// against a kept picture.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "platform/ui/canvas.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/base/ui_config.h"
#include "ui/controls/static_plate.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/controls/visual_manager.h"
#include "ui/controls/wnd_class.h"

namespace plate_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

// Checks painting in three ways: through the plate's is_painted flag after text and style changes,
// through a parent that records the group box's request for its background, and by comparing
// pictures drawn without any window. owner_frame supplies a shown frame with a panel as parent for
// the first two. It is declared first in each, so it outlives the controls placed on its panel.
// Painting happens while events are pumped, so a test must pump before it expects a finished
// buffer.
struct owner_frame {
  wxFrame* frame;
  wxPanel* panel;
  owner_frame() {
    frame = new wxFrame(nullptr, wxID_ANY, "plates", wxPoint(30, 30), wxSize(360, 240));
    panel = new wxPanel(frame);
    frame->Show();
    kv_gui::pump(30);
  }
  ~owner_frame() {
    // Destroying the frame takes its child panel along, so the panel is not deleted separately.
    // The pump lets the delayed destruction finish before the next test.
    frame->Destroy();
    kv_gui::pump(10);
  }
  HWND hwnd() const { return handle_of(panel); }
};

// A parent that records where it was asked to erase.
class erasing_parent : public CWnd {
 public:
  int erased = 0;
  POINT origin;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_ERASEBKGND) {
      ++erased;
      // wParam carries a canvas pointer. The origin is read during the call, because the box puts
      // it back afterwards.
      origin = reinterpret_cast<canvas*>(wParam)->GetWindowOrg();
      return 1;
    }
    return CWnd::WindowProc(msg, wParam, lParam);
  }
};

}  // namespace

TEST(StaticPlateGui, TextChangesPaintTheBufferAgain) {
  owner_frame owner;
  CKeloStaticPlate plate;
  ASSERT_TRUE(plate.Create(u"Depth", WS_CHILD | WS_VISIBLE, {10, 10, 110, 30}, owner.hwnd(), 50));
  ASSERT_TRUE(kv_gui::pump_until([&] { return plate.is_painted(); }));
  plate.SetWindowTextW(u"Depth");
  // Nothing is pumped between the change and this check, so the new paint cannot have happened yet
  // and the cleared flag is visible.
  EXPECT_FALSE(plate.is_painted()) << "the same text still paints again";
  ASSERT_TRUE(kv_gui::pump_until([&] { return plate.is_painted(); }));
  // 0 is the style the plate already has, so the finished buffer is kept, unlike with an unchanged
  // text.
  plate.SetStyle(0);
  EXPECT_TRUE(plate.is_painted()) << "the same style changes nothing";
  plate.SetStyle(CKeloStaticPlate::button_look);
  EXPECT_FALSE(plate.is_painted());
  ASSERT_TRUE(kv_gui::pump_until([&] { return plate.is_painted(); }));
  EXPECT_EQ(plate.GetStyle(), CKeloStaticPlate::button_look);
}

TEST(GroupBoxGui, ParentPaintsTheBackgroundAtTheBoxsPlace) {
  owner_frame owner;
  erasing_parent parent;
  // Attached before the box is created, so that requests sent to the panel reach this object.
  parent.Attach(owner.panel);
  CKeloGroupBox box;
  ASSERT_TRUE(box.CreateEx(0, u"Button", u"Drawing", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, {40, 25, 200, 120},
                           owner.hwnd(), 60));
  image_canvas c(200, 120);
  // The cast to canvas* comes first so that the receiver turns the number back into exactly the
  // type that was passed.
  EXPECT_EQ(box.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(static_cast<canvas*>(&c))), 1);
  EXPECT_EQ(parent.erased, 1);
  // With the origin at the box's position, panel point (40, 25) falls on canvas point (0, 0). The
  // parent can paint in its own coordinates and the part under the box comes out.
  EXPECT_EQ(parent.origin, (POINT{40, 25}));
  EXPECT_EQ(c.GetWindowOrg(), (POINT{0, 0})) << "the origin is restored";
  // Both objects let go of their windows first; the windows themselves go with the frame.
  box.Detach();
  parent.Detach();
}

TEST(StaticPlatePictures, LooksAndComboFrame) {
  // Fixes the face colour so that the picture does not vary with the desktop's theme. It applies
  // beyond this test, hence the reset at the end.
  SetSysColor(COLOR_BTNFACE, RGB(240, 240, 240));
  image_canvas c(330, 70);
  c.FillSolidRect(RECT{0, 0, 330, 70}, GetSysColor(COLOR_BTNFACE));
  // The look is combined with the alignment in one number: nothing added is left, 1 is centre and
  // 2 is right.
  const struct {
    int style;
    const char16_t* text;
    RECT at;
  } plates[] = {
      {0, u"Panel, left", {5, 5, 105, 27}},
      {CKeloStaticPlate::button_look | 1, u"Button, centre", {110, 5, 215, 27}},
      {CKeloStaticPlate::window_look | 2, u"Window, right", {220, 5, 325, 27}},
  };
  for (const auto& p : plates) {
    // These plates are never created as windows; style and text alone are enough for paint_plate
    // to draw on the canvas.
    CKeloStaticPlate plate;
    plate.SetStyle(p.style);
    plate.SetWindowTextW(p.text);
    plate.paint_plate(c, p.at);
  }
  CKeloVisualManager vm;
  // The second rectangle is the button inside the first: its right edge at 103 and its 37 to 55
  // height leave a 2-pixel margin within the frame. The three calls differ in position and in
  // their flags.
  CKeloVisualManager::DrawComboBox(&vm, c, {5, 35, 105, 57}, {88, 37, 103, 55}, false, false, false, false, false,
                                   nullptr);
  CKeloVisualManager::DrawComboBox(&vm, c, {110, 35, 215, 57}, {198, 37, 213, 55}, false, true, true, true, true,
                                   nullptr);
  CKeloVisualManager::DrawComboBox(&vm, c, {220, 35, 325, 57}, {308, 37, 323, 55}, true, false, false, false, false,
                                   nullptr);
  // A mismatch is recorded without leaving the test, so the colours are still reset below.
  EXPECT_TRUE(kv_test::matches_golden(c, KELO_GUI_TEST_DATA, "static_plate"));
  ResetSysColors();
}

}  // namespace plate_gui_test
