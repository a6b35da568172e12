// TIFF through libtiff over a block of memory: grey, RGB(A) and palette
// images of 1, 4 or 8 bits per sample.
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "kernel/imaging/image_codec.h"

namespace Kelo {

namespace {

// The block libtiff reads: base, size, and the cursor as an offset.
struct tiff_memory {
  const unsigned char* base;
  uint32_t size;
  uint32_t pos;
};

// The subtraction cannot wrap, because mem_seek clamps pos to size and a read advances it by no
// more than what is left. With size 100 and pos 90, a request for 20 bytes copies 10 and returns
// 10; at the end it returns 0.
tmsize_t mem_read(thandle_t h, void* buffer, tmsize_t n) {
  auto* m = static_cast<tiff_memory*>(h);
  if (n <= 0) return 0;
  const uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(n), m->size - m->pos);
  std::memcpy(buffer, m->base + m->pos, count);
  m->pos += static_cast<uint32_t>(count);
  return static_cast<tmsize_t>(count);
}

tmsize_t mem_write(thandle_t, void*, tmsize_t) { return 0; }

// An offset past the end is held at size, and the returned position is the one really reached, so
// libtiff can see that the seek fell short.
toff_t mem_seek(thandle_t h, toff_t offset, int whence) {
  auto* m = static_cast<tiff_memory*>(h);
  uint64_t start = offset;
  if (whence == SEEK_CUR) start = m->pos + offset;
  else if (whence == SEEK_END) start = m->size + offset;
  const uint32_t pos = std::min(m->size, static_cast<uint32_t>(start));
  m->pos = pos;
  return pos;
}

int mem_close(thandle_t) { return 0; }
toff_t mem_size(thandle_t h) { return static_cast<tiff_memory*>(h)->size; }
// Returning 0 says that the block cannot be mapped, so libtiff fetches its data through mem_read
// and mem_seek.
int mem_map(thandle_t, void**, toff_t*) { return 0; }
void mem_unmap(thandle_t, void*, toff_t) {}

// Closes the handle on each return path of decode_tiff. It has to be declared after the
// tiff_memory it reads from, so that TIFFClose runs while that cursor still exists.
struct tiff_closer {
  TIFF* tif;
  ~tiff_closer() {
    if (tif) TIFFClose(tif);
  }
};

// Sample x of a row of 1, 4 or 8-bit samples, from the most significant bits.
unsigned sample_at(const unsigned char* row, uint32_t x, unsigned bits) {
  if (bits == 8) return row[x];
  // Even x is the high nibble: x = 3 reads the low four bits of row[1]. For single bits, x = 10
  // reads row[1] shifted right by 5.
  if (bits == 4) return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
  return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

// libtiff's client open, read-only over the block; nullptr when the header is
// not one this kernel reads (BigTIFF included).
TIFF* tiff_open_memory(tiff_memory& m) {
  // Equal first bytes cover both byte-order marks, II and MM, and the version is put together in
  // that order. Other headers are left for TIFFClientOpen to judge.
  if (m.size >= 4 && m.base[0] == m.base[1]) {
    const unsigned version = m.base[0] == 'I' ? m.base[2] | (m.base[3] << 8) : (m.base[2] << 8) | m.base[3];
    if (version == 43) {
      TIFFErrorExt(nullptr, "TIFFClientOpen", "This is a BigTIFF file.  This format not supported\nby this version of libtiff.");
      return nullptr;
    }
  }
  // In the mode, r opens for reading, m turns memory mapping off and C lets libtiff split a single
  // large uncompressed strip into smaller ones.
  return TIFFClientOpen("", "rmC", &m, mem_read, mem_write, mem_seek, mem_close, mem_size, mem_map, mem_unmap);
}

}  // namespace

// The target is created only after the format checks have passed. A scanline that fails later
// returns false with the target already made and partly filled, so callers must go by the result.
bool decode_tiff(const image_source& source, image_buffer& target, int flags) {
  if (source.size > 0x7FFFFFFFull) return false;
  tiff_memory mem{source.data, static_cast<uint32_t>(source.size), 0};
  tiff_closer closer{tiff_open_memory(mem)};
  TIFF* tif = closer.tif;
  if (!tif) return false;
  uint16_t bits = 1, spp = 1, photometric = 0;
  uint32_t w = 0, h = 0;
  // Both tags may be absent, and the defaulted getter then supplies 1. Photometric, width and
  // length are required.
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) || !TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) ||
      !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h))
    return false;
  if ((spp != 1 && spp != 3 && spp != 4) || (bits != 1 && bits != 4 && bits != 8)) return false;
  const int width = static_cast<int>(w), height = static_cast<int>(h);
  // A dimension above 0x7FFFFFFF turns negative in the cast and is refused here.
  if (width <= 0 || height <= 0) return false;
  if ((flags & load_texture_size) && !image_buffer::is_texture_size(width, height)) return false;
  // Checks for 32 bits per pixel plus the palette headers, the largest form that can be chosen
  // below, before anything is allocated.
  if (!image_fits(w, h, 32, bmp_grey_palette_headers_size)) return false;

  const tmsize_t line = TIFFScanlineSize(tif);
  if (line <= 0) return false;
  const bool grey = (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK) && spp == 1;
  const bool rgb = photometric == PHOTOMETRIC_RGB && (spp == 3 || spp == 4) && bits == 8;
  uint16_t *map_r = nullptr, *map_g = nullptr, *map_b = nullptr;
  const bool indexed = photometric == PHOTOMETRIC_PALETTE && spp == 1 &&
                       TIFFGetField(tif, TIFFTAG_COLORMAP, &map_r, &map_g, &map_b);
  if (!grey && !rgb && !indexed) return false;
  // A scanline must hold the samples of every pixel it is read for.
  const uint64_t need = (static_cast<uint64_t>(w) * spp * bits + 7) / 8;
  // This also turns away RGB stored in separate planes, where a scanline holds one sample per
  // pixel: at width 10 it has 10 bytes against a need of 30.
  if (static_cast<uint64_t>(line) < need) return false;

  // Each sample value as blue, green, red.
  unsigned char table[256][3] = {};
  const unsigned entries = 1u << bits;
  if (grey) {
    const unsigned top = entries - 1;
    for (unsigned v = 0; v < entries; ++v) {
      // Stretches the samples to 0..255: a 4-bit 5 gives 5 * 255 / 15 = 85, or 170 when white is
      // the minimum.
      unsigned g = v * 255 / top;
      if (photometric == PHOTOMETRIC_MINISWHITE) g = 255 - g;
      table[v][0] = table[v][1] = table[v][2] = static_cast<unsigned char>(g);
    }
  } else if (indexed) {
    for (unsigned v = 0; v < entries; ++v) {
      // TIFF colour maps hold 16-bit components, so the high byte is kept.
      table[v][0] = static_cast<unsigned char>(map_b[v] >> 8);
      table[v][1] = static_cast<unsigned char>(map_g[v] >> 8);
      table[v][2] = static_cast<unsigned char>(map_r[v] >> 8);
    }
  }

  const bool rgb_order = flags & load_rgb_order;
  int bytes = 3;
  uint16_t type = bmp_type_bgr;
  bool direct = false;
  // Without load_gray a grey image takes the three-byte path through the table, with equal
  // channels.
  if (grey && (flags & load_gray)) {
    bytes = 1;
  } else if (rgb) {
    const bool drop_fourth = spp == 4 && (flags & load_no_alpha);
    bytes = drop_fourth ? 3 : spp;
    // Decoding straight into the target row needs a scanline of exactly the row's samples; a
    // longer one would run past them, so it goes through scratch.
    direct = !drop_fourth && static_cast<uint64_t>(line) == need;
    if (!drop_fourth && rgb_order) type = bmp_type_rgb;
  }
  make_image(target, width, height, bytes, type);
  const uint32_t stride = target.scanline_bytes();
  unsigned char* out = target.pixels();
  std::vector<unsigned char> scratch(direct ? 0 : static_cast<size_t>(line));
  for (uint32_t row = 0; row < h; ++row) {
    // TIFF row 0 is the top of the picture and the target is stored bottom-up: with h = 4, row 0
    // lands in stored row 3.
    unsigned char* dst = image_row(out, stride, h - 1 - row);
    unsigned char* src = direct ? dst : scratch.data();
    if (TIFFReadScanline(tif, src, row, 0) < 0) return false;
    if (rgb) {
      if (direct) {
        if (type == bmp_type_bgr) swap_red_blue(dst, w, spp);
      } else if (bytes == spp) {
        // Copies need bytes rather than line, leaving out any surplus at the end of the scanline.
        std::memcpy(dst, src, static_cast<size_t>(need));
        if (type == bmp_type_bgr) swap_red_blue(dst, w, spp);
      } else {
        // Drops the fourth sample and reverses red and blue in one pass, which is why the type
        // stays BGR here even when RGB order was asked for.
        for (uint32_t x = 0; x < w; ++x, dst += 3, src += spp) {
          dst[0] = src[2];
          dst[1] = src[1];
          dst[2] = src[0];
        }
      }
    } else if (bytes == 1) {
      for (uint32_t x = 0; x < w; ++x) dst[x] = table[sample_at(src, x, bits)][0];
    } else {
      for (uint32_t x = 0; x < w; ++x, dst += 3) std::memcpy(dst, table[sample_at(src, x, bits)], 3);
    }
  }
  return true;
}

}  // namespace Kelo
