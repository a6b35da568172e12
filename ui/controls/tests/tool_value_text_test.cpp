// The tool-bar fields' text rules: integers with separators and percent
// signs both ways, floating-point texts with commas, the sample texts and
// the field extents.
#include <gtest/gtest.h>

#include "ui/controls/tool_value_text.h"

namespace tool_value_text_test {

using namespace Kelo;

// The first flag turns on thousands separators, the second the percent sign.
TEST(ToolValueText, IntegersShownAndRead) {
  EXPECT_EQ(FormatToolComboValue(25000, true, false), u"25,000");
  EXPECT_EQ(FormatToolComboValue(-1234567, true, false), u"-1,234,567");
  EXPECT_EQ(FormatToolComboValue(999, true, false), u"999");
  EXPECT_EQ(FormatToolComboValue(7, false, false), u"7");
  EXPECT_EQ(FormatToolComboValue(50, false, true), u"50%");
  // Commas are dropped wherever they stand, so "5,0%" reads as 50, and one closing percent sign
  // and outer spaces are accepted. A minus is refused although formatting writes one, so negative
  // values do not survive the way there and back. The last row is beyond the range of int.
  struct row {
    const char16_t* text;
    bool ok;
    int value;
  } rows[] = {
      {u"25,000", true, 25000}, {u"25000", true, 25000}, {u" 25000 ", true, 25000}, {u"7", true, 7},
      {u"50%", true, 50},       {u"5,0%", true, 50},     {u"1,000,000", true, 1000000},
      {u"50%%", false, 0},      {u"-5", false, 0},       {u"", false, 0},           {u"1:25000", false, 0},
      {u"12a", false, 0},       {u"1.5", false, 0},      {u"99999999999", false, 0},
  };
  for (const row& r : rows) {
    // No accepted row yields -1, so finding it afterwards proves that a refused text left the
    // variable alone.
    int v = -1;
    EXPECT_EQ(ParseToolComboValue(r.text, v), r.ok) << std::string(r.text, r.text + std::char_traits<char16_t>::length(r.text));
    EXPECT_EQ(v, r.ok ? r.value : -1);  // untouched when refused
  }
}

TEST(ToolValueText, FloatingPointShownAndRead) {
  EXPECT_EQ(FormatToolEditValue(2.5, 2), u"2.50");
  // The value rounds to zero but keeps its sign.
  EXPECT_EQ(FormatToolEditValue(-0.125, 0), u"-0");
  EXPECT_EQ(FormatToolEditValue(1234.5, 1), u"1234.5");
  double v = 0;
  EXPECT_TRUE(ParseToolEditValue(u"1,234.5", v));
  EXPECT_DOUBLE_EQ(v, 1234.5);
  EXPECT_TRUE(ParseToolEditValue(u"-3e2", v));
  EXPECT_DOUBLE_EQ(v, -300);
  EXPECT_FALSE(ParseToolEditValue(u"3 m", v));
  EXPECT_FALSE(ParseToolEditValue(u"", v));
  // Still the value of the last accepted text: both refusals left it alone.
  EXPECT_DOUBLE_EQ(v, -300);
}

TEST(ToolValueText, SamplesAndExtents) {
  // The scale field: 9 digits, 2 separators and one more.
  EXPECT_EQ(ToolComboSample(9, true, false), u"000000000000");
  // Three digits need no separator, which leaves 3 + 0 + 1 zeros.
  EXPECT_EQ(ToolComboSample(3, true, false), u"0000");
  EXPECT_EQ(ToolComboSample(3, false, true), u"0000%");
  // The edit field adds two characters to its digits.
  EXPECT_EQ(ToolEditSample(4), u"000000");
  const tool_field_extent c = ToolComboExtent({12, 15}, {60, 16});
  EXPECT_EQ(c.label, (kwin::RECT{4, 0, 16, 15}));
  // Gaps are 4 pixels: the label ends at 4 + 12 = 16 and the field starts at 20. The combo field
  // is 24 wider than its sample, 20 + 60 + 24 = 104, and a last gap makes the width 108.
  EXPECT_EQ(c.field, (kwin::RECT{20, 0, 104, 16}));
  EXPECT_EQ(c.width, 108);
  const tool_field_extent e = ToolEditExtent({12, 15}, {60, 16});
  // Without the extra 24 pixels the field ends at 20 + 60 = 80.
  EXPECT_EQ(e.field, (kwin::RECT{20, 0, 80, 16}));
  EXPECT_EQ(e.width, 84);
}

}  // namespace tool_value_text_test
