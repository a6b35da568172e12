// The ratio control's texts and the placing of popups against the work
// area's edges.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/controls/popup_panel.h"
#include "ui/controls/ratio_ctrl.h"

namespace ratio_text_test {

using namespace Kelo;
using kwin::POINT;
using kwin::RECT;
using kwin::SIZE;

// NaN is the case to watch when changing the clamp: it fails every ordered comparison, so a plain
// test against 0 and 1 would let it through. It has to come out as 0.
TEST(RatioText, ClampFormatAndParse) {
  struct clamp_case {
    float in, out;
  } clamps[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}, {0.25f, 0.25f},
                {0.0f, 0.0f},  {1.0f, 1.0f}};
  for (const auto& c : clamps) EXPECT_EQ(ratio_clamp(c.in), c.out) << c.in;

  EXPECT_EQ(ratio_text(0.0f), u"0%");
  EXPECT_EQ(ratio_text(0.5f), u"50%");
  EXPECT_EQ(ratio_text(1.0f), u"100%");
  // 12.6 percent is rounded to 13; cutting off the fraction would give 12.
  EXPECT_EQ(ratio_text(0.126f), u"13%");

  // The percent sign is optional and leading blanks are skipped, so "  7" is 7/100 = 0.07. The
  // result is clamped, which makes "250%" 1, and text without a number counts as 0.
  struct parse_case {
    const char16_t* text;
    float value;
  } parses[] = {{u"40%", 0.4f}, {u"250%", 1.0f}, {u"", 0.0f}, {u"  7", 0.07f}, {u"abc", 0.0f}, {u"-20%", 0.0f},
                {u"100", 1.0f}};
  for (const auto& p : parses) EXPECT_FLOAT_EQ(ratio_from_text(p.text), p.value);
}

// The popup is 206 by 24 in a work area of 1000 by 700. An anchor ending at 680 would need 704, so
// the popup goes above, at 660 - 24 = 636. An anchor starting at 900 would need 1106, so the popup
// ends with the anchor, at 980 - 206 = 774.
TEST(PopupPlacement, BelowAboveAndRightAligned) {
  const RECT work{0, 0, 1000, 700};
  const SIZE size{206, 24};
  struct place_case {
    RECT anchor;
    POINT at;
    const char* why;
  } cases[] = {
      {{100, 100, 180, 120}, {100, 120}, "room below: below the anchor's left"},
      {{100, 660, 180, 680}, {100, 636}, "near the bottom: above"},
      {{100, 656, 180, 676}, {100, 632}, "reaching the bottom exactly counts as no room"},
      {{900, 100, 980, 120}, {774, 120}, "near the right edge: right-aligned with the anchor"},
      {{-30, 100, 50, 120}, {0, 120}, "never left of the work area"},
  };
  for (const auto& c : cases) {
    const POINT p = popup_origin(c.anchor, size, work);
    EXPECT_EQ(p.x, c.at.x) << c.why;
    EXPECT_EQ(p.y, c.at.y) << c.why;
  }
  // An empty work area switches the edge rules off; measured against a zero rectangle, this popup
  // would be moved away from its anchor.
  const POINT no_work = popup_origin(RECT{900, 690, 980, 700}, size, RECT{});
  EXPECT_EQ(no_work.x, 900);
  EXPECT_EQ(no_work.y, 700) << "no work area: simply below";
}

}  // namespace ratio_text_test
