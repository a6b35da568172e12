// Tool-pane geometry without windows: measuring, scroll clamping, places,
// the close button and hit tests, scrolling steps, and the integer
// section's parsing and digit limits.
#include <gtest/gtest.h>

#include <climits>

#include "ui/controls/tool_pane.h"
#include "ui/controls/tool_pane_layout.h"

namespace tool_pane_layout_test {

using namespace Kelo::tool_pane;

namespace {

section_geometry section(int state, int w, int h, bool exists = true, bool closable = true) {
  section_geometry g;
  g.exists = exists;
  g.state = state;
  g.width = w;
  g.height = h;
  g.initial_width = w;
  g.closable = closable;
  return g;
}

constexpr int cap = 19;

}  // namespace

TEST(ToolPaneLayout, MeasuringByState) {
  struct row {
    std::vector<section_geometry> sections;
    kwin::SIZE expected;
  };
  const row rows[] = {
      {{}, {0, 0}},
      {{section(expanded, 200, 100)}, {200, cap + 100}},
      {{section(minimized, 250, 100)}, {0, cap}},  // a minimised section is one caption high
      {{section(closed, 250, 100)}, {0, 0}},        // a closed one takes nothing
      {{section(expanded, 200, 100), section(expanded, 180, 50), section(minimized, 400, 80)},
       {200, cap + 100 + cap + 50 + cap}},
      {{section(expanded, 300, 100, false), section(expanded, 120, 40)}, {120, cap + 40}},  // no window: skipped
  };
  for (const row& r : rows) EXPECT_EQ(measure(r.sections, cap), r.expected);
}

TEST(ToolPaneLayout, ScrollIsClampedToTheContent) {
  struct row {
    int p, content, client, expected;
  };
  const row rows[] = {
      {50, 100, 200, 0},    // content shorter than the view: always 0
      {-5, 100, 200, 0},    {0, 300, 200, 0},    {50, 300, 200, 50},
      {150, 300, 200, 100},  // beyond the end: the last full page
      {-20, 300, 200, 0},   {10, 200, 200, 0},
  };
  for (const row& r : rows) EXPECT_EQ(clamp_scroll(r.p, r.content, r.client), r.expected) << r.p << " " << r.content;
}

TEST(ToolPaneLayout, SectionsArePlacedDownFromTheScrollPosition) {
  const std::vector<section_geometry> s = {section(expanded, 200, 100), section(closed, 200, 60),
                                           section(minimized, 200, 60), section(expanded, 200, 40)};
  const std::vector<placed_section> at0 = place(s, cap, 0);
  EXPECT_TRUE(at0[0].shown && at0[0].window_shown);
  EXPECT_EQ(at0[0].caption_top, 0);
  EXPECT_EQ(at0[0].window_top, cap);
  EXPECT_FALSE(at0[1].shown);
  EXPECT_TRUE(at0[2].shown);
  EXPECT_FALSE(at0[2].window_shown);
  EXPECT_EQ(at0[2].caption_top, cap + 100);
  EXPECT_EQ(at0[3].caption_top, cap + 100 + cap);
  EXPECT_EQ(at0[3].window_top, cap + 100 + cap + cap);
  const std::vector<placed_section> at30 = place(s, cap, 30);
  EXPECT_EQ(at30[0].caption_top, -30);
  EXPECT_EQ(at30[3].window_top, at0[3].window_top - 30);
}

TEST(ToolPaneLayout, CloseButtonAndHitTests) {
  const button_metrics m;  // 9 x 9 glyph, margins 3 and 4, no extra border
  const kwin::RECT b = close_button_rect(kwin::RECT{0, 40, 300, 40 + cap}, cap, m);
  EXPECT_EQ(b, (kwin::RECT{300 - 9 - 6, 40 + (cap - 17 + 3) / 2, 298, 40 + (cap - 17 + 3) / 2 + 14}));

  const std::vector<section_geometry> s = {section(expanded, 200, 100), section(minimized, 200, 60),
                                           section(expanded, 200, 40, true, false)};
  struct row {
    kwin::POINT pt;
    int p;
    int section, code;
  };
  const int second = cap + 100, third = second + cap;
  const row rows[] = {
      {{10, 5}, 0, 0, hit_caption},
      {{b.left, b.top - 40 + 0}, 0, 0, hit_close},
      {{b.right - 1, b.bottom - 1 - 40}, 0, 0, hit_close},
      {{b.right, b.top - 40}, 0, 0, hit_caption},  // right edge excluded
      {{10, cap + 5}, 0, -1, hit_nothing},          // inside the section's window
      {{b.left + 1, second + 5}, 0, 1, hit_close},  // minimised sections have their button too
      {{b.left + 1, third + 5}, 0, 2, hit_caption},  // a section that cannot close has none
      {{10, 5}, 25, -1, hit_nothing},                // scrolled: the first caption is above
      {{10, second - 10 + 1}, 10, 1, hit_caption},
      {{10, 1000}, 0, -1, hit_nothing},
  };
  for (const row& r : rows) {
    const hit_result h = hit_test(s, cap, r.p, 300, r.pt, m);
    EXPECT_EQ(h.section, r.section) << r.pt.x << "," << r.pt.y << " at " << r.p;
    EXPECT_EQ(h.code, r.code) << r.pt.x << "," << r.pt.y << " at " << r.p;
  }
}

TEST(ToolPaneLayout, ScrollStepsWheelAndKeepingAControlInView) {
  EXPECT_EQ(scroll_by_code(50, 0, 0, 200), 40);
  EXPECT_EQ(scroll_by_code(50, 1, 0, 200), 60);
  EXPECT_EQ(scroll_by_code(150, 2, 0, 200), 50);
  EXPECT_EQ(scroll_by_code(50, 3, 0, 201), 150);
  EXPECT_EQ(scroll_by_code(50, 5, 77, 200), 77);
  EXPECT_EQ(scroll_by_code(50, 8, 77, 200), 50);
  EXPECT_EQ(scroll_by_wheel(50, 120), 40);
  EXPECT_EQ(scroll_by_wheel(50, -120), 60);
  EXPECT_EQ(scroll_by_wheel(50, 0), 50);
  // Above the view: its top goes to the top; below: its bottom to the
  // bottom; taller than the view: its top to the top.
  EXPECT_EQ(ensure_visible(100, -30, -10, 200), 70);
  EXPECT_EQ(ensure_visible(100, 190, 210, 200), 110);
  EXPECT_EQ(ensure_visible(100, 150, 400, 200), 250);
  EXPECT_EQ(ensure_visible(100, 10, 30, 200), 100);
}

TEST(EditIntSection, ParsingAndDigitLimits) {
  int v = 5;
  EXPECT_TRUE(Kelo::edit_int::parse_value(u"-3", v));
  EXPECT_EQ(v, -3);
  EXPECT_TRUE(Kelo::edit_int::parse_value(u"2147483647", v));
  EXPECT_EQ(v, INT_MAX);
  for (const char16_t* bad : {u"", u"abc", u"12x", u"2147483648", u"-"}) {
    v = 7;
    EXPECT_FALSE(Kelo::edit_int::parse_value(bad, v)) << "invalid as it stands";
    EXPECT_EQ(v, 7);
  }
  EXPECT_EQ(Kelo::edit_int::digit_limit(0, 100), 3);
  EXPECT_EQ(Kelo::edit_int::digit_limit(-10, 10), 2);
  EXPECT_EQ(Kelo::edit_int::digit_limit(-10000, 5), 5);
  EXPECT_EQ(Kelo::edit_int::digit_limit(0, 0), 1);
  EXPECT_EQ(Kelo::edit_int::digit_limit(INT_MIN, INT_MAX), 10);
}

}  // namespace tool_pane_layout_test
