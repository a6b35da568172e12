// Image decoding, BMP adoption and resampling, each beside a reference
// measured in the same run: the codec library's own plain decode loop over
// the same bytes, and a plain bilinear loop. Every decode, ours and the
// references, writes into freshly allocated memory, as a caller that keeps
// the image gets it: on this virtual machine first touches of fresh pages are
// a large share of the time. Medians of three runs are compared.
#include <benchmark/benchmark.h>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/ratio_reporter.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/imaging/bmp_io.h"
#include "kernel/imaging/image_buffer.h"

namespace {

// At 4,096 a side and three bytes a pixel, the picture takes 50,331,648 bytes. The reference loops
// use this constant for their buffer sizes, row strides and loop bounds instead of asking the
// decoded file, so the encoded pictures must keep exactly this size.
constexpr int k_side = 4096;

Kelo::pathname temp_path(const char* name) {
  return Kelo::pathname(Kelo::from_utf8((std::filesystem::temp_directory_path() / name).string()));
}

// A 4,096-square picture with smooth gradients and some texture.
const Kelo::bmp_io& picture() {
  // The picture is built on the first call and shared from then on, so all the encoded forms come
  // from the same pixels.
  static Kelo::bmp_io bmp = [] {
    Kelo::bmp_io b;
    b.create_rgb(k_side, k_side);
    for (int r = 0; r < k_side; ++r) {
      // Rows are found through scanline_bytes(), because BMP rows are padded to a multiple of four
      // bytes. At this width 3 * 4096 = 12,288 needs no padding, but another k_side could.
      unsigned char* p = b.bits() + static_cast<size_t>(r) * b.scanline_bytes();
      for (int x = 0; x < k_side; ++x, p += 3) {
        // The shift binds tighter than the mask, so the texture term is 0 to 7 on top of a
        // gradient of 0 to 255. The sum may pass 255 and wraps in the cast: x = 4095, r = 8 gives
        // 255 + 7 = 262, stored as 6. The wrap adds sharp edges to the gradient.
        p[0] = static_cast<unsigned char>(x / 16 + ((x * r) >> 12 & 7));
        p[1] = static_cast<unsigned char>(r / 16);
        // The sum can reach 259 here: x = 4094, r = 4095 gives 255 + 4, which is stored as 3.
        p[2] = static_cast<unsigned char>((x + r) / 32 + (x % 5));
      }
    }
    return b;
  }();
  return bmp;
}

Kelo::xbuffer file_bytes(const Kelo::pathname& path) {
  Kelo::xbuffer b;
  b.load(path);
  // The file goes as soon as its bytes are loaded, so the benchmarks decode from memory and disk
  // reads stay out of their times.
  std::filesystem::remove(path.native());
  return b;
}

const Kelo::xbuffer& png_bytes() {
  static Kelo::xbuffer b = [] {
    // Encoding and the trip through a temporary file happen once, on the first call. main makes
    // that call before the benchmarks run.
    picture().save_png(temp_path("kelo_bench.png"));
    return file_bytes(temp_path("kelo_bench.png"));
  }();
  return b;
}

const Kelo::xbuffer& jpeg_bytes() {
  static Kelo::xbuffer b = [] {
    picture().save_jpeg(temp_path("kelo_bench.jpg"), 85);
    return file_bytes(temp_path("kelo_bench.jpg"));
  }();
  return b;
}

// An LZW RGB TIFF written by libtiff.
const Kelo::xbuffer& tiff_bytes() {
  static Kelo::xbuffer b = [] {
    const std::string path = (std::filesystem::temp_directory_path() / "kelo_bench.tif").string();
    TIFF* t = TIFFOpen(path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, k_side);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, k_side);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // 4,096 rows at 16 a strip make 256 strips of 196,608 raw bytes, each compressed by itself,
    // since LZW starts afresh at a strip.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
    std::vector<unsigned char> row(3 * k_side);
    const Kelo::bmp_io& pic = picture();
    for (int r = 0; r < k_side; ++r) {
      // TIFF rows run from the top and BMP rows from the bottom, so the order is turned round:
      // TIFF row 0 takes stored row 4095. The copy length is the bare 12,288 bytes of pixels,
      // without any row padding.
      std::memcpy(row.data(), pic.bits() + static_cast<size_t>(k_side - 1 - r) * pic.scanline_bytes(), row.size());
      TIFFWriteScanline(t, row.data(), r, 0);
    }
    // Closing writes out the last strip and the directory, so it has to come before file_bytes()
    // reads and removes the file.
    TIFFClose(t);
    return file_bytes(Kelo::pathname(Kelo::from_utf8(path)));
  }();
  return b;
}

void decode_with_kelo(benchmark::State& state, const Kelo::xbuffer& bytes) {
  for (auto _ : state) {
    // The image is made inside the loop, so each pass pays for new memory and for releasing it, as
    // the reference loops do.
    Kelo::image_buffer img;
    if (!img.load(bytes.cdata(), bytes.size(), 0)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(img.pixels());
  }
}

void BM_kelo_png(benchmark::State& state) { decode_with_kelo(state, png_bytes()); }
BENCHMARK(BM_kelo_png)->Unit(benchmark::kMillisecond)->Repetitions(3);

// Carries the read position into libpng's callback. Each pass makes a new one, so decoding starts
// again at the first byte of the file.
struct cursor {
  const unsigned char* p;
  size_t left;
};

void BM_libpng_rows(benchmark::State& state) {
  const Kelo::xbuffer& bytes = png_bytes();
  for (auto _ : state) {
    // Plain new[] leaves the bytes unset, so the decoder itself makes the first touch of the
    // pages. A vector or make_unique would zero 50 MB first and charge the reference for an extra
    // pass over the memory.
    std::unique_ptr<unsigned char[]> image(new unsigned char[static_cast<size_t>(k_side) * k_side * 3]);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    cursor c{bytes.cdata(), bytes.size()};
    // The source must be set before png_read_info() asks for bytes. A lambda without captures is
    // needed to convert to libpng's function pointer, so the cursor travels through the io
    // pointer.
    png_set_read_fn(png, &c, [](png_structp p, png_bytep out, size_t n) {
      auto* cc = static_cast<cursor*>(png_get_io_ptr(p));
      std::memcpy(out, cc->p, n);
      cc->p += n;
      cc->left -= n;
    });
    png_read_info(png, info);
    // No transforms are set, so rows arrive as the file stores them, and the stride of 12,288
    // bytes holds for 8-bit RGB without interlacing.
    for (int r = 0; r < k_side; ++r) png_read_row(png, image.get() + static_cast<size_t>(r) * 3 * k_side, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(image.get());
  }
}
BENCHMARK(BM_libpng_rows)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_kelo_jpeg(benchmark::State& state) { decode_with_kelo(state, jpeg_bytes()); }
BENCHMARK(BM_kelo_jpeg)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_libjpeg_scanlines(benchmark::State& state) {
  const Kelo::xbuffer& bytes = jpeg_bytes();
  for (auto _ : state) {
    std::unique_ptr<unsigned char[]> image(new unsigned char[static_cast<size_t>(k_side) * k_side * 3]);
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    // The error handler has to be in place before jpeg_create_decompress(), which may already
    // report through it. The standard handler ends the process on a fatal error.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.cdata(), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    // jpeg_read_scanlines() advances output_scanline itself, so the row address is worked out anew
    // before each call. Running to output_height also meets the condition of
    // jpeg_finish_decompress() that all lines have been read.
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = image.get() + static_cast<size_t>(cinfo.output_scanline) * 3 * k_side;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(image.get());
  }
}
BENCHMARK(BM_libjpeg_scanlines)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_kelo_tiff(benchmark::State& state) { decode_with_kelo(state, tiff_bytes()); }
BENCHMARK(BM_kelo_tiff)->Unit(benchmark::kMillisecond)->Repetitions(3);

// A file in memory for libtiff's callbacks. Reading and seeking both keep pos at or below size;
// the read callback needs this, because size - pos is unsigned and would otherwise wrap to a huge
// count.
struct tiff_mem {
  const unsigned char* base;
  toff_t size, pos;
};

void BM_libtiff_scanlines(benchmark::State& state) {
  const Kelo::xbuffer& bytes = tiff_bytes();
  for (auto _ : state) {
    std::unique_ptr<unsigned char[]> image(new unsigned char[static_cast<size_t>(k_side) * k_side * 3]);
    tiff_mem m{bytes.cdata(), bytes.size(), 0};
    // The m in the mode turns off memory mapping, so libtiff goes through the read and seek
    // callbacks. The close callback frees nothing, because the bytes belong to the static buffer.
    TIFF* t = TIFFClientOpen(
        "", "rm", &m,
        [](thandle_t h, void* b, tmsize_t n) -> tmsize_t {
          auto* mm = static_cast<tiff_mem*>(h);
          // A request past the end is cut short: with 10 bytes left, asking for 100 copies and
          // returns 10.
          const toff_t c = std::min<toff_t>(static_cast<toff_t>(n), mm->size - mm->pos);
          std::memcpy(b, mm->base + mm->pos, c);
          mm->pos += c;
          return static_cast<tmsize_t>(c);
        },
        [](thandle_t, void*, tmsize_t) -> tmsize_t { return 0; },
        [](thandle_t h, toff_t off, int whence) -> toff_t {
          auto* mm = static_cast<tiff_mem*>(h);
          // toff_t is unsigned, so a negative offset arrives as a huge number and the addition
          // wraps back to the right place. The result is then held to the end of the file.
          mm->pos = std::min<toff_t>(mm->size, whence == SEEK_SET ? off : whence == SEEK_CUR ? mm->pos + off : mm->size + off);
          return mm->pos;
        },
        [](thandle_t) { return 0; }, [](thandle_t h) { return static_cast<tiff_mem*>(h)->size; },
        [](thandle_t, void**, toff_t*) { return 0; }, [](thandle_t, void*, toff_t) {});
    // Rows are read in rising order, because a compressed strip can't be entered at an arbitrary
    // row.
    for (int r = 0; r < k_side; ++r) TIFFReadScanline(t, image.get() + static_cast<size_t>(r) * 3 * k_side, r, 0);
    TIFFClose(t);
    benchmark::DoNotOptimize(image.get());
  }
}
BENCHMARK(BM_libtiff_scanlines)->Unit(benchmark::kMillisecond)->Repetitions(3);

// Adopting an uncompressed BMP shares the file's buffer: the same cost at any size.
Kelo::xbuffer bmp_of_megabytes(int mb) {
  Kelo::bmp_io b;
  // Solves side * side * 3 = mb megabytes and rounds down: 1 gives a side of 591 (1,047,843 bytes
  // of pixels), 64 gives 4,729.
  const int side = static_cast<int>(std::sqrt(mb * 1048576.0 / 3));
  b.create_rgb(side, side);
  b.clear();
  return b.buffer();
}

void BM_adopt_bmp(benchmark::State& state) {
  const Kelo::xbuffer bytes = bmp_of_megabytes(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Kelo::image_buffer img;
    // The xbuffer itself is passed here, not a pointer and a size as in decode_with_kelo(), which
    // is what makes sharing possible.
    img.load(bytes, 0);
    benchmark::DoNotOptimize(img.buffer().cdata());
  }
}
// No unit is set, so times are in nanoseconds, as main prints them. Without Repetitions the names
// stay plain, such as BM_adopt_bmp/64, and main compares against exactly that text.
BENCHMARK(BM_adopt_bmp)->Arg(1)->Arg(64);

// Both resize benchmarks read this one image, so they work on the same pixels and neither times
// the load.
const Kelo::image_buffer& decoded_picture() {
  static Kelo::image_buffer img = [] {
    Kelo::image_buffer i;
    i.load(picture().buffer(), 0);
    return i;
  }();
  return img;
}

void BM_kelo_resize(benchmark::State& state) {
  const Kelo::image_buffer& src = decoded_picture();
  for (auto _ : state) {
    Kelo::image_buffer out = src.resize_image(1000, 1000);
    benchmark::DoNotOptimize(out.pixels());
  }
}
BENCHMARK(BM_kelo_resize)->Unit(benchmark::kMillisecond)->Repetitions(3);

// A plain bilinear loop over the same pixels: clamped neighbours, float weights.
void BM_plain_bilinear(benchmark::State& state) {
  const Kelo::image_buffer& src = decoded_picture();
  const unsigned char* px = src.pixels();
  const size_t stride = src.scanline_bytes();
  // Allocated and zeroed once before timing, and overwritten in each pass.
  std::vector<unsigned char> out(1000 * 1000 * 3);
  for (auto _ : state) {
    const float scale = static_cast<float>(k_side) / 1000;
    for (int i = 0; i < 1000; ++i) {
      // The scale is 4.096 and samples start at the pixel's corner: i = 1 gives y = 4.096, so rows
      // 4 and 5 with fy = 0.096. The last, i = 999, gives about 4091.9 and reads rows 4091 and
      // 4092, so the clamp to 4095 matters only for other sizes.
      const float y = i * scale;
      const int y0 = static_cast<int>(y), y1 = std::min(y0 + 1, k_side - 1);
      const float fy = y - y0;
      for (int j = 0; j < 1000; ++j) {
        const float x = j * scale;
        const int x0 = static_cast<int>(x), x1 = std::min(x0 + 1, k_side - 1);
        const float fx = x - x0;
        for (int c = 0; c < 3; ++c) {
          // The row with the higher index is called top, as suits rows stored from the bottom up.
          // It takes the weight fy, so fy = 0 yields row y0 alone.
          const float top = px[y1 * stride + 3 * x0 + c] * (1 - fx) + px[y1 * stride + 3 * x1 + c] * fx;
          const float bottom = px[y0 * stride + 3 * x0 + c] * (1 - fx) + px[y0 * stride + 3 * x1 + c] * fx;
          // The weights add up to 1, so the result stays within 0 to 255 and needs no clamp. The
          // cast drops the fraction: 127.9 becomes 127.
          out[3 * (1000 * i + j) + c] = static_cast<unsigned char>(bottom * (1 - fy) + top * fy);
        }
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_plain_bilinear)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  // These calls fill the function statics now. Otherwise the first benchmark to use one would
  // build it during its own run.
  png_bytes();
  jpeg_bytes();
  tiff_bytes();
  decoded_picture();
  return kelo_bench::run_benchmarks(argc, argv, [&](const kelo_bench::RatioReporter& reporter) {
    std::printf("\n");
    kelo_bench::print_ratios(reporter, {
                                           {"PNG 4096 decode", "BM_kelo_png", "BM_libpng_rows", "libpng rows", 1.15},
                                           {"JPEG 4096 decode", "BM_kelo_jpeg", "BM_libjpeg_scanlines",
                                            "libjpeg scanlines", 1.15},
                                           {"TIFF 4096 decode", "BM_kelo_tiff", "BM_libtiff_scanlines",
                                            "libtiff scanlines", 1.15},
                                           {"resize 4096->1000", "BM_kelo_resize", "BM_plain_bilinear",
                                            "plain bilinear", 1.0},
                                       });
    // Both stay 0 if a filter leaves the adoption benchmarks out; the test on one then avoids
    // dividing by zero and skips the line.
    double one = 0, sixty_four = 0;
    for (const auto& [name, t] : reporter.cpu) {
      if (name == "BM_adopt_bmp/1") one = t;
      if (name == "BM_adopt_bmp/64") sixty_four = t;
    }
    if (one > 0)
      std::printf("BMP adoption         1 MB %.0f ns, 64 MB %.0f ns, ratio %.2f\n", one, sixty_four, sixty_four / one);
  });
}
