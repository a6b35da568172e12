// BMP files: palette, bit-field, run-length and plain pixel forms.
#include <algorithm>
#include <bit>
#include <cstring>

#include "kernel/imaging/dib_convert.h"

namespace Kelo {

namespace {

// Palette entries that lie inside the data (at most 256).
uint64_t palette_entries_inside(const dib_source& s) {
  // The size test comes first because the subtraction below is unsigned and would wrap for data
  // shorter than the headers. With 118 bytes the result is (118 - 54) / 4 = 16 entries.
  if (s.size < bmp_headers_size) return 0;
  return std::min<uint64_t>(256, (s.size - bmp_headers_size) / 4);
}

// Entries are four bytes each, blue first, and follow the 54 header bytes directly. The index is
// not checked here; callers compare it with palette_entries_inside first.
const unsigned char* palette_entry(const dib_source& s, unsigned index) {
  return s.base + bmp_headers_size + 4ull * index;
}

// Scales a field of any width to 0..255, rounding down: with a 5-bit field, 31 gives 255 and 16
// gives 4080 / 31 = 131. The product is formed in 64 bits because max may use up to 32 bits. max
// must not be zero, which make_colour_masks sees to.
uint32_t channel(uint32_t pixel, const channel_mask& m) {
  return static_cast<uint32_t>(static_cast<uint64_t>((pixel >> m.shift) & m.max) * 255u / m.max);
}

}  // namespace

// Turns each mask into a shift and a largest value, the form channel() works with. False when red,
// green or blue has no bits; out has been overwritten by then.
bool make_colour_masks(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha, colour_masks& out) noexcept {
  auto one = [](uint32_t mask) {
    channel_mask m;
    // countr_zero(0) is 32, and shifting a 32-bit value by 32 is undefined, so an empty mask gets
    // shift 0. The mask 0x7c00 gives shift 10 and max 31.
    m.shift = mask ? static_cast<uint32_t>(std::countr_zero(mask)) : 0;
    m.max = mask >> m.shift;
    return m;
  };
  out.red = one(red);
  out.green = one(green);
  out.blue = one(blue);
  out.alpha = one(alpha);
  if (!out.red.max || !out.green.max || !out.blue.max) return false;
  // A missing alpha mask is allowed, but channel() divides by max, so it must not stay zero.
  if (!out.alpha.max) out.alpha.max = 1;
  return true;
}

// Expands 1, 4 or 8 bit indices through the palette. On a false return from the pixel loop the
// target is already allocated and partly filled, so callers must not use it.
bool expand_palette(const dib_source& s, image_buffer& target, bool alpha, int flags) {
  const uint64_t inside = palette_entries_inside(s);
  bool grey = false;
  // One byte per pixel is chosen only if the whole palette in use is grey. The scan covers 2^bits
  // entries, or colors_used if that is smaller and not zero: an 8-bit file declaring 16 colours
  // has 16 entries tested. A palette that runs past the end of the data fails here, before
  // anything is allocated.
  if (!alpha && (flags & load_gray)) {
    uint64_t k = 1ull << s.bits;
    if (s.colors_used && s.colors_used < k) k = s.colors_used;
    if (k > inside) return false;
    grey = true;
    for (unsigned i = 0; i < k && grey; ++i) {
      const unsigned char* e = palette_entry(s, i);
      grey = e[0] == e[1] && e[1] == e[2];
    }
  }
  const int bytes = alpha ? 4 : grey ? 1 : 3;
  make_image(target, s.width, s.height, bytes);
  const uint64_t src_stride = bmp_stride(s.bits, static_cast<uint64_t>(s.width));
  // Source and target rows are padded separately, since a pixel has a different size in each;
  // hence the two strides.
  const uint32_t stride = target.scanline_bytes();
  unsigned char* out = target.pixels();
  const unsigned per_byte = 8 / s.bits, mask = (1u << s.bits) - 1;
  for (int r = 0; r < s.height; ++r) {
    const unsigned char* src = s.base + s.pixel_offset + src_stride * static_cast<uint64_t>(r);
    unsigned char* dst = image_row(out, stride, static_cast<uint64_t>(r));
    for (int x = 0; x < s.width; ++x) {
      unsigned index;
      if (s.bits == 8) {
        index = src[x];
      } else {
        const unsigned slot = static_cast<unsigned>(x) % per_byte;
        // The leftmost pixel sits in the highest bits. With 1 bit per pixel, x = 10 is slot 2 of
        // byte 1, so that byte is shifted right by 8 - 3 = 5.
        index = (src[static_cast<unsigned>(x) / per_byte] >> (8 - s.bits * (slot + 1))) & mask;
      }
      // Pixel data may name an index the palette does not reach. The limit is the number of
      // entries lying inside the data, not the declared colour count.
      if (index >= inside) return false;
      const unsigned char* e = palette_entry(s, index);
      if (grey) {
        dst[x] = e[2];
      } else {
        unsigned char* p = dst + static_cast<size_t>(x) * bytes;
        p[0] = e[0];
        p[1] = e[1];
        p[2] = e[2];
      }
    }
  }
  return true;
}

// Rows keep the order of the file, and each pixel is written as blue, green, red. The caller must
// have checked that all source rows lie inside the data, as decode_bmp does.
bool expand_bitfields16(const dib_source& s, image_buffer& target, const colour_masks& m, bool alpha) {
  const int bytes = alpha ? 4 : 3;
  make_image(target, s.width, s.height, bytes);
  const uint64_t src_stride = bmp_stride(16, static_cast<uint64_t>(s.width));
  const uint32_t stride = target.scanline_bytes();
  unsigned char* out = target.pixels();
  for (int r = 0; r < s.height; ++r) {
    const unsigned char* src = s.base + s.pixel_offset + src_stride * static_cast<uint64_t>(r);
    unsigned char* dst = image_row(out, stride, static_cast<uint64_t>(r));
    for (int x = 0; x < s.width; ++x, src += 2, dst += bytes) {
      const uint32_t px = bmp_bytes::get16(src);
      dst[0] = static_cast<unsigned char>(channel(px, m.blue));
      dst[1] = static_cast<unsigned char>(channel(px, m.green));
      dst[2] = static_cast<unsigned char>(channel(px, m.red));
    }
  }
  return true;
}

bool expand_bitfields32(const dib_source& s, image_buffer& target, const colour_masks& m, int flags) {
  const bool no_alpha = flags & load_no_alpha;
  // With these shifts the little-endian pixel already lies in memory as blue, green, red and a
  // fourth byte, so no conversion per pixel is needed. Dropping alpha changes the pixel size to 3
  // bytes and therefore has to take the loop below.
  if (!no_alpha && m.red.shift == 16 && m.green.shift == 8 && m.blue.shift == 0) return adopt_or_copy_dib(s, target);
  const int bytes = no_alpha ? 3 : 4;
  make_image(target, s.width, s.height, bytes);
  const uint64_t src_stride = bmp_stride(32, static_cast<uint64_t>(s.width));
  const uint32_t stride = target.scanline_bytes();
  unsigned char* out = target.pixels();
  for (int r = 0; r < s.height; ++r) {
    const unsigned char* src = s.base + s.pixel_offset + src_stride * static_cast<uint64_t>(r);
    unsigned char* dst = image_row(out, stride, static_cast<uint64_t>(r));
    for (int x = 0; x < s.width; ++x, src += 4, dst += bytes) {
      const uint32_t px = bmp_bytes::get32(src);
      dst[0] = static_cast<unsigned char>(channel(px, m.blue));
      dst[1] = static_cast<unsigned char>(channel(px, m.green));
      dst[2] = static_cast<unsigned char>(channel(px, m.red));
      if (!no_alpha) dst[3] = static_cast<unsigned char>(channel(px, m.alpha));
    }
  }
  return true;
}

// Serves the pixel forms that need no conversion. If the holder is exactly the source's memory,
// same start and same size, the target takes it over with its headers; otherwise a new image is
// made and the rows copied in one block, padding included.
bool adopt_or_copy_dib(const dib_source& s, image_buffer& target) {
  if (s.holder && s.holder->cdata() == s.base && s.holder->size() == s.size) {
    target.assign(*s.holder);
    return true;
  }
  // The file's type goes along because it tells the channel order, which the copied bytes keep.
  make_image(target, s.width, s.height, static_cast<int>(s.bits / 8), s.type);
  const uint64_t rows = bmp_stride(s.bits, static_cast<uint64_t>(s.width)) * static_cast<uint64_t>(s.height);
  std::memcpy(target.pixels(), s.base + s.pixel_offset, rows);
  return true;
}

bool decode_rle(const dib_source& s, image_buffer& target, unsigned bits) {
  const uint64_t inside = palette_entries_inside(s);
  // Entry 0 is needed as the background even if no pixel names it.
  if (inside == 0) return false;
  make_image(target, s.width, s.height, 3);
  const uint32_t stride = target.scanline_bytes();
  unsigned char* out = target.pixels();
  // The codes may skip pixels by a move or by ending a row early. Those keep entry 0, so the whole
  // image is filled before decoding.
  const unsigned char* fill = palette_entry(s, 0);
  for (int r = 0; r < s.height; ++r) {
    unsigned char* dst = image_row(out, stride, static_cast<uint64_t>(r));
    for (int x = 0; x < s.width; ++x, dst += 3) std::memcpy(dst, fill, 3);
  }
  // Pixels per padded source row: the write position wraps there.
  const uint64_t src_stride = bmp_stride(bits, static_cast<uint64_t>(s.width));
  // A 4-bit row 5 pixels wide is padded to 4 bytes, so u is 8: columns 5 to 7 are accepted but not
  // drawn.
  const uint64_t u = bits == 8 ? src_stride : 2 * src_stride;
  const uint64_t width = static_cast<uint64_t>(s.width), height = static_cast<uint64_t>(s.height);
  uint64_t r = 0, c = 0;
  // Encoders fill a row up to its padding and then write an end of line: the
  // wrap has already moved to the next row, so that end of line moves nowhere.
  bool wrapped = false;
  // Writes one pixel and advances. On entry c is below u, which is why testing for equality is
  // enough to catch the row end. A row past the image or an index past the palette fails the whole
  // decode.
  auto put = [&](unsigned index) {
    if (r >= height || index >= inside) return false;
    if (c < width) std::memcpy(image_row(out, stride, r) + 3 * c, palette_entry(s, index), 3);
    wrapped = false;
    if (++c == u) {
      c = 0;
      ++r;
      wrapped = true;
    }
    return true;
  };
  // decode_bmp checks the data length only for uncompressed and bit-field files, so the offset is
  // tested here; otherwise the subtraction for left would wrap.
  if (s.pixel_offset >= s.size) return false;
  const unsigned char* p = s.base + s.pixel_offset;
  uint64_t left = s.size - s.pixel_offset;
  while (left >= 2) {
    const unsigned count = p[0], value = p[1];
    p += 2;
    left -= 2;
    // The flag describes the code just before this one. It is saved and cleared here because put()
    // may set it again during this code.
    const bool after_wrap = wrapped;
    wrapped = false;
    if (count > 0) {
      for (unsigned i = 0; i < count; ++i) {
        // A 4-bit run alternates between the two halves of value, high half first: count 3 with
        // value 0x12 gives 1, 2, 1.
        const unsigned index = bits == 8 ? value : (i & 1) ? (value & 15) : (value >> 4);
        if (!put(index)) return false;
      }
    } else if (value == 0) {
      if (!after_wrap) ++r;
      c = 0;
    } else if (value == 1) {
      return true;
    } else if (value == 2) {
      // A move right and up by two byte counts. The row may end up past the image; that fails only
      // if a pixel is then written there.
      if (left < 2) return false;
      c += p[0];
      r += p[1];
      p += 2;
      left -= 2;
      // Restores c < u for put(). With u = 8, column 6 moved by 5 becomes column 3 of the next
      // row.
      while (c >= u) {
        c -= u;
        ++r;
      }
    } else {
      // Literal pixels, padded to an even number of bytes: 5 pixels of 4 bits take 3 bytes and
      // occupy 4.
      uint64_t need = bits == 8 ? value : (value + 1) / 2;
      need += need & 1;
      if (need > left) return false;
      for (unsigned i = 0; i < value; ++i) {
        const unsigned index = bits == 8 ? p[i] : (i & 1) ? (p[i / 2] & 15) : (p[i / 2] >> 4);
        if (!put(index)) return false;
      }
      p += need;
      left -= need;
    }
  }
  return false;  // no end-of-bitmap code
}

// Checks the headers, then picks the expander by bit depth and compression. The checks stand
// before the dispatch because the expanders rely on positive sizes and, for uncompressed and
// bit-field data, on complete rows.
bool decode_bmp(const image_source& source, image_buffer& target, int flags) {
  const unsigned char* d = source.data;
  const uint64_t n = source.size;
  if (n <= bmp_headers_size) return false;
  const_bmp_file_header bf(d);
  const_bmp_info_header bi(d + bmp_file_header_size);
  const int32_t width = bi.width(), height = bi.height();
  // Only the 40-byte info header is accepted, and a negative height, which marks a top-down image,
  // is refused.
  if (bf.pixel_offset() == 0 || bi.size() != bmp_info_header_size || bi.planes() != 1 || width <= 0 || height <= 0)
    return false;
  if ((flags & load_texture_size) && !image_buffer::is_texture_size(width, height)) return false;
  // Refused before anything is allocated: every result must fit a BMP file.
  if (!image_fits(static_cast<uint64_t>(width), static_cast<uint64_t>(height), 32, bmp_grey_palette_headers_size))
    return false;
  const unsigned bits = bi.bit_count();
  const uint32_t compression = bi.compression();
  if (compression == 0 || compression == 3) {
    // Run-length data has no length known in advance, so it is left out here and decode_rle counts
    // its bytes as it goes.
    const uint64_t need = bmp_stride(bits, static_cast<uint64_t>(width)) * static_cast<uint64_t>(height) + bf.pixel_offset();
    if (n < need) return false;
  }
  dib_source s{d, n, bf.pixel_offset(), width, height, bits, bf.type(), bi.colors_used(), source.holder};
  colour_masks m;
  // Uncompressed files use the given defaults. Bit-field files store three masks right after the
  // headers, at offsets 54, 58 and 62, so 66 bytes must be present. Alpha gets the bits left over
  // by the three: masks 0xff0000, 0xff00 and 0xff leave 0xff000000.
  auto file_masks = [&](uint32_t def_r, uint32_t def_g, uint32_t def_b, uint32_t def_a) {
    if (compression == 0) return make_colour_masks(def_r, def_g, def_b, def_a, m);
    if (n < bmp_headers_size + 12) return false;
    const uint32_t r = bmp_bytes::get32(d + 54), g = bmp_bytes::get32(d + 58), b = bmp_bytes::get32(d + 62);
    return make_colour_masks(r, g, b, ~(r | g | b), m);
  };
  // Compression 0 is plain, 1 is run-length with 8 bits, 2 run-length with 4 bits, and 3 bit
  // fields. Each depth accepts only the forms that belong to it.
  switch (bits) {
    case 1:
      return compression == 0 && expand_palette(s, target, false, flags);
    case 4:
      if (compression == 0) return expand_palette(s, target, false, flags);
      return compression == 2 && decode_rle(s, target, 4);
    case 8:
      if (compression == 0) return expand_palette(s, target, false, flags);
      return compression == 1 && decode_rle(s, target, 8);
    case 16:
      if (compression != 0 && compression != 3) return false;
      return file_masks(0x7c00, 0x3e0, 0x1f, 0) && expand_bitfields16(s, target, m, false);
    case 24:
      return compression == 0 && adopt_or_copy_dib(s, target);
    case 32:
      if (compression != 0 && compression != 3) return false;
      return file_masks(0xff0000, 0xff00, 0xff, 0xff000000u) && expand_bitfields32(s, target, m, flags);
    default:
      return false;
  }
}

}  // namespace Kelo
