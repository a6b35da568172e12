// Where the popup panel opens: at a point, below a rectangle or to its
// right, moved up or to the left where the work area ends.
#include <gtest/gtest.h>

#include "ui/property/property_panel.h"

using namespace Kelo;
using namespace kwin;

namespace {

struct sized_panel : CKeloPropertyPanel {
  using CKeloPropertyPanel::CKeloPropertyPanel;
  SIZE calc_win_size() override { return {100, 50}; }
};

struct placement_case {
  const char* name;
  int mode;  // -1 at a point, 0 below, 1 to the right
  RECT anchor;  // the point is its top-left corner
  POINT expected;
};

TEST(PropertyPanel, Placement) {
  const RECT work{0, 0, 1000, 800};
  const placement_case cases[] = {
      {"at a point", -1, {200, 300, 0, 0}, {200, 300}},
      {"at a point near the bottom: pushed up", -1, {200, 780, 0, 0}, {200, 750}},
      {"at a point ending on the bottom edge", -1, {200, 750, 0, 0}, {200, 750}},
      {"below, right-aligned to a wide rectangle", 0, {200, 100, 360, 120}, {200, 120}},
      {"below a narrow rectangle: its right edge", 0, {200, 100, 260, 120}, {160, 120}},
      {"below, near the bottom: above the rectangle", 0, {200, 760, 260, 780}, {160, 710}},
      {"to the right", 1, {500, 100, 550, 120}, {548, 100}},
      {"to the right near the right edge: to the left", 1, {900, 100, 950, 120}, {802, 100}},
      {"to the right near the bottom: bottom-aligned", 1, {500, 770, 550, 790}, {548, 740}},
  };
  for (const placement_case& c : cases) {
    SCOPED_TRACE(c.name);
    const POINT at = c.mode < 0 ? sized_panel(POINT{c.anchor.left, c.anchor.top}, nullptr).placement({100, 50}, work)
                                : sized_panel(c.anchor, c.mode, nullptr).placement({100, 50}, work);
    EXPECT_EQ(at.x, c.expected.x);
    EXPECT_EQ(at.y, c.expected.y);
  }
  sized_panel panel(POINT{0, 0}, nullptr);
  EXPECT_EQ(panel.GetBackColor(), GetSysColor(COLOR_MENU));
  EXPECT_FALSE(panel.cancelled());
}

}  // namespace
