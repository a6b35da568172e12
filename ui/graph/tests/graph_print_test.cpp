// Printed charts: the same charts painted at 600 dpi into a PDF page (pens,
// fonts, markers and margins scaled to the printer's resolution), turned
// back into pixels by an independent renderer (pdftoppm, poppler-utils) and
// compared with reviewed references.
#include <gtest/gtest.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdlib>
#include <string>

#include "kernel/foundation/tests/temp_tree.h"
#include "platform/ui/canvas.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/graph/graph_container.h"
#include "ui/graph/tests/graph_test_util.h"

namespace graph_print_test {

using namespace Kelo;
using namespace kwin;

namespace {

constexpr int print_dpi = 600;
constexpr int page_w = 320, page_h = 240;  // pixels at 96 dpi, the page in points is 3/4 of that

// Paints the container as a printout onto a one-page PDF.
bool print_to_pdf(graph_data_container& box, const std::string& path) {
  cairo_surface_t* pdf = cairo_pdf_surface_create(path.c_str(), page_w * 72.0 / 96, page_h * 72.0 / 96);
  // Printer pixels through the surface's device scale, so that text is
  // measured in them as on a printer's page.
  cairo_surface_set_device_scale(pdf, 72.0 / print_dpi, 72.0 / print_dpi);
  cairo_t* cr = cairo_create(pdf);
  {
    canvas c(cr);
    const SIZE size{page_w * print_dpi / 96, page_h * print_dpi / 96};
    graph_draw_context ctx = box.make_context(&c, size, print_dpi, true);
    box.paint(ctx, false);
  }
  cairo_destroy(cr);
  cairo_surface_finish(pdf);
  const bool ok = cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(pdf);
  return ok;
}

}  // namespace

TEST(GraphPrinting, ChartsAt600DpiThroughPdf) {
  graph_test::pin_fonts();
  struct entry {
    const char* name;
    void (*build)(graph_data_container&, gobject_axis&, gobject_axis&);
  };
  const entry entries[] = {
      {"print_series",
       [](graph_data_container& box, gobject_axis& x, gobject_axis& y) {
         x.set_range(10, 2);
         y.set_range(10, 2);
         y.set_display_guide_line(true);
         gobject_graph g = box.create_graph(x, y);
         const point_2<double> pts[] = {{0, 1}, {2, 4}, {4, 3}, {6, 8}, {8, 6}, {10, 9}};
         g.append(pts, 6);
         g.set_line_style({0, 2, {200, 0, 0, 255}});
         g.set_marker_style(marker_square);
       }},
      {"print_bars_and_fill",
       [](graph_data_container& box, gobject_axis& x, gobject_axis& y) {
         x.set_range(5, 1);
         x.set_axis_usefulness(gobject_axis::usefulness_bars);
         y.set_range(10, 2);
         gobject_graph bars = box.create_graph(x, y);
         const point_2<double> pts[] = {{0, 3}, {1, 6}, {2, 4}, {3, 8}, {4, 5}};
         bars.append(pts, 5);
         bars.set_graph_style(gobject_graph::style_bars);
         bars.set_fill_style({2, 2, {0, 90, 200, 255}});
         gobject_graph line = box.create_graph(x, y);
         const point_2<double> top[] = {{0, 9}, {4, 7}};
         line.append(top, 2);
         line.set_graph_style(gobject_graph::style_line);
         gobject_fill f = box.create_fill(graph_top_x_axis(), line);
         f.set_fill_style({0, 0, {255, 230, 150, 255}});
       }},
  };
  kelo_test::temp_tree tree;
  for (const entry& e : entries) {
    graph_data_container box;
    gobject_axis x = box.create_x_axis(), y = box.create_y_axis();
    x.set_title(u"Time");
    y.set_title(u"Level");
    e.build(box, x, y);
    const std::string pdf = tree.at(std::string(e.name) + ".pdf");
    ASSERT_TRUE(print_to_pdf(box, pdf)) << e.name;
    const std::string stem = tree.root() + "/" + e.name;
    const std::string command = "pdftoppm -r 96 -png -singlefile '" + pdf + "' '" + stem + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    int w = 0, h = 0;
    std::vector<std::uint32_t> pixels;
    ASSERT_TRUE(kv_test::load_png_pixels(stem + ".png", w, h, pixels)) << e.name;
    image_canvas c(w, h);
    for (int yy = 0; yy < h; ++yy)
      for (int xx = 0; xx < w; ++xx) {
        const std::uint32_t p = pixels[std::size_t(yy) * w + xx];
        c.SetPixel(xx, yy, RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
      }
    EXPECT_TRUE(kv_test::matches_golden(c, graph_test::golden_dir(), e.name, 16, 0.02)) << e.name;
  }
}

}  // namespace graph_print_test
