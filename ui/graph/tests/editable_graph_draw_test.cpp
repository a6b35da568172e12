// Drawing the editable x-y graph headless: screen and print pictures
// compared with reviewed references, the same print turned back into pixels
// from PDF by pdftoppm, the drag guide line, and degenerate data that must
// neither hang nor draw outside the graph area.
#include <gtest/gtest.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "kernel/foundation/tests/temp_tree.h"
#include "platform/ui/canvas.h"
#include "ui/controls/print_dc.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/keloview_texts.h"
#include "ui/graph/graph_edit_owner.h"
#include "ui/graph/tests/graph_test_util.h"

namespace editable_graph_draw_test {

using namespace Kelo;
using namespace kwin;

namespace {

constexpr int W = 400, H = 300;
constexpr COLORREF curve_rgb = RGB(220, 0, 0);

// Returns false unless own_x_text is set, which declines to supply a label. When set, a value of
// 10 is labelled "10h".
struct labelled_owner : CKeloGraphEditOwner {
  bool own_x_text = false;
  bool OnGraph_GetXAxisText(CKeloString& text, double v) const override {
    if (!own_x_text) return false;
    text = FormatCString(u"%dh", int(v));
    return true;
  }
};

// The owner is declared before the graph because the graph is constructed with a reference to it.
// The graph is also given the addresses of pts and ref, so the struct must stay in place while it
// is used.
struct drawn_graph {
  labelled_owner owner;
  CKeloEditableGraphEditor graph{owner};
  editable_graph_points pts, ref;
  drawn_graph() { owner.attach_graph(graph); }

  // Fills the edited curve and, optionally, the reference curve, then hands both lists to the
  // graph by pointer. Points added to a list later are seen through the same pointer.
  void load(std::initializer_list<point_2<double>> p, std::initializer_list<point_2<double>> r = {}) {
    for (const auto& q : p) pts.push_back(editable_graph_point(new CKeloEditableGraphPointImpl(q)));
    for (const auto& q : r) ref.push_back(editable_graph_point(new CKeloEditableGraphPointImpl(q)));
    graph.set_edit_data(&pts, &ref, false, true);
  }
  // Fonts and margins measured on the target, then a fit.
  void lay_out(canvas& c, int dpi) {
    graph.calc_font_size(c, dpi);
    graph.set_client_size(W, H);
    graph.fit();
  }
  void paint(canvas& c, int printing) {
    KeloEGraphDrawContext ctx(graph);
    ctx.dc = &c;
    ctx.printing = printing;
    // Only screen painting starts from a window-coloured background; in print mode the graph is
    // drawn straight onto whatever the canvas holds.
    if (!printing) c.FillSolidRect(ctx.client, GetSysColor(COLOR_WINDOW));
    graph.draw(ctx);
  }
};

void build_sample(drawn_graph& g) {
  g.load({{0, 2}, {10, 6}, {20, 5}, {30, 12}, {40, 9}}, {{0, 1}, {10, 4}, {20, 4}, {30, 10}, {40, 8}});
  g.graph.set_edit_linestyle({0, 2, {220, 0, 0, 255}});
  g.graph.set_original_linestyle({2, 1, {0, 120, 0, 255}});
  g.graph.append_ext_graph(u"a", u"Storage", {{0, 3}, {15, 7}, {40, 7}}, {0, 1, {0, 0, 200, 255}}, 1, true);
  g.graph.append_vertical_line(25, {1, 1, {128, 0, 128, 255}});
  // The curve is 40 units wide in a 400 pixel picture, so one unit is under 10 pixels and these
  // three labels overlap, which brings their stacking into the picture.
  g.graph.append_text_box({5, 0}, u"Gate", RGB(255, 255, 180));
  g.graph.append_text_box({6, 0}, u"Weir", RGB(200, 255, 200));
  g.graph.append_text_box({7, 0}, u"Pump", RGB(200, 220, 255));
  g.graph.set_cursor_mode(CKeloEditableGraphView::cursor_point);
  editable_graph_selection sel;
  // A pair with an empty second part selects a single point, here the third one at (20, 5).
  sel.insert({*std::next(g.pts.begin(), 2), nullptr});
  g.graph.select(true, sel);
}

// Pixels of the curve colour outside the graph area.
int stray_pixels(const image_canvas& c, const RECT& a, std::uint32_t rgb) {
  int n = 0;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      // The right and bottom edges count as inside, so a curve pixel lying exactly on the frame is
      // not a stray.
      const bool in = x >= a.left && x <= a.right && y >= a.top && y <= a.bottom;
      if (!in && c.pixel(x, y) == rgb) ++n;
    }
  return n;
}

}  // namespace

TEST(EditableGraphPictures, ScreenAndPrintMode) {
  graph_test::pin_fonts();
  ASSERT_TRUE(kv_test::load_keloview_texts());
  struct entry {
    const char* name;
    int printing;
    bool partner, own_text;
  };
  const entry entries[] = {{"egraph_screen", 0, false, false},
                           {"egraph_print_scale", 1, false, false},
                           {"egraph_print_legend", 1, true, true}};
  for (const entry& e : entries) {
    drawn_graph g;
    build_sample(g);
    g.owner.own_x_text = e.own_text;
    drawn_graph partner;
    // The third picture adds another extra curve and a linked second graph, and its axis labels
    // come from the owner.
    if (e.partner) {
      g.graph.append_ext_graph(u"b", u"Outflow volume", {{0, 1}, {40, 11}}, {0, 1, {200, 120, 0, 255}}, 0, false);
      g.graph.set_link_ctrl(&partner.graph, false);
    }
    image_canvas c(W, H);
    g.lay_out(c, -1);
    g.paint(c, e.printing);
    EXPECT_TRUE(kv_test::matches_golden(c, graph_test::golden_dir(), e.name, 16, 0.01)) << e.name;
  }
}

TEST(EditableGraphPictures, PrintThroughPdfAt600Dpi) {
  graph_test::pin_fonts();
  ASSERT_TRUE(kv_test::load_keloview_texts());
  constexpr int dpi = 600;
  drawn_graph g;
  build_sample(g);
  kelo_test::temp_tree tree;
  const std::string pdf = tree.at("egraph.pdf");
  // PDF surfaces are measured in points of 1/72 inch: 400 x 300 pixels at 96 dpi become 300 x 225
  // points.
  cairo_surface_t* surface = cairo_pdf_surface_create(pdf.c_str(), W * 72.0 / 96, H * 72.0 / 96);
  // Makes one drawing unit one printer dot: 72 / 600 = 0.12 points.
  cairo_surface_set_device_scale(surface, 72.0 / dpi, 72.0 / dpi);
  cairo_t* cr = cairo_create(surface);
  {
    // The canvas draws through cr, so this block ends its life before cr is destroyed.
    canvas c(cr);
    // In printer dots this is 2500 x 1875, which at 0.12 points a dot fills the 300 x 225 point
    // page exactly.
    const SIZE size{W * dpi / 96, H * dpi / 96};
    g.graph.draw_print(c, dpi, RECT{0, 0, size.cx, size.cy}, size);
  }
  cairo_destroy(cr);
  // Finishing writes out the rest of the file, so it must come before pdftoppm reads it, and a
  // write error shows up in the status checked next.
  cairo_surface_finish(surface);
  ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(surface);
  const std::string stem = tree.root() + "/egraph";
  // Rendering at 96 dpi turns the 300 x 225 points back into 400 x 300 pixels. With -singlefile
  // the output is named after the stem, without a page number.
  const std::string command = "pdftoppm -r 96 -png -singlefile '" + pdf + "' '" + stem + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  auto back = kv_test::load_png_canvas(stem + ".png");
  ASSERT_TRUE(back);
  EXPECT_TRUE(kv_test::matches_golden(*back, graph_test::golden_dir(), "egraph_print_pdf", 16, 0.02));
}

TEST(EditableGraphPictures, PrintJobWithTitleOnAPrintDocument) {
  graph_test::pin_fonts();
  ASSERT_TRUE(kv_test::load_keloview_texts());
  drawn_graph g;
  build_sample(g);
  image_canvas screen(W, H);
  g.lay_out(screen, -1);
  // Printing lays the graph out for another target, so the view is recorded here and compared
  // after the job.
  const point_2<double> origin = g.graph.origin();
  const vector_2<double> scale = g.graph.scale();
  const kwin::RECT area = g.graph.screen_graph_area();
  kelo_test::temp_tree tree;
  const std::string pdf = tree.at("job.pdf");
  {
    // The printer lives only in this block, so it is gone before the PDF is converted.
    CKeloPrintDC printer(make_file_print_target(pdf, 148, 105, 150));
    printer.EnableShowMessage(false);
    ASSERT_TRUE(g.graph.print(printer, u"Rating curve", u"Rating curve of gauge 3"));
  }
  // The screen view is as it was.
  EXPECT_EQ(g.graph.origin().x, origin.x);
  EXPECT_EQ(g.graph.scale().y, scale.y);
  EXPECT_EQ(g.graph.screen_graph_area().left, area.left);
  const std::string stem = tree.root() + "/job";
  const std::string command = "pdftoppm -r 60 -png -singlefile '" + pdf + "' '" + stem + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  auto back = kv_test::load_png_canvas(stem + ".png");
  ASSERT_TRUE(back);
  EXPECT_TRUE(kv_test::matches_golden(*back, graph_test::golden_dir(), "egraph_print_job", 16, 0.02));
}

TEST(EditableGraphPictures, ShiftDragDrawsTheGuideLine) {
  graph_test::pin_fonts();
  struct shift_editor : CKeloEditableGraphEditor {
    using CKeloEditableGraphEditor::CKeloEditableGraphEditor;
    // Reports Shift as held for the whole drag, since no real keyboard is involved.
    bool key_held(UINT vk) const override { return vk == VK_SHIFT; }
  };
  labelled_owner owner;
  shift_editor graph(owner);
  owner.attach_graph(graph);
  editable_graph_points pts;
  for (auto q : {point_2<double>{0, 0}, {10, 10}, {20, 0}})
    pts.push_back(editable_graph_point(new CKeloEditableGraphPointImpl(q)));
  graph.set_edit_data(&pts, nullptr, false, true);
  image_canvas c(W, H);
  graph.calc_font_size(c, -1);
  graph.set_client_size(W, H);
  graph.fit();
  graph.set_cursor_mode(CKeloEditableGraphView::cursor_point);
  const KeloEGraphDrawContext ctx(graph);
  const POINT p = graph.g2p(ctx, {10, 10});
  graph.on_mouse_move(0, p);
  graph.on_lbutton_down(0, p);
  // 30 pixels across against 4 down makes the movement mostly horizontal, so y is the axis that
  // gets locked and the guide stays on the row of the grabbed point.
  graph.on_mouse_move(0, POINT{p.x + 30, p.y + 4});
  ASSERT_EQ(graph.axis_lock(), CKeloEditableGraphEditor::lock_y);
  KeloEGraphDrawContext dctx(graph);
  dctx.dc = &c;
  graph.draw(dctx);
  // A horizontal blue guide through the grabbed point, end to end.
  const RECT a = graph.screen_graph_area();
  for (int x : {a.left + 2, (a.left + a.right) / 2, a.right - 2}) EXPECT_EQ(c.pixel(x, p.y), 0x0000FFu) << x;
}

TEST(EditableGraphPictures, BadDataNeitherHangsNorStrays) {
  graph_test::pin_fonts();
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct row {
    const char* name;
    std::vector<point_2<double>> pts;
    double zoom;
  };
  const std::vector<row> rows = {
      {"empty", {}, 1},
      {"one point", {{3, 4}}, 1},
      {"equal bounds", {{2, 2}, {2, 2}, {2, 2}}, 1},
      {"NaN inside", {{0, 0}, {nan, 5}, {10, 10}, {20, nan}, {30, 0}}, 1},
      {"infinite", {{0, 0}, {inf, 5}, {10, -inf}, {20, 3}}, 1},
      {"huge", {{-1e308, 0}, {1e308, 1e308}, {0, -1e308}}, 1},
      {"zoom below range", {{0, 0}, {10, 10}}, 0.001},
      {"zoom above range", {{0, 0}, {10, 10}}, 1000},
  };
  for (const row& r : rows) {
    drawn_graph g;
    for (const auto& q : r.pts) g.pts.push_back(editable_graph_point(new CKeloEditableGraphPointImpl(q)));
    g.graph.set_edit_data(&g.pts, nullptr, false, true);
    g.graph.set_edit_linestyle({0, 1, {220, 0, 0, 255}});
    image_canvas c(W, H);
    g.lay_out(c, -1);
    // A factor of 1 leaves the data rows at their fitted view; 0.001 and 1000 push the zoom past
    // its limits on either side.
    g.graph.rescale(g.graph.graph_center(), r.zoom);
    g.paint(c, 0);
    g.paint(c, 1);
    // 0xDC0000 is the curve colour, 220 red, in the 0xRRGGBB order of pixel(). Both the screen and
    // the print drawing are on the canvas by now, so one count covers both.
    EXPECT_EQ(stray_pixels(c, g.graph.screen_graph_area(), 0xDC0000u), 0) << r.name;
    KeloEditableGraphHittestInfo hit;
    // The result does not matter; the hit test only has to return for such data too.
    g.graph.hittest(POINT{200, 150}, hit, false);
  }
}

TEST(EditableGraphPictures, TickLoopsEndWhenThePitchNoLongerAdvances) {
  graph_test::pin_fonts();
  struct stuck_editor : CKeloEditableGraphEditor {
    using CKeloEditableGraphEditor::CKeloEditableGraphEditor;
    void stick() {
      // Near 1e17 neighbouring doubles are 16 apart, so adding 1 rounds back to the same value and
      // a loop that only waits for the value to pass the end would run forever.
      m_origin = {1e17, 1e17};  // a pitch of 1 no longer moves the value
      m_pitch = {1, 1};
      m_scale = {1, 1};
    }
  };
  labelled_owner owner;
  stuck_editor graph(owner);
  editable_graph_points pts;
  graph.set_edit_data(&pts, nullptr, false, false);
  image_canvas c(W, H);
  graph.calc_font_size(c, -1);
  graph.set_client_size(W, H);
  // Comes after the layout calls, so that they cannot replace the forced origin, pitch and scale.
  graph.stick();
  KeloEGraphDrawContext ctx(graph);
  ctx.dc = &c;
  graph.draw(ctx);  // returns
  SUCCEED();
}

TEST(EditableGraphPictures, OverlappingTextBoxesTakeTurnsToRise) {
  graph_test::pin_fonts();
  drawn_graph g;
  g.load({{0, 0}, {40, 10}});
  image_canvas c(W, H);
  g.lay_out(c, -1);
  // Order is left, bottom, top, right. This follows lay_out, which measures margins itself, and
  // the client size is set again so the graph area is worked out from the new ones.
  g.graph.set_margins(50, 40, 80, 16);  // room above the graph area for two rows
  g.graph.set_client_size(W, H);
  const COLORREF colours[] = {RGB(250, 200, 0), RGB(0, 200, 250), RGB(200, 0, 250), RGB(0, 250, 100)};
  g.graph.append_text_box({10, 0}, u"Gate", colours[0]);
  g.graph.append_text_box({10.5, 0}, u"Weir", colours[1]);  // overlaps: up a row
  g.graph.append_text_box({11, 0}, u"Pump", colours[2]);    // overlaps again: back down
  g.graph.append_text_box({30, 0}, u"Dam", colours[3]);     // clear of the others
  g.paint(c, 0);
  auto top_of = [&](COLORREF colour) {
    // A COLORREF keeps red in its lowest byte while pixel() returns red in the highest, so the
    // colour is rebuilt before comparing.
    const std::uint32_t rgb = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (c.pixel(x, y) == rgb) return y;
    return -1;
  };
  LOGFONTW saved = c.SelectFont(g.graph.font());
  const int h = c.GetTextExtent(u"Gate").cy;
  c.SelectFont(saved);
  const int base = top_of(colours[0]);
  ASSERT_GT(base, 0);
  // One row up is the text height plus 2 pixels.
  EXPECT_EQ(top_of(colours[1]), base - (h + 2));
  EXPECT_EQ(top_of(colours[3]), base);
  // The third overlaps the second and stays at the normal height.
  EXPECT_EQ(top_of(colours[2]), base);
}

}  // namespace editable_graph_draw_test
