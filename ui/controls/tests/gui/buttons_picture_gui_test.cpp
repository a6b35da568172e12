// The colour and icon buttons as drawn, against a kept reference picture:
// the gradient in its normal, pressed, disabled and checked looks, the focus
// frame, a caption cut with an ellipsis, a tinted image, and the icon button
// plain, pressed and with its hot-spot cross-hair.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <cmath>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/buttons.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/gui/gui_support.h"

namespace buttons_picture_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

// A grey disc with a soft edge: the tint shows on it, the corners stay.
image_buffer disc_image() {
  image_buffer img;
  img.create32({16, 16});
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const double d = std::hypot(x - 7.5, y - 7.5);
      const unsigned a = d < 6 ? 255 : d < 7.5 ? static_cast<unsigned>(255 * (7.5 - d) / 1.5) : 0;
      const unsigned g = static_cast<unsigned>(120 + 8 * x);
      unsigned char* p = img.pixels() + (15 - y) * img.scanline_bytes() + 4 * x;
      p[0] = p[1] = p[2] = static_cast<unsigned char>(g);
      p[3] = static_cast<unsigned char>(a);
    }
  // One coloured pixel is left out of the tint.
  unsigned char* p = img.pixels() + (15 - 7) * img.scanline_bytes() + 4 * 7;
  p[0] = 0, p[1] = 0, p[2] = 255, p[3] = 255;
  return img;
}

HICON marker_icon() {
  std::vector<std::uint32_t> px(32 * 32, 0);
  for (int y = 4; y < 28; ++y)
    for (int x = 8; x < 24; ++x) px[static_cast<std::size_t>(y * 32 + x)] = 0xFF000000u | (y < 16 ? 0xC03020u : 0x2050C0u);
  return CreateIconFromPixels(32, 32, px.data());
}

void place(canvas& c, CKeloOwnerDrawButton& b, int x, int y, bool focus) {
  c.SetViewportOrg(x, y);
  b.paint_into(c, focus);
  c.SetViewportOrg(0, 0);
}

}  // namespace

TEST(ButtonPictures, ColourAndIconButtons) {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "pictures", wxPoint(20, 20), wxSize(480, 220));
  wxPanel* panel = new wxPanel(frame);
  frame->Show();
  kv_gui::pump(20);
  const HWND parent = handle_of(panel);
  const DWORD child = WS_CHILD | WS_VISIBLE;

  CKeloColorButtonEx normal, pressed, disabled, checked, longer, imaged;
  ASSERT_TRUE(normal.Create(u"Run", child, {0, 0, 100, 40}, parent, 1));
  ASSERT_TRUE(pressed.Create(u"Run", child, {0, 0, 100, 40}, parent, 2));
  ASSERT_TRUE(disabled.Create(u"Run", child | WS_DISABLED, {0, 0, 100, 40}, parent, 3));
  ASSERT_TRUE(checked.Create(u"Rain", child | BS_AUTOCHECKBOX, {0, 0, 100, 40}, parent, 4));
  ASSERT_TRUE(longer.Create(u"A caption far too long", child, {0, 0, 100, 40}, parent, 5));
  ASSERT_TRUE(imaged.Create(u"", child, {0, 0, 60, 40}, parent, 6));
  checked.set_checked_color(RGB(255, 255, 0), RGB(0, 96, 0), RGB(0, 200, 80));
  checked.SetCheck(1);
  longer.set_back_color(RGB(40, 40, 40), RGB(160, 160, 160));
  longer.set_frame_color(RGB(200, 0, 0));
  const image_buffer disc = disc_image();
  imaged.set_image(&disc, {0, 0}, {16, 16});
  imaged.set_image_color(RGB(255, 160, 0));
  pressed.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);

  CKeloIconButton icon, icon_pressed, icon_hot;
  for (auto* b : {&icon, &icon_pressed, &icon_hot}) {
    ASSERT_TRUE(b->Create(u"", child, {0, 0, 44, 44}, parent, 7));
    b->SetIcon(marker_icon(), 32);
  }
  icon_hot.SetHotSpot({16, 16}, {8, 15});

  image_canvas c(440, 150);
  c.FillSolidRect(RECT{0, 0, 440, 150}, GetSysColor(COLOR_BTNFACE));
  place(c, normal, 5, 5, false);
  place(c, pressed, 115, 5, false);
  pressed.SendMessage(WM_CANCELMODE);  // one press at a time holds the capture
  icon_pressed.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);
  place(c, disabled, 225, 5, false);
  place(c, checked, 335, 5, true);
  place(c, longer, 5, 55, false);
  place(c, imaged, 115, 55, false);
  place(c, icon, 185, 55, false);
  place(c, icon_pressed, 235, 55, false);
  place(c, icon_hot, 285, 55, false);
  icon_pressed.SendMessage(WM_CANCELMODE);
  EXPECT_TRUE(kv_test::matches_golden(c, KELO_GUI_TEST_DATA, "buttons"));

  for (CKeloOwnerDrawButton* b : std::initializer_list<CKeloOwnerDrawButton*>{
           &normal, &pressed, &disabled, &checked, &longer, &imaged, &icon, &icon_pressed, &icon_hot})
    b->Detach();
  frame->Destroy();
  kv_gui::pump(10);
}

}  // namespace buttons_picture_gui_test
