// The map page: the bitmap below the resolution ceiling, the header and
// footer layout, the failures of a job, and whole pages printed to PDF from a
// view with a known picture, read back with poppler (page size, texts) and
// compared as pictures with reviewed references.
#include <gtest/gtest.h>

#include <filesystem>

#include "kernel/foundation/last_error.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/map/print_map.h"
#include "ui/map/tests/print_map_test_view.h"
#include "ui/map/tests/print_test_util.h"
#include "ui/map/tests/user_credit_scope.h"

namespace print_map_test {

using namespace Kelo;
using kelo_print_test::boxes;
using kelo_print_test::print_env;
using kelo_print_test::print_test_view;

namespace {

// Rounds the paper size to whole device pixels: at 300 dpi, 210 mm is 2480.3 and becomes 2480, and
// 297 mm is 3507.9 and becomes 3508. The printable area equals the paper, so the layouts built on
// it have no device margin to allow for.
print_device_caps a4_at(int dpi) {
  print_device_caps c;
  c.horzres = c.physical_width = int(210 * dpi / 25.4 + 0.5);
  c.vertres = c.physical_height = int(297 * dpi / 25.4 + 0.5);
  c.logpixelsx = c.logpixelsy = dpi;
  return c;
}

// A target that only reports its device; nothing is printed on it.
class caps_target : public print_target {
 public:
  // The capabilities are copied in, so a target stays valid after the temporary from a4_at is
  // gone.
  explicit caps_target(print_device_caps c) : m_caps(c) {}
  print_device_caps caps() const override { return m_caps; }
  int start_doc(const CKeloString&) override { return 1; }
  // Leaves the cairo context untouched, so tests on this target stop at Create and never call
  // Print.
  int start_page(cairo_t*&) override { return 0; }
  int end_page() override { return 1; }
  int end_doc() override { return 1; }
  int abort_doc() override { return 1; }

 private:
  print_device_caps m_caps;
};

// Sets show even for an empty text, which lets the layout test prove that the page itself turns
// such a panel off.
print_panel_info panel(int position, const char16_t* text, font_type font = 1) {
  print_panel_info p;
  p.position = position;
  p.font = font;
  p.text = text;
  p.show = true;
  return p;
}

std::string golden_dir() { return std::string(KELO_TEST_DATA_DIR) + "/golden"; }

// The PDF's first page as pixels at a low resolution, compared with its reference.
::testing::AssertionResult page_matches(const std::string& pdf, const std::string& name) {
  // KELO_PRINT_SAMPLES=folder keeps the printed pages for a person to look at.
  if (const char* keep = std::getenv("KELO_PRINT_SAMPLES"))
    std::filesystem::copy_file(pdf, std::string(keep) + "/" + name + ".pdf",
                               std::filesystem::copy_options::overwrite_existing);
  // Cuts the four characters of ".pdf"; the name passed in has to end that way, since the picture
  // is written next to the PDF under the same stem.
  const std::string stem = pdf.substr(0, pdf.size() - 4);
  // With -singlefile pdftoppm adds no page number, so the picture is exactly stem.png. At 40 dpi
  // an A4 page is only about 331 by 468 pixels, which keeps the references small.
  const std::string command = "pdftoppm -r 40 -png -singlefile '" + pdf + "' '" + stem + "'";
  if (std::system(command.c_str()) != 0) return ::testing::AssertionFailure() << command;
  int w = 0, h = 0;
  std::vector<std::uint32_t> pixels;
  if (!kv_test::load_png_pixels(stem + ".png", w, h, pixels)) return ::testing::AssertionFailure() << "no picture";
  // The comparison takes a canvas, so the loaded pixels are copied over one by one.
  kwin::image_canvas c(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The loaded word has red in bits 16 to 23 and blue in the lowest byte. The channels are
      // taken apart and handed to kwin::RGB by name, so its own packing order does not matter
      // here.
      const std::uint32_t p = pixels[std::size_t(y) * w + x];
      c.SetPixel(x, y, kwin::RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
    }
  return kv_test::matches_golden(c, golden_dir(), name, 24, 0.01);
}

}  // namespace

// The expected resolution is the device's, halved until it lies strictly below the ceiling. A
// device exactly at the ceiling is therefore halved too: 600 with 600 gives 300, and 1200 with 600
// takes two steps to 300. With a ceiling of 2400, 600 stays as it is.
TEST(PrintMapLayout, BitmapStaysBelowTheResolutionCeiling) {
  struct row {
    int dpi, max;
    int flags;
    int resolution;
  };
  // The last two rows set flags 0x01 and 0x02 one at a time, because either alone must reserve the
  // band under the map.
  const row rows[] = {{300, 600, 0, 300}, {600, 600, 0, 300}, {1200, 600, 0, 300},
                      {1200, 1200, 0, 600}, {600, 2400, 0, 600}, {72, 600, 0x01, 72}, {600, 600, 0x02, 300}};
  for (const row& r : rows) {
    CKeloPrintDC dc(std::make_unique<caps_target>(a4_at(r.dpi)));
    // Two pointers to one view: the page works through the interface, while the concrete type
    // stays in reach to read what the render recorded.
    intrusive_ptr<print_test_view> fake(new print_test_view);
    glview_ptr view(fake.get());
    const CKeloPrintMapLayout layout(dc, {10, 10, 10, 10});
    CKeloPrintMapBitmap page(dc, view, layout, r.flags, nullptr, 0, r.max);
    const rect2i& map = page.layout().map;
    // Whole by construction, as only halvings separate the two: 1200 over 300 is 4. The map
    // rectangle is in device pixels, so dividing by it, rounding down, gives the bitmap's size.
    const int factor = r.dpi / r.resolution;
    EXPECT_EQ(page.bitmap_resolution(), r.resolution) << r.dpi << "/" << r.max;
    EXPECT_EQ(page.bitmap_width(), (map.right - map.left) / factor) << r.dpi << "/" << r.max;
    EXPECT_EQ(page.bitmap_height(), (map.bottom - map.top) / factor) << r.dpi << "/" << r.max;
    // The band under the map holds the acknowledgements and the scale bar.
    const int band = (r.flags & 0x03) ? layout.page.pt2px(24) : 0;
    EXPECT_EQ(map.bottom, layout.page.page_rect.bottom - band);
    // The view records size and resolution only while rendering, so Create has to come before the
    // two checks below.
    ASSERT_TRUE(page.Create());
    EXPECT_EQ(fake->rendered_width, page.bitmap_width());
    EXPECT_EQ(fake->rendered_dpi, r.resolution);
  }
}

// Covers two steps of the constructor, neither of which needs a render: settling the flags, and
// sharing out the header and footer bands among the panels.
TEST(PrintMapLayout, FlagsFromTheViewAndHeaderTextsThatShareARow) {
  print_env env;
  CKeloPrintDC dc(std::make_unique<caps_target>(a4_at(600)));
  intrusive_ptr<print_test_view> fake(new print_test_view);
  glview_ptr view(fake.get());
  const CKeloPrintMapLayout layout(dc, {10, 10, 10, 10});
  struct flag_row {
    uint32_t shown;
    int flags;
  };
  // Flags of -1 ask the page to derive them from the view. The base is 0x15; a shown scale adds
  // 0x20 and a shown compass adds 0x48, so both together give 0x7D.
  for (const flag_row& r : {flag_row{0, 0x15}, flag_row{display_flag_scale, 0x35}, flag_row{display_flag_compass, 0x5D},
                            flag_row{display_flag_compass | display_flag_scale, 0x7D}}) {
    fake->shown_flags = r.shown;
    EXPECT_EQ(CKeloPrintMapBitmap(dc, view, layout, -1, nullptr, 0, 600).flags(), r.flags) << r.shown;
  }
  // 0x02 and 0x20 do not stand together: given both, the page drops 0x02 and keeps 0x20.
  EXPECT_EQ(CKeloPrintMapBitmap(dc, view, layout, 0x22, nullptr, 0, 600).flags(), 0x20);

  // A long left text and a centre text of the same row overlap: each keeps
  // a share of the row in proportion to its width, 2 mm apart.
  const std::u16string long_left(70, u'W');
  // Positions 0 and 1 compete for one row, 5 sits in the footer, and 4 is empty. No check reads
  // position 7; the page only has to be built with it in the list.
  const print_panel_info panels[] = {panel(0, long_left.c_str()), panel(1, u"Centre title of the page"),
                                     panel(5, u"Footer"), panel(4, u""), panel(7, u"ignored")};
  CKeloPrintMapBitmap page(dc, view, layout, 0x10, panels, std::size(panels), 600);
  // The page works on its own layout, whose page_rect shrinks to what the header and footer leave
  // over. The layout passed in still has the full rectangle. Outer edges are therefore checked
  // against layout, and inner edges against l.
  const CKeloPrintMapLayout& l = page.layout();
  const int gap = layout.page.xmm2px(1);
  EXPECT_EQ(l.header[0].left, layout.page.page_rect.left);
  // Each text gives up one gap of 1 mm, so two lie between them. The pixel of tolerance either way
  // allows for rounding in the proportional split.
  EXPECT_GE(l.header[1].left - l.header[0].right, 2 * gap - 1);
  EXPECT_LE(l.header[1].left - l.header[0].right, 2 * gap + 1);
  EXPECT_GT(l.header[0].right, l.header[0].left);
  EXPECT_EQ(l.header[1].right - l.header[1].left > 0, true);
  // Top texts take the header band, the footer the bottom band.
  EXPECT_EQ(l.header[0].bottom, l.page.page_rect.top);
  // The footer band ends where the full page ends and, by the next check, starts where the reduced
  // page stops, so map and footer can neither overlap nor leave a strip between them.
  EXPECT_EQ(l.header[5].bottom, layout.page.page_rect.bottom);
  EXPECT_EQ(l.header[5].top, l.page.page_rect.bottom);
  EXPECT_EQ(l.header[5].right, layout.page.page_rect.right);
  EXPECT_EQ(l.header[4].right - l.header[4].left, 0) << "an empty text is hidden";
  EXPECT_FALSE(page.panel(4).show);
}

// Drives a job into each failure in turn and checks the return values, the log, the message box
// and the file on disk. Print is called even after a failed Create: it must return false and add
// no second box, because the expected list holds a single entry.
TEST(PrintMapPage, FailuresLogTextAndResult) {
  struct row {
    const char* what;
    int page_mm;       // paper width and height; 0 gives no bitmap
    bool render;
    bool open_page;
    // What Create and Print have to return. They differ only in the third row, where the bitmap is
    // made but has no open page to go to.
    bool created, printed;
    // An empty text stands for silence: the log must then not contain "PrintBitmap" at all, and no
    // box may have been shown.
    const char* log;
    const char* text;
  };
  const row rows[] = {
      {"no bitmap for an empty map", 0, true, true, false, false, "PrintBitmap: createBitmap(0, 0): 87", "#251"},
      {"the view fails to render", 200, false, true, false, false, "PrintBitmap: renderToBitmap failed: 31", "#252"},
      {"the map cannot be put on the page", 200, true, false, true, false, "PrintBitmap: StretchDIBits failed: 6",
       "#253"},
      {"a good page", 200, true, true, true, true, "", ""},
  };
  // Each row with either form: a memory context of the page's own, or the
  // caller's context and render context.
  for (const row& r : rows)
    for (const bool given_dc : {false, true}) {
      SCOPED_TRACE(given_dc ? "given device context" : "own device context");
      print_env env;
      intrusive_ptr<print_test_view> fake(new print_test_view);
      // When false, the view sets last error 31 before it fails; the 31 in the expected log line
      // is that value, carried through by the page.
      fake->render_answer = r.render;
      glview_ptr view(fake.get());
      {
        // The inner block destroys the page and the device context before the log, boxes and file
        // are examined, so anything their destruction does is included in the checks.
        CKeloPrintDC dc(make_file_print_target(env.tree.at("map.pdf"), r.page_mm, r.page_mm));
        const CKeloPrintMapLayout layout(dc, {0, 0, 0, 0});
        CKeloPrintMapBitmap page(dc, view, layout, 0x08, nullptr, 0, 600);
        page.set_datasets(nullptr);
        // Handed over without CreateCompatibleDC, unlike in the next test. Create still has to
        // succeed with it in the last two rows.
        kwin::CDC memory;
        render_bitmap_context context;
        EXPECT_EQ(given_dc ? page.Create(memory, context) : page.Create(), r.created) << r.what;
        // Paper of size 0 is not asked to start a document; the calls after it still run and must
        // fail quietly.
        if (r.page_mm > 0) { ASSERT_TRUE(dc.StartDocW(u"Map")) << r.what; }
        // Leaving out StartPage is how the third row makes the transfer of the map fail.
        if (r.open_page) dc.StartPage();
        EXPECT_EQ(page.Print(dc), r.printed) << r.what;
        // The result is ignored because it may differ between the rows; whether map.pdf exists at
        // the end is the check that counts.
        dc.EndDoc();
      }
      if (*r.log) EXPECT_NE(env.log_text().find(r.log), std::string::npos) << r.what << ": " << env.log_text();
      else EXPECT_EQ(env.log_text().find("PrintBitmap"), std::string::npos) << r.what << ": " << env.log_text();
      EXPECT_EQ(boxes(), *r.text ? std::vector<std::string>{std::string(r.text) + " (warning)"}
                                 : std::vector<std::string>{})
          << r.what;
      // A failed job replaces nothing; a good one leaves its page.
      EXPECT_EQ(env.tree.exists("map.pdf"), r.printed) << r.what;
    }
}

namespace {

// The bitmap's pixel at (x, y) from the top as 0x00RRGGBB (rows stored bottom-up).
uint32_t pixel_at(const CKeloDIBSection& bitmap, int x, int y) {
  // Row y from the top is stored row cy - 1 - y: in a bitmap 10 high, the top row is stored last,
  // as row 9. Four bytes per pixel leave no padding at the row ends, so the width alone gives the
  // row length.
  const auto* bits = static_cast<const uint8_t*>(bitmap.bits());
  const uint8_t* px = bits + (size_t(bitmap.size().cy - 1 - y) * size_t(bitmap.size().cx) + size_t(x)) * 4;
  return uint32_t(px[0]) | uint32_t(px[1]) << 8 | uint32_t(px[2]) << 16;
}

}  // namespace

// Follows Create in the form where the caller supplies both contexts: the caller's memory context
// must come back as it was, the rows must be the right way up, and a second Create must reuse a
// bitmap of fitting size.
TEST(PrintMapPage, GivenContextsRenderIntoTheSelectedBitmapKeptAtItsSize) {
  CKeloPrintDC dc(std::make_unique<caps_target>(a4_at(300)));
  intrusive_ptr<print_test_view> fake(new print_test_view);
  // Two colours, one above the other, show which way up the rows are stored.
  fake->test_panes = {{0, {0, 0, 1000, 400}, 5000, 90, 0, 0x3C8A5A}, {1, {0, 400, 1000, 800}, 5000, 90, 0, 0x8A3C5A}};
  glview_ptr view(fake.get());
  const CKeloPrintMapLayout layout(dc, {10, 10, 10, 10});
  CKeloPrintMapBitmap page(dc, view, layout, 0, nullptr, 0, 600);
  kwin::CDC memory;
  ASSERT_TRUE(memory.CreateCompatibleDC(nullptr));
  // Remembered before Create, which selects the page's bitmap into this context. If that stayed
  // selected, the caller's context would be left holding a bitmap owned by the page.
  kwin::CBitmap* own = memory.GetCurrentBitmap();
  render_bitmap_context context;
  ASSERT_TRUE(page.Create(memory, context));
  const int w = page.bitmap_width(), h = page.bitmap_height();
  EXPECT_EQ(page.bitmap().size().cx, w);
  EXPECT_EQ(page.bitmap().size().cy, h);
  EXPECT_EQ(fake->rendered_width, w);
  EXPECT_EQ(fake->rendered_dpi, 300);
  EXPECT_EQ(memory.GetCurrentBitmap(), own) << "the context gets its own bitmap back";
  // The view's picture the right way up (off the grid lines).
  EXPECT_EQ(pixel_at(page.bitmap(), w / 2 + 3, h / 4 + 3), 0x3C8A5Au);
  EXPECT_EQ(pixel_at(page.bitmap(), w / 2 + 3, 3 * h / 4 + 3), 0x8A3C5Au);
  // The view's own report is empty in this test, so the count of two has to come from the panes
  // the view lists.
  EXPECT_EQ(page.report().pane_count, 2u);

  // A bitmap of the size is kept; one of another size is made anew.
  const void* first = page.bitmap().bits();
  ASSERT_TRUE(page.Create(memory, context));
  EXPECT_EQ(page.bitmap().bits(), first);
  // The page offers its bitmap read-only. The cast lets the test replace it with one of half the
  // size, so that the next Create meets a bitmap that does not fit.
  auto& bitmap = const_cast<CKeloDIBSection&>(page.bitmap());
  ASSERT_TRUE(bitmap.create32({w / 2, h / 2}));
  ASSERT_TRUE(page.Create(memory, context));
  EXPECT_EQ(page.bitmap().size().cx, w);
  EXPECT_EQ(page.bitmap().size().cy, h);
  // Reading the lower pane again shows that the new bitmap was rendered in full and not merely
  // allocated.
  EXPECT_EQ(pixel_at(page.bitmap(), w / 2 + 3, 3 * h / 4 + 3), 0x8A3C5Au);
}

// The report names two panes, while the view still has its single default pane with id 0 and
// distance 5000. The values checked can therefore only have come from the report, not from asking
// the view.
TEST(PrintMapPage, TheViewsReportIsPrintedFrom) {
  CKeloPrintDC dc(std::make_unique<caps_target>(a4_at(300)));
  intrusive_ptr<print_test_view> fake(new print_test_view);
  fake->report.pane_count = 2;
  fake->report.panes[0] = {0, {0, 0, 50, 40}, 120.0, 0.5, 0.25};
  fake->report.panes[1] = {7, {50, 0, 100, 40}, 340.0, 0.75, 1.5};
  // An index into the panes, not an id: the ids here are 0 and 7, so 1 can only mean the second
  // entry.
  fake->report.active_pane = 1;
  fake->report.acknowledgement_mask[0] = 0x4;
  fake->report.acknowledgement_mask[1] = 0x1;
  glview_ptr view(fake.get());
  const CKeloPrintMapLayout layout(dc, {10, 10, 10, 10});
  CKeloPrintMapBitmap page(dc, view, layout, 0, nullptr, 0, 600);
  page.set_datasets(nullptr);
  // One page goes through both forms of Create, so the second pass also shows that the report is
  // filled anew without doubling its panes.
  for (const bool given_dc : {false, true}) {
    kwin::CDC memory;
    render_bitmap_context context;
    ASSERT_TRUE(given_dc ? page.Create(memory, context) : page.Create());
    const print_render_report& r = page.report();
    ASSERT_EQ(r.pane_count, 2u);
    EXPECT_EQ(r.active, 1u);
    EXPECT_EQ(r.panes[1].id, 7);
    EXPECT_EQ(r.panes[1].rect.left, 50);
    EXPECT_EQ(r.panes[1].distance, 340.0);
    EXPECT_EQ(r.panes[1].angle, 0.75);
    EXPECT_EQ(r.panes[1].heading, 1.5);
    EXPECT_EQ(r.acknowledgement_mask[0], 0x4u);
    EXPECT_EQ(r.acknowledgement_mask[1], 0x1u);
  }
}

namespace {

// Prints one map page into a PDF; returns the page object's observations.
struct printed_page {
  std::string pdf;
  // Kept apart so that a test can tell which stage failed. Callers assert all three before they
  // read the PDF, which is complete only once the document has ended.
  bool created = false, printed = false, ended = false;
  int bitmap_height = 0, resolution = 0;
};

// Any distance_for_25000 above 0 is just a switch; the distance is computed from the bitmap. For
// 3000 pixels at 300 dpi the paper height is 254 mm, which at 1:25,000 is 6350 m of ground, and
// half of that, 3175 m, is the distance at a 90 degree field of view. The page must exist first to
// know its bitmap size, and the cameras must be set before Create. The new distances stay in the
// view afterwards.
printed_page print_page(print_env& env, const std::string& name, print_test_view* fake, int flags,
                        const std::vector<print_panel_info>& panels, std::vector<CKeloPrintMapText> texts = {},
                        const dataset_manager_interface* datasets = nullptr, double distance_for_25000 = 0) {
  printed_page out;
  out.pdf = env.tree.at(name + ".pdf");
  glview_ptr view(fake);
  CKeloPrintDC dc(make_file_print_target(out.pdf, 210, 297));
  const CKeloPrintMapLayout layout(dc, {10, 10, 10, 10});
  CKeloPrintMapBitmap page(dc, view, layout, flags, panels.data(), panels.size(), 600);
  page.set_datasets(datasets);
  page.SetPerPaneText(std::move(texts));
  // A camera that shows 1:25,000 at the bitmap's height (tan 45 deg = 1).
  if (distance_for_25000 > 0)
    for (auto& p : fake->test_panes) p.distance = 25000.0 * page.bitmap_height() * 25.4 / page.bitmap_resolution() / 2000;
  out.created = page.Create();
  out.bitmap_height = page.bitmap_height();
  out.resolution = page.bitmap_resolution();
  dc.StartDocW(u"Map");
  dc.StartPage();
  out.printed = page.Print(dc);
  // EndDoc runs only if EndPage succeeded, so ended is true only when both did.
  out.ended = dc.EndPage() && dc.EndDoc();
  return out;
}

}  // namespace

// A header panel is passed along on purpose: with flags 0 it must not show up.
TEST(PrintMapPage, FlagsZeroPrintTheMapAndFramesOnly) {
  print_env env;
  intrusive_ptr<print_test_view> fake(new print_test_view);
  fake->test_panes = {{0, {0, 0, 500, 800}, 5000, 90, 0, 0x3C8A5A}, {1, {500, 0, 1000, 800}, 5000, 90, 0, 0x5A6ABE}};
  const printed_page p = print_page(env, "plain", fake.get(), 0, {panel(0, u"Left header")});
  ASSERT_TRUE(p.created && p.printed && p.ended);
  EXPECT_EQ(kelo_print_test::pdfinfo(p.pdf, "Pages"), "1");
  // 210 mm is 595.276 points and 297 mm is 841.89, so the millimetres reach the PDF without being
  // rounded to pixels.
  EXPECT_EQ(kelo_print_test::pdfinfo(p.pdf, "Page size"), "595.276 x 841.89 pts (A4)");
  // The text tool may still give line ends and a form feed for an empty page, so these characters
  // are skipped before the page counts as having no text.
  EXPECT_EQ(kelo_print_test::pdftext(p.pdf).find_first_not_of(" \n\f"), std::string::npos)
      << kelo_print_test::pdftext(p.pdf);
  EXPECT_TRUE(page_matches(p.pdf, "print_map_plain"));
}

// Prints the same view twice, first with the panels in header and footer and then with them on the
// map. Finding the words in the PDF proves they were written as text and not as pixels; the
// pictures check where they stand.
TEST(PrintMapPage, DecorationsTextsAndScale) {
  print_env env;
  kelo_print_test::credit_datasets credits;
  intrusive_ptr<print_test_view> fake(new print_test_view);
  fake->test_panes[0].heading = 0.5;
  std::vector<print_panel_info> panels = {panel(0, u"Tone River flood"), panel(2, u"Scenario B"),
                                          panel(4, u"Page footer")};
  // The final 1 turns on the 1:25,000 camera, which fixes the scale bar's labels: 300 m is 12 mm
  // on paper and the full 1200 m is 48 mm.
  const printed_page header = print_page(env, "header", fake.get(), 0x1F, panels, {}, &credits, 1);
  ASSERT_TRUE(header.created && header.printed && header.ended);
  const std::string text = kelo_print_test::pdftext(header.pdf);
  for (const char* expected :
       {"Tone River flood", "Scenario B", "Page footer", "Imagery courtesy of the Survey Office",
        "Elevation: national 10 m grid", "Roads from the open street data", "1:25,000", "300m", "600m", "900m",
        "1200m"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
  EXPECT_TRUE(page_matches(header.pdf, "print_map_header"));

  // Panel texts on the map with backgrounds and halos, texts per pane, a
  // scale bar and compass in every pane.
  fake->test_panes = {{0, {0, 0, 500, 800}, 5000, 90, 0, 0x3C8A5A}, {1, {500, 0, 1000, 800}, 5000, 90, 1.2, 0x5A6ABE}};
  // The panels are reused and only their looks change, so the differences from the first page come
  // from the flags, the panes and these colours.
  panels[0].background = {1, 1, 1, 0.75f};
  panels[0].halo = {1, 1, 0, 1};
  panels[1].halo = {1, 1, 1, 0.5f};
  panels[1].text_colour = {0.6f, 0, 0, 1};
  CKeloPrintMapText left_pane;
  // Ties the text to the pane with this id; the two texts go to different panes, so each must find
  // its own.
  left_pane.pane = 0;
  left_pane.text = u"Depth 2.5 m";
  left_pane.background = {1, 1, 0.8f, 1};
  CKeloPrintMapText right_pane;
  right_pane.pane = 1;
  right_pane.x_offset = -1;
  right_pane.y_offset = 1;
  right_pane.text = u"Second pane";
  const printed_page on_map =
      print_page(env, "on_map", fake.get(), 0x65, panels, {left_pane, right_pane}, &credits, 1);
  ASSERT_TRUE(on_map.created && on_map.printed && on_map.ended);
  const std::string map_text = kelo_print_test::pdftext(on_map.pdf);
  for (const char* expected : {"Tone River flood", "Scenario B", "Page footer", "Depth 2.5 m", "Second pane", "1:25,000"})
    EXPECT_NE(map_text.find(expected), std::string::npos) << expected << " in\n" << map_text;
  EXPECT_TRUE(page_matches(on_map.pdf, "print_map_on_map"));
}

// The user's credit ("Copyright text") is printed as text after the data
// credits, with or without datasets, and only with the credits' flag.
TEST(PrintMapPage, UserCreditPrintsAsTextUnderTheDataCredits) {
  // Declared outside the loop so that the credit is in force for each row, including the one whose
  // flags must keep it off the page.
  const kelo_test::user_credit_scope credit(u"出典: 東京都 洪水浸水想定区域 (c) Tokyo");
  print_env env;
  kelo_print_test::credit_datasets credits;
  intrusive_ptr<print_test_view> fake(new print_test_view);
  struct row {
    const char* name;
    int flags;
    const dataset_manager_interface* datasets;
    bool shown;
  };
  for (const row& r : {row{"with_data", 0x03, &credits, true}, row{"alone", 0x01, nullptr, true},
                       row{"no_credits", 0x02, &credits, false}}) {
    SCOPED_TRACE(r.name);
    const printed_page p = print_page(env, r.name, fake.get(), r.flags, {}, {}, r.datasets, 1);
    ASSERT_TRUE(p.created && p.printed && p.ended);
    const std::string text = kelo_print_test::pdftext(p.pdf);
    const auto user = text.find("出典: 東京都 洪水浸水想定区域 (c) Tokyo");
    EXPECT_EQ(user != std::string::npos, r.shown) << text;
    // The order can only be checked where both credits are printed; the row without datasets has
    // just the user's.
    if (r.datasets && r.shown) {
      const auto data = text.find("Roads from the open street data");
      ASSERT_NE(data, std::string::npos) << text;
      EXPECT_LT(data, user) << "after the data credits:\n" << text;
    }
  }
}

TEST(PrintMapPage, NoScaleWithoutDistanceAndTextsWiderThanThePage) {
  print_env env;
  intrusive_ptr<print_test_view> fake(new print_test_view);
  // Stays 0 because print_page is called without its 1:25,000 switch. With no distance there is no
  // scale to compute, so no "1:" may appear although flag 0x02 asks for it.
  fake->test_panes[0].distance = 0;
  // 600 wide letters cannot fit into one row; the page must still print, and must not spill onto a
  // second one.
  const std::u16string very_long(600, u'M');
  const printed_page p = print_page(env, "wide", fake.get(), 0x12, {panel(1, very_long.c_str())});
  ASSERT_TRUE(p.created && p.printed && p.ended);
  const std::string text = kelo_print_test::pdftext(p.pdf);
  EXPECT_EQ(text.find("1:"), std::string::npos) << text;
  EXPECT_EQ(kelo_print_test::pdfinfo(p.pdf, "Pages"), "1");
}

// Text backgrounds are blended into the page's bitmap, which outlives a Print. A second Print that
// blended again would make the box lighter each time, so the same pixel is read after each page.
TEST(PrintMapPage, PrintedAgainTheBackgroundsAreBlendedOnce) {
  print_env env;
  intrusive_ptr<print_test_view> fake(new print_test_view);
  glview_ptr view(fake.get());
  print_panel_info boxed = panel(0, u"Boxed text");
  boxed.background = {1, 1, 1, 0.5f};
  CKeloPrintDC dc(make_file_print_target(env.tree.at("twice.pdf"), 210, 297));
  const CKeloPrintMapLayout layout(dc, {10, 10, 10, 10});
  // Flag 0x04 puts the panel on the map, where its background covers map pixels; the single struct
  // is passed as an array of one.
  CKeloPrintMapBitmap page(dc, view, layout, 0x04, &boxed, 1, 600);
  ASSERT_TRUE(page.Create());
  ASSERT_TRUE(dc.StartDocW(u"Map"));
  // A pixel inside the text's box, away from the grid lines.
  auto pixel = [&] {
    // The box and the map are in device pixels, while the bitmap may be coarser. The centre is
    // therefore taken relative to the map's corner and scaled by bitmap size over map size; at 600
    // dpi with a 300 dpi bitmap, 200 device pixels become 100.
    const rect2i box = page.layout().panel_text[0];
    const rect2i& map = page.layout().map;
    const int x = ((box.left + box.right) / 2 - map.left) * page.bitmap_width() / (map.right - map.left);
    const int y = ((box.top + box.bottom) / 2 - map.top) * page.bitmap_height() / (map.bottom - map.top);
    const auto* bits = static_cast<const uint8_t*>(page.bitmap().bits());
    const uint8_t* p = bits + (size_t(page.bitmap_height() - 1 - y) * page.bitmap_width() + x) * 4;
    return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
  };
  std::vector<uint32_t> seen;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(dc.StartPage());
    ASSERT_TRUE(page.Print(dc));
    ASSERT_TRUE(dc.EndPage());
    seen.push_back(pixel());
  }
  ASSERT_TRUE(dc.EndDoc());
  // Half white over the pane's green, once: (255 * 128 + c * 127) / 255.
  const uint32_t green = 0x3C8A5A;
  // An alpha of 0.5 becomes 128 of 255. The red 0x3C, which is 60, gives (32640 + 7620) / 255 =
  // 157 in whole numbers; a second blending would lift it to 206, so the check below cannot miss
  // it.
  auto half = [](uint32_t c) { return (255u * 128 + c * 127) / 255; };
  const uint32_t expected =
      (half(green >> 16) << 16) | (half((green >> 8) & 0xFF) << 8) | half(green & 0xFF);
  EXPECT_EQ(seen[0], expected);
  EXPECT_EQ(seen[1], expected);
  // Both pages went into one document, so the second Print did add a page of its own.
  EXPECT_EQ(kelo_print_test::pdfinfo(env.tree.at("twice.pdf"), "Pages"), "2");
}

}  // namespace print_map_test
