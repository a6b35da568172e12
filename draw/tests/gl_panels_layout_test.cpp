// Panel layout: the caption column, the value column and the title row from
// the panel's own extents.
#include <gtest/gtest.h>

#include "draw/gl_panels.h"

namespace gl_panels_layout_test {

namespace {

using namespace Kelo;

// Every unit 7 pixels wide, 12 high.
class fixed_font : public glfont_impl {
 public:
  // A negative length measures up to the terminator, otherwise counting stops at whichever comes
  // first, so u"Altitude" measures 8 * 7 = 56 by 12.
  size2i get_extent(const char16_t* text, int length) const override {
    int n = 0;
    while (text[n] && (length < 0 || n < length)) ++n;
    return {7 * n, 12};
  }
};

class two_rows : public glpanel_value {
 public:
  int row_count() const override { return 3; }
  bool caption(int row, CKeloString& text) const override {
    static const char16_t* const captions[] = {u"Title of panel", u"Lat", u"Altitude"};
    if (row < 0 || row > 2) return false;
    text = captions[row];
    return true;
  }
  bool value(int row, CKeloString& text, const glpanel_format&) const override {
    // Row 0 has a caption but no value, which is why the test expects it to be caption_only.
    if (row != 1 && row != 2) return false;
    text = row == 1 ? u"35\u00b0" : u"12.0m";
    return true;
  }
  size2i caption_extent(const glfont_impl& font) const override { return font.get_extent(u"Altitude"); }
  // Both templates are 13 characters, 91 pixels, so only the extra extent makes row 2 the wider.
  size2i value_extent(const glfont_impl& font, int row) const override {
    return row == 1 ? font.get_extent(u"000\u00b000'00.00\"") : font.get_extent(u"00000000.000m");
  }
  size2i extra_value_extent(const glfont_impl& font, int row) const override {
    // Seven characters reserve 49 pixels, although no extra text is supplied; the test expects the
    // width to include them and the text to stay empty.
    return row == 2 ? font.get_extent(u" [x000]") : size2i{0, 0};
  }
  bool update(const glpanel_context&) override { return false; }
};

TEST(PanelLayout, ColumnsFromTheExtentsAndRowsInOrder) {
  fixed_font font;
  two_rows panel;
  const draw::panel_layout l = draw::layout_panel(panel, font);
  ASSERT_EQ(l.rows.size(), 3u);
  const int line = 12 + 2;
  // 4 + 56 + 8 = 68: the 14-character title, 98 pixels wide, must not widen the caption column,
  // which follows caption_extent alone.
  EXPECT_EQ(l.value_x, 4 + 8 * 7 + 8);
  // The widest row: the altitude's value and its extra value.
  EXPECT_EQ(l.width, l.value_x + 13 * 7 + 7 * 7 + 4);
  EXPECT_EQ(l.height, 8 + 3 * line);
  EXPECT_TRUE(l.rows[0].caption_only);
  EXPECT_EQ(l.rows[0].caption, CKeloString(u"Title of panel"));
  EXPECT_EQ(l.rows[1].value, CKeloString(u"35\u00b0"));
  // Rows step by 14 from a top margin of 4, so the third starts at 32.
  EXPECT_EQ(l.rows[2].y, 4 + 2 * line);
  EXPECT_TRUE(l.rows[2].extra.IsEmpty());
}

}  // namespace

}  // namespace gl_panels_layout_test
