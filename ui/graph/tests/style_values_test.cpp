// The style property values and picker buttons without windows: the text
// forms (format, parse back, refuse bad texts and keep the value), the
// swatch and popup places in a cell, the pickers' values and data exchange,
// what a picker's popup starts at and takes back (through a scripted
// picker), and a sheet of painted pickers, grid swatches and colour-table
// entries against its reference.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/dc.h"
#include "platform/ui/window_class.h"
#include "ui/base/ui_config.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/keloview_texts.h"
#include "ui/graph/color_picker_dialog.h"
#include "ui/graph/color_table_combo.h"
#include "ui/graph/shape_property_values.h"
#include "ui/graph/style_picker_buttons.h"
#include "ui/graph/style_pickers.h"
#include "ui/graph/tests/graph_test_util.h"
#include "ui/property/property_ctrl.h"

namespace style_values_test {

using namespace Kelo;
using namespace kwin;

namespace {

// The returned text may point into buffer, so it is converted to UTF-8 while buffer is still
// alive.
std::string text_of(const CKeloPropertyValue& v) {
  CKeloString buffer;
  return to_utf8(v.GetTextRaw(0, 0, buffer));
}

// Answers every popup from a script and records what it was asked.
struct scripted_picker {
  // pick() has no instance to work on, so the script and the records are static. The constructor
  // resets them, which means two instances alive at once would share one script.
  static inline std::vector<style_pick_kind> asked;
  static inline std::vector<style_pick_request> requests;
  static inline int answer = kwin::IDOK;
  static inline style_pick_request reply;
  static inline std::function<void()> while_open;
  // The request is copied into requests before anything is written to it, so a test sees what the
  // popup started with and not the reply. while_open runs in between, when the picker still counts
  // itself as open.
  static int pick(CWnd*, style_pick_kind kind, style_pick_request& r) {
    asked.push_back(kind);
    requests.push_back(r);
    if (while_open) while_open();
    // A cancelled colour popup leaves the request alone. Line and fill requests get the reply even
    // on cancel, because those pickers take the result however the panel closed.
    if (answer == kwin::IDOK || kind == style_pick_kind::line || kind == style_pick_kind::fill) {
      r.colour = reply.colour;
      r.no_selection = reply.no_selection;
      r.line = reply.line;
      r.fill = reply.fill;
    }
    return answer;
  }
  // Put back by the destructor, so the scripted answers end with the scope.
  style_picker_fn previous;
  scripted_picker() {
    asked.clear();
    requests.clear();
    answer = kwin::IDOK;
    reply = style_pick_request{};
    while_open = nullptr;
    // Installed last, after the reset, so no popup can meet the script of an earlier test.
    previous = SetStylePicker(&pick);
  }
  ~scripted_picker() { SetStylePicker(previous); }
};

// A dialog's controls without windows.
struct no_controls : exchange_controls {
  bool exists(int) const override { return true; }
  HWND item(int) const override { return HWND{}; }
  std::u16string text(int) const override { return u""; }
  void set_text(int, const std::u16string&) override {}
  int check(int) const override { return 0; }
  void set_check(int, int) override {}
  void limit_text(int, int) override {}
  void focus(int, bool) override {}
  CComboBox* combo_box(int) override { return nullptr; }
  CListBox* list_box(int) override { return nullptr; }
  CDateTimeCtrl* date_time(int) override { return nullptr; }
};

}  // namespace

// The four values live through the whole table, so the order of the cases matters: a refused text
// expects the text left by the last accepted one for the same value. A case put between two others
// changes what the later ones must expect.
TEST(StyleValues, TextFormsFormatAndParseBack) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  CKeloShapePropertyColor colour({12, 34, 56, 78});
  EXPECT_EQ(text_of(colour), "12 34 56 78");
  CKeloShapePropertyLineStyle line({2, 3, {1, 2, 3, 4}});
  EXPECT_EQ(text_of(line), "2 3 1 2 3 4");
  CKeloShapePropertyFillColor fill_colour({1, 0, {255, 255, 255, 255}});
  EXPECT_EQ(text_of(fill_colour), "1 0 255 255 255 255");
  CKeloShapePropertyFillStyle fill({2, 5, {0, 128, 0, 200}});
  EXPECT_EQ(text_of(fill), "2 5 0 128 0 200");

  // after is the value's text once the call is over, whether the text was taken or refused.
  struct parse_case {
    CKeloPropertyValue* value;
    const char16_t* text;
    bool ok;
    const char* after;
  } cases[] = {
      {&colour, u" 1  2 3\t4 ", true, "1 2 3 4"},
      {&colour, u"300 0 0 255", true, "44 0 0 255"},  // the low 8 bits
      {&colour, u"-1 0 0 255", true, "255 0 0 255"},
      {&colour, u"1 2 3", false, "255 0 0 255"},  // too few
      {&colour, u"1 2 3 4 5", false, "255 0 0 255"},
      {&colour, u"1 2 x3 4", false, "255 0 0 255"},  // bad digits
      {&colour, u"1,2,3,4", false, "255 0 0 255"},
      {&colour, u"", false, "255 0 0 255"},
      {&line, u"1 4 10 20 30 255", true, "1 4 10 20 30 255"},
      {&line, u"1 4 10 20 30", false, "1 4 10 20 30 255"},
      {&line, u"99999999999 4 10 20 30 255", false, "1 4 10 20 30 255"},  // a code beyond its range
      {&line, u"1 4 10 20 0x1F 255", false, "1 4 10 20 30 255"},
      {&fill_colour, u"0 0 1 2 3 4", true, "0 0 1 2 3 4"},
      {&fill_colour, u"0 0 1 2 3", false, "0 0 1 2 3 4"},
      {&fill, u"2 4 256 257 258 511", true, "2 4 0 1 2 255"},
      {&fill, u"2 4 ab 1 2 3", false, "2 4 0 1 2 255"},
  };
  // Colour parts wrap to 8 bits instead of being refused: 300 is 256 + 44 and gives 44, -1 gives
  // 255, 511 gives 255 and 256 gives 0. The leading codes are different: 99999999999 makes the
  // whole text fail. A refused text changes no part of the value, even when the bad part comes
  // late, as with 0x1F in fifth place.
  for (const parse_case& c : cases) {
    SCOPED_TRACE(to_utf8(c.text));
    EXPECT_EQ(c.value->SetTextRaw(0, 0, c.text), c.ok);
    EXPECT_EQ(text_of(*c.value), c.after);
  }
  // A null text is refused like a malformed one.
  EXPECT_FALSE(colour.SetTextRaw(0, 0, nullptr));
  // Each written text reads back to the same value.
  for (CKeloPropertyValue* v : {static_cast<CKeloPropertyValue*>(&colour), static_cast<CKeloPropertyValue*>(&line),
                                static_cast<CKeloPropertyValue*>(&fill_colour), static_cast<CKeloPropertyValue*>(&fill)}) {
    // The values now hold what the table left in them, wrapped parts included, so this also covers
    // numbers that were not written that way at first.
    const std::string written = text_of(*v);
    EXPECT_TRUE(v->SetTextRaw(0, 0, from_utf8(written.c_str()).GetString()));
    EXPECT_EQ(text_of(*v), written);
  }

  // The colour names follow the parsed colour; a fill of type 1 shows the
  // empty fill's name.
  colour.SetTextRaw(0, 0, u"255 0 0 255");
  // A COLORREF keeps red in its low byte, so 0x0000FF is the red that the text form writes as 255
  // 0 0.
  std::u16string red;
  get_color_name(0x0000FF, red);
  EXPECT_EQ(std::u16string(colour.name().GetString()), red);
  CKeloString buffer;
  fill_colour.SetTextRaw(0, 0, u"1 0 255 255 255 255");
  EXPECT_EQ(std::u16string(fill_colour.GetDisplayText(0, 0, buffer, nullptr)),
            kv_test::text_of(keloview_text::fillNone));
  // With the first code back at 0 the same object is named after its colour again, so the name
  // depends on the current code and is not kept from the earlier text.
  fill_colour.SetTextRaw(0, 0, u"0 0 255 0 0 255");
  EXPECT_EQ(std::u16string(fill_colour.name().GetString()), red);
}

// The swatch starts at the cell's left edge, at most 160 wide and 16 high, centred vertically: in
// a cell 30 high it begins at (30 - 16) / 2 = 7 and ends at 23. The button is 16 wide, ends 4
// before the right edge and takes the full height: with the right edge at 400 it spans 380 to 396.
// In the cell from 10 to 25 it would begin at 5, so its left is held at 10 while its right stays
// at 21.
TEST(StyleValues, SwatchAndButtonPlacesInACell) {
  struct place_case {
    RECT cell;
    RECT swatch;
    RECT button;
  } cases[] = {
      {{10, 0, 400, 30}, {10, 7, 170, 23}, {380, 0, 396, 30}},  // wide and high: 160 x 16, centred
      {{10, 5, 100, 21}, {10, 5, 100, 21}, {80, 5, 96, 21}},    // narrow, 16 high: the whole cell
      {{10, 5, 100, 17}, {10, 5, 100, 17}, {80, 5, 96, 17}},
      {{10, 0, 25, 31}, {10, 7, 25, 23}, {10, 0, 21, 31}},      // the button keeps inside the cell
  };
  for (const place_case& c : cases) {
    // As vectors the four edges are compared in one check, and a failure prints both lists.
    const RECT s = shape_swatch_rect(c.cell), b = shape_button_anchor(c.cell);
    EXPECT_EQ(std::vector<int>({s.left, s.top, s.right, s.bottom}),
              std::vector<int>({c.swatch.left, c.swatch.top, c.swatch.right, c.swatch.bottom}));
    EXPECT_EQ(std::vector<int>({b.left, b.top, b.right, b.bottom}),
              std::vector<int>({c.button.left, c.button.top, c.button.right, c.button.bottom}));
  }
}

// A picker keeps a plain colour and an alpha colour side by side. Setting an alpha colour updates
// both and turns alpha mode on; setting a COLORREF updates only the plain one and turns the mode
// off.
TEST(StylePickers, ValuesAndAlphaMode) {
  CKeloColorPicker colour;
  EXPECT_EQ(colour.get_color(), 0xFFFFFFu);
  EXPECT_FALSE(colour.rgba_mode());
  colour.set_color(color_4<unsigned char>{1, 2, 3, 4});
  EXPECT_TRUE(colour.rgba_mode());
  // Red 1, green 2 and blue 3 become 0x030201, since red sits in the low byte.
  EXPECT_EQ(colour.get_color(), 0x030201u);
  // An equal colour still leaves alpha mode; the alpha colour stays as it was.
  colour.set_color(COLORREF(0x030201));
  EXPECT_FALSE(colour.rgba_mode());
  // Had the alpha colour followed, its red would now be 0x33; the check below wants the old 1.
  colour.set_color(COLORREF(0x112233));
  EXPECT_EQ(colour.get_color4ub().red, 1) << "only the alpha operations change it";
  // Reached through the class and not through a picker: the custom colours are shared by all of
  // them.
  EXPECT_EQ(CKeloColorPicker::get_cust_colors(), CKeloColorPicker::m_cust_colors);

  CKeloLineStylePicker line;
  // The value of a picker that nothing has been set on yet.
  EXPECT_EQ(line.get_linestyle().code2, 1);
  line.set_linestyle({3, 2, {9, 8, 7, 6}});
  EXPECT_EQ(line.get_linestyle().color.alpha, 6);
  CKeloFillStylePicker fill;
  fill.set_fillstyle({2, 4, {9, 8, 7, 6}});
  EXPECT_EQ(fill.get_fillstyle().code2, 4);
}

// The type of the variable picks the overload, and with it the mode the picker ends in: a COLORREF
// leaves alpha mode, a color_4 enters it, and a color_4 with an extra alpha argument goes through
// the plain colour.
TEST(StylePickers, DataExchangeBothWays) {
  no_controls controls;
  CKeloColorPicker picker;
  COLORREF plain = 0x123456;
  // The flag is the direction: false moves the variable into the picker, true moves the picker's
  // value into the variable.
  CDataExchange load(controls, false), save(controls, true);
  DDX_Control(&load, 7, picker, plain);
  EXPECT_EQ(picker.get_color(), 0x123456u);
  EXPECT_FALSE(picker.rgba_mode());
  color_4<unsigned char> with_alpha{10, 20, 30, 40};
  DDX_Control(&load, 7, picker, with_alpha);
  EXPECT_TRUE(picker.rgba_mode());
  color_4<unsigned char> out{};
  DDX_Control(&save, 7, picker, out);
  EXPECT_EQ(out.alpha, 40);
  EXPECT_EQ(out.blue, 30);
  // The form with a fixed alpha: only the RGB goes in, the alpha comes out.
  color_4<unsigned char> fixed{50, 60, 70, 80};
  // 50, 60 and 70 are 0x32, 0x3C and 0x46, which gives 0x463C32; the 80 is dropped.
  DDX_Control(&load, 7, picker, fixed, 200);
  EXPECT_FALSE(picker.rgba_mode());
  EXPECT_EQ(picker.get_color(), 0x463C32u);
  // out still holds alpha 40 from the earlier save, so finding 200 proves that the passed alpha
  // was written.
  DDX_Control(&save, 7, picker, out, 200);
  EXPECT_EQ(out.red, 50);
  EXPECT_EQ(out.alpha, 200);
  COLORREF back = 0;
  DDX_Control(&save, 7, picker, back);
  EXPECT_EQ(back, 0x463C32u);

  CKeloLineStylePicker line;
  // ls_out starts zeroed, so the 4 checked below can only have come through the picker.
  shape_line_style ls{4, 5, {1, 1, 1, 1}}, ls_out{};
  DDX_Control(&load, 8, line, ls);
  DDX_Control(&save, 8, line, ls_out);
  EXPECT_EQ(ls_out.code1, 4);
  CKeloFillStylePicker fill;
  shape_fill_style fs{2, 3, {1, 1, 1, 1}}, fs_out{};
  DDX_Control(&load, 9, fill, fs);
  DDX_Control(&save, 9, fill, fs_out);
  EXPECT_EQ(fs_out.code2, 3);
}

// on_clicked() opens the popup through the hook, takes the result and returns whether the value
// changed. The script therefore shows both sides: what the popup was given and what the picker
// kept.
TEST(StylePickers, PopupsStartAtTheValueAndTellOfChanges) {
  scripted_picker script;
  const RECT button{100, 50, 160, 72};

  CKeloColorPicker colour;
  // Red 255 in plain mode; the popup must be given it as a color_4 with alpha 255.
  colour.set_color(COLORREF(0x0000FF));
  script.reply.colour = {0, 255, 0, 255};
  EXPECT_TRUE(colour.on_clicked(button));
  ASSERT_EQ(script.asked.size(), 1u);
  EXPECT_EQ(script.asked[0], style_pick_kind::colour);
  EXPECT_EQ(script.requests[0].screen.x, 100);  // below the button's left
  EXPECT_EQ(script.requests[0].screen.y, 72);
  EXPECT_FALSE(script.requests[0].alpha);
  EXPECT_EQ(script.requests[0].colour.red, 255);
  EXPECT_EQ(script.requests[0].colour.alpha, 255);
  EXPECT_EQ(colour.get_color(), 0x00FF00u);
  // On cancel the scripted picker leaves the request as it was, and the picker keeps the green of
  // the first click.
  script.answer = kwin::IDCANCEL;
  EXPECT_FALSE(colour.on_clicked(button));
  EXPECT_EQ(colour.get_color(), 0x00FF00u);
  // In alpha mode the popup edits alpha and the alpha colour takes it.
  script.answer = kwin::IDOK;
  colour.set_color(color_4<unsigned char>{1, 2, 3, 100});
  script.reply.colour = {4, 5, 6, 7};
  EXPECT_TRUE(colour.on_clicked(button));
  EXPECT_TRUE(script.requests.back().alpha);
  EXPECT_EQ(script.requests.back().colour.alpha, 100);
  EXPECT_EQ(colour.get_color4ub().alpha, 7);

  // Line and fill: taken however the panel closed, a change only when it differs.
  CKeloLineStylePicker line;
  line.set_linestyle({1, 2, {3, 4, 5, 255}});
  // The answer stays IDCANCEL to the end of the test, so each line and fill result below comes
  // from a cancelled popup.
  script.answer = kwin::IDCANCEL;
  // The same style comes back, so there is nothing to tell although the reply was taken.
  script.reply.line = {1, 2, {3, 4, 5, 255}};
  EXPECT_FALSE(line.on_clicked(button));
  EXPECT_FALSE(script.requests.back().null_line);
  EXPECT_FALSE(script.requests.back().alpha);
  // One step of alpha, 255 to 254, is enough to count as a change. The alpha is kept even though
  // the request did not ask for alpha editing.
  script.reply.line = {1, 2, {3, 4, 5, 254}};
  EXPECT_TRUE(line.on_clicked(button));
  EXPECT_EQ(line.get_linestyle().color.alpha, 254);
  CKeloFillStylePicker fill;
  // The fill starts from the picker's own default, which comes back unchanged.
  script.reply.fill = fill.get_fillstyle();
  EXPECT_FALSE(fill.on_clicked(button));
  script.reply.fill = {2, 1, {0, 0, 0, 255}};
  EXPECT_TRUE(fill.on_clicked(button));
  EXPECT_EQ(script.asked.back(), style_pick_kind::fill);
  EXPECT_FALSE(script.requests.back().alpha);
}

TEST(StylePickers, PaintedPickersSwatchesAndEntriesMatchTheirReference) {
  // Fonts and texts are settled before anything is drawn, since both end up as pixels in the sheet
  // that is compared.
  graph_test::pin_fonts();
  ASSERT_TRUE(kv_test::load_keloview_texts());
  const int w = 420, h = 190;
  CDC c;
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&c, w, h));
  c.SelectObject(&bitmap);
  c.FillSolidRect(RECT{0, 0, w, h}, RGB(255, 255, 255));
  c.SelectFont(uiConfig().UIFont().LogFont());

  // Pickers in a row: normal, open (arrow sunken), disabled.
  auto picker_at = [&](CKeloPickerButton& p, int x, int y, UINT state) {
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_BUTTON;
    dis.itemState = state;
    dis.hDC = &c;
    dis.rcItem = RECT{x, y, x + 60, y + 22};
    p.DrawItem(&dis);
  };
  CKeloColorPicker colour;
  colour.set_color(COLORREF(0x2040C0));
  CKeloLineStylePicker line;
  line.set_linestyle({1, 2, {0, 120, 0, 255}});
  CKeloFillStylePicker fill;
  fill.set_fillstyle({2, 5, {200, 0, 120, 255}});
  CKeloPickerButton* pickers[] = {&colour, &line, &fill};
  // Rows start at y 4, 32 and 60: 22 of picker and a gap of 6.
  for (int i = 0; i < 3; ++i) {
    picker_at(*pickers[i], 4, 4 + 28 * i, 0);
    picker_at(*pickers[i], 140, 4 + 28 * i, ODS_DISABLED);
  }
  {
    // The arrow part is sunken while the popup is open.
    scripted_picker script;
    // Called from inside on_clicked(), the only moment when the picker is open. It lands at x 72
    // in the second row, 8 to the right of the normal line picker that ends at 64.
    script.while_open = [&] { picker_at(line, 72, 32, 0); };
    // Replying with the current style leaves the picker's value as it was painted before.
    script.reply.line = line.get_linestyle();
    line.on_clicked(RECT{});
  }

  // Grid cells: colour, line, fill colour (a colour and none), fill style,
  // disabled colour.
  CKeloPropertyCtrl grid;
  CKeloShapePropertyColor cell_colour({255, 128, 0, 255});
  CKeloShapePropertyLineStyle cell_line({2, 3, {0, 0, 200, 255}});
  CKeloShapePropertyFillColor cell_fill({0, 0, {0, 160, 160, 255}});
  CKeloShapePropertyFillColor cell_none({1, 0, {255, 255, 255, 255}});
  CKeloShapePropertyFillStyle cell_hatch({2, 4, {120, 0, 0, 255}});
  const CKeloPropertyValue* cells[] = {&cell_colour, &cell_line, &cell_fill, &cell_none, &cell_hatch, &cell_colour};
  for (int i = 0; i < 6; ++i) {
    // Six cells, each 20 high and touching the next, down to y 124. The sixth paints the colour
    // cell again, this time disabled.
    const RECT cell{210, 4 + 20 * i, 410, 24 + 20 * i};
    cells[i]->DrawItem(grid, c, cell, i == 5 ? PROP_DISABLED : 0u, 0, false);
  }

  // Colour-table entries: normal, selected, disabled, focused, the empty edit part.
  CKeloColorTableDefImpl table;
  // PaintItem below takes this table by pointer, so it has to outlive the loop.
  ASSERT_TRUE(table.CreateDefault(u"Rainbow"));
  const struct {
    const CKeloColorTableDefImpl* def;
    bool selected, disabled, focused;
  } entries[] = {{&table, false, false, false},
                 {&table, true, false, false},
                 {&table, false, true, false},
                 {&table, false, false, true},
                 {nullptr, false, false, false}};
  // Entries are 16 high with a gap of 1, so the fifth ends at y 184, inside the sheet of 190.
  for (int i = 0; i < 5; ++i)
    CKeloColorTableComboBox::PaintItem(c, RECT{4, 100 + 17 * i, 200, 116 + 17 * i}, entries[i].def,
                                       entries[i].selected, entries[i].disabled, entries[i].focused);

  // The comparison works on an image canvas, so the finished sheet is copied out of the DC first.
  image_canvas picture(w, h);
  picture.BitBlt(0, 0, w, h, &c, 0, 0, SRCCOPY);
  EXPECT_TRUE(kv_test::matches_golden(picture, graph_test::golden_dir(), "style_pickers", 8, 0.01));
}

}  // namespace style_values_test
