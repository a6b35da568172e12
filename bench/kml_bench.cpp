// KML: reading a coordinates text of 1,000,000 tuples beside a plain strtod
// loop over the same text; resolving styles down a tree of about 10,000
// features with shared styles, style maps and document styles, beside the
// same walk that only copies the drawing parameters.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ratio_reporter.h"
#include "ui/gis/kml/kml_shape_params.h"
#include "ui/gis/kml/kml_styles.h"

namespace {

using namespace Kelo;
using namespace Kelo::KML;

constexpr int kTuples = 1000000;

const std::string& tuples_text() {
  static const std::string text = [] {
    std::string s;
    // The longest item is 35 characters with its newline, so 40 a tuple is enough to keep the
    // string from growing in the loop.
    s.reserve(size_t(kTuples) * 40);
    char item[80];
    for (int i = 0; i < kTuples; ++i) {
      // The newline goes before each tuple but the first, so the text has no trailing separator.
      // The periods 9973 and 7919 share no factor, so no longitude and latitude pair comes twice
      // within the million.
      std::snprintf(item, sizeof item, "%s%.9f,%.9f,%.3f", i ? "\n" : "", 139.0 + (i % 9973) * 1e-4,
                    35.0 + (i % 7919) * 1e-4, (i % 1000) * 0.5);
      s += item;
    }
    return s;
  }();
  return text;
}

void BM_strtod_tuples(benchmark::State& state) {
  const std::string& text = tuples_text();
  std::vector<double> values(size_t(kTuples) * 3);
  for (auto _ : state) {
    const char* p = text.c_str();
    char* end = nullptr;
    size_t n = 0;
    while (*p) {
      for (int k = 0; k < 3; ++k) {
        values[n++] = std::strtod(p, &end);
        // A comma is stepped over; after the third number end stands at the newline or the
        // terminator, which the loop below handles.
        p = *end == ',' ? end + 1 : end;
      }
      while (*p == '\n' || *p == ' ') ++p;
    }
    // Three values a tuple must give exactly 3,000,000, the size of the vector.
    if (n != values.size()) state.SkipWithError("strtod loop miscounted");
    benchmark::DoNotOptimize(values.data());
  }
  state.SetItemsProcessed(state.iterations() * kTuples);
}

void BM_parse_coordinates(benchmark::State& state) {
  // Each byte is widened to one char16_t, which is correct because the text is plain ASCII. It is
  // done before timing starts.
  const std::u16string text(tuples_text().begin(), tuples_text().end());
  for (auto _ : state) {
    // A new line for each pass, so the growth of its storage is part of the measured time.
    latlonalt_line_t line;
    if (!forms::parse_coordinates(line, text.c_str()) || line.size() != size_t(kTuples))
      state.SkipWithError("parse_coordinates failed");
    benchmark::DoNotOptimize(line.data());
  }
  state.SetItemsProcessed(state.iterations() * kTuples);
}

// A feature tree as the feature classes will hand it down: documents bring
// their own styles, every feature refers to a style and some carry their own.
struct feature {
  CKeloString style_url;
  intrusive_ptr<Style> inline_style;
  std::vector<std::pair<CKeloString, intrusive_ptr<StyleSelector>>> document_styles;
  std::vector<feature> children;
};

intrusive_ptr<Style> make_style(int i) {
  intrusive_ptr<Style> s(new Style);
  s->line_style = intrusive_ptr<LineStyle>(new LineStyle);
  // Widths run from 1 to 5, so styles with different numbers can resolve to different widths: i =
  // 7 gives 3.
  s->line_style->width = float(1 + i % 5);
  s->poly_style = intrusive_ptr<PolyStyle>(new PolyStyle);
  s->icon_style = intrusive_ptr<IconStyle>(new IconStyle);
  s->label_style = intrusive_ptr<LabelStyle>(new LabelStyle);
  return s;
}

intrusive_ptr<StyleMap> make_map(const CKeloString& normal, const CKeloString& highlight) {
  intrusive_ptr<StyleMap> m(new StyleMap);
  for (int k = 0; k < 2; ++k) {
    intrusive_ptr<Pair> p(new Pair);
    // Key 0 takes the normal style and key 1 the highlight one.
    p->key = k;
    p->styleUrl = k ? highlight : normal;
    m->pairs.push_back(p);
  }
  return m;
}

CKeloString id_of(const char16_t* prefix, int i) {
  CKeloString s;
  s.Format(u"%s%d", prefix, i);
  return s;
}

const feature& tree() {
  // One root, 10 documents, 100 folders and 10,000 marks make 10,111 features, the number
  // style_walk() reports as items. Change the two together.
  static const feature root = [] {
    feature r;
    for (int i = 0; i < 20; ++i) r.document_styles.push_back({id_of(u"shared", i), make_style(i)});
    // Map i leads to shared i and shared i + 5: map3 names #shared3 and #shared8.
    for (int i = 0; i < 5; ++i)
      r.document_styles.push_back({id_of(u"map", i), make_map(u"#" + id_of(u"shared", i), u"#" + id_of(u"shared", i + 5))});
    int n = 0;
    for (int d = 0; d < 10; ++d) {
      feature doc;
      // Each document uses the same ids, local0 to local4, for styles of its own: local2 in
      // document 4 is make_style(6), with width 2. A mark must therefore resolve against its own
      // document.
      for (int i = 0; i < 5; ++i) doc.document_styles.push_back({id_of(u"local", i), make_style(i + d)});
      for (int f = 0; f < 10; ++f) {
        feature folder;
        folder.style_url = u"#" + id_of(u"shared", f);
        for (int p = 0; p < 100; ++p, ++n) {
          feature mark;
          // n counts marks across the whole tree, so each of the four cases gets 2,500, the last
          // with a reference that nothing defines.
          switch (n % 4) {
            case 0: mark.style_url = u"#" + id_of(u"shared", n % 20); break;
            case 1: mark.style_url = u"#" + id_of(u"map", n % 5); break;
            case 2: mark.style_url = u"#" + id_of(u"local", n % 5); break;
            default: mark.style_url = u"#missing"; break;
          }
          // One mark in ten, 1,000 in all, also carries a style of its own. These n are even, so
          // they fall on marks with shared or local references.
          if (n % 10 == 0) mark.inline_style = make_style(n);
          folder.children.push_back(std::move(mark));
        }
        doc.children.push_back(std::move(folder));
      }
      r.children.push_back(std::move(doc));
    }
    return r;
  }();
  return root;
}

template <bool Resolve>
void walk(const feature& f, const CShapeParams& parent, int64_t& sum) {
  // The copy lets changes reach the children, which get p, without touching the parent or the
  // siblings. Both forms of the walk pay for it, so their difference is the cost of resolving.
  CShapeParams p = parent;
  if (Resolve) {
    if (!f.document_styles.empty()) {
      // Copying the parameters shares the table behind the pointer. It is therefore duplicated
      // before entries are added; otherwise one document's styles would show up in the next one.
      p.styles = p.styles ? p.styles->copy() : intrusive_ptr<style_table>(new style_table);
      for (const auto& [id, s] : f.document_styles) p.styles->entries[id] = s;
    }
    apply_style_url(p, f.style_url);
    // The inline style is applied after the referenced one, so its settings win.
    if (f.inline_style) f.inline_style->update_style(p);
  }
  // The sum gives the walk a result that depends on each feature, so the work can't be dropped as
  // unused.
  sum += p.line_style.code2;
  for (const auto& c : f.children) walk<Resolve>(c, p, sum);
}

template <bool Resolve>
void style_walk(benchmark::State& state) {
  const feature& root = tree();
  const CShapeParams start(nullptr, nullptr, {}, nullptr);
  for (auto _ : state) {
    int64_t sum = 0;
    walk<Resolve>(root, start, sum);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 10111);
}

void BM_resolve_styles(benchmark::State& state) { style_walk<true>(state); }
void BM_copy_parameters(benchmark::State& state) { style_walk<false>(state); }

BENCHMARK(BM_strtod_tuples)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_parse_coordinates)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_resolve_styles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_copy_parameters)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Builds the text and the tree before any timing starts.
  tuples_text();
  tree();
  return kelo_bench::run_benchmarks(argc, argv, [&](const kelo_bench::RatioReporter& reporter) {
    kelo_bench::print_ratios(reporter,
                             {
                                 {"coordinates 1M", "BM_parse_coordinates", "BM_strtod_tuples", "strtod", 2.0},
                                 {"styles 10k features", "BM_resolve_styles", "BM_copy_parameters", "copy walk"},
                             },
                             "keloview");
  });
}
