// One rainfall product tile (480 x 480 palette PNG) decoded into the
// product grid, beside libpng decoding the same file's indexes row by row.
#include <png.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/ratio_reporter.h"
#include "calc/run/inputs/ombrix_product.h"
#include "kernel/foundation/xbuffer.h"

namespace {

// Width, height and row stride of the tile in both benchmarks.
constexpr int k_side = Ombrix::kTileCells;

// A tile with a few rain cells of smoothly varying intensity over a dry
// background, as the products look on a rainy day.
std::vector<unsigned char> tile_indexes() {
  std::vector<unsigned char> idx(size_t(k_side) * k_side, 0);
  // Each entry is column, row and radius, in cells.
  const double centres[][3] = {{120, 140, 70}, {300, 330, 110}, {400, 90, 50}};
  for (int y = 0; y < k_side; ++y)
    for (int x = 0; x < k_side; ++x) {
      double v = 0;
      for (const auto& c : centres) {
        // Distance as a fraction of the radius, 0 at the centre and 1 at the rim. Half way out the
        // cell gives 60, plus or minus a ripple of at most 6; the max with v stops the ripple from
        // taking values near the rim below zero.
        const double d = std::hypot(x - c[0], y - c[1]) / c[2];
        if (d < 1) v = std::max(v, (1 - d) * 120 + std::sin(x * 0.3) * std::cos(y * 0.2) * 6);
      }
      // Index 0 is kept for dry cells. Adding 1 before the cast lifts even the faintest rain to 1
      // or more: 0.4 becomes 1 and 60 becomes 61.
      idx[size_t(y) * k_side + x] = v <= 0 ? 0 : static_cast<unsigned char>(std::min(254.0, v + 1));
    }
  return idx;
}

// Encoded once in memory and shared, so both benchmarks decode the same bytes.
const Kelo::xbuffer& tile_png() {
  static const Kelo::xbuffer bytes = [] {
    const std::vector<unsigned char> idx = tile_indexes();
    std::vector<unsigned char> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng hands over its output in pieces, and the callback appends each to the vector passed
    // as its io pointer. No flush callback is needed for memory.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t n) {
          auto* o = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(p));
          o->insert(o->end(), data, data + n);
        },
        nullptr);
    // Eight bits with a palette means one byte per pixel, so rows of the index array can be passed
    // to png_write_row as they are.
    png_set_IHDR(png, info, k_side, k_side, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    // Red equals the index, so no two entries share a colour; entry 200 is (200, 55, 100).
    for (int i = 0; i < 256; ++i) palette[i] = {png_byte(i), png_byte(255 - i), png_byte(i / 2)};
    png_set_PLTE(png, info, palette, 256);
    png_write_info(png, info);
    for (int r = 0; r < k_side; ++r) png_write_row(png, idx.data() + size_t(r) * k_side);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    Kelo::xbuffer b;
    std::memcpy(b.resize(out.size()), out.data(), out.size());
    return b;
  }();
  return bytes;
}

void BM_tile_into_grid(benchmark::State& state) {
  const Kelo::xbuffer& bytes = tile_png();
  // Sized for the whole product although one tile is decoded, and allocated outside the loop so
  // that the allocation is not timed.
  std::vector<int32_t> grid(size_t(Ombrix::kRows) * Ombrix::kColumns);
  for (auto _ : state) {
    if (!Ombrix::DecodeTile(bytes, 3, 3, grid.data())) state.SkipWithError("tile refused");
    benchmark::DoNotOptimize(grid.data());
  }
}
BENCHMARK(BM_tile_into_grid)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The reference sets no libpng transforms, so each row arrives as raw palette indexes, one byte
// per pixel, without colour conversion.
void BM_libpng_indexes(benchmark::State& state) {
  const Kelo::xbuffer& bytes = tile_png();
  auto rows = std::make_unique<unsigned char[]>(size_t(k_side) * k_side);
  struct cursor {
    const unsigned char* p;
    size_t left;
  };
  for (auto _ : state) {
    // A PNG read struct serves one image, so the cursor and both libpng structs are made anew each
    // pass; their set-up and release count in the time.
    cursor c{bytes.cdata(), size_t(bytes.size())};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, &c, [](png_structp p, png_bytep out, size_t n) {
      auto* cc = static_cast<cursor*>(png_get_io_ptr(p));
      std::memcpy(out, cc->p, n);
      cc->p += n;
      cc->left -= n;
    });
    png_read_info(png, info);
    for (int r = 0; r < k_side; ++r) png_read_row(png, rows.get() + size_t(r) * k_side, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(rows.get());
  }
}
BENCHMARK(BM_libpng_indexes)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  // Encodes the tile now, so that neither benchmark pays for it.
  tile_png();
  return kelo_bench::run_benchmarks(argc, argv, [&](const kelo_bench::RatioReporter& reporter) {
    kelo_bench::print_ratios(reporter,
                             {
                                 {"tile into grid", "BM_tile_into_grid", "BM_libpng_indexes", "libpng indexes",
                                  1 / 0.7},
                             },
                             "hydrorun", kelo_bench::ratio_form::speed);
  });
}
