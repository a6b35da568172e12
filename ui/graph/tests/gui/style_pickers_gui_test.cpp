// The picker buttons on a real window: a press on the face only takes the
// focus, a press on the arrow part or the space key opens the popup, and the
// parent hears a click only when the value changed. Then the library's own
// line style panel opened from a picker, with its pattern list beside it,
// shown on the screen and saved as a picture for a person to look at; a
// choice in the pattern list opened beside the panel's item reaches the
// picker.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kernel/foundation/tests/scope_end.h"
#include "platform/ui/canvas.h"
#include "platform/ui/combo_window.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/style_pick_hook.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/gui/gui_hosts.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/graph/color_table_combo.h"
#include "ui/graph/shape_property_values.h"
#include "ui/graph/style_panels.h"
#include "ui/graph/style_picker_buttons.h"
#include "ui/graph/style_pickers.h"
#include "ui/property/property_ctrl.h"
#include "ui/property/property_map.h"

namespace style_pickers_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

// Keeps the raw parameters of each WM_COMMAND in order of arrival, then hands every message on to
// CWnd, so the window behaves as usual. An empty list means that no click was reported.
struct recording_parent : CWnd {
  std::vector<std::pair<WPARAM, LPARAM>> commands;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_COMMAND) commands.emplace_back(w, l);
    return CWnd::WindowProc(msg, w, l);
  }
};

struct host : kv_gui::panel_host<recording_parent> {
  host() : panel_host("pickers", wxPoint(30, 30), wxSize(320, 200)) {}
};

// Answers each popup with a line style, counting the popups.
struct scripted {
  // The hook is a plain function pointer, so its state has to be static. It outlives a test, which
  // is why the count is reset before use.
  static inline int opened = 0;
  static inline shape_line_style reply{};
  static int pick(CWnd*, style_pick_kind, style_pick_request& r) {
    ++opened;
    r.line = reply;
    // Returns IDCANCEL even when the reply holds a new style. Whether the parent hears a click
    // must therefore depend on the line value having changed, not on how the popup was closed.
    return kwin::IDCANCEL;
  }
};

// An item with one row of each style value.
struct style_item : CKeloPropertyItemImpl {
  CKeloShapePropertyColor colour{{255, 0, 0, 255}};
  CKeloShapePropertyLineStyle line{{0, 1, {0, 0, 0, 255}}};
  CKeloShapePropertyFillColor fill_colour{{0, 0, {0, 0, 255, 255}}};
  CKeloShapePropertyFillStyle fill{{0, 0, {0, 128, 0, 255}}};
  // Raised through OnPropAfterEdit, so a test can tell an accepted edit from a popup that closed
  // with nothing to store.
  int edits = 0;
  void OnPropAfterEdit(const CKeloPropertyExchange&) override { ++edits; }
  const char16_t* TagName() const override { return u"styles"; }
  KELO_DECLARE_PROPERTY_MAP()
};

// Records each popup's request and answers it.
struct recording_picker {
  static inline std::vector<style_pick_request> asked;
  static inline int answer = kwin::IDOK;
  static inline style_pick_request reply;
  static int pick(CWnd*, style_pick_kind, style_pick_request& r) {
    // The request is copied before the reply overwrites it, since r is a reference. `asked` thus
    // holds what the cell asked for, with the value the popup would start from.
    asked.push_back(r);
    r.colour = reply.colour;
    r.no_selection = reply.no_selection;
    r.line = reply.line;
    r.fill = reply.fill;
    return answer;
  }
};

// Packs client coordinates as mouse messages carry them, x in the low word and y in the high word:
// at(75, 10) gives 10 * 65536 + 75 = 655435.
LPARAM at(int x, int y) { return MAKELPARAM(static_cast<unsigned>(x), static_cast<unsigned>(y)); }

// Copies from the screen rather than from a window, so a popup lying over the frame is in the
// picture too.
void save_screen(const wxRect& r, const std::string& file) {
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  wxBitmap bitmap(r.width, r.height);
  wxMemoryDC memory(bitmap);
  wxScreenDC screen;
  memory.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
  // The bitmap has to be out of the memory DC before it is saved; wxWidgets does not allow other
  // use of a bitmap that is still selected into one.
  memory.SelectObject(wxNullBitmap);
  bitmap.SaveFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
}

}  // namespace

KELO_BEGIN_PROPERTY_MAP(style_item)
KELO_PROPERTY_ENTRY(style_item, colour, u"colour", keloview_text::fillSolid, PROP_BUTTON | PROP_SHAPE_ALPHA, 0,
                    &keloview_resources()),
KELO_PROPERTY_ENTRY(style_item, line, u"line", keloview_text::lineSolid, PROP_BUTTON, 0, &keloview_resources()),
KELO_PROPERTY_ENTRY(style_item, fill_colour, u"fillColour", keloview_text::fillNone, PROP_BUTTON, 0,
                    &keloview_resources()),
KELO_PROPERTY_ENTRY(style_item, fill, u"fill", keloview_text::fillCross, PROP_BUTTON, 0, &keloview_resources()),
KELO_END_PROPERTY_MAP(style_item)

TEST(StylePickersGui, FaceArrowAndSpaceKey) {
  host h;
  CKeloLineStylePicker line;
  ASSERT_TRUE(line.Create(u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, {10, 10, 90, 32}, h.parent.GetSafeHwnd(), 501));
  line.set_linestyle({0, 2, {0, 0, 0, 255}});
  const style_picker_fn previous = SetStylePicker(&scripted::pick);
  // Puts the former hook back on every way out, including the early return of a failed ASSERT.
  // Otherwise later tests would go on using this one.
  kelo_test::at_scope_end restore_picker([previous] { SetStylePicker(previous); });
  scripted::opened = 0;
  // The popup first answers with the style the picker already has, so that opening it once must
  // leave the parent without a command.
  scripted::reply = line.get_linestyle();

  line.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(20, 10));  // the face
  kv_gui::pump(20);
  EXPECT_EQ(scripted::opened, 0);
  EXPECT_EQ(GetFocus(), line.GetSafeHwnd());
  line.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(75, 10));  // the arrow part (right 9 pixels of 80)
  EXPECT_EQ(scripted::opened, 1);
  // Gives a late command time to arrive; without this the check for an empty list could pass too
  // early.
  kv_gui::pump(20);
  EXPECT_TRUE(h.parent.commands.empty()) << "closed without a change";

  // Now the reply differs from the current {0, 2, black}, so the same IDCANCEL must lead to a
  // command.
  scripted::reply = {2, 3, {200, 0, 0, 255}};
  line.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(scripted::opened, 2);
  ASSERT_TRUE(kv_gui::pump_until([&] { return !h.parent.commands.empty(); }, 1000));
  // The low word is the control id given to Create and the high word the notification code, 0 for
  // a button click. The second parameter is the picker's own handle.
  EXPECT_EQ(h.parent.commands[0].first, MAKEWPARAM(501, 0));
  EXPECT_EQ(h.parent.commands[0].second, static_cast<LPARAM>(line.GetSafeHwnd().value));
  EXPECT_EQ(line.get_linestyle().code2, 3);
  line.SendMessage(WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(scripted::opened, 2) << "other keys open nothing";
  // Parts the object from its window before the object goes out of scope; the window remains a
  // child of the host's panel.
  line.Detach();
}

TEST(StylePickersGui, TheLineStylePanelOpensBelowThePicker) {
  ASSERT_TRUE(kv_gui::load_library_texts());
  host h;
  CKeloColorPicker colour;
  CKeloLineStylePicker line;
  CKeloFillStylePicker fill;
  ASSERT_TRUE(colour.Create(u"", WS_CHILD | WS_VISIBLE, {10, 10, 90, 32}, h.parent.GetSafeHwnd(), 601));
  ASSERT_TRUE(line.Create(u"", WS_CHILD | WS_VISIBLE, {10, 40, 90, 62}, h.parent.GetSafeHwnd(), 602));
  ASSERT_TRUE(fill.Create(u"", WS_CHILD | WS_VISIBLE, {10, 70, 90, 92}, h.parent.GetSafeHwnd(), 603));
  // A COLORREF has its red in the lowest byte, so 0x3080F0 is red 0xF0, green 0x80 and blue 0x30.
  colour.set_color(COLORREF(0x3080F0));
  line.set_linestyle({1, 2, {0, 110, 0, 255}});
  fill.set_fillstyle({2, 4, {30, 60, 200, 255}});
  kv_gui::pump(50);

  // While the panel is open: take the picture, then press outside it.
  bool shown = false;
  RECT panel_rect{};
  wxTimer shot;
  // The panel runs its own event loop inside the key message sent below, so the test body stands
  // still while it is open. This handler is called from that loop, finds the popup as the window
  // holding the mouse capture, and ends it. With no capture it returns and `shown` stays false,
  // which fails the test.
  shot.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    const HWND popup = GetCapture();
    if (!popup) return;
    shown = true;
    const wxRect shown_at = window_of(popup)->GetScreenRect();
    panel_rect = RECT{shown_at.x, shown_at.y, shown_at.x + shown_at.width, shown_at.y + shown_at.height};
    const wxRect frame = h.frame->GetScreenRect();
    save_screen(frame, std::string(KELO_GUI_SCREENSHOT_DIR) + "/style_pickers_gui.png");
    SendMessage(popup, WM_LBUTTONDOWN, MK_LBUTTON, at(3000, 3000));  // outside: ends it
    SendMessage(popup, WM_LBUTTONUP, 0, at(3000, 3000));
  });
  // Has to be started before the key is sent, because that call returns when the panel has closed.
  shot.StartOnce(400);
  line.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_TRUE(shown);
  const RECT button = line.GetWindowRect();
  EXPECT_EQ(panel_rect.left, button.left) << "below the picker's left edge";
  EXPECT_EQ(panel_rect.top, button.bottom);
  kv_gui::pump(30);
  EXPECT_TRUE(h.parent.commands.empty()) << "closed without a change";
  EXPECT_EQ(line.get_linestyle().code1, 1);
  colour.Detach();
  line.Detach();
  fill.Detach();
}

TEST(StylePickersGui, ColourTableComboBoxListsTheTables) {
  host h;
  CKeloColorTableDefMgr tables;
  ASSERT_TRUE(tables.CreateDefault(u"Rainbow"));
  // Made outside the manager, so the box can learn of it through the second argument of InitItems
  // alone. That gives two entries: the manager's one at index 0 and this one at index 1.
  CKeloColorTableDefPtr other(new CKeloColorTableDefImpl);
  ASSERT_TRUE(other->CreateDefault(u"Other"));
  CKeloColorTableComboBox box;
  ASSERT_TRUE(box.CreateEx(0, combo_window_class, u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED,
                           {10, 10, 260, 150}, h.parent.GetSafeHwnd(), 701));
  // The current table is not the manager's: it comes last, selected.
  box.InitItems(tables, other.get());
  ASSERT_EQ(box.GetCount(), 2);
  EXPECT_EQ(box.GetCurSel(), 1);
  EXPECT_EQ(box.GetSelectedItem(), other);
  box.SetCurSel(0);
  EXPECT_EQ(box.GetSelectedItem(), tables.Find(u"Rainbow"));
  // An index of -1 clears the selection, and the selected item must then be null rather than the
  // last one chosen.
  box.SetCurSel(-1);
  EXPECT_FALSE(box.GetSelectedItem());
  box.SetCurSel(0);
  // The field shows the table's image: blue at its left, red at its right.
  InvalidateRect(box.GetSafeHwnd(), nullptr, false);
  // The screen is read next, so the repaint asked for above has to be carried out first.
  kv_gui::pump(80);
  const RECT field = box.GetWindowRect();
  image_canvas shot(field.right - field.left, field.bottom - field.top);
  ASSERT_TRUE(kv_test::grab_screen(field.left, field.top, shot, "/tmp/colour_table_combo_shot.png"));
  const int middle = shot.height() / 2;
  // Both samples are taken at half height, a little inside the image's ends, so the colours are
  // held to bounds and not to pure blue and red.
  const COLORREF left = shot.GetPixel(6, middle), right = shot.GetPixel(145, middle);
  EXPECT_GT(GetBValue(left), 200) << std::hex << left;
  EXPECT_LT(GetRValue(left), 60);
  EXPECT_GT(GetRValue(right), 200) << std::hex << right;
  EXPECT_LT(GetBValue(right), 60);
  box.Detach();
}

TEST(StylePickersGui, CellButtonsOpenBelowTheButtonAndTellTheItem) {
  ASSERT_TRUE(kv_gui::load_library_texts());
  host h;
  CKeloPropertyCtrl grid;
  ASSERT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE, {0, 0, 300, 160}, h.parent.GetSafeHwnd(), 801));
  intrusive_ptr<style_item> item(new style_item);
  grid.SetProperty(item);
  const style_picker_fn previous = SetStylePicker(&recording_picker::pick);
  kelo_test::at_scope_end restore_picker([previous] { SetStylePicker(previous); });
  recording_picker::asked.clear();
  recording_picker::answer = kwin::IDOK;

  // Colour, with alpha (row flag bit 0): below the cell's button part.
  grid.select_row(0);
  recording_picker::reply.colour = {1, 2, 3, 4};
  item->colour.OnButtonClicked(grid, grid.get_item_style(), grid.get_item_data());
  ASSERT_EQ(recording_picker::asked.size(), 1u);
  // A reference into the vector: the next popup appends to `asked` and may move its elements, so
  // `first` must not be used after the next click.
  const style_pick_request& first = recording_picker::asked[0];
  const RECT cell = grid.cell_rect(0, 1);
  // The button part is 16 pixels wide and ends 4 before the cell's right edge. For a cell ending
  // at x = 200 it spans 180 to 196, then moved to screen coordinates.
  const POINT corner = ClientToScreen(grid.GetSafeHwnd(), POINT{cell.right - 4, cell.bottom});
  EXPECT_TRUE(first.anchored);
  EXPECT_EQ(first.alignment, 0);
  EXPECT_EQ(first.anchor.right, corner.x);
  EXPECT_EQ(first.anchor.bottom, corner.y);
  EXPECT_EQ(first.anchor.right - first.anchor.left, 16);
  EXPECT_TRUE(first.alpha);
  // The old red, not the 1 of the reply: the request was recorded before it was answered.
  EXPECT_EQ(first.colour.red, 255);
  EXPECT_EQ(item->colour->alpha, 4);
  EXPECT_EQ(item->edits, 1);
  recording_picker::answer = kwin::IDCANCEL;
  item->colour.OnButtonClicked(grid, grid.get_item_style(), grid.get_item_data());
  EXPECT_EQ(item->edits, 1) << "cancelled";

  // Line: no alpha without the flag; closed unchanged, no edit.
  grid.select_row(1);
  recording_picker::reply.line = *item->line;
  item->line.OnButtonClicked(grid, grid.get_item_style(), grid.get_item_data());
  EXPECT_FALSE(recording_picker::asked.back().alpha);
  EXPECT_FALSE(recording_picker::asked.back().null_line);
  EXPECT_EQ(item->edits, 1);
  recording_picker::reply.line = {2, 4, {9, 9, 9, 255}};
  // The answer is still IDCANCEL from the colour step, but this reply differs from the stored
  // line, so it counts as the second edit.
  item->line.OnButtonClicked(grid, grid.get_item_style(), grid.get_item_data());
  EXPECT_EQ(item->line->code2, 4) << "taken however the panel closed";
  EXPECT_EQ(item->edits, 2);

  // Fill colour: the no-colour entry, chosen, stores type 1 and opaque white.
  grid.select_row(2);
  recording_picker::answer = kwin::IDOK;
  // The reply's colour is still {1, 2, 3, 4}. The white expected below shows that the no-colour
  // choice wins over it.
  recording_picker::reply.no_selection = true;
  item->fill_colour.OnButtonClicked(grid);
  EXPECT_TRUE(recording_picker::asked.back().no_select_button);
  EXPECT_TRUE(recording_picker::asked.back().alpha);
  EXPECT_FALSE(recording_picker::asked.back().no_selection);
  EXPECT_EQ(item->fill_colour->code1, 1);
  EXPECT_EQ(item->fill_colour->color.blue, 255);
  EXPECT_EQ(item->fill_colour->color.red, 255);
  EXPECT_EQ(item->edits, 3);
  // Accepted again with the same reply. This counts as an edit too, the fourth, which is why the
  // fill style step below arrives at 5.
  item->fill_colour.OnButtonClicked(grid);
  EXPECT_TRUE(recording_picker::asked.back().no_selection) << "starts at no colour for type 1";

  // Fill style: alpha always, an edit only on a change.
  grid.select_row(3);
  recording_picker::reply.fill = {2, 3, {0, 128, 0, 255}};
  item->fill.OnButtonClicked(grid, grid.get_item_style(), grid.get_item_data());
  EXPECT_TRUE(recording_picker::asked.back().alpha);
  EXPECT_EQ(item->fill->code2, 3);
  EXPECT_EQ(item->edits, 5);
  item->fill.OnButtonClicked(grid, grid.get_item_style(), grid.get_item_data());
  EXPECT_EQ(item->edits, 5) << "unchanged";
  // Takes the item out of the grid before the two locals go out of scope.
  grid.SetProperty(nullptr);
  grid.Detach();
}

TEST(StylePickersGui, ThePatternListOpensBesideTheClickedItem) {
  ASSERT_TRUE(kv_gui::load_library_texts());
  host h;
  CKeloLineStylePicker line;
  ASSERT_TRUE(line.Create(u"", WS_CHILD | WS_VISIBLE, {10, 40, 90, 62}, h.parent.GetSafeHwnd(), 602));
  line.set_linestyle({0, 2, {0, 110, 0, 255}});
  kv_gui::pump(50);
  auto screen_rect = [](HWND w) {
    const wxRect r = window_of(w)->GetScreenRect();
    return RECT{r.x, r.y, r.x + r.width, r.y + r.height};
  };
  // The centre of item `index` of a panel of `count` items (client pixels).
  auto item_centre = [](HWND surface, int index, int count) {
    // The items share the client height less 6 pixels, and the first starts at y = 2. With a
    // client height of 156 and 5 items each is 30 high, so item 2 has its centre at 60 + 2 + 15 =
    // 77.
    const int item_height = (window_of(surface)->GetClientSize().y - 6) / count;
    return at(60, index * item_height + 2 + item_height / 2);
  };
  // Both start empty, so a list that was never found leaves `second` without width and the ASSERT
  // after the key message stops the test.
  RECT first{}, second{};
  wxTimer in_second;
  // Runs inside the pattern list's loop, which is itself inside the panel's loop. The capture then
  // belongs to the list, so the click goes there.
  in_second.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    const HWND list = GetCapture();
    if (!list) return;
    second = screen_rect(list);
    SendMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, item_centre(list, 2, 5));  // the dot pattern
    SendMessage(list, WM_LBUTTONUP, 0, item_centre(list, 2, 5));
  });
  wxTimer in_first;
  in_first.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    const HWND panel = GetCapture();
    if (!panel) return;
    first = screen_rect(panel);
    // Started before the click, since the click that opens the list does not return until the list
    // has closed. Started afterwards, the timer would come too late to answer it.
    in_second.StartOnce(400);
    SendMessage(panel, WM_LBUTTONDOWN, MK_LBUTTON, item_centre(panel, 0, 3));  // the pattern item
    SendMessage(panel, WM_LBUTTONUP, 0, item_centre(panel, 0, 3));
    // Back from the list: a press outside ends the panel.
    if (const HWND again = GetCapture()) {
      SendMessage(again, WM_LBUTTONDOWN, MK_LBUTTON, at(3000, 3000));
      SendMessage(again, WM_LBUTTONUP, 0, at(3000, 3000));
    }
  });
  in_first.StartOnce(400);
  line.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
  ASSERT_GT(second.right, second.left) << "the list was shown";
  // The item spans 1 to 121 of the panel; the list overlaps its right edge by 2.
  EXPECT_EQ(second.left, first.left + 121 - 2) << "beside the item";
  EXPECT_EQ(second.top, first.top + 2) << "level with the item";
  // The picker began with code1 0; item 2 of the list, clicked above, gives code1 2.
  EXPECT_EQ(line.get_linestyle().code1, 2) << "the list's choice reached the picker";
  ASSERT_TRUE(kv_gui::pump_until([&] { return !h.parent.commands.empty(); }, 1000));
  line.Detach();
}

}  // namespace style_pickers_gui_test
