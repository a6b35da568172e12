// Loading and linking a project of 200 rivers, each with 500 cross sections
// and 50 sub-items, beside a raw libxml2 parse of the same bytes in the same
// run.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <string>

#include "bench/ratio_reporter.h"
#include "calc/conditions/project.h"
#include "calc/conditions/diffusional_river.h"
#include "kernel/xml/xml_document.h"

namespace {

// kSubItems is split evenly over five kinds, so it must stay a multiple of 5. With 52, each kind
// would still get 10 and the sub-item check in BM_rivers_load would fail.
constexpr int kRivers = 200, kSections = 500, kSubItems = 50;

// Writes one line element of 20 points at a fixed longitude, each dlat further in latitude than
// the last. The name goes in as it stands, without XML escaping.
void AppendLine(std::string& s, const char* name, double lat, double lon, double dlat) {
  char buf[96];
  s += "<";
  s += name;
  s += ">";
  for (int k = 0; k < 20; ++k) {
    std::snprintf(buf, sizeof buf, "<coord>%.15g %.15g</coord>", lat + dlat * k, lon);
    s += buf;
  }
  s += "</";
  s += name;
  s += ">";
}

// Diffusional rivers (the kind that carries sub-items); each flows into the
// one before it. One falling river stands beside them.
const std::string& ProjectText() {
  // Built once, on the first call, and shared by both benchmarks, so they read the same bytes.
  // main makes that first call before any benchmark runs, which keeps the building out of the
  // timings.
  static const std::string text = [] {
    // The two kinds of river belong under different parent elements, so each collects in its own
    // string until the final join.
    std::string falling, diffusional;
    // snprintf cuts whatever does not fit, which would leave broken XML. An element that grows
    // past 511 characters needs a larger buffer.
    char buf[512];
    for (int r = 0; r < kRivers; ++r) {
      const bool isDiffusional = r > 0;
      std::string& s = isDiffusional ? diffusional : falling;
      const char* element = isDiffusional ? "diffusionalRiver" : "river";
      const double lon = 2.4 + 1e-3 * r;
      // River r has id r + 1, and from r = 2 on upperRiverId is r, the id of the river before it:
      // r = 5 has id 6 and names 5. Rivers 0 and 1 carry -1, which leaves kRivers - 2 links to be
      // found after loading.
      std::snprintf(buf, sizeof buf,
                    "<%s name=\"river %d\" riverId=\"%d\" upperRiverId=\"%d\" inflow=\"3 0 10 3600 50 7200 20\" "
                    "valid=\"True\" maxTransverseInterval=\"200\" upperRiverDistance=\"1500.5\">",
                    element, r, r + 1, r >= 2 ? r : -1);
      s += buf;
      AppendLine(s, "centerLine", 0.62, lon, 1e-5);
      // The side lines lie 1e-5 either side of the centre, well inside the 1e-3 between
      // neighbouring rivers.
      AppendLine(s, "leftLine", 0.62, lon - 1e-5, 1e-5);
      AppendLine(s, "rightLine", 0.62, lon + 1e-5, 1e-5);
      s += "<transverseLines>";
      for (int t = 0; t < kSections; ++t) {
        // Each section has four points and a distance 20 beyond the last, so the 500 sections run
        // from 0 to 9,980. The id joins river and section number, which keeps it unique in the
        // whole text.
        std::snprintf(buf, sizeof buf,
                      "<transverseLine id=\"%d-%d\" distance=\"%d\" left=\"35.5,137.49\" right=\"35.5,137.51\" "
                      "interpolated=\"false\" hqCoefA=\"1.5\" useHQTable=\"false\" HQTable=\"\" "
                      "dischargeCoefAlpha=\"1\"><point type=\"0\" roughness=\"0.03\">0,12.5</point>"
                      "<point type=\"1\" roughness=\"0.03\">5,10</point><point type=\"2\" roughness=\"0.035\">45,10.2"
                      "</point><point type=\"0\" roughness=\"0.03\">50,12.4</point></transverseLine>",
                      r, t, t * 20);
        s += buf;
      }
      s += "</transverseLines>";
      if (isDiffusional) {
        s += "<wallData><wall type=\"1\" kpStart=\"0\" kpEnd=\"500\"/></wallData><waterGauges>";
        // 50 / 5 = 10 items of this kind; the four loops below do the same for theirs.
        for (int k = 0; k < kSubItems / 5; ++k) {
          std::snprintf(buf, sizeof buf,
                        "<waterGauge name=\"g%d\" distance=\"%d\" observedValue=\"2 0 1.5 600 1.6\" "
                        "alertLevel=\"1 2 3 4 5\" stationCode=\"S%d\" pointCode=\"P\"/>",
                        k, k * 100, k);
          s += buf;
        }
        s += "</waterGauges><riverBreaches>";
        for (int k = 0; k < kSubItems / 5; ++k) {
          std::snprintf(buf, sizeof buf, "<riverBreach name=\"b%d\" distance=\"%d\" wlev=\"12\" length=\"1 0 20\"/>",
                        k, k * 100);
          s += buf;
        }
        s += "</riverBreaches><deversoirs>";
        for (int k = 0; k < kSubItems / 5; ++k) {
          std::snprintf(buf, sizeof buf, "<deversoir name=\"w%d\" id=\"%d\" glev=\"11\" pos0=\"%d 0.5\" pos1=\"%d 0\"/>",
                        k, k, k, k + 1);
          s += buf;
        }
        s += "</deversoirs><drainagePumps>";
        for (int k = 0; k < kSubItems / 5; ++k) {
          std::snprintf(buf, sizeof buf,
                        "<drainagePump name=\"p%d\" distance=\"%d\" maxDischarge=\"5\" pumpPos=\"0.62 2.4\">"
                        "<pts><coord>0.62 2.4</coord><coord>0.621 2.4</coord><coord>0.621 2.401</coord></pts>"
                        "</drainagePump>",
                        k, k * 100);
          s += buf;
        }
        s += "</drainagePumps><lateralInflows>";
        for (int k = 0; k < kSubItems / 5; ++k) {
          std::snprintf(buf, sizeof buf, "<lateralInflow name=\"l%d\" distance=\"%d\" inflow=\"1 0 3\"/>", k, k * 100);
          s += buf;
        }
        // An empty list adds nothing to the sub-item total.
        s += "</lateralInflows><movableWeirs/>";
      }
      s += "</";
      s += element;
      s += ">";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Tidewell name=\"bench\"><conditions><rivers>" + falling +
           "</rivers><diffusionalRivers>" + diffusional + "</diffusionalRivers></conditions></Tidewell>\n";
  }();
  return text;
}

// Blank text nodes are dropped, short texts are stored compactly, and neither network access nor
// error printing takes place.
constexpr int kParseOptions =
    XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_COMPACT | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

void BM_raw_parse(benchmark::State& state) {
  const std::string& text = ProjectText();
  for (auto _ : state) {
    // libxml2 takes the length as an int, so the text must stay below 2 GiB; 100,000 sections of
    // nearly 400 bytes make it tens of megabytes. Freeing the tree is timed along with the parse.
    xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), nullptr, nullptr, kParseOptions);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}

// Times the whole cycle: parse, load, a walk that counts what arrived, and the destruction of
// project and document at the end of each iteration. The counts are checked after the loop.
void BM_rivers_load(benchmark::State& state) {
  const std::string& text = ProjectText();
  size_t linked = 0, sections = 0, items = 0;
  for (auto _ : state) {
    Kelo::dom::document doc = Kelo::dom::document::create();
    if (!doc.load_memory(text.data(), text.size())) state.SkipWithError("parse failed");
    CVelProject project(nullptr);
    if (!project.Load(doc)) state.SkipWithError("load failed");
    // Reset on each pass, so that the totals describe a single load however many iterations run.
    linked = 0;
    sections = items = 0;
    for (CVelConditionMgr* m : project.RiverManagers())
      for (CVelCondition* c : m->Children()) {
        linked += static_cast<CVelBaseRiver*>(c)->Downstream() != nullptr;
        // This cast is unchecked and relies on the managers' children being CVelRiver objects.
        // Only the sub-items need the dynamic_cast, as the falling river has none.
        sections += static_cast<CVelRiver*>(c)->m_transverseLines.size();
        if (auto* d = dynamic_cast<CVelDiffusionalRiver*>(c))
          for (const CVelSubItemList* list : d->SubItemLists()) items += list->size();
      }
    benchmark::DoNotOptimize(linked);
  }
  // Expected totals: 198 links, 200 * 500 = 100,000 sections and 199 * 50 = 9,950 sub-items. A
  // loader that dropped data would look fast, so a mismatch turns the result into an error.
  if (linked != size_t(kRivers - 2)) state.SkipWithError("the rivers did not link");
  if (sections != size_t(kRivers * kSections)) state.SkipWithError("cross sections were lost");
  if (items != size_t((kRivers - 1) * kSubItems)) state.SkipWithError("sub-items were lost");
  state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}

BENCHMARK(BM_raw_parse)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_rivers_load)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  std::printf("project text: %.1f MB, %d rivers, %d cross sections and %d sub-items each\n",
              double(ProjectText().size()) / 1e6, kRivers, kSections, kSubItems);
  return kelo_bench::run_benchmarks(argc, argv, [&](const kelo_bench::RatioReporter& reporter) {
    double k = 0, r = 0;
    // The names must match the registered functions. k is the load time and r the parse time, so a
    // lower ratio is better: 50 ms against 25 ms prints 2.00, and only above 2.5 is the note
    // added.
    if (reporter.find_pair("BM_rivers_load", "BM_raw_parse", k, r))
      std::printf("load and link %9.2f ms, libxml2 parse %9.2f ms, time ratio %.2f%s\n", k, r, k / r,
                  k / r > 2.5 ? "  (above the 2.5x target)" : "");
  });
}
