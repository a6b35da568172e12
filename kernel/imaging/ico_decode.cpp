// Icon files: the directory is checked whole, the image nearest the requested
// size is chosen and converted like a BMP, and its AND mask becomes alpha.
#include <cstdlib>
#include <cstring>

#include "kernel/imaging/dib_convert.h"

namespace Kelo {

namespace {

// Turns one image of an icon file into a bitmap. decode_ico first has check_icon_file prove that
// each directory entry's image fits in the data, and its later reads of headers, palette and rows
// rely on that instead of testing bounds again. It then picks an entry, lays the file out anew
// behind a BMP header in a scratch buffer and hands the colour rows to the shared bitmap
// converters. Below 32 bits the mask rows, stored after the colour rows, are written into alpha
// last.
constexpr int k_default_icon_size = 32;

struct icon_entry {
  uint32_t offset;  // of the image's info header in the file
  int32_t width;
  int32_t height;  // twice the icon's height
  unsigned bits;
};

uint64_t palette_bytes(unsigned bits) { return bits <= 8 ? 4ull << bits : 0; }

// Mask rows hold one bit a pixel, padded to a multiple of 4 bytes: a width of 33 needs 5 bytes and
// takes 8.
uint64_t and_stride(uint64_t width) { return ((width + 7) / 8 + 3) & ~uint64_t{3}; }

}  // namespace

// Every entry must describe an image that lies whole inside the data.
bool check_icon_file(const unsigned char* d, uint64_t n) {
  if (n <= 21) return false;
  const unsigned count = bmp_bytes::get16(d + 4);
  if (count == 0 || n < 6 + 16ull * count) return false;
  for (unsigned i = 0; i < count; ++i) {
    const unsigned char* e = d + 6 + 16 * i;
    const uint64_t size = bmp_bytes::get32(e + 8), offset = bmp_bytes::get32(e + 12);
    // Both numbers are 32-bit values held in 64 bits, so the sum cannot wrap. A size above the
    // header's also keeps the header read below inside the data.
    if (offset >= n || size >= n || offset + size > n || size <= bmp_info_header_size) return false;
    const_bmp_info_header bi(d + offset);
    if (bi.size() != bmp_info_header_size || bi.width() < 1 || bi.height() <= 0 || bi.planes() != 1) return false;
    const uint64_t w = static_cast<uint64_t>(bi.width()), h = static_cast<uint64_t>(bi.height());
    const unsigned bits = bi.bit_count();
    // The header's height counts colour and mask rows together, hence the halving. A 32 x 32 icon
    // of 4 bits has height 64 and needs 40 + 64 + 16 * 64 / 2 + 4 * 64 / 2 = 744 bytes. At 32 bits
    // no mask is demanded.
    const uint64_t mask = bits == 32 ? 0 : and_stride(w) * h / 2;
    if (size < bmp_info_header_size + palette_bytes(bits) + bmp_stride(bits, w) * h / 2 + mask) return false;
  }
  return true;
}

namespace {

// Bit 1 of the AND rows (transparent) gives alpha 0, bit 0 gives 255.
void apply_and_mask(image_buffer& target, const unsigned char* mask_rows) {
  const int w = target.width(), h = target.height();
  const uint32_t stride = target.scanline_bytes();
  const uint64_t mstride = and_stride(static_cast<uint64_t>(w));
  unsigned char* out = target.pixels();
  for (int r = 0; r < h; ++r) {
    const unsigned char* m = mask_rows + mstride * static_cast<uint64_t>(r);
    unsigned char* dst = image_row(out, stride, static_cast<uint64_t>(r));
    // The leftmost pixel is the top bit: x = 10 reads bit 5 of byte 1. The target must already be
    // 32-bit.
    for (int x = 0; x < w; ++x) dst[4 * x + 3] = (m[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 255;
  }
}

// 24-bit colour rows widened to 32 bits; alpha follows from the mask.
void widen_24_to_32(const dib_source& s, image_buffer& target) {
  make_image(target, s.width, s.height, 4);
  const uint64_t src_stride = bmp_stride(24, static_cast<uint64_t>(s.width));
  const uint32_t stride = target.scanline_bytes();
  unsigned char* out = target.pixels();
  for (int r = 0; r < s.height; ++r) {
    const unsigned char* src = s.base + s.pixel_offset + src_stride * static_cast<uint64_t>(r);
    unsigned char* dst = image_row(out, stride, static_cast<uint64_t>(r));
    // The fourth byte stays unset here, so apply_and_mask has to run afterwards.
    for (int x = 0; x < s.width; ++x, src += 3, dst += 4) std::memcpy(dst, src, 3);
  }
}

}  // namespace

bool decode_ico(const image_source& source, image_buffer& target, const size2i* size, int flags) {
  const unsigned char* d = source.data;
  const uint64_t n = source.size;
  if (!check_icon_file(d, n)) return false;
  int want_w = size ? size->cx : 0, want_h = size ? size->cy : 0;
  if (want_w <= 0) want_w = k_default_icon_size;
  if (want_h <= 0) want_h = k_default_icon_size;

  const unsigned count = bmp_bytes::get16(d + 4);
  auto entry = [&](unsigned i) {
    const uint32_t offset = bmp_bytes::get32(d + 6 + 16 * i + 12);
    const_bmp_info_header bi(d + offset);
    return icon_entry{offset, bi.width(), bi.height(), bi.bit_count()};
  };
  unsigned chosen = 0;
  if (count > 1) {
    auto distance = [&](const icon_entry& e, int64_t& dw, int64_t& dh) {
      dw = std::llabs(static_cast<int64_t>(want_w) - e.width);
      // Header heights are doubled, so the wanted height is doubled to match.
      dh = std::llabs(2 * static_cast<int64_t>(want_h) - e.height);
    };
    int64_t best_w = 0, best_h = 0;
    for (unsigned i = 0; i < count; ++i) {
      int64_t dw, dh;
      distance(entry(i), dw, dh);
      if (i == 0 || dw + dh < best_w + best_h) {
        best_w = dw;
        best_h = dh;
      }
    }
    unsigned best_bits = 0;
    bool found = false;
    // Among the entries exactly as far off as the best, the deepest wins. With 32 x 32 wanted, a
    // 16 x 16 entry (height 32) and a 48 x 48 one (height 96) both give 16 and 32, so depth
    // decides; at equal depth the first stays.
    for (unsigned i = 0; i < count; ++i) {
      int64_t dw, dh;
      const icon_entry e = entry(i);
      distance(e, dw, dh);
      if (dw == best_w && dh == best_h && (!found || e.bits > best_bits)) {
        chosen = i;
        best_bits = e.bits;
        found = true;
      }
    }
  }
  const icon_entry e = entry(chosen);
  const int height = e.height / 2;
  // A header height of 1 passes check_icon_file but halves to 0.
  if (height <= 0) return false;
  if ((flags & load_texture_size) && !image_buffer::is_texture_size(e.width, height)) return false;
  // Asked before the scratch copy is allocated, with 32 bits and the larger header as an upper
  // bound for the result.
  if (!image_fits(static_cast<uint64_t>(e.width), static_cast<uint64_t>(height), 32, bmp_grey_palette_headers_size))
    return false;

  // The file after a BMP header and a palette of our own.
  xbuffer scratch(bmp_grey_palette_headers_size + n, 1);
  unsigned char* p = scratch.data();
  std::memset(p, 0, bmp_grey_palette_headers_size);
  std::memcpy(p + bmp_grey_palette_headers_size, d, n);
  const uint64_t palette = palette_bytes(e.bits);
  const uint64_t colour_rows = bmp_grey_palette_headers_size + e.offset + bmp_info_header_size + palette;
  bmp_file_header bf(p);
  bf.set_type(bmp_type_bgr);
  bf.set_pixel_offset(static_cast<uint32_t>(colour_rows));
  std::memcpy(p + bmp_file_header_size, d + e.offset, bmp_info_header_size);
  bmp_info_header bi(p + bmp_file_header_size);
  bi.set_height(height);
  bi.set_colors_used(0);
  // expand_palette looks for the colours right behind the headers, so they are copied there; 8
  // bits need the most, 1024 bytes.
  std::memcpy(p + bmp_headers_size, d + e.offset + bmp_info_header_size, palette);

  // The holder is null because the rows lie in scratch, not in the load's own buffer.
  const dib_source s{p, scratch.size(), colour_rows, e.width, height, e.bits, bmp_type_bgr, 0, nullptr};
  const bool alpha = !(flags & load_no_alpha);
  colour_masks m;
  switch (e.bits) {
    case 1:
    case 4:
    case 8:
      if (!expand_palette(s, target, alpha, flags)) return false;
      break;
    case 16:
      make_colour_masks(0x7c00, 0x3e0, 0x1f, 0, m);
      expand_bitfields16(s, target, m, alpha);
      break;
    case 24:
      if (alpha) widen_24_to_32(s, target);
      else adopt_or_copy_dib(s, target);
      break;
    case 32:
      make_colour_masks(0xff0000, 0xff00, 0xff, 0xff000000u, m);
      // Returns before the mask step: alpha comes from the top byte of each pixel, and
      // check_icon_file has not proved that mask rows exist at this depth.
      return expand_bitfields32(s, target, m, flags);
    default:
      return false;
  }
  if (alpha) {
    const uint64_t mask_rows = colour_rows + bmp_stride(e.bits, static_cast<uint64_t>(e.width)) * height;
    apply_and_mask(target, p + mask_rows);
  }
  return true;
}

}  // namespace Kelo
