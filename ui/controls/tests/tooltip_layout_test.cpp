// Tooltip contents and layout without a window: fields keep their last line,
// contents compare by id, anchor and text or fields, the table's columns
// line values up on the right and units on the left, headings widen the
// label column, and the window sits centred above the anchor or at a corner
// of the order position. Widths come from a fixed measure (7 pixels a
// character, 8 in bold).
#include <gtest/gtest.h>

#include "ui/controls/tooltip_ctrl.h"

namespace tooltip_layout_test {

using namespace Kelo;
using tt = CKeloToolTipCtrl;

namespace {

int fixed_width(const std::u16string& line, bool bold) {
  EXPECT_EQ(line.find_first_of(u"\r\n"), std::u16string::npos) << "measured one line at a time";
  return static_cast<int>(line.size()) * (bold ? 8 : 7);
}

int fixed_height(const std::u16string& text, int) {
  int lines = 1;
  for (char16_t c : text) lines += c == u'\n';
  return lines * 15;
}

tt::layout lay(const tt::tooltip_info& info, bool bold = false) {
  return tt::compute_layout(info, bold, 15, fixed_width, fixed_height);
}

}  // namespace

TEST(ToolTipInfo, FieldsKeepTheirLastLine) {
  tt::tooltip_info info;
  info.append_field(u"Flow\nDepth", u"1.250", u"m");
  info.append_field(u"Speed", u"a\nb\n0.3", u"\nm/s");
  ASSERT_EQ(info.fields.size(), 2u);
  EXPECT_EQ(info.fields[0].label, u"Depth");
  EXPECT_EQ(info.fields[1].value, u"0.3");
  EXPECT_EQ(info.fields[1].unit, u"m/s");
}

TEST(ToolTipInfo, Equality) {
  tt::tooltip_info a, b;
  EXPECT_FALSE(a == b) << "empty contents never equal, so showing them again lays out again";
  a.text = b.text = u"Gauge 12";
  a.append_field(u"x", u"1", u"");
  EXPECT_TRUE(a == b) << "same text: fields do not matter";
  b.id = 3;
  EXPECT_TRUE(a != b);
  b.id = 0;
  b.anchor_rect = {1, 2, 3, 4};
  EXPECT_FALSE(a == b);

  tt::tooltip_info c, d;
  c.append_field(u"Depth", u"1.0", u"m");
  d.append_field(u"Depth", u"1.0", u"m");
  EXPECT_TRUE(c == d);
  d.fields[0].unit = u"cm";
  EXPECT_FALSE(c == d);
  d.fields[0].unit = u"m";
  d.append_field(u"More", u"", u"");
  EXPECT_FALSE(c == d) << "lengths differ";
  c.text = u"Text";
  EXPECT_FALSE(c == d) << "one text empty: the fields decide";
}

TEST(ToolTipLayout, FreeTextTakesItsWidestLine) {
  tt::tooltip_info info;
  info.text = u"ab\r\nabcdef\nabc";
  const tt::layout l = lay(info);
  EXPECT_EQ(l.width, 6 * 7);
  EXPECT_EQ(l.height, 3 * 15) << "the height of drawing the text";
}

TEST(ToolTipLayout, ValuesEndTogetherAndUnitsStartTogether) {
  tt::tooltip_info info;
  info.append_field(u"Depth", u"1.250", u"m");
  info.append_field(u"Velocity", u"0.300", u"m/s");
  const tt::layout l = lay(info);
  EXPECT_EQ(l.label_column, 8 * 7 + 12);
  EXPECT_EQ(l.value_column, 5 * 7 + 12);
  EXPECT_EQ(l.unit_width, 3 * 7);
  EXPECT_EQ(l.width, l.label_column + l.value_column + l.unit_width + 6);
  EXPECT_EQ(l.height, 2 * 16 - 1);
}

TEST(ToolTipLayout, HeadingsAndValueOnlyRowsWidenColumns) {
  struct row {
    const char16_t *label, *value, *unit;
  };
  struct {
    std::vector<row> rows;
    bool bold;
    int label_column, value_column, width;
  } cases[] = {
      // A narrow heading changes nothing.
      {{{u"Gauge", u"", u""}, {u"Depth", u"1.250", u"m"}}, false, 47, 47, 107},
      // A wide heading widens the label column up to the heading + 4.
      {{{u"A very long heading row", u"", u""}, {u"Depth", u"1.250", u"m"}}, false, 105, 47, 165},
      // The same heading in bold is measured in bold.
      {{{u"A very long heading row", u"", u""}, {u"Depth", u"1.250", u"m"}}, true, 128, 47, 188},
      // A value without unit wider than value column + unit + 2 widens the value column.
      {{{u"Depth", u"1.250", u"m"}, {u"Note", u"dry since noon", u""}}, false, 47, 89, 149},
      // One not wider changes nothing.
      {{{u"Depth", u"1.250", u"m"}, {u"Note", u"dry", u""}}, false, 47, 47, 107},
  };
  for (const auto& c : cases) {
    tt::tooltip_info info;
    for (const row& r : c.rows) info.append_field(r.label, r.value, r.unit);
    const tt::layout l = lay(info, c.bold);
    EXPECT_EQ(l.label_column, c.label_column) << int(&c - cases);
    EXPECT_EQ(l.value_column, c.value_column) << int(&c - cases);
    EXPECT_EQ(l.width, c.width) << int(&c - cases);
  }
}

TEST(ToolTipLayout, PlacementAboveTheAnchorOrAtACorner) {
  tt::tooltip_info info;
  info.anchor_rect = {100, 50, 140, 70};
  tt::layout l;
  l.width = 60;
  l.height = 20;
  // Centred above: x = (100 + 140 - 60) / 2 - 2, the bottom edge on the anchor's top.
  EXPECT_EQ(tt::window_origin(l, info, false, {}, tt::tt_top_left), (kwin::POINT{88, 50 - 24}));
  info.anchor_rect = {0, 50, 10, 70};
  EXPECT_EQ(tt::window_origin(l, info, false, {}, tt::tt_top_left).x, 0) << "never left of the owner";
  const kwin::POINT p{300, 200};
  const struct {
    tt::tt_pos pos;
    kwin::POINT at;
  } corners[] = {{tt::tt_top_left, {236, 176}},
                 {tt::tt_top_right, {300, 176}},
                 {tt::tt_bottom_left, {236, 200}},
                 {tt::tt_bottom_right, {300, 200}},
                 {static_cast<tt::tt_pos>(7), {300, 200}}};
  for (const auto& c : corners) EXPECT_EQ(tt::window_origin(l, info, true, p, c.pos), c.at) << c.pos;
}

}  // namespace tooltip_layout_test
