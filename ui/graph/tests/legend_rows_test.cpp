// Legend rows on the screen against a reviewed reference picture: colour
// swatches plain and as gradients (with and without the borders flag),
// line and fill swatches, and a line swatch too narrow to draw.
#include <gtest/gtest.h>

#include "platform/ui/canvas.h"
#include "platform/ui/system_metrics.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/graph/tests/graph_test_util.h"
#include "ui/graph/tests/legend_test_util.h"

namespace legend_rows_test {

using namespace Kelo;
using namespace legend_test;
using kwin::RECT;

namespace {

constexpr int row = 18;

void draw_rows(kwin::canvas& c, const CKeloPropertyLegendValue& v, int x, int& y, int width) {
  const CLegendPatternImpl& p = *v->active_pattern();
  for (size_t k = 0; k < p.legend_count(); ++k, y += row) v.DrawItem(c, RECT{x, y, x + width, y + row}, p, p.size() - 1 - k);
  y += 6;
}

TEST(LegendRows, DrawnAsReviewed) {
  graph_test::pin_fonts();
  kwin::image_canvas c(360, 270);
  c.SetBkMode(kwin::TRANSPARENT);
  c.SelectFont(kwin::LOGFONTW{-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, u"Sans"});
  int y = 4;
  CKeloPropertyLegendValue gradient(legend_of({color_pattern(u"g", 5, 2, true)}));
  gradient->set_borders(false);
  draw_rows(c, gradient, 0, y, 180);
  CKeloPropertyLegendValue framed(legend_of({color_pattern(u"g", 4, 2, true)}));
  draw_rows(c, framed, 0, y, 180);
  CKeloPropertyLegendValue plain(legend_of({color_pattern(u"c", 3, 0, false)}));
  draw_rows(c, plain, 0, y, 78);
  int y2 = 4;
  CKeloPropertyLegendValue lines(legend_of({line_pattern()}));
  draw_rows(c, lines, 190, y2, 170);
  CKeloPropertyLegendValue fills(legend_of({fill_pattern()}));
  draw_rows(c, fills, 190, y2, 170);
  // A swatch 8 pixels wide or less draws no line.
  lines.DrawItemStyle(c, RECT{190, y2, 198, y2 + row}, *lines->active_pattern(), 0);
  EXPECT_EQ(c.pixel(194, y2 + row / 2), 0xFFFFFFu);
  EXPECT_TRUE(kv_test::matches_golden(c, graph_test::golden_dir(), "legend_rows", 8, 0.01));
}

}  // namespace

}  // namespace legend_rows_test
