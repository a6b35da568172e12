// Terrain and tile sources: elevation lookups through the DEM cache walking
// 2,000 x 2,000 cell centres in row order beside plain indexing of the same
// samples in an array, and one dataset tile composed from four server tiles
// beside decoding those four PNGs alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "kernel/data/dem_data.h"
#include "kernel/data/gmt_data_source.h"
#include "kernel/data/gmt_tile_math.h"
#include "kernel/data/loader.h"
#include "kernel/data/metadata.h"
#include "kernel/data/tests/dataset_fixtures.h"
#include "kernel/data/tests/one_tile_dem.h"
#include "kernel/data/url_cache.h"
#include "kernel/imaging/bmp_io.h"

namespace {

namespace fs = std::filesystem;
constexpr double kDeg = std::numbers::pi / 180;
constexpr int kCells = 2000;
// The tile's samples: one margin sample on each side and one more column
// and row, so that kCells intervals span its bounds.
constexpr int kSamples = kCells + 3;
// One degree each way, so with 2,000 cells a cell is 0.0005 degrees wide.
constexpr double kLat0 = 49.0, kLat1 = 50.0, kLon0 = 5.0, kLon1 = 6.0;

kelo_test::gate_source_factory g_gate_factory;

// Both the DEM tile and the plain array take their samples from this function, so the two sides
// look up the same heights. Column and row count from the margin sample, not from the first cell.
uint32_t raw_sample(int c, int r) {
  return kelo_test::dem_raw(200 + 40 * std::sin(c * 0.013) * std::cos(r * 0.011) + 0.02 * (c + r));
}

std::string dem_tile_bytes() {
  return kelo_test::dem_tile_bytes(kSamples, kSamples, kLat0, kLat1, kLon0, kLon1, raw_sample);
}

// The DEM dataset with the one tile, read through the test data source.
struct DemSetup {
  // Declared before the dataset, which is given its address: the loader is then built first, and
  // destroyed only after the dataset pointer has let go.
  Kelo::loader tiles;
  Kelo::intrusive_ptr<Kelo::dem_dataset_impl> dataset;
  DemSetup() {
    tiles.start();
    dataset = new Kelo::dem_dataset_impl(u"test", 1, &tiles);
    // Being static, it is built with the first dataset only; a second DemSetup would still get
    // that one. It is sound because dem() makes a single instance.
    static kelo_test::one_dataset_manager manager{dataset};
    kelo_test::gate_source::instance().reset(false);
    // Level 2 tiles span 9 degrees: (20, 4) holds the bounds above.
    Kelo::metadata_ptr md = Kelo::metadata_impl::create(
        manager, Kelo::data_source_ptr(),
        kelo_test::profile_of(u"[metadata]\ndataType=test\nlocation=gate:t\nlevel=2\nbounds=20,4,21,5\n"));
    dataset->add_metadata(md);
    // The key is column_row and has to agree with the bounds in the profile above. Column 20
    // starts at -180 + 20 x 9 = 0 degrees east, and row 4, counted from the north, runs from 54
    // down to 45 degrees, so the tile contains the sampled square.
    kelo_test::gate_source::instance().set("20_4", dem_tile_bytes());
  }
};

// Built on the first call, which the benchmarks make before their timed loops.
DemSetup& dem() {
  static DemSetup setup;
  return setup;
}

// The centre of cell (i, j) in radians.
Kelo::latlon cell_centre(int i, int j) {
  // Cell 0 has its centre at 49 + 0.5 x 0.0005 = 49.00025 degrees north. The array benchmarks call
  // this function in their loops as well, so its cost weighs on both sides.
  return Kelo::latlon((kLat0 + (j + 0.5) * (kLat1 - kLat0) / kCells) * kDeg,
                      (kLon0 + (i + 0.5) * (kLon1 - kLon0) / kCells) * kDeg);
}

void BM_dem_cache_nearest(benchmark::State& state) {
  // The cache outlives the iterations, so what it holds after one walk is there for the next.
  Kelo::dem_cache cache(dem().dataset, false);
  for (auto _ : state) {
    double sum = 0;
    for (int j = 0; j < kCells; ++j)
      for (int i = 0; i < kCells; ++i) sum += cache.get_elevation_nearest(cell_centre(i, j), 0, 2);
    // Using the sum keeps the compiler from dropping the lookups.
    benchmark::DoNotOptimize(sum);
  }
  state.counters["lookups/s"] = benchmark::Counter(double(kCells) * kCells * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}

void BM_dem_cache_bilinear(benchmark::State& state) {
  Kelo::dem_cache cache(dem().dataset, false);
  for (auto _ : state) {
    double sum = 0;
    for (int j = 0; j < kCells; ++j)
      for (int i = 0; i < kCells; ++i) sum += cache.get_elevation_interpolation(cell_centre(i, j), 0, 2);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["lookups/s"] = benchmark::Counter(double(kCells) * kCells * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}

// The same samples in a plain array, indexed directly from the same
// positions.
const std::vector<double>& plain_samples() {
  static const std::vector<double> samples = [] {
    std::vector<double> v(size_t(kSamples) * kSamples);
    for (int r = 0; r < kSamples; ++r)
      for (int c = 0; c < kSamples; ++c) v[size_t(r) * kSamples + c] = (double(raw_sample(c, r)) - 999900) / 100;
    return v;
  }();
  return samples;
}

void BM_array_nearest(benchmark::State& state) {
  const std::vector<double>& a = plain_samples();
  // Grid intervals per radian along longitude and latitude, worked out once outside the loop.
  const double su = kCells / ((kLon1 - kLon0) * kDeg), sv = kCells / ((kLat1 - kLat0) * kDeg);
  for (auto _ : state) {
    double sum = 0;
    for (int j = 0; j < kCells; ++j)
      for (int i = 0; i < kCells; ++i) {
        const Kelo::latlon p = cell_centre(i, j);
        // Of the 1.5, 1 skips the margin sample and 0.5 makes the truncating cast round to
        // nearest. The last cell gives 1999.5 + 1.5 = 2001, within the 2,003 samples. A cell
        // centre lies midway between two samples, so floating-point rounding can settle which one
        // is taken.
        const int c = int((p.lon - kLon0 * kDeg) * su + 1.5), r = int((p.lat - kLat0 * kDeg) * sv + 1.5);
        sum += a[size_t(r) * kSamples + c];
      }
    benchmark::DoNotOptimize(sum);
  }
}

void BM_array_bilinear(benchmark::State& state) {
  const std::vector<double>& a = plain_samples();
  const double su = kCells / ((kLon1 - kLon0) * kDeg), sv = kCells / ((kLat1 - kLat0) * kDeg);
  for (auto _ : state) {
    double sum = 0;
    for (int j = 0; j < kCells; ++j)
      for (int i = 0; i < kCells; ++i) {
        const Kelo::latlon p = cell_centre(i, j);
        // Only the margin is added here, since the fraction is needed: cell 0 gives u = 1.5, hence
        // column 1 and a weight of 0.5.
        const double u = (p.lon - kLon0 * kDeg) * su + 1, v = (p.lat - kLat0 * kDeg) * sv + 1;
        const int c = int(u), r = int(v);
        const double fx = u - c, fy = v - r;
        const double* s = &a[size_t(r) * kSamples + c];
        // The sample one row further on is kSamples elements away. The largest column and row are
        // 2000, so the + 1 neighbours still lie inside the array.
        sum += (s[0] * (1 - fx) + s[1] * fx) * (1 - fy) + (s[kSamples] * (1 - fx) + s[kSamples + 1] * fx) * fy;
      }
    benchmark::DoNotOptimize(sum);
  }
}

// ---- tile composition ---------------------------------------------------------------

fs::path scratch() {
  // The path is fixed once per process, and the process id keeps parallel runs apart; main deletes
  // the folder at the end.
  static const fs::path dir = fs::temp_directory_path() / ("kelo-tiles-bench-" + std::to_string(getpid()));
  return dir;
}

// Four 256-square pattern PNGs at zoom 2, columns 0-1 and rows 1-2: the
// server tiles under the dataset tile 1_1 of a 6 x 3 grid.
const std::vector<Kelo::xbuffer>& server_tiles() {
  // Each tile is both written to disk, for the source that reads files, and kept in memory, for
  // the benchmarks that only decode. The column is the outer loop, so the order is (0,1), (0,2),
  // (1,1), (1,2).
  static const std::vector<Kelo::xbuffer> tiles = [] {
    std::vector<Kelo::xbuffer> out;
    for (int x = 0; x < 2; ++x)
      for (int y = 1; y < 3; ++y) {
        Kelo::bmp_io bmp;
        bmp.create_rgb(256, 256);
        for (int r = 0; r < 256; ++r)
          for (int c = 0; c < 256; ++c) {
            // Rows are stepped by the bitmap's own scanline size, which may exceed the 768 bytes
            // of pixels.
            unsigned char* p = bmp.bits() + size_t(r) * bmp.scanline_bytes() + 3 * c;
            // The first channel tells the tiles apart, for example 32 + 8 + 2 = 42 for column 1,
            // row 2; the other two vary over the tile, so the PNG is not one flat colour.
            p[0] = uint8_t(32 * x + 4 * y + 2), p[1] = uint8_t(r ^ c), p[2] = uint8_t(c);
          }
        Kelo::xbuffer png;
        bmp.encode_png(png);
        // Folder and file names follow the zoom/column/row pattern that gmt_source asks for;
        // change both together.
        const fs::path file = scratch() / "tiles" / "2" / std::to_string(x) / (std::to_string(y) + ".png");
        fs::create_directories(file.parent_path());
        png.save(Kelo::pathname(Kelo::from_utf8(file.string())));
        out.push_back(png);
      }
    return out;
  }();
  return tiles;
}

Kelo::data_source_ptr gmt_source(const char16_t* extension) {
  // Called for its side effect: the PNG files must be on disk before the source reads them.
  server_tiles();
  Kelo::METADATA_DATA d;
  d.level = 2;
  d.tiles = {6, 3};
  d.extension = extension;
  // The factory below gets a bare pointer to the metadata, so a counted reference is kept here
  // until the program ends.
  static std::vector<Kelo::metadata_ptr> keep;
  keep.push_back(Kelo::metadata_impl::create(d));
  const Kelo::data_source_ptr parent =
      Kelo::data_source_factory::create(Kelo::pathname(Kelo::from_utf8(scratch().string() + "/")), nullptr);
  return Kelo::data_source_factory::create(parent, Kelo::pathname(u"gmt:bench:2:tiles/:%z/%x/%y.png"),
                                           keep.back().get());
}

// Reading the tile composes it (the four tiles fetched from disk, decoded,
// resampled) and stores it in the URL cache, emptied between reads.
void BM_gmt_read_and_cache(benchmark::State& state) {
  const Kelo::data_source_ptr s = gmt_source(u".png");
  Kelo::urlcache_set_folder(Kelo::pathname(Kelo::from_utf8((scratch() / "cache").string() + "/")));
  Kelo::xbuffer out;
  for (auto _ : state) {
    state.PauseTiming();
    // If the folder were not cleared, a later read could be answered from the stored tile and no
    // composition would be timed.
    Kelo::urlcache_clear();
    state.ResumeTiming();
    if (!s->read(u"1_1", out, 0, nullptr)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(out.cdata());
  }
}

// The composition alone: tables, four decodes, the resampling copy.
void BM_gmt_compose(benchmark::State& state) {
  const std::vector<Kelo::xbuffer>& pngs = server_tiles();
  const Kelo::image_buffer& blank = Kelo::gmt_blank_tile();
  Kelo::image_buffer composed;
  composed.create24({256, 256});
  std::vector<Kelo::image_buffer> images(4);
  std::vector<const unsigned char*> pixels(4);
  const double pi = std::numbers::pi;
  for (auto _ : state) {
    Kelo::gmt_tile_tables tables;
    // Tile 1_1 is 60 degrees square: latitude -30 to 30, longitude -120 to -60. At zoom 2 a server
    // column is 90 degrees wide and rows 1 and 2 meet at the equator, so the tile crosses both
    // borders and needs four server tiles.
    gmt_build_tables(-pi / 6, -2 * pi / 3, pi / 6, -pi / 3, 2, tables);
    // Slots go row by row: (column 0, row 1), (column 1, row 1), ...
    for (size_t k = 0; k < 4; ++k) {
      const size_t row = k / 2, column = k % 2;
      // The PNGs are stored column by column while the slots go row by row, hence the swapped
      // index: slot 1 is row 0, column 1 and takes pngs[2].
      images[k].load(pngs[column * 2 + row], Kelo::load_no_alpha);
      // Fetched again after each load, because loading may replace the pixel buffer.
      pixels[k] = static_cast<const Kelo::image_buffer&>(images[k]).pixels();
    }
    Kelo::gmt_compose(tables, pixels, blank.pixels(), composed.pixels());
    benchmark::DoNotOptimize(composed.pixels());
  }
}

// The same four loads as in the composition, without tables or copy, so the ratio shows what
// composing adds.
void BM_decode_four_pngs(benchmark::State& state) {
  const std::vector<Kelo::xbuffer>& pngs = server_tiles();
  std::vector<Kelo::image_buffer> images(4);
  for (auto _ : state) {
    for (size_t k = 0; k < 4; ++k) images[k].load(pngs[k], Kelo::load_no_alpha);
    benchmark::DoNotOptimize(images[3].buffer().cdata());
  }
}

BENCHMARK(BM_dem_cache_nearest)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_array_nearest)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_dem_cache_bilinear)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_array_bilinear)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_gmt_compose)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_gmt_read_and_cache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_decode_four_pngs)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const int result = kelo_bench::run_benchmarks(argc, argv, [&](const kelo_bench::RatioReporter& reporter) {
    std::printf("\n");
    kelo_bench::print_ratios(reporter, {
                                           {"DEM nearest 4M", "BM_dem_cache_nearest", "BM_array_nearest", "array", 2.0},
                                           {"DEM bilinear 4M", "BM_dem_cache_bilinear", "BM_array_bilinear", "array",
                                            2.0},
                                           {"compose 1 tile", "BM_gmt_compose", "BM_decode_four_pngs", "4 decodes",
                                            1.5},
                                           {"read+cache 1 tile", "BM_gmt_read_and_cache", "BM_decode_four_pngs",
                                            "4 decodes", 0},
                                       });
  });
  // The URL cache lies inside the scratch folder, so it is pointed elsewhere before that folder is
  // deleted.
  Kelo::urlcache_set_folder(Kelo::pathname());
  std::error_code ec;
  // With an error code the removal does not throw, so leftover files cannot change the exit status
  // of the run.
  fs::remove_all(scratch(), ec);
  return result;
}
