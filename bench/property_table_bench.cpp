// A 2,000 x 2,000 float table written to XML in its run-length form and
// read back, beside formatting the same floats plainly into the same row
// elements and parsing them again.
#include <benchmark/benchmark.h>

#include <limits>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "kernel/foundation/kelo_format.h"
#include "kernel/foundation/parse.h"
#include "ui/property/property_value_tables.h"

namespace {

constexpr std::uint32_t kSide = 2000;

// Depths of a flood: a dry band of zeros, flat pools and varying water.
const Kelo::array_2<float>& table() {
  static const Kelo::array_2<float> t = [] {
    Kelo::array_2<float> a(kSide, kSide);
    for (std::uint32_t r = 0; r < kSide; ++r)
      for (std::uint32_t c = 0; c < kSide; ++c) {
        float v = 0;
        if (c < kSide / 5) v = 0;
        else if ((c / 50) % 4 == 0) v = 1.5f;
        else v = float((r * 7919u + c * 104729u) % 100003u) * 0.001f;
        a(r, c) = v;
      }
    return a;
  }();
  return t;
}

void BM_table_run_length(benchmark::State& state) {
  const Kelo::CKeloPropertyFloatArray2 value(table());
  for (auto _ : state) {
    Kelo::dom::document doc = Kelo::dom::document::create();
    Kelo::dom::node e = doc.create_element(u"Item");
    doc.as_node().append_child(e);
    value.Save(doc, e, e.attributes(), u"t", 0, 0);
    Kelo::CKeloPropertyFloatArray2 back;
    if (!back.Load(e, e.attributes(), u"t", 0, 0)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(back->values().data());
  }
}
BENCHMARK(BM_table_run_length)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// Every float at 6 digits, one row element each, read back with the
// kernel's number list parser.
void BM_table_plain(benchmark::State& state) {
  const Kelo::array_2<float>& t = table();
  for (auto _ : state) {
    Kelo::dom::document doc = Kelo::dom::document::create();
    Kelo::dom::node e = doc.create_element(u"t");
    doc.as_node().append_child(e);
    std::string lines;
    char buf[32];
    for (std::uint32_t r = 0; r < kSide; ++r) {
      const float* row = t.row(r);
      for (std::uint32_t c = 0; c < kSide; ++c) {
        if (c) lines.push_back(' ');
        const int n = Kelo::format_to(buf, sizeof(buf), "%.*g", 6, double(row[c]));
        lines.append(buf, std::size_t(n));
      }
      lines.push_back('\n');
    }
    e.append_text_elements(u"row", lines);
    Kelo::array_2<float> back(kSide, kSide);
    std::vector<float> numbers;
    std::uint32_t r = 0;
    for (Kelo::dom::node row = e.first_child(); row; row = row.next_sibling(), ++r) {
      numbers.clear();
      Kelo::parse_numbers(row.text_utf8().c_str(), numbers, std::numeric_limits<std::size_t>::max());
      std::copy(numbers.begin(), numbers.end(), back.row(r));
    }
    benchmark::DoNotOptimize(back.values().data());
  }
}
BENCHMARK(BM_table_plain)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  return kelo_bench::run_benchmarks(argc, argv, [&](const kelo_bench::RatioReporter& reporter) {
    kelo_bench::print_ratios(reporter,
                             {{"2,000 x 2,000 float table", "BM_table_run_length", "BM_table_plain",
                               "plain floats", 1.5}},
                             "keloview");
  });
}
