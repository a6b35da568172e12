// The colour popup run modally on its panel: a click on a cell ends it with
// that colour, a press outside ends it with cancel; it opens at the point.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/window.h>

#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/graph/color_picker_dialog.h"

namespace color_picker_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

LPARAM at(const POINT& p) { return MAKELPARAM(static_cast<unsigned>(p.x) & 0xFFFF, static_cast<unsigned>(p.y) & 0xFFFF); }

}  // namespace

TEST(ColorPickerGui, ModalPickAndPressOutside) {
  COLORREF slots[16];
  std::fill(std::begin(slots), std::end(slots), 0xFFFFFFu);
  {
    CKeloColorPickerDialog picker(POINT{100, 120}, nullptr);
    picker.m_custColors = slots;
    picker.m_color = {0, 0, 0, 255};
    RECT placed{};
    wxTheApp->CallAfter([&] {
      kv_gui::pump_until([&] { return GetCapture() == picker.surface(); });
      const HWND s = picker.surface();
      placed = picker.GetWindowRect();
      const RECT red = picker.item_rect(16);
      const POINT c{(red.left + red.right) / 2, (red.top + red.bottom) / 2};
      kwin::SendMessage(s, WM_LBUTTONDOWN, MK_LBUTTON, at(c));
      kwin::SendMessage(s, WM_LBUTTONUP, 0, at(c));
    });
    EXPECT_EQ(picker.DoModal(), kwin::IDOK);
    EXPECT_EQ(picker.m_color.r, 255);
    EXPECT_EQ(picker.m_color.g, 0);
    EXPECT_EQ(placed.left, 100);
    EXPECT_EQ(placed.top, 120);
    // The template is made in dialog units, rounded up.
    EXPECT_NEAR(placed.width(), picker.calc_win_size().cx, 4);
  }
  {
    CKeloColorPickerDialog picker(POINT{100, 120}, nullptr);
    picker.m_custColors = slots;
    wxTheApp->CallAfter([&] { kwin::SendMessage(picker.surface(), WM_LBUTTONDOWN, MK_LBUTTON, at(POINT{-20, -20})); });
    EXPECT_EQ(picker.DoModal(), kwin::IDCANCEL);
    // The press in screen coordinates (the border may move the client area by a pixel).
    EXPECT_NEAR(picker.last_point().x, 80, 2);
    EXPECT_NEAR(picker.last_point().y, 100, 2);
  }
  kv_gui::pump(20);
}

}  // namespace color_picker_gui_test
