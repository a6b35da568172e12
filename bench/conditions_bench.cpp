// Loading and saving a 20 MB project file (10,000 conditions with long
// coordinate lists) beside a raw libxml2 parse and serialise of the same
// bytes in the same run.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <string>

#include "bench/ratio_reporter.h"
#include "calc/conditions/project.h"
#include "calc/conditions/tests/test_conditions.h"
#include "kernel/xml/xml_document.h"

namespace {

// The factory handed to each CVelProject below. It makes a manager from the two element names of a
// folder row, so the benchmarks run with the test manager class.
std::unique_ptr<CVelConditionMgr> MakeTestMgr(const CVelFolderRow& row, CVelProject* project) {
  return std::make_unique<vel_test::TestMgr>(row.folderElement, row.itemElement, project);
}

// Declared ahead of its definition because the initialiser of ProjectText calls it.
std::string SavedText(const std::string& raw);

// 10,000 conditions spread over the twenty folders, 30 points each, in the
// form the project saves.
const std::string& ProjectText() {
  // Generated once and then shared, so the load, save and raw libxml2 benchmarks handle the same
  // bytes.
  static const std::string text = [] {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Tidewell name=\"bench\" simTime=\"0\">\n";
    s += "  <viewParameters paneStyle=\"0\"/>\n  <conditions>\n";
    const auto& rows = VelFolderRows();
    char buf[128];
    for (size_t r = 0; r < rows.size(); ++r) {
      // The names come from the same folder table for every element written, and they go into the
      // markup unescaped, so they have to be valid XML names.
      const std::string folder = Kelo::to_utf8(rows[r].folderElement), item = Kelo::to_utf8(rows[r].itemElement);
      s += "    <" + folder + " defaultLineStyle=\"0,1,0,0,0,255\" defaultFillStyle=\"\">\n";
      for (int c = 0; c < 500; ++c) {
        s += "      <" + item + " name=\"" + item + " " + std::to_string(c) +
             "\" valid=\"True\" appearTime=\"0\" disappearTime=\"464269071599999\" lineStyle=\"\" fillStyle=\"\">\n"
             "        <pts>\n";
        for (int p = 0; p < 30; ++p) {
          // The first coordinate grows by 1e-7 a point through the folder: point 2 of condition 1
          // is 32 steps from the start. The second depends on the point and the folder but not on
          // the condition. With 15 significant digits a line takes about 60 characters, well
          // within the buffer.
          std::snprintf(buf, sizeof buf, "          <coord>%.15g %.15g</coord>\n", 0.6108652381980153 + 1e-7 * (c * 30 + p),
                        2.4347097783838927 + 3e-7 * p + 1e-5 * double(r));
          s += buf;
        }
        s += "        </pts>\n      </" + item + ">\n";
      }
      s += "    </" + folder + ">\n";
    }
    s += "  </conditions>\n</Tidewell>\n";
    // The handwritten text is passed through a load and a save, so the benchmarks get the
    // project's own output. The size check in BM_project_save relies on this.
    return SavedText(s);
  }();
  return text;
}

// Parses the text, loads it into a project, saves that project into a new empty document and
// returns the document as indented UTF-8, the same steps BM_project_load and BM_project_save
// measure.
std::string SavedText(const std::string& raw) {
  Kelo::dom::document doc = Kelo::dom::document::create();
  doc.load_memory(raw.data(), raw.size());
  CVelProject project(nullptr, MakeTestMgr);
  project.Load(doc);
  Kelo::dom::document out = Kelo::xml::createDocument(u"UTF-8");
  project.SaveRoot(out);
  return out.to_indented_utf8();
}

// NOBLANKS matters to the raw serialiser as well: libxml2 indents an element only if it has no
// text children, so whitespace nodes kept from the input would stop it from adding its own
// indentation.
constexpr int kParseOptions =
    XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_COMPACT | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

void BM_raw_parse(benchmark::State& state) {
  const std::string& text = ProjectText();
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), nullptr, nullptr, kParseOptions);
    benchmark::DoNotOptimize(doc);
    // Freeing the tree is part of the measured time, as it is in BM_project_load, where the
    // document and the project are destroyed at the end of each iteration.
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}

void BM_project_load(benchmark::State& state) {
  const std::string& text = ProjectText();
  for (auto _ : state) {
    Kelo::dom::document doc = Kelo::dom::document::create();
    if (!doc.load_memory(text.data(), text.size())) state.SkipWithError("parse failed");
    // A new project for each iteration, so every load starts from an empty one and no conditions
    // pile up.
    CVelProject project(nullptr, MakeTestMgr);
    if (!project.Load(doc)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(project.Folder().Children().size());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}

void BM_raw_serialise(benchmark::State& state) {
  const std::string& text = ProjectText();
  // Parsed once before the loop, so that only writing the tree out is timed.
  xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), nullptr, nullptr, kParseOptions);
  for (auto _ : state) {
    xmlChar* out = nullptr;
    int size = 0;
    // The last argument asks for indented output, to match to_indented_utf8 on the project's side.
    // libxml2 allocates the buffer, so each iteration has to release it with xmlFree.
    xmlDocDumpFormatMemoryEnc(doc, &out, &size, "UTF-8", 1);
    benchmark::DoNotOptimize(out);
    xmlFree(out);
  }
  xmlFreeDoc(doc);
  state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}

void BM_project_save(benchmark::State& state) {
  const std::string& text = ProjectText();
  Kelo::dom::document src = Kelo::dom::document::create();
  src.load_memory(text.data(), text.size());
  CVelProject project(nullptr, MakeTestMgr);
  if (!project.Load(src)) state.SkipWithError("load failed");
  // Holds the size of the latest save for the check after the loop.
  size_t bytes = 0;
  for (auto _ : state) {
    Kelo::dom::document out = Kelo::xml::createDocument(u"UTF-8");
    project.SaveRoot(out);
    std::string saved = out.to_indented_utf8();
    bytes = saved.size();
    benchmark::DoNotOptimize(saved.data());
  }
  // The loaded text was itself written by a save, so saving it again should give the same length.
  // Only the lengths are compared, which costs nothing inside the timed loop.
  if (bytes != text.size()) state.SkipWithError("the saved text differs from the loaded one");
  state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}

// Repeated, so that the ratios compare medians on a loaded machine.
// The two halves of a save: building the tree, and writing it out.
void BM_project_save_tree(benchmark::State& state) {
  const std::string& text = ProjectText();
  Kelo::dom::document src = Kelo::dom::document::create();
  src.load_memory(text.data(), text.size());
  CVelProject project(nullptr, MakeTestMgr);
  project.Load(src);
  for (auto _ : state) {
    // The document is created and destroyed within the iteration, so both are counted with
    // building the tree; no text is produced.
    Kelo::dom::document out = Kelo::xml::createDocument(u"UTF-8");
    project.SaveRoot(out);
  }
}

void BM_project_save_text(benchmark::State& state) {
  const std::string& text = ProjectText();
  Kelo::dom::document src = Kelo::dom::document::create();
  src.load_memory(text.data(), text.size());
  CVelProject project(nullptr, MakeTestMgr);
  project.Load(src);
  // The tree is built once before the loop, and each iteration turns the same document into text
  // again.
  Kelo::dom::document out = Kelo::xml::createDocument(u"UTF-8");
  project.SaveRoot(out);
  for (auto _ : state) benchmark::DoNotOptimize(out.to_indented_utf8().size());
}

// These two split up the time of BM_project_save and have no row in the ratio table, so they run
// without repetitions.
BENCHMARK(BM_project_save_tree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_project_save_text)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_raw_parse)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_project_load)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_raw_serialise)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_project_save)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  // Asking for the size builds the text before any benchmark runs. The figure is in units of
  // 1,000,000 bytes.
  std::printf("project text: %.1f MB\n", double(ProjectText().size()) / 1e6);
  return kelo_bench::run_benchmarks(argc, argv, [&](const kelo_bench::RatioReporter& reporter) {
    kelo_bench::print_ratios(reporter,
                             {
                                 {"load", "BM_project_load", "BM_raw_parse", "libxml2", 2.0},
                                 {"save", "BM_project_save", "BM_raw_serialise", "libxml2", 2.0},
                             },
                             "project");
  });
}
