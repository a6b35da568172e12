// Property items through their maps: saving 10,000 items of 20 values as
// elements and loading them back, beside writing and reading the same
// attributes with the XML layer directly.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/ratio_reporter.h"
#include "ui/property/property_item.h"

namespace {

// Compares a round trip of property items through an in-memory document with the same round trip
// made by hand on the attributes. Both benchmarks draw on one set of items that is built once and
// kept for the whole run. The mapped side saves the items under a root and loads each child
// element back into the item at the same position. The reference takes its texts from those items
// too, but on reading it only adds up text lengths and never converts a text back to a value.
constexpr int items = 10000;
constexpr int values = 20;

// The names are handed out by a running index over integers, doubles, strings and booleans in that
// order: a0 to a9, b0 to b4, b5 to b7, then b8 and b9. A property added to bench_item needs a name
// here, or the index runs past the end.
const char16_t* const names[values] = {u"a0", u"a1", u"a2", u"a3", u"a4", u"a5", u"a6", u"a7", u"a8", u"a9",
                                       u"b0", u"b1", u"b2", u"b3", u"b4", u"b5", u"b6", u"b7", u"b8", u"b9"};

// Ten integers, five doubles, three strings and two booleans.
class bench_item : public Kelo::CKeloPropertyItemImpl {
 public:
  const char16_t* TagName() const override { return u"Item"; }
  Kelo::CKeloPropertyInt i[10];
  Kelo::CKeloPropertyDouble d[5];
  Kelo::CKeloPropertyString s[3];
  Kelo::CKeloPropertyBool b[2];
  const Kelo::Kelo_PROPERTY_MAP& GetPropertyMap() const override { return map(); }

  // Item 3 gets the integers 30 to 39, the doubles 0.375 to 4.375 and a false b[0]. Eighths are
  // exact in binary. b[1] is not assigned and keeps its initial value.
  explicit bench_item(int n) {
    for (int k = 0; k < 10; ++k) *i[k] = n * 10 + k;
    for (int k = 0; k < 5; ++k) *d[k] = n * 0.125 + k;
    for (int k = 0; k < 3; ++k) *s[k] = u"text value";
    *b[0] = n % 2 == 0;
  }

 private:
  // One run-time map serves every item: offsets are the same in each.
  static const Kelo::Kelo_PROPERTY_MAP& map() {
    // Static, so that the lambda below can fill it without a capture and the rows outlive the
    // call.
    static std::vector<Kelo::Kelo_PROPERTY_MAP_ENTRY> rows;
    static Kelo::Kelo_PROPERTY_MAP m = [] {
      Kelo::Kelo_PROPERTY_MAP out{};
      // The sample only lends its layout: it is gone when the lambda returns, while the map goes
      // on serving other items.
      bench_item sample(0);
      int n = 0;
      // These four loops must run in the same order as those in BM_raw_attributes, so that both
      // give a value the same name.
      for (auto& v : sample.i) _AddPropertyMapEntry(&sample, rows, v, names[n++], 0, 0, 0, nullptr);
      for (auto& v : sample.d) _AddPropertyMapEntry(&sample, rows, v, names[n++], 0, 0, 0, nullptr);
      for (auto& v : sample.s) _AddPropertyMapEntry(&sample, rows, v, names[n++], 0, 0, 0, nullptr);
      for (auto& v : sample.b) _AddPropertyMapEntry(&sample, rows, v, names[n++], 0, 0, 0, nullptr);
      _FinishPropertyMapEntry(out, rows);
      return out;
    }();
    return m;
  }
};

std::vector<std::unique_ptr<bench_item>>& all() {
  static std::vector<std::unique_ptr<bench_item>> v = [] {
    std::vector<std::unique_ptr<bench_item>> out;
    for (int n = 0; n < items; ++n) out.push_back(std::make_unique<bench_item>(n));
    return out;
  }();
  return v;
}

// Builds a new document on each call, with the items saved in the order of all(). The load loop
// depends on that order, as it pairs children and items by position alone.
Kelo::dom::document saved() {
  Kelo::dom::document doc = Kelo::dom::document::create();
  Kelo::dom::node root = doc.create_element(u"items");
  doc.as_node().append_child(root);
  for (const auto& item : all()) item->Save(doc, root);
  return doc;
}

void BM_items_save_load(benchmark::State& state) {
  for (auto _ : state) {
    Kelo::dom::document doc = saved();
    int n = 0;
    // Loading writes into the very items that were saved, so the next iteration saves what this
    // one read. The index has no bound of its own: the root must not have more children than there
    // are items.
    for (Kelo::dom::node e = doc.root_element().first_child(); e; e = e.next_sibling()) all()[n++]->Load(e);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_items_save_load)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// The same attribute texts written and read with the XML layer directly.
void BM_raw_attributes(benchmark::State& state) {
  for (auto _ : state) {
    Kelo::dom::document doc = Kelo::dom::document::create();
    Kelo::dom::node root = doc.create_element(u"items");
    doc.as_node().append_child(root);
    for (const auto& item : all()) {
      Kelo::dom::node e = doc.create_element(u"Item");
      const Kelo::dom::attribute_map map = e.attributes();
      CKeloString text;
      int n = 0;
      // GetTextRaw makes the text in this loop as well, so the reference also pays for formatting
      // the numbers.
      for (auto& v : item->i) map.set_named_item(doc.create_attribute(names[n++], v.GetTextRaw(0, 0, text)));
      for (auto& v : item->d) map.set_named_item(doc.create_attribute(names[n++], v.GetTextRaw(0, 0, text)));
      for (auto& v : item->s) map.set_named_item(doc.create_attribute(names[n++], v.GetTextRaw(0, 0, text)));
      for (auto& v : item->b) map.set_named_item(doc.create_attribute(names[n++], v.GetTextRaw(0, 0, text)));
      root.append_child(e);
    }
    // The sum gives the reads a visible result, so the compiler cannot drop them. Each iteration
    // makes 10,000 x 20 = 200,000 lookups by name.
    long count = 0;
    for (Kelo::dom::node e = doc.root_element().first_child(); e; e = e.next_sibling()) {
      const Kelo::dom::attribute_map map = e.attributes();
      CKeloString text;
      for (const char16_t* name : names)
        if (Kelo::dom::node a = map.get_named_item(name)) count += a.value(text) ? text.GetLength() : 0;
    }
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(BM_raw_attributes)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  return kelo_bench::run_benchmarks(argc, argv, [&](const kelo_bench::RatioReporter& reporter) {
    kelo_bench::print_ratios(
        reporter, {{"10,000 items x 20", "BM_items_save_load", "BM_raw_attributes", "raw XML layer", 1.5}}, "keloview");
  });
}
