// Shapefile and point data loading. Set-up (once per build tree, in the
// build folder): ogr2ogr writes about 100 MB of Shapefiles, polygons with
// holes and two-part polylines, from generated WKT; and a point file of
// 1,000,000 lines. Figures: `load` of both sets, `load` plus `create_shape`
// on the drawing library's recording stand-in, beside `ogrinfo -al -q` reading every feature of the same
// folder; the point file's `load` beside a plain read of its bytes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/ratio_reporter.h"
#include "draw/fake/recording_view3d.h"
#include "ui/gis/pointdata/lp_data.h"
#include "ui/gis/shp/shp_shape.h"

namespace {

namespace fs = std::filesystem;

// The path is built on the first call and kept for the life of the program, so the reference stays
// valid for each caller.
const std::string& data_dir() {
  static const std::string dir = std::string(KELO_BENCH_BINARY_DIR) + "/shp_bench_data";
  return dir;
}

// WKT rows: id, name, geometry.
void write_csv(const std::string& path, bool polygons, int records, int points) {
  FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f, "id,name,WKT\n");
  for (int i = 0; i < records; ++i) {
    // Records sit on a grid 200 wide with 0.01 degree between centres: record 450 is in column 50,
    // row 2, at (135.5, 35.02). The outer radius of 0.004 keeps neighbours from touching.
    const double cx = 135 + (i % 200) * 0.01, cy = 35 + (i / 200) * 0.01;
    // The quote opened here closes after the second ring, so the commas inside the WKT stay within
    // one CSV field.
    std::fprintf(f, "%d,n%d,\"%s (", i, i, polygons ? "POLYGON" : "MULTILINESTRING");
    for (int ring = 0; ring < 2; ++ring) {
      const double r = ring == 0 ? 0.004 : 0.001;
      // With 400 points the second ring gets 100, so one record writes 401 + 101 = 502 vertices,
      // the closing ones included.
      const int n = ring == 0 ? points : points / 4;
      std::fputs(ring ? ",(" : "(", f);
      // The loop runs one step past n - 1, and k % n brings the angle back to 0, so the last
      // vertex prints exactly as the first. WKT polygon rings have to close that way.
      for (int k = 0; k <= n; ++k) {
        // The second ring of a polygon runs clockwise, against the outer one, which marks it as a
        // hole. The parts of a polyline both run the same way.
        const double a = (polygons && ring == 1 ? -1 : 1) * 2 * M_PI * (k % n) / n;
        std::fprintf(f, "%s%.9f %.9f", k ? "," : "", cx + r * std::cos(a), cy + r * std::sin(a));
      }
      std::fputs(")", f);
    }
    std::fputs(")\"\n", f);
  }
  std::fclose(f);
}

bool prepare() {
  // The lambda runs once per process and its result is kept, a failure too: after one failed
  // ogr2ogr, later benchmarks skip without trying again.
  static const bool ready = [] {
    const std::string dir = data_dir();
    // points.txt is written after both conversions, so all three are present only once ogr2ogr has
    // succeeded twice. Files from an earlier run are reused as they are; after a change to the
    // generator, delete the folder or the old data is measured.
    if (fs::exists(dir + "/polygons.shp") && fs::exists(dir + "/lines.shp") && fs::exists(dir + "/points.txt"))
      return true;
    fs::create_directories(dir);
    std::fprintf(stderr, "shp_bench: writing the Shapefiles with ogr2ogr (once)...\n");
    const std::pair<const char*, bool> sets[] = {{"polygons", true}, {"lines", false}};
    for (const auto& [name, polygons] : sets) {
      const std::string csv = dir + "/" + name + ".csv";
      // At 16 bytes a vertex, 7,500 records of 502 vertices make about 60 MB and 5,000 make about
      // 40 MB, which gives the 100 MB in all.
      write_csv(csv, polygons, polygons ? 7500 : 5000, 400);
      // GEOM_POSSIBLE_NAMES tells the CSV driver which column holds the geometry, and
      // KEEP_GEOM_COLUMNS=NO keeps that long text out of the attribute table. The command goes
      // through the shell, hence the single quotes around names and paths.
      const std::string cmd = std::string("ogr2ogr -q -f 'ESRI Shapefile' -nlt ") +
                              (polygons ? "POLYGON" : "MULTILINESTRING") + " '" + dir + "/" + name + ".shp' '" +
                              csv + "' -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO";
      // A missing ogr2ogr also ends here, because the shell then returns a non-zero status.
      if (std::system(cmd.c_str()) != 0) return false;
      fs::remove(csv);
    }
    FILE* f = std::fopen((dir + "/points.txt").c_str(), "w");
    // The points form a 1,000 by 1,000 grid: i = 1234 gives 35.0234, 139.0001 and the value
    // 1196.98.
    for (int i = 0; i < 1000000; ++i)
      std::fprintf(f, "%.7f,%.7f,%.2f\n", 35 + (i % 1000) * 1e-4, 139 + (i / 1000) * 1e-4, (i % 9000) * 0.97);
    std::fclose(f);
    Kelo::LPData::Conf conf;
    conf.cs = Kelo::CoordinateSystem(Kelo::cs_geog_grs, 0);
    // These follow the column order of the lines written above, so a change to that format has to
    // be matched here.
    conf.indices[0] = 0, conf.indices[1] = 1, conf.indices[2] = 2;
    Kelo::LPData::save_defs(Kelo::pathname(Kelo::from_utf8(dir + "/points.def")), conf);
    return true;
  }();
  return ready;
}

// Counts the .shp files alone, without their index and attribute files. The loads and ogrinfo all
// use this figure, so their byte rates compare directly. Call it after prepare() has succeeded,
// since file_size throws on a missing file.
int64_t shp_bytes() {
  return int64_t(fs::file_size(data_dir() + "/polygons.shp") + fs::file_size(data_dir() + "/lines.shp"));
}

void load_sets(benchmark::State& state, bool draw) {
  // Preparing ahead of the loop keeps the writing of the data out of the timing.
  if (!prepare()) {
    state.SkipWithError("ogr2ogr failed");
    return;
  }
  for (auto _ : state) {
    size_t records = 0;
    for (const char* name : {"/polygons.shp", "/lines.shp"}) {
      // A fresh layer for each file and pass makes load start from nothing; releasing the layer
      // falls inside the timing as well.
      Kelo::SHP::Shape layer;
      if (!layer.load(Kelo::pathname(Kelo::from_utf8(data_dir() + name)), nullptr)) {
        state.SkipWithError("load failed");
        // The benchmark library allows leaving its loop early only after SkipWithError.
        return;
      }
      if (draw) {
        Kelo::draw::recording_view3d view;
        layer.create_shape(Kelo::intrusive_ptr<Kelo::view3d>(&view));
      }
      records += size_t(layer.record_count());
    }
    benchmark::DoNotOptimize(records);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * shp_bytes());
}

void BM_shp_load(benchmark::State& state) { load_sets(state, false); }
void BM_shp_load_create_shape(benchmark::State& state) { load_sets(state, true); }

void BM_reference_ogrinfo(benchmark::State& state) {
  if (!prepare()) {
    state.SkipWithError("ogr2ogr failed");
    return;
  }
  // The folder is passed as one data source, so a single process covers both sets. Its start-up is
  // part of the measured time, and its text goes to /dev/null so that no terminal slows it.
  const std::string cmd = "ogrinfo -al -q '" + data_dir() + "' >/dev/null";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("ogrinfo failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * shp_bytes());
}

void BM_lpdata_load(benchmark::State& state) {
  if (!prepare()) {
    state.SkipWithError("set-up failed");
    return;
  }
  const Kelo::pathname path(Kelo::from_utf8(data_dir() + "/points.txt"));
  for (auto _ : state) {
    Kelo::LPData points;
    Kelo::LPData::CLoadState load_state;
    if (!points.load(path, load_state, nullptr)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(points.points().size());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(data_dir() + "/points.txt")));
}

void BM_reference_read_bytes(benchmark::State& state) {
  if (!prepare()) {
    state.SkipWithError("set-up failed");
    return;
  }
  const std::string path = data_dir() + "/points.txt";
  // One 64 KiB buffer serves each pass and is overwritten by each read, so the reference measures
  // reading without the cost of storing 1,000,000 points.
  std::vector<char> buffer(1 << 16);
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "rb");
    size_t total = 0, n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) total += n;
    std::fclose(f);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(path)));
}

// A pass is long, so the counts are fixed here instead of letting the library repeat until its
// minimum time is reached.
BENCHMARK(BM_shp_load)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_shp_load_create_shape)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_reference_ogrinfo)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_lpdata_load)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_reference_read_bytes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return kelo_bench::run_benchmarks(argc, argv, [&](const kelo_bench::RatioReporter& reporter) {
    // The rows refer to benchmarks by the text of their names, so renaming a function above means
    // editing it here too.
    kelo_bench::print_ratios(reporter,
                             {
                                 {"shp load 100 MB", "BM_shp_load", "BM_reference_ogrinfo", "ogrinfo -al -q", 1.0},
                                 {"load + create_shape", "BM_shp_load_create_shape", "BM_reference_ogrinfo",
                                  "ogrinfo -al -q"},
                                 {"1,000,000 points", "BM_lpdata_load", "BM_reference_read_bytes", "plain read"},
                             },
                             "keloview");
  });
}
