// The colour popup without its window: cell geometry and hit tests, the
// window size, the selection rules for the colour it opens with (palette,
// remembered slots, the first free slot, none), picking by press and
// release, alpha and transparency, the system dialog's cancel, a press
// outside, colour names, and the picture with the slider row.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui/bitmap.h"
#include "platform/ui/dc.h"
#include "platform/ui/system_metrics.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/keloview_texts.h"
#include "ui/graph/color_picker_colors.h"
#include "ui/graph/color_picker_dialog.h"

namespace color_picker_test {

using namespace Kelo;
using namespace kwin;

namespace {

// Drives the colour popup by calling its handlers directly, with no window behind it. A test fills
// the slots, sets m_color and adds the optional buttons, then calls on_initdialog, which works out
// the starting selection and brings the slot items into the count. Pointer calls follow, and the
// outcome is read back from result, m_color and selected_item. The subclass lends the dialog its
// own slot array and puts a scripted answer in place of the system colour dialog. That array has
// no initial values, so free_slots must run before on_initdialog compares colours with it.
class picker : public CKeloColorPickerDialog {
 public:
  picker() : CKeloColorPickerDialog(POINT{0, 0}, nullptr) { m_custColors = slots; }
  COLORREF slots[16];
  bool dialog_answers = false;
  COLORREF dialog_colour = 0;
  std::vector<COLORREF> dialog_opened_with;
  // Keeps the contract of a real dialog: c comes in as the colour to start from and changes when
  // the answer is yes. On a cancel it must stay as it was.
  bool choose_other_color(COLORREF& c) override {
    dialog_opened_with.push_back(c);
    if (dialog_answers) c = dialog_colour;
    return dialog_answers;
  }
  // White marks a slot as free, so a remembered white cannot be told from an unused slot.
  void free_slots() { std::fill(std::begin(slots), std::end(slots), 0xFFFFFF); }
};

POINT centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Press, move and release share one point, because a release counts as a pick while the item under
// it is still the pressed one. The rectangle is asked for at click time, since added buttons shift
// the rows.
void click(picker& p, int item) {
  const POINT at = centre(p.item_rect(item));
  p.on_lbuttondown(MK_LBUTTON, at);
  p.on_mousemove(MK_LBUTTON, at);
  p.on_lbuttonup(0, at);
}

}  // namespace

TEST(ColorPicker, GeometryAndHitTest) {
  picker p;
  p.free_slots();
  EXPECT_EQ(p.item_rect(0), (RECT{4, 4, 22, 22}));
  // Cells are 18 pixels square, eight to a row, after a margin of 4. Item 9 is column 1 of row 1,
  // so its left and top are both 4 + 18 = 22.
  EXPECT_EQ(p.item_rect(9), (RECT{22, 22, 40, 40}));
  EXPECT_EQ(p.item_rect(39), (RECT{130, 76, 148, 94}));
  EXPECT_EQ(p.item_rect(COLOR_ITEM_OTHER), (RECT{4, 94, 148, 112}));
  // Slots start at item 41, after 40 palette cells and the wide button, and begin a new row below
  // that button. Their rectangles can be asked for even while item_count leaves them out.
  EXPECT_EQ(p.item_rect(41), (RECT{4, 112, 22, 130}));
  EXPECT_EQ(p.item_rect(56), (RECT{130, 130, 148, 148}));
  EXPECT_EQ(p.item_count(), 41);
  EXPECT_EQ(p.hit_test({50, 120}), -1) << "no custom row before initialisation";
  p.on_initdialog();
  EXPECT_EQ(p.item_count(), 57);
  // (50 - 4) / 18 gives column 2 of the first slot row, hence 41 + 2 = 43.
  EXPECT_EQ(p.hit_test({50, 120}), 43);
  EXPECT_EQ(p.hit_test({3, 3}), -1);
  EXPECT_EQ(p.hit_test({4, 4}), 0);
  // Left and top edges belong to a cell, right and bottom edges do not: x = 4 hits the first
  // column, while x = 148 is already past the last one.
  EXPECT_EQ(p.hit_test({148, 50}), -1);
  EXPECT_EQ(p.item_rect(COLOR_ITEM_SLIDER), (RECT{4, 166, 148, 184}));

  // The no-selection button pushes everything down by a row.
  picker q;
  q.add_no_select_button();
  q.add_alpha_slider();
  EXPECT_EQ(q.item_rect(COLOR_ITEM_NO_SELECT), (RECT{4, 4, 148, 22}));
  EXPECT_EQ(q.item_rect(0), (RECT{4, 22, 22, 40}));
  EXPECT_EQ(q.item_rect(COLOR_ITEM_SLIDER), (RECT{4, 148, 148, 166})) << "41 items: label row 130, slider 148";
  EXPECT_EQ(q.hit_test({10, 10}), COLOR_ITEM_NO_SELECT);
  EXPECT_EQ(q.hit_test({10, 150}), COLOR_ITEM_SLIDER);
  const int fx = GetSystemMetrics(SM_CXDLGFRAME), fy = GetSystemMetrics(SM_CYDLGFRAME);
  // The width is eight cells and two margins, 8 * 18 + 8 = 152. The height has 116 for five
  // palette rows, the wide button and the margins, then 36 for two slot rows, 18 for the
  // no-selection row and 40 for the slider part. The slot rows count as soon as m_custColors is
  // set, even before on_initdialog.
  EXPECT_EQ(q.calc_win_size(), (SIZE{152 + 2 * fx, 116 + fy + 36 + 18 + 40}));
  q.m_custColors = nullptr;
  EXPECT_EQ(q.calc_win_size(), (SIZE{152 + 2 * fx, 116 + fy + 18 + 40}));
}

TEST(ColorPicker, SelectionOfTheStartingColour) {
  struct row {
    const char* what;
    color_4b colour;
    int filled_slots;  // slots 0.. in use with grey values
    int expected;
    COLORREF slot_after;  // slot `filled_slots` afterwards
  };
  // The palette is searched before the slots: white gives cell 39 although all sixteen slots hold
  // white too. An unknown colour is written into the first free slot, so with slots 0 to 2 in use
  // it lands in slot 3, item 41 + 3 = 44.
  const row rows[] = {
      {"white is the palette's", {255, 255, 255, 255}, 0, 39, 0xFFFFFF},
      {"red", {255, 0, 0, 255}, 3, 16, 0xFFFFFF},
      {"remembered in slot 2", {2, 2, 2, 255}, 3, 43, 0xFFFFFF},
      {"new: the first free slot", {1, 2, 3, 255}, 3, 44, RGB(1, 2, 3)},
      {"no free slot: nothing", {1, 2, 3, 255}, 16, -1, 0},
  };
  for (const row& r : rows) {
    picker p;
    p.free_slots();
    for (int i = 0; i < r.filled_slots; ++i) p.slots[i] = RGB(i, i, i);
    p.m_color = r.colour;
    p.on_initdialog();
    EXPECT_EQ(p.selected_item(), r.expected) << r.what;
    // With all sixteen slots filled, the index would point past the array, so that row's
    // slot_after is not looked at.
    if (r.filled_slots < 16) {
      EXPECT_EQ(p.slots[r.filled_slots], r.slot_after) << r.what;
    }
  }
  // No custom array: an unknown colour selects nothing.
  picker p;
  p.m_custColors = nullptr;
  p.m_color = {1, 2, 3, 255};
  p.on_initdialog();
  EXPECT_EQ(p.selected_item(), -1);
  EXPECT_EQ(p.item_count(), 41);
  // The no-selection flag wins when the button is there.
  picker n;
  n.free_slots();
  n.add_no_select_button();
  n.m_noSelection = true;
  n.on_initdialog();
  EXPECT_EQ(n.selected_item(), COLOR_ITEM_NO_SELECT);
}

TEST(ColorPicker, PickingCellsButtonsAndAlpha) {
  {
    picker p;
    p.free_slots();
    // The alpha of 77 must not survive the pick: without a slider the user has no means to see or
    // change it.
    p.m_color = {0, 0, 0, 77};
    p.on_initdialog();
    click(p, 16);
    EXPECT_EQ(p.result(), kwin::IDOK);
    EXPECT_EQ(p.m_color.r, 255);
    EXPECT_EQ(p.m_color.g, 0);
    EXPECT_EQ(p.m_color.a, 255) << "no slider: opaque";
    EXPECT_EQ(p.selected_item(), 16);
  }
  {
    // A free custom slot picked gives white.
    picker p;
    p.free_slots();
    p.on_initdialog();
    click(p, 50);
    EXPECT_EQ(p.result(), kwin::IDOK);
    EXPECT_EQ(RGB(p.m_color.r, p.m_color.g, p.m_color.b), 0xFFFFFFu);
  }
  {
    // Alpha 128 shows 50 %; picking with 50 % gives 128 again.
    picker p;
    p.free_slots();
    p.add_alpha_slider();
    p.m_color = {0, 0, 255, 128};
    p.on_initdialog();
    // The slider works in percent of transparency: (255 - 128) / 255 is 49.8 and shows as 50.
    // Going back, half of 255 is 127.5 and becomes 128, so a pick with the slider untouched keeps
    // the alpha.
    EXPECT_EQ(p.transparency(), 50);
    click(p, 5);
    EXPECT_EQ(p.m_color.a, 128);
    EXPECT_EQ(RGB(p.m_color.r, p.m_color.g, p.m_color.b), RGB(0, 0, 128));
  }
  {
    // A release away from the press picks nothing.
    picker p;
    p.free_slots();
    p.on_initdialog();
    p.on_lbuttondown(MK_LBUTTON, centre(p.item_rect(3)));
    EXPECT_EQ(p.pressed_item(), 3);
    // Moving off the pressed item with the button held drops the press and makes the new item hot.
    // The release then finds nothing pressed, and a result of -1 means that the popup is still
    // open.
    p.on_mousemove(MK_LBUTTON, centre(p.item_rect(4)));
    EXPECT_EQ(p.pressed_item(), -1);
    EXPECT_EQ(p.hot_item(), 4);
    p.on_lbuttonup(0, centre(p.item_rect(4)));
    EXPECT_EQ(p.result(), -1);
  }
  {
    // The no-selection button.
    picker p;
    p.free_slots();
    p.add_no_select_button();
    p.on_initdialog();
    click(p, COLOR_ITEM_NO_SELECT);
    EXPECT_EQ(p.result(), kwin::IDOK);
    EXPECT_TRUE(p.m_noSelection);
  }
}

TEST(ColorPicker, SystemDialogAndPressOutside) {
  picker p;
  p.free_slots();
  p.m_color = {0, 128, 0, 255};
  p.on_initdialog();
  ASSERT_EQ(p.selected_item(), 11);
  click(p, COLOR_ITEM_OTHER);
  EXPECT_EQ(p.result(), -1) << "cancelled: the popup stays";
  EXPECT_EQ(p.selected_item(), 11);
  // The system dialog starts from the popup's current colour. After the cancel the selection is
  // back on item 11, not on the button that was clicked.
  EXPECT_EQ(p.dialog_opened_with, (std::vector<COLORREF>{RGB(0, 128, 0)}));
  p.dialog_answers = true;
  p.dialog_colour = RGB(10, 20, 30);
  click(p, COLOR_ITEM_OTHER);
  EXPECT_EQ(p.result(), kwin::IDOK);
  EXPECT_EQ(RGB(p.m_color.r, p.m_color.g, p.m_color.b), RGB(10, 20, 30));

  // Outside: cancel unless the slider moved.
  picker q;
  q.free_slots();
  q.add_alpha_slider();
  q.m_color = {0, 0, 0, 255};
  q.on_initdialog();
  q.lbuttondown_end(MK_LBUTTON, {-5, -5});
  EXPECT_EQ(q.result(), kwin::IDCANCEL);
  picker s;
  s.free_slots();
  s.add_alpha_slider();
  s.m_color = {9, 8, 7, 255};
  s.on_initdialog();
  // The first argument is the gripper, the second its value. Gripper 0 at 40 % gives alpha 255 *
  // 60 / 100 = 153, and having moved it turns the press outside from a cancel into an OK.
  s.on_slider_changed(1, 40);
  EXPECT_EQ(s.transparency(), 0) << "only gripper 0 counts";
  s.on_slider_changed(0, 40);
  s.lbuttondown_end(MK_LBUTTON, {-5, -5});
  EXPECT_EQ(s.result(), kwin::IDOK);
  EXPECT_EQ(s.m_color.a, 153);
  EXPECT_EQ(s.m_color.r, 9) << "the colour stays";
}

TEST(ColorPicker, NamesAndTooltips) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  std::u16string out;
  EXPECT_EQ(get_color_name(0x0000FF, out), u"Red");
  EXPECT_EQ(out, u"Red");
  // A COLORREF holds red in its lowest byte, so 0x010203 reads as red 3, green 2, blue 1. Colours
  // without a name show these three numbers.
  EXPECT_EQ(get_color_name(0x010203, out), u"3, 2, 1");
  picker p;
  p.free_slots();
  p.on_initdialog();
  EXPECT_EQ(p.tooltip_text(39), u"White");
  EXPECT_EQ(p.tooltip_text(COLOR_ITEM_OTHER), u"More colours...");
  // Item 45 is slot 4, which is free here, and a free slot has the same tooltip as a used one.
  EXPECT_EQ(p.tooltip_text(45), u"Recent colour");
  EXPECT_EQ(p.tooltip_text(-1), u"");
}

TEST(ColorPicker, PictureWithSlider) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  picker p;
  p.free_slots();
  p.slots[0] = RGB(12, 90, 200);
  p.add_alpha_slider();
  p.add_no_select_button();
  p.m_color = {51, 153, 102, 191};  // sea green at 25 %
  p.on_initdialog();
  p.on_mousemove(0, centre(p.item_rect(20)));  // hot aqua
  // The hot item follows the pointer, so this second move takes it from cell 20 to the wide button
  // before the picture is painted.
  p.on_mousemove(0, centre(p.item_rect(COLOR_ITEM_OTHER)));
  const int w = 152, h = p.item_rect(COLOR_ITEM_SLIDER).bottom + 4;
  CDC dc;
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, w, h));
  dc.SelectObject(&bitmap);
  // The background is laid down before on_paint, so that pixels the popup leaves alone have a
  // known colour in the comparison.
  dc.FillSolidRect(RECT{0, 0, w, h}, GetSysColor(COLOR_MENU));
  dc.SelectFont(MakeLogFont(u"MS UI Gothic", 9));
  p.on_paint(dc);
  image_canvas picture(w, h);
  picture.BitBlt(0, 0, w, h, &dc, 0, 0, SRCCOPY);
  EXPECT_TRUE(kv_test::matches_golden(picture, KELO_TEST_DATA_DIR "/golden", "color_picker"));
}

}  // namespace color_picker_test
