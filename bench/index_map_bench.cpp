// The overview map: a full re-projection of a 512 x 256 map from the 4096 x
// 2048 world image in each of the fifteen projections, beside a plain
// bilinear resampling of the same image to the same pixel count; and the
// pixels a one-step pan re-projects.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/ui/canvas.h"
#include "ui/base/keloview_resources.h"
#include "ui/map/index_map_ctrl.h"
#include "ui/map/index_map_projection.h"
#include "ui/map/index_map_render.h"

namespace {

// 131,072 pixels, or 393,216 bytes at three bytes a pixel.
constexpr int map_width = 512, map_height = 256;

const Kelo::image_buffer& world_image() {
  static const Kelo::image_buffer image = [] {
    Kelo::image_buffer i;
    i.load(Kelo::keloview_module(), 100u, "JPG", 0);
    return i;
  }();
  return image;
}

// Owns the output pixels. A raster from it points into bytes, so the surface must outlive the
// raster and bytes must not be resized meanwhile.
struct surface {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(std::size_t(map_width) * map_height * 3);
  Kelo::bgr_raster raster() {
    Kelo::bgr_raster r;
    // Rows lie end to end: the stride of 1,536 bytes has no padding.
    r.bits = bytes.data(), r.width = map_width, r.height = map_height, r.stride = map_width * 3;
    return r;
  }
};

void reproject_map(benchmark::State& state, int type) {
  const Kelo::bgr_raster world = Kelo::raster_of(world_image());
  // The result of loading isn't kept in world_image(), so a failed load shows up here as an empty
  // raster.
  if (!world) {
    state.SkipWithError("no world image");
    return;
  }
  // A canvas twice the map's size: the window shows its middle.
  const auto map = Kelo::create_index_projection(type, 2 * map_width, 2 * map_height,
                                                 Kelo::latlon{std::numbers::pi / 4, 0});
  // The last pair, 1024 x 512, repeats the canvas size given to create_index_projection() and has
  // to be changed together with it.
  const Kelo::index_map_layout layout{map_width, map_height, map_width, map_height, 2 * map_width, 2 * map_height};
  surface s;
  const Kelo::bgr_raster out = s.raster();
  for (auto _ : state) {
    Kelo::reproject(world, out, *map, layout, 0, 0, map_width, map_height);
    benchmark::DoNotOptimize(s.bytes.data());
  }
}

void BM_bilinear_reference(benchmark::State& state) {
  const Kelo::bgr_raster world = Kelo::raster_of(world_image());
  surface s;
  const Kelo::bgr_raster out = s.raster();
  // With a world image of 4096 x 2048 both steps are 8, so the two benchmarks write equally many
  // pixels from the same source.
  const double sx = double(world.width) / map_width, sy = double(world.height) / map_height;
  for (auto _ : state) {
    for (int y = 0; y < map_height; ++y) {
      std::uint8_t* p = out.row(y);
      // Samples are taken at pixel centres: y = 0 reads at 4.0 and y = 255 at 2044.0.
      const double b = (y + 0.5) * sy;
      for (int x = 0; x < map_width; ++x, p += 3) Kelo::bilinear_sample(world, (x + 0.5) * sx, b, p);
    }
    benchmark::DoNotOptimize(s.bytes.data());
  }
}
BENCHMARK(BM_bilinear_reference)->Unit(benchmark::kMillisecond);

std::string name_of(int type) {
  std::string name = "reproject/";
  // Narrowing char by char is right only for ASCII names. The prefix is 10 characters long, and
  // main cuts it off again with substr(10).
  for (const char16_t* c = Kelo::projection_command_name(type); *c; ++c) name += char(*c);
  return name;
}

// One pan step of (3, 2) pixels on a 512 x 256 window over a zoomed map.
void report_pan() {
  Kelo::CKeloIndexMapCtrl ctrl;
  ctrl.set_projection_type(Kelo::projMollweide);
  kwin::image_canvas c(map_width, map_height);
  ctrl.paint(c, {map_width, map_height});
  // Ten wheel notches of 120 zoom the map, with a paint after each, so the control has an
  // up-to-date picture before the drag.
  for (int i = 0; i < 10; ++i) {
    ctrl.on_mouse_wheel(-120);
    ctrl.paint(c, {map_width, map_height});
  }
  // Taken before the drag, so the count after the last paint can be set beside it.
  const std::uint64_t full = ctrl.reprojected_pixels();
  // Press, move and release make up one drag by (103 - 100, 102 - 100) = (3, 2).
  ctrl.on_lbutton_down({100, 100});
  ctrl.on_mouse_move({103, 102});
  ctrl.on_lbutton_up({103, 102});
  ctrl.paint(c, {map_width, map_height});
  // The strips are what such a step uncovers: 2 rows of 512 make 1,024 pixels, and 3 columns of
  // the other 254 rows make 762. Leaving 2 rows out of the columns keeps the corner from counting
  // twice, for 1,786 in all.
  std::printf("pan of (3, 2) pixels: %llu pixels re-projected of %llu (strips %d + %d)\n",
              static_cast<unsigned long long>(ctrl.reprojected_pixels()), static_cast<unsigned long long>(full),
              2 * map_width, 3 * (map_height - 2));
}

}  // namespace

int main(int argc, char** argv) {
  // The projections are registered at run time, one benchmark each, and must be in place before
  // RunSpecifiedBenchmarks().
  for (int type = 0; type < Kelo::projection_type_count; ++type)
    benchmark::RegisterBenchmark(name_of(type).c_str(), reproject_map, type)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  kelo_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nfull re-projection of %d x %d beside a plain bilinear resampling of the same pixel count:\n",
              map_width, map_height);
  // The strings are kept here because print_ratios() gets bare pointers into them.
  std::vector<std::string> names;
  for (int type = 0; type < Kelo::projection_type_count; ++type) names.push_back(name_of(type));
  for (const std::string& n : names) {
    const std::string label = n.substr(10);
    kelo_bench::print_ratios(reporter, {{label.c_str(), n.c_str(), "BM_bilinear_reference", "bilinear", 3.0}},
                             "keloview");
  }
  report_pan();
  benchmark::Shutdown();
  return 0;
}
