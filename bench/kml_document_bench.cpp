// A KML document of 100,000 placemarks loaded and saved as .kml and .kmz,
// beside libxml2 parsing and formatting the same bytes.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <string>

#include "bench/bench_fixtures.h"
#include "ui/gis/kml/kml_document.h"

namespace {

using namespace Kelo;
using namespace Kelo::KML;
using namespace kelo_bench;

constexpr int k_placemarks = 100000;

const std::string& source_text() {
  static const std::string text = [] {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">"
                    "<Document><name>gauges</name>";
    char line[320];
    for (int i = 0; i < k_placemarks; ++i) {
      // The points form a grid 1,000 wide and 100 high: i = 12345 gives 135.345, 34.012 and "level
      // 6.45 m". The longest line is about 160 characters, well within the buffer.
      std::snprintf(line, sizeof line,
                    "<Placemark id=\"p%d\"><name>gauge %d</name><description>level %d.%02d m</description>"
                    "<Point><coordinates>%.6f,%.6f,0</coordinates></Point></Placemark>\n",
                    i, i, i % 9, i % 100, 135.0 + (i % 1000) * 0.001, 34.0 + (i / 1000) * 0.001);
      s += line;
    }
    s += "</Document></kml>\n";
    return s;
  }();
  return text;
}

// The files the loads read: our .kml and .kmz of the source.
void prepare() {
  write_fixture("source.kml", source_text());
  intrusive_ptr<Kml> kml(new Kml);
  if (!kml->load(fixture_pathname("source.kml"), nullptr)) std::abort();
  if (!kml->save(fixture_pathname("doc.kmz"), nullptr, u"doc.kml")) std::abort();
}

// Loading one of the prepared files (.kml or .kmz).
void BM_load(benchmark::State& state, const char* name) {
  const pathname file = fixture_pathname(name);
  for (auto _ : state) {
    // Each pass loads into a new document, and releasing the previous tree counts in the time, as
    // xmlFreeDoc() does for libxml2.
    intrusive_ptr<Kml> kml(new Kml);
    if (!kml->load(file, nullptr)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(kml->feature().get());
  }
}

// libxml2 reading the same file into a tree.
void BM_libxml2_parse(benchmark::State& state) {
  for (auto _ : state) {
    // The file is read inside the loop, because BM_load also starts from a file on disk.
    const std::string bytes = read_fixture("source.kml");
    // XML_PARSE_NONET keeps the parser from fetching anything over the network.
    xmlDocPtr doc = xmlReadMemory(bytes.data(), int(bytes.size()), nullptr, nullptr, XML_PARSE_NONET);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
}

void BM_kml_save(benchmark::State& state) {
  intrusive_ptr<Kml> kml(new Kml);
  // Loaded once before the loop, so the passes time saving alone. Each pass writes to the same
  // file again.
  kml->load(fixture_pathname("source.kml"), nullptr);
  const pathname out = fixture_pathname("out.kml");
  for (auto _ : state)
    if (!kml->save(out, nullptr, nullptr)) state.SkipWithError("save failed");
}

void BM_kmz_save(benchmark::State& state) {
  intrusive_ptr<Kml> kml(new Kml);
  kml->load(fixture_pathname("source.kml"), nullptr);
  const pathname out = fixture_pathname("out.kmz");
  // Unlike the .kml save, this one passes an inner document name, the same as prepare() uses for
  // doc.kmz.
  for (auto _ : state)
    if (!kml->save(out, nullptr, u"doc.kml")) state.SkipWithError("save failed");
}

// libxml2 formatting the same document, indented, into a file.
void BM_libxml2_format(benchmark::State& state) {
  const std::string& bytes = source_text();
  // XML_PARSE_NOBLANKS drops the newlines between placemarks. Kept as text nodes, they would stop
  // libxml2 from indenting the elements around them.
  xmlDocPtr doc = xmlReadMemory(bytes.data(), int(bytes.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS);
  for (auto _ : state) {
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(doc, &text, &size, "UTF-8", 1);
    // Writing the file belongs to the measured work, since the saves it is compared with also end
    // in a file.
    write_fixture("libxml2.kml", std::string(reinterpret_cast<const char*>(text), size_t(size)));
    // libxml2 allocates a new text for each dump, and the caller has to free it, here once a pass.
    xmlFree(text);
  }
  xmlFreeDoc(doc);
}

// Five fixed passes each, instead of a count chosen by the library, keep the run short with
// 100,000 placemarks.
BENCHMARK(BM_libxml2_parse)->Unit(benchmark::kMillisecond)->Iterations(5);
// The capture name becomes part of the benchmark's name, giving BM_load/kml and BM_load/kmz, which
// the table in main refers to.
BENCHMARK_CAPTURE(BM_load, kml, "source.kml")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_load, kmz, "doc.kmz")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_libxml2_format)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_kml_save)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_kmz_save)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  // prepare is handed over instead of being called here, because it writes through the fixture
  // helpers. Its files must exist before the first benchmark starts.
  return kelo_bench::run_with_fixtures(argc, argv, prepare, [&](const kelo_bench::RatioReporter& reporter) {
    kelo_bench::print_ratios(reporter,
                             {
                                 {"load .kml 100k", "BM_load/kml", "BM_libxml2_parse", "libxml2 parse", 2.0},
                                 {"load .kmz 100k", "BM_load/kmz", "BM_libxml2_parse", "libxml2 parse", 2.0},
                                 {"save .kml 100k", "BM_kml_save", "BM_libxml2_format", "libxml2 format", 2.0},
                                 {"save .kmz 100k", "BM_kmz_save", "BM_libxml2_format", "libxml2 format", 2.0},
                             },
                             "keloview");
  });
}
