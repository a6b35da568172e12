// Legends and vector tiles: get_value_color on a 1,000-item double pattern
// beside a plain linear scan of a double array; creating 10,000 polylines
// across four tiles each beside the kernel's clipping of the same lines
// alone; enumerating 1,000,000 records beside a walk over the same bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kernel/data/dataset_manager.h"
#include "kernel/data/legend_pattern.h"
#include "kernel/data/vector_dataset.h"
#include "kernel/geo/latlon_line.h"
#include "ratio_reporter.h"
#include "kernel/data/tests/dataset_fixtures.h"

using namespace Kelo;

namespace {

// Degrees to radians; the coordinates handed to the kernel below are in radians.
constexpr double deg = std::numbers::pi / 180;

// ---- legend lookups ----

constexpr int legend_items = 1000;
constexpr int legend_keys = 4096;

// Holds the same 1,000 items twice, as a legend pattern and as parallel arrays, so that both
// lookups search equal data. Item i has the value 10 * i.
struct legend_fixture {
  legend_pattern_ptr pattern{new CLegendPatternImpl};
  std::vector<double> values;
  std::vector<CLegendPatternImpl::color_type> colors;
  std::vector<double> keys;
  legend_fixture() {
    pattern->set_value_type(legend_value_double);
    pattern->set_boundary(1);
    for (int i = 0; i < legend_items; ++i) {
      // The index is spread over two bytes so that every item has a colour of its own: item 999
      // gives 231 and 3, as 3 * 256 + 231 = 999.
      const CLegendPatternImpl::color_type c{uint8_t(i), uint8_t(i >> 8), 7, 255};
      CKeloString text;
      text.Format(u"%d", i * 10);
      pattern->append(text.GetString(), u"", c, 0);
      values.push_back(i * 10.0);
      colors.push_back(c);
    }
    // The fixed seed gives every run the same keys. They spread evenly from 0 to 10,000, so the
    // linear scan passes about half of the items on average.
    std::mt19937 rng(3);
    for (int i = 0; i < legend_keys; ++i) keys.push_back(std::uniform_real_distribution<double>(0, 10000)(rng));
  }
};
legend_fixture& legend() {
  static legend_fixture f;
  return f;
}

void BM_get_value_color(benchmark::State& state) {
  legend_fixture& f = legend();
  const CLegendPatternImpl::color_type none{0, 0, 0, 0};
  size_t i = 0;
  for (auto _ : state) {
    // One lookup per iteration, going round the prepared keys so that no random number is drawn in
    // the timed loop.
    benchmark::DoNotOptimize(f.pattern->get_value_color(f.keys[i++ % legend_keys], none));
  }
}
BENCHMARK(BM_get_value_color);

// The same answer from a plain array: the first value above the key.
void BM_linear_scan(benchmark::State& state) {
  legend_fixture& f = legend();
  const CLegendPatternImpl::color_type none{0, 0, 0, 0};
  size_t i = 0;
  for (auto _ : state) {
    const double key = f.keys[i++ % legend_keys];
    CLegendPatternImpl::color_type c = none;
    // Key 25 stops at the value 30, so it takes the colour of item 3. A key of 9,990 or more finds
    // no larger value and keeps none.
    for (size_t k = 0; k < f.values.size(); ++k)
      if (key < f.values[k]) {
        // Stopping at the first item means that the key lies below the whole scale, which also
        // leaves none.
        if (k) c = f.colors[k];
        break;
      }
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_linear_scan);

// ---- object creation ----

constexpr int polylines = 10000;

// Level 2 tiles (20..21, 5..6) as empty files; the lines bend around the
// corner they share (latitude 36, longitude 9 degrees).
struct creation_fixture {
  std::filesystem::path dir;
  // Declared ahead of dataset, which is given its address; members are destroyed in reverse order,
  // so the loader outlives the dataset's own reference.
  loader tiles;
  intrusive_ptr<vector_dataset_impl> dataset{new vector_dataset_impl(u"vector", 3, &tiles)};
  kelo_test::one_dataset_manager manager{dataset, kelo_test::one_dataset_manager::serves::vector, 3, nullptr};
  std::vector<latlon_line_t> lines;

  creation_fixture() {
    // mkdtemp writes the final name into this buffer, so it has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/kelo-vector-bench-XXXXXX";
    dir = mkdtemp(name);
    // The mark fills bytes 0 to 3, the four doubles bytes 4 to 35, and one more byte is set at 36.
    // The rest of the 40 stays zero.
    std::string header(40, '\0');
    header.replace(0, 4, "@VeC");
    const double bounds[4] = {0, 1, 0, 1};
    std::memcpy(&header[4], bounds, sizeof bounds);
    header[36] = 112;
    for (int x : {20, 21})
      for (int y : {5, 6})
        std::ofstream(dir / (std::to_string(x) + "_" + std::to_string(y) + ".vec"), std::ios::binary) << header;
    tiles.start();
    profile p;
    p.load(u"[metadata]\ndataType=vector\nlocation=" + dir.u16string() + u"\nlevel=2\nbounds=whole\nextension=vec\n");
    dataset->add_metadata(metadata_impl::create(manager, data_source_ptr(), p));
    std::mt19937 rng(5);
    // a and b are at least 0.5 degrees and the jitter j at most 0.2, so each of the four points
    // stays in its own quadrant around the corner. The farthest reach is 4.2 degrees, well inside
    // tiles 9 degrees wide, so every line touches all four tiles and no others.
    std::uniform_real_distribution<double> d(0.5, 4.0), j(-0.2, 0.2);
    for (int i = 0; i < polylines; ++i) {
      const double a = d(rng), b = d(rng);
      lines.push_back({{(36 + a) * deg, (9 - b) * deg},
                       {(36 + a + j(rng)) * deg, (9 + b) * deg},
                       {(36 - a) * deg, (9 + b + j(rng)) * deg},
                       {(36 - a + j(rng)) * deg, (9 - b) * deg}});
    }
  }
  // The cached tiles are dropped while the loader still runs, and the files are removed only after
  // it has stopped.
  ~creation_fixture() {
    dataset->clear_cache();
    tiles.stop();
    std::filesystem::remove_all(dir);
  }
};
creation_fixture& creation() {
  static creation_fixture f;
  return f;
}

void BM_create_polylines(benchmark::State& state) {
  creation_fixture& f = creation();
  element_info info;
  info.level = 2;
  vobj_key key;
  for (auto _ : state) {
    // Dropping the cache and asking for the four tiles again is kept off the clock. Without it the
    // polylines of earlier iterations would pile up in the tiles and later iterations would
    // measure fuller ones.
    state.PauseTiming();
    f.dataset->clear_cache();
    for (int x : {20, 21})
      for (int y : {5, 6}) f.dataset->get_datum(0, datum_id(2, uint32_t(x), uint32_t(y)));
    state.ResumeTiming();
    for (const latlon_line_t& line : f.lines)
      if (f.dataset->create_polyline(line, 0, info, key) != 0) state.SkipWithError("create failed");
  }
}
BENCHMARK(BM_create_polylines)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_clip_lines_alone(benchmark::State& state) {
  creation_fixture& f = creation();
  const double pi = std::numbers::pi;
  latlon_range boxes[4];
  int n = 0;
  // A tile is pi / 20, or 9 degrees, on a side; rows count down from the north pole and columns
  // eastward from -180 degrees. Row 5 covers latitudes 36 to 45 and column 20 longitudes 0 to 9,
  // the same four tiles the creation fixture uses.
  for (int y : {5, 6})
    for (int x : {20, 21})
      boxes[n++] = latlon_range(pi / 2 - (y + 1) * pi / 20, x * pi / 20 - pi, pi / 2 - y * pi / 20,
                                (x + 1) * pi / 20 - pi);
  // Shared by all the calls so that its storage can be reused from one line to the next.
  std::vector<latlonedge> out;
  for (auto _ : state) {
    size_t points = 0;
    for (const latlon_line_t& line : f.lines)
      for (const latlon_range& box : boxes) {
        trim_polyline(line.data(), line.size(), box, out, false);
        points += out.size();
      }
    benchmark::DoNotOptimize(points);
  }
}
BENCHMARK(BM_clip_lines_alone)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- enumeration ----

constexpr int records = 1000000;

struct enumeration_fixture {
  loader tiles;
  intrusive_ptr<vector_dataset_impl> dataset{new vector_dataset_impl(u"vector", 3, &tiles)};
  int category = 0;
  vector_data_ptr tile;
  enumeration_fixture() {
    category = dataset->add_memory_category(u"many", u"many");
    tile = dataset->find_datum(category, datum_id(0, 0, 0));
    object_data piece;
    uint8_t text[10] = {1, 0, 12, 0, 0, 0, 0, 0, 'a', 0};
    piece.bytes.append(text, sizeof text);
    element_info info;
    std::vector<vobj_meshnum> one{{0, 0}};
    for (int i = 0; i < records; ++i) {
      // Called before the first record and then before every sixteenth, 62,500 times in all, each
      // time ahead of the create_object call it precedes.
      if (i % 16 == 0) tile->prepare_create(object_data(), piece, one, 0);
      // The last part of the key counts from 1, so the million records all have different keys.
      tile->create_object(info, {0, 0, 0, uint32_t(i + 1)}, vobj_text, object_data(), piece, one, 0, 1);
    }
  }
  ~enumeration_fixture() { dataset->clear_cache(); }
};
enumeration_fixture& enumeration() {
  static enumeration_fixture f;
  return f;
}

void BM_enumerate_records(benchmark::State& state) {
  enumeration_fixture& f = enumeration();
  // Made once outside the loop; each iteration rewinds it with reset, so its construction is not
  // timed.
  vector_element_enumerator it = f.dataset->enumerate(f.category, 0, latlon_range(-1, -1, 1, 1));
  for (auto _ : state) {
    it.reset();
    uint64_t sum = 0, n = 0;
    for (vobj_header r = it.next(); r; r = it.next()) {
      sum += r.type();
      ++n;
    }
    // The fixture deletes nothing, so any other count means that records were skipped or repeated
    // and the timing would not be comparable.
    if (n != uint64_t(records)) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_enumerate_records)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes walked by hand: size, flags and type of every record.
void BM_walk_bytes(benchmark::State& state) {
  enumeration_fixture& f = enumeration();
  for (auto _ : state) {
    uint64_t sum = 0, n = 0;
    const uint8_t* end = f.tile->end();
    // The first four bytes of a record are its size and lead to the next one, so a size of zero
    // would never end the walk. The type is read at offset 4 and the flags at offset 8.
    for (const uint8_t* r = f.tile->begin(); r < end; r += le::u32(r))
      if (!(le::u32(r + 8) & vector_layout::flag_deleted)) {
        sum += le::u16(r + 4);
        ++n;
      }
    if (n != uint64_t(records)) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_walk_bytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The fixtures are built before any benchmark starts, so that none of them is set up inside a
  // measurement.
  legend();
  creation();
  enumeration();
  return kelo_bench::run_benchmarks(argc, argv, [&](const kelo_bench::RatioReporter& reporter) {
    std::printf("\n%u cores\n", std::thread::hardware_concurrency());
    double k = 0, r = 0;
    // The first name is the kernel's benchmark and the second its reference, so k / r says how
    // many times longer the kernel takes.
    if (reporter.find_pair("BM_get_value_color", "BM_linear_scan", k, r))
      std::printf("get_value_color, 1,000 double items  %8.1f ns, linear scan %8.1f ns, %.2fx%s\n", k, r, k / r,
                  k / r > 2 ? "  (above 2)" : "");
    if (reporter.find_pair("BM_create_polylines", "BM_clip_lines_alone", k, r))
      std::printf("10,000 polylines over four tiles     %8.1f ms, clipping alone %8.1f ms, %.2fx%s\n", k, r, k / r,
                  k / r > 1.5 ? "  (above 1.5)" : "");
    if (reporter.find_pair("BM_enumerate_records", "BM_walk_bytes", k, r))
      std::printf("enumerating 1,000,000 records        %8.1f ms, byte walk %8.1f ms, %.2fx%s\n", k, r, k / r,
                  k / r > 1.2 ? "  (above 1.2)" : "");
  });
}
