// The page layout's arithmetic, the print document's job steps and error
// texts over a recording target, and real PDF and PostScript files read back
// with poppler.
#include <cairo.h>
#include <gtest/gtest.h>

#include <fstream>

#include "kernel/foundation/last_error.h"
#include "ui/controls/print_dc.h"
#include "ui/controls/print_layout.h"
#include "ui/map/print_date_time.h"
#include "ui/map/tests/print_test_util.h"

namespace print_layout_test {

using namespace Kelo;
using kelo_print_test::boxes;
using kelo_print_test::print_env;

namespace {

// Builds caps with the same resolution on both axes. w and h are the printable area in pixels; the
// paper size and the offset of the printable area on it default to 0, which the layout takes as no
// unprintable edges.
print_device_caps device(int w, int h, int dpi, int paper_w = 0, int paper_h = 0, int ox = 0, int oy = 0) {
  print_device_caps c;
  c.horzres = w, c.vertres = h, c.logpixelsx = c.logpixelsy = dpi;
  c.physical_width = paper_w, c.physical_height = paper_h, c.physical_offset_x = ox, c.physical_offset_y = oy;
  return c;
}

std::string str(const rect2i& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

}  // namespace

TEST(PrintLayout, PageRectangleFromMarginsAndUnprintableEdges) {
  struct row {
    const char* what;
    print_device_caps caps;
    rect2i margins_mm;
    const char* page;
  };
  const print_device_caps a4 = device(4961, 7016, 600, 4961, 7016);
  // A 300 dpi letter printer that cannot print a quarter inch at the left, a third at the top.
  const print_device_caps letter = device(2400, 3100, 300, 2550, 3300, 75, 100);
  // Margins become pixels first: 10 mm at 600 dpi is 236.2, so 236, and the right edge is 4961 -
  // 236 = 4725. One margin takes at most a third: 4961 / 3 gives 1653. On the letter printer 20 mm
  // is 236 pixels from the paper's edge, of which 75 are unprintable, leaving 236 - 75 = 161; 1 mm
  // is 12 pixels, less than 75, and leaves 0.
  const row rows[] = {
      {"no margins: the printable area", a4, {0, 0, 0, 0}, "0,0,4961,7016"},
      {"10 mm all round", a4, {10, 10, 10, 10}, "236,236,4725,6780"},
      {"margins larger than the page are cut to a third", a4, {1000, 1000, 5000, 5000}, "1653,2338,3308,4678"},
      {"a margin inside the unprintable edge keeps the edge", letter, {1, 1, 1, 1}, "0,0,2400,3100"},
      {"wider margins count from the paper's edge", letter, {20, 20, 20, 20}, "161,136,2239,2964"},
      {"no paper size: no unprintable edges", device(1000, 800, 300), {10, 10, 10, 10}, "118,118,882,682"},
  };
  for (const row& r : rows) {
    const CKeloPrintLayout layout(r.caps, r.margins_mm);
    EXPECT_EQ(str(layout.page_rect), r.page) << r.what;
    EXPECT_EQ(str(layout.initial_page_rect), r.page) << r.what;
    EXPECT_EQ(layout.page_width, r.caps.horzres) << r.what;
  }
}

TEST(PrintLayout, MillimetresAndPointsToPixels) {
  struct row {
    int dpi;
    double value;
    int mm_px, pt_px;
  };
  // Pixels are value * dpi / 25.4 for millimetres and value * dpi / 72 for points, rounded to the
  // nearest: 1 mm at 300 dpi is 11.8, so 12, and 0.75 pt at 1200 dpi is 12.5, which goes up to 13.
  const row rows[] = {
      {300, 1, 12, 4},       {600, 1, 24, 8},       {1200, 1, 47, 17},    {300, 25.4, 300, 106},
      {600, 25.4, 600, 212}, {1200, 25.4, 1200, 423}, {300, 0.75, 9, 3}, {600, 0.75, 18, 6},
      {1200, 0.75, 35, 13},  {600, 12, 283, 100},   {1200, 24, 1134, 400},
  };
  for (const row& r : rows) {
    const CKeloPrintLayout layout(device(1000, 1000, r.dpi), {0, 0, 0, 0});
    EXPECT_EQ(layout.xmm2px(r.value), r.mm_px) << r.dpi << " dpi, " << r.value << " mm";
    EXPECT_EQ(layout.ymm2px(r.value), r.mm_px) << r.dpi << " dpi, " << r.value << " mm";
    EXPECT_EQ(layout.pt2px(r.value), r.pt_px) << r.dpi << " dpi, " << r.value << " pt";
  }
}

TEST(PrintLayout, FontsSizedForTheDeviceAndSqueezedToFit) {
  const CKeloPrintLayout layout(device(4961, 7016, 600), {0, 0, 0, 0});
  kwin::CFont font;
  ASSERT_TRUE(layout.CreatePointFont(font, 12, true, true));
  // 12 points at 600 dpi are 12 * 600 / 72 = 100 pixels; the minus sign asks for character height
  // instead of cell height. A width of 0 below means the font's natural proportions.
  EXPECT_EQ(font.LogFont().lfHeight, -100);
  EXPECT_EQ(font.LogFont().lfWeight, 700);
  EXPECT_EQ(font.LogFont().lfWidth, 0);

  kwin::CDC dc;
  const CKeloString text(u"Flood depth of the river basin");
  // Measures the text in the given font and puts the previous font back, because font is created
  // anew for each row and must not stay selected in dc meanwhile.
  auto width_in = [&](const kwin::CFont& f) {
    kwin::CFont* previous = dc.SelectObject(const_cast<kwin::CFont*>(&f));
    const int w = dc.GetTextExtent(std::u16string(text.GetString())).cx;
    dc.SelectObject(previous);
    return w;
  };
  ASSERT_TRUE(layout.CreatePointFont(font, 12, true, false));
  const int natural = width_in(font);
  ASSERT_GT(natural, 1000);
  struct row {
    const char* what;
    int max_width;
  };
  const row rows[] = {{"already narrower keeps the natural width", natural + 10},
                      {"exactly as wide", natural},
                      {"half as wide", natural / 2},
                      {"a fifth as wide", natural / 5}};
  for (const row& r : rows) {
    ASSERT_TRUE(layout.CreatePointFitFont(dc, font, 12, text, r.max_width, true, false)) << r.what;
    EXPECT_EQ(font.LogFont().lfHeight, -100) << r.what;
    EXPECT_LE(width_in(font), r.max_width) << r.what;
    // At the natural width or more the font must stay unsqueezed. Below it lfWidth takes whole
    // numbers, so the text may fall somewhat short of the limit: for a limit of 750 pixels a width
    // from 601 to 750 passes.
    if (r.max_width >= natural) EXPECT_EQ(font.LogFont().lfWidth, 0) << r.what;
    else EXPECT_GT(width_in(font), r.max_width * 8 / 10) << r.what << ": squeezed no more than needed";
  }
  // A text far wider than the page ends with the narrowest character.
  ASSERT_TRUE(layout.CreatePointFitFont(dc, font, 12, text, 3, true, false));
  // The width stops at 1 even though the text is still wider than 3 pixels, since 0 would bring
  // back the natural width.
  EXPECT_EQ(font.LogFont().lfWidth, 1);
}

namespace {

// Logs the job's steps; each step answers what the test sets.
class recording_target : public print_target {
 public:
  std::string calls;
  // A step succeeds with a result of 1 or more. Below that it fails, and error becomes the last
  // error.
  struct answer {
    int result = 1;
    uint32_t error = 0;
  };
  answer start_doc_answer, start_page_answer, end_page_answer, end_doc_answer, abort_answer;
  recording_target()
      : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 64, 64)), surface_cr(cairo_create(surface)) {}
  ~recording_target() override {
    cairo_destroy(surface_cr);
    cairo_surface_destroy(surface);
  }

  print_device_caps caps() const override { return device(4961, 7016, 600, 4961, 7016); }
  int start_doc(const CKeloString& name) override {
    return step("start_doc(" + kelo_print_test::ascii(name.GetString()) + ")", start_doc_answer);
  }
  // Every page draws on the same 64 by 64 surface, which the target keeps; the tests examine the
  // calls, not the picture.
  int start_page(cairo_t*& page) override {
    page = surface_cr;
    return step("start_page", start_page_answer);
  }
  int end_page() override {
    // A refusal by the abort procedure overrides end_page_answer: the step fails with
    // error_cancelled, the 1223 in the expected log.
    if (!keep_going()) return step("end_page", {-1, error_cancelled});
    return step("end_page", end_page_answer);
  }
  int end_doc() override { return step("end_doc", end_doc_answer); }
  int abort_doc() override { return step("abort_doc", abort_answer); }
  cairo_surface_t* surface;
  cairo_t* surface_cr;

 private:
  int step(const std::string& name, const answer& a) {
    calls += (calls.empty() ? "" : " ") + name;
    // The error is set only on failure, and CKeloPrintDC then logs it, as in "StartDoc failed: 5".
    if (a.result < 1) set_last_error(a.error);
    return a.result;
  }
};

}  // namespace

TEST(PrintDocument, JobStepsErrorsAndTheirTexts) {
  struct row {
    const char* what;
    // arrange prepares the target and job then drives the document; the lambdas capture nothing,
    // so they convert to plain function pointers.
    void (*arrange)(recording_target&);
    void (*job)(CKeloPrintDC&);
    const char* calls;
    const char* message;  // shown once when the document is destroyed
    const char* log;
  };
  const row rows[] = {
      {"a good job", [](recording_target&) {},
       [](CKeloPrintDC& dc) {
         EXPECT_TRUE(dc.StartDocW(u"Map"));
         EXPECT_TRUE(dc.StartPage());
         EXPECT_TRUE(dc.EndPage());
         EXPECT_TRUE(dc.EndDoc());
       },
       "start_doc(Map) start_page end_page end_doc", "", ""},
      {"EndDoc without a document calls nothing", [](recording_target&) {},
       [](CKeloPrintDC& dc) { EXPECT_FALSE(dc.EndDoc()); }, "", "", ""},
      {"an open page is ended first", [](recording_target&) {},
       [](CKeloPrintDC& dc) {
         dc.StartDocW(u"Map");
         dc.StartPage();
         // The page is still open here, so EndDoc itself calls end_page before end_doc.
         EXPECT_TRUE(dc.EndDoc());
       },
       "start_doc(Map) start_page end_page end_doc", "", ""},
      {"a refused document", [](recording_target& t) { t.start_doc_answer = {0, 5}; },
       [](CKeloPrintDC& dc) {
         EXPECT_FALSE(dc.StartDocW(u"Map"));
         // No document was opened, so EndDoc has nothing to end: it returns false and reaches no
         // step of the target.
         EXPECT_FALSE(dc.EndDoc());
       },
       "start_doc(Map)", "#247 (warning)", "StartDoc failed: 5"},
      {"a failed page aborts the document", [](recording_target& t) { t.start_page_answer = {-1, 8}; },
       [](CKeloPrintDC& dc) {
         dc.StartDocW(u"Map");
         EXPECT_FALSE(dc.StartPage());
         // After a failed step EndDoc aborts instead of ending, and its result is that of the
         // abort: true here although no page was printed.
         EXPECT_TRUE(dc.EndDoc());
       },
       "start_doc(Map) start_page abort_doc", "#248 (warning)", "StartPage failed: 8"},
      {"a second error keeps the first text",
       [](recording_target& t) {
         // Both the page and the abort that follows fail. The abort's failure makes EndDoc false,
         // but the message and the expected log line are those of the first error.
         t.end_page_answer = {0, 29};
         t.abort_answer = {0, 31};
       },
       [](CKeloPrintDC& dc) {
         dc.StartDocW(u"Map");
         dc.StartPage();
         EXPECT_FALSE(dc.EndPage());
         EXPECT_FALSE(dc.EndDoc());
       },
       "start_doc(Map) start_page end_page abort_doc", "#249 (warning)", "EndPage failed: 29"},
      {"a failed end of the document", [](recording_target& t) { t.end_doc_answer = {0, 112}; },
       [](CKeloPrintDC& dc) {
         dc.StartDocW(u"Map");
         dc.StartPage();
         dc.EndPage();
         EXPECT_FALSE(dc.EndDoc());
       },
       "start_doc(Map) start_page end_page end_doc", "#250 (warning)", "EndDoc failed: 112"},
      {"a cancelled job is logged but shows nothing",
       [](recording_target& t) { t.set_abort_proc([] { return false; }); },
       [](CKeloPrintDC& dc) {
         dc.StartDocW(u"Map");
         dc.StartPage();
         EXPECT_FALSE(dc.EndPage());
         EXPECT_TRUE(dc.EndDoc());
       },
       "start_doc(Map) start_page end_page abort_doc", "", "EndPage failed: 1223"},
      {"an abort asked for", [](recording_target&) {},
       [](CKeloPrintDC& dc) {
         dc.StartDocW(u"Map");
         // The argument true asks for the abort, so a document without errors ends with abort_doc
         // and shows no message.
         EXPECT_TRUE(dc.EndDoc(true));
       },
       "start_doc(Map) abort_doc", "", ""},
  };
  for (const row& r : rows) {
    print_env env;
    recording_target target;
    r.arrange(target);
    {
      // The target is a local and outlives dc. The inner scope destroys dc before the checks,
      // because its destructor shows the pending message.
      CKeloPrintDC dc(&target, false);
      r.job(dc);
    }
    EXPECT_EQ(target.calls, r.calls) << r.what;
    const std::vector<std::string> expected_boxes =
        *r.message ? std::vector<std::string>{r.message} : std::vector<std::string>{};
    EXPECT_EQ(boxes(), expected_boxes) << r.what;
    if (*r.log) EXPECT_NE(env.log_text().find(r.log), std::string::npos) << r.what << ": " << env.log_text();
    else EXPECT_EQ(env.log_text().find("failed"), std::string::npos) << r.what << ": " << env.log_text();
  }
}

TEST(PrintDocument, MessageShownOnceOrNotAtAll) {
  print_env env;
  recording_target target;
  {
    CKeloPrintDC dc(&target, false);
    dc.SetErrorMessage(u"first");
    // The first message wins; once ShowErrorMessage has shown it, neither a second call nor the
    // destructor shows it again.
    dc.SetErrorMessage(u"second");
    EXPECT_TRUE(dc.HasErrors());
    EXPECT_TRUE(dc.flags() & CKeloPrintDC::has_error);
    EXPECT_TRUE(dc.ShowErrorMessage());
    EXPECT_FALSE(dc.ShowErrorMessage());
  }
  EXPECT_EQ(boxes(), std::vector<std::string>{"first (warning)"});
  boxes().clear();
  {
    CKeloPrintDC dc(&target, false);
    dc.EnableShowMessage(false);
    dc.SetErrorMessage(u"kept quiet");
  }
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(kelo_print_test::ascii(CKeloPrintDC::GetUntitledString().GetString()), "#254");
}

TEST(PrintFile, PdfAndPostScriptPagesOnThePaper) {
  print_env env;
  struct row {
    const char* name;
    double w_mm, h_mm;
    const char* size;
  };
  // The page size is in points of 1/72 inch: 210 * 72 / 25.4 = 595.276. The PostScript row has no
  // size, which sends it to the check of the file's first bytes instead of pdfinfo.
  const row rows[] = {{"a4.pdf", 210, 297, "595.276 x 841.89 pts (A4)"},
                      {"a3_landscape.pdf", 420, 297, "1190.55 x 841.89 pts (A3)"},
                      {"letter.ps", 215.9, 279.4, ""}};
  for (const row& r : rows) {
    const std::string path = env.tree.at(r.name);
    CKeloPrintDC dc(make_file_print_target(path, r.w_mm, r.h_mm));
    const print_device_caps caps = dc.device_caps();
    EXPECT_EQ(caps.logpixelsx, 600);
    EXPECT_EQ(caps.horzres, int(r.w_mm * 600 / 25.4 + 0.5));
    ASSERT_TRUE(dc.StartDocW(u"Test"));
    for (int page = 1; page <= 2; ++page) {
      ASSERT_TRUE(dc.StartPage());
      kwin::CFont font;
      CKeloPrintLayout layout(dc, {10, 10, 10, 10});
      layout.CreatePointFont(font, 14, true, false);
      dc.SelectObject(&font);
      dc.TextOut(layout.page_rect.left, layout.page_rect.top, u"Printed page " + std::u16string(1, u'0' + page));
      // A square of 600 pixels, one inch at 600 dpi, in the lower left corner inside the margins.
      dc.FillSolidRect(kwin::RECT{layout.page_rect.left, layout.page_rect.bottom - 600, layout.page_rect.left + 600,
                                  layout.page_rect.bottom},
                       0x0000FF);
      ASSERT_TRUE(dc.EndPage());
    }
    ASSERT_TRUE(dc.EndDoc());
    EXPECT_FALSE(dc.HasErrors());
    if (*r.size) {
      EXPECT_EQ(kelo_print_test::pdfinfo(path, "Pages"), "2") << r.name;
      EXPECT_EQ(kelo_print_test::pdfinfo(path, "Page size"), r.size) << r.name;
      const std::string text = kelo_print_test::pdftext(path);
      EXPECT_NE(text.find("Printed page 1"), std::string::npos) << text;
      EXPECT_NE(text.find("Printed page 2"), std::string::npos) << text;
    } else {
      EXPECT_EQ(env.tree.read(r.name).substr(0, 4), "%!PS") << r.name;
    }
  }
  // Nothing but the documents is left.
  EXPECT_EQ(env.files(), (std::vector<std::string>{"a3_landscape.pdf", "a4.pdf", "letter.ps"}));
}

TEST(PrintFile, FailedOrAbortedJobsLeaveEarlierFilesAlone) {
  print_env env;
  {
    // A folder that does not exist: text 247 once, nothing written.
    CKeloPrintDC dc(make_file_print_target(env.tree.at("missing/map.pdf"), 210, 297));
    // The refused document sets the one message. The two later calls fail as well but add no box,
    // so boxes() holds a single entry.
    EXPECT_FALSE(dc.StartDocW(u"Map"));
    EXPECT_FALSE(dc.StartPage());
    EXPECT_FALSE(dc.EndDoc());
  }
  EXPECT_EQ(boxes(), std::vector<std::string>{"#247 (warning)"});
  EXPECT_NE(env.log_text().find("StartDoc failed: 2"), std::string::npos) << env.log_text();
  EXPECT_FALSE(env.tree.exists("missing"));

  // An earlier print survives a job that is aborted or cancelled.
  env.tree.file("map.pdf", "earlier print");
  // Two ways to give up a job: EndDoc(true) on request, and an abort procedure that refuses at
  // EndPage. In both EndDoc returns true, as the abort itself succeeds.
  for (const bool cancel : {false, true}) {
    auto target = make_file_print_target(env.tree.at("map.pdf"), 210, 297);
    if (cancel) target->set_abort_proc([] { return false; });
    CKeloPrintDC dc(std::move(target));
    ASSERT_TRUE(dc.StartDocW(u"Map"));
    ASSERT_TRUE(dc.StartPage());
    dc.FillSolidRect(kwin::RECT{0, 0, 100, 100}, 0);
    if (cancel) {
      EXPECT_FALSE(dc.EndPage());
      EXPECT_TRUE(dc.EndDoc());
    } else {
      EXPECT_TRUE(dc.EndDoc(true));
    }
  }
  EXPECT_EQ(env.tree.read("map.pdf"), "earlier print");
  EXPECT_EQ(env.files(), std::vector<std::string>{"map.pdf"});
  EXPECT_EQ(boxes().size(), 1u);

  // A folder where the document should go: the finished page cannot take
  // its place; text 250, the folder stays, no temporary file is left.
  boxes().clear();
  env.tree.dir("folder.pdf");
  env.tree.file("folder.pdf/inside", "kept");
  {
    CKeloPrintDC dc(make_file_print_target(env.tree.at("folder.pdf"), 210, 297));
    ASSERT_TRUE(dc.StartDocW(u"Map"));
    ASSERT_TRUE(dc.StartPage());
    EXPECT_TRUE(dc.EndPage());
    // The page succeeds because it is not written at the final path; only EndDoc, which puts the
    // finished file there, meets the folder.
    EXPECT_FALSE(dc.EndDoc());
  }
  EXPECT_EQ(boxes(), std::vector<std::string>{"#250 (warning)"});
  EXPECT_NE(env.log_text().find("EndDoc failed"), std::string::npos) << env.log_text();
  EXPECT_EQ(env.tree.read("folder.pdf/inside"), "kept");
  EXPECT_EQ(env.files(), std::vector<std::string>{"map.pdf"});
}

TEST(PrintDateBlock, LinesSizeAndPaint) {
  print_env env;
  // The doubled backslash puts a backslash and an n into the text, and the block splits at that
  // pair. Empty pieces are dropped, so the three pieces here leave two lines.
  EXPECT_EQ(CKeloPrintDateTime(u"first\\n\\nsecond").lines().size(), 2u);
  EXPECT_EQ(CKeloPrintDateTime(u"\\n\\n").lines().size(), 0u);

  const std::string path = env.tree.at("date.pdf");
  CKeloPrintDC dc(make_file_print_target(path, 210, 297));
  ASSERT_TRUE(dc.StartDocW(u"Date"));
  ASSERT_TRUE(dc.StartPage());
  const CKeloPrintLayout layout(dc, {10, 10, 10, 10});
  // Braces are needed: with parentheses this would declare a function.
  CKeloPrintDateTime empty{CKeloString()};
  EXPECT_EQ(empty.GetPrintRect(dc, layout), nullptr);

  CKeloPrintDateTime block(u"Gauge A\\nRiver level");
  rect2i* lines_only = block.GetPrintRect(dc, layout);
  ASSERT_NE(lines_only, nullptr);
  // Taken before SetTime, while the block holds just its two text lines, so half the height is one
  // line.
  const int line_height = (lines_only->bottom - lines_only->top) / 2;
  const systime when(2026, 7, 14, 9, 5);
  block.SetTime(when);
  rect2i* r = block.GetPrintRect(dc, layout);
  ASSERT_NE(r, nullptr);
  // The clock is 48 points high, the date and each line 20.
  EXPECT_GT(r->bottom - r->top, 3 * line_height + layout.pt2px(40));
  EXPECT_GT(r->right, layout.pt2px(48));
  // The size is saved because the next line overwrites the rectangle. Paint is given no position,
  // so writing through the returned pointer is what moves the block to the margins' corner.
  const int w = r->right, h = r->bottom;
  *r = {layout.page_rect.left, layout.page_rect.top, layout.page_rect.left + w, layout.page_rect.top + h};
  block.Paint(dc, layout);
  // EndDoc closes the page left open and puts the file in place, so the text can be read back only
  // after it.
  ASSERT_TRUE(dc.EndDoc());
  // The block prints local time, so the expected strings are derived from the same conversion and
  // do not depend on the machine's time zone.
  const dt local = when.localtime();
  char clock[16], date[24];  // room for any year the broken-down time can hold
  std::snprintf(clock, sizeof clock, "%02d:%02d", int(local.hour), int(local.minute));
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", int(local.year), int(local.month), int(local.day));
  const std::string text = kelo_print_test::pdftext(path);
  for (const std::string& expected :
       {std::string(clock), std::string(date), std::string("Gauge A"), std::string("River level")})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in " << text;
}

}  // namespace print_layout_test
