// JPEG through libjpeg: grey, RGB and CMYK results of 8-bit precision.
#include <climits>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "kernel/imaging/image_codec.h"
#include "kernel/imaging/jpeg_errors.h"

namespace Kelo {

namespace {

struct decompress_guard {
  jpeg_decompress_struct* cinfo;
  ~decompress_guard() { jpeg_destroy_decompress(cinfo); }
};

// Reads the remaining scanlines, several at a time, straight into the rows of
// the target, the first into the top row.
void read_rows_direct(jpeg_decompress_struct& cinfo, image_buffer& target) {
  const uint32_t stride = target.scanline_bytes();
  unsigned char* top = target.pixels() + static_cast<uint64_t>(stride) * (cinfo.output_height - 1);
  JSAMPROW rows[16];
  while (cinfo.output_scanline < cinfo.output_height) {
    const JDIMENSION left = cinfo.output_height - cinfo.output_scanline;
    const JDIMENSION count = left < 16 ? left : 16;
    for (JDIMENSION i = 0; i < count; ++i) rows[i] = top - static_cast<uint64_t>(stride) * (cinfo.output_scanline + i);
    if (jpeg_read_scanlines(&cinfo, rows, count) == 0) break;
  }
}

}  // namespace

bool decode_jpeg(const image_source& source, image_buffer& target, int flags) {
  if (source.size > 0xFFFFFFFFull) return false;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = throwing_jpeg_errors(&err);
  try {
    jpeg_create_decompress(&cinfo);
    decompress_guard guard{&cinfo};
    // Progressive files keep whole-image coefficient arrays of the library's
    // own: they are held to the decode's byte budget too.
    if (const uint64_t allowed = image_decode_bytes_allowed())
      cinfo.mem->max_memory_to_use = long(allowed < uint64_t(LONG_MAX) ? allowed : uint64_t(LONG_MAX));
    jpeg_mem_src(&cinfo, source.data, static_cast<unsigned long>(source.size));
    jpeg_read_header(&cinfo, TRUE);
    // Refused before any pixel memory is taken.
    if (!image_fits(cinfo.image_width, cinfo.image_height, 32, bmp_grey_palette_headers_size)) return false;
    const bool rgb_order = flags & load_rgb_order;
    // The library swaps red and blue itself: the same bytes as a swap pass.
    if (cinfo.out_color_space == JCS_RGB && !rgb_order) cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    if (cinfo.data_precision != 8) return false;
    const J_COLOR_SPACE space = cinfo.out_color_space;
    const int comps = cinfo.output_components;
    const bool grey = space == JCS_GRAYSCALE && comps == 1;
    const bool rgb = (space == JCS_RGB || space == JCS_EXT_BGR) && comps == 3;
    const bool cmyk = space == JCS_CMYK && comps == 4;
    if (!grey && !rgb && !cmyk) return false;
    const int width = static_cast<int>(cinfo.output_width), height = static_cast<int>(cinfo.output_height);
    if ((flags & load_texture_size) && !image_buffer::is_texture_size(width, height)) return false;

    const uint16_t type = rgb_order && !grey ? bmp_type_rgb : bmp_type_bgr;
    if (grey && !(flags & load_gray)) {
      make_image(target, width, height, 3);
      const uint32_t stride = target.scanline_bytes();
      unsigned char* out = target.pixels();
      std::vector<unsigned char> scratch(static_cast<size_t>(width));
      JSAMPROW row = scratch.data();
      while (cinfo.output_scanline < cinfo.output_height) {
        const uint64_t r = static_cast<uint64_t>(height) - 1 - cinfo.output_scanline;
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) break;
        unsigned char* dst = image_row(out, stride, r);
        for (int x = 0; x < width; ++x, dst += 3) dst[0] = dst[1] = dst[2] = scratch[static_cast<size_t>(x)];
      }
    } else {
      make_image(target, width, height, comps, type);
      read_rows_direct(cinfo, target);
      if (cmyk && !rgb_order) {
        const uint32_t stride = target.scanline_bytes();
        for (int r = 0; r < height; ++r)
          swap_red_blue(image_row(target.pixels(), stride, static_cast<uint64_t>(r)), static_cast<uint64_t>(width), 4);
      }
    }
    jpeg_finish_decompress(&cinfo);
    return true;
  } catch (const jpeg_error_mgr&) {
    return false;
  }
}

}  // namespace Kelo
