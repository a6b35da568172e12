#pragma once
// Kelo::bmp_io: a writable bitmap held as one BMP file image, with direct
// access to its headers, palette and rows; written out as BMP, JPEG, CMYK
// JPEG or PNG, or reduced to 256 colours. Copies share the pixels (no copy on
// write). Kelo::bmp_istream reads runs of rows of a BMP file on disk, plain
// or gzip-compressed, without loading the whole file.
#include <cstdint>

#include "kernel/foundation/stdio_file.h"
#include "kernel/foundation/xbuffer.h"
#include "kernel/imaging/bmp_header.h"
#include "kernel/kelobase_export.h"
#include "kernel/xml/profile_file.h"  // size2i

namespace Kelo {

class KELOBASE_API bmp_io {
 public:
  enum quantize_mode : int {
    quantize_1pass = 0,
    quantize_1pass_ordered = 1,
    quantize_1pass_fs = 2,
    quantize_2pass = 3,
    quantize_2pass_fs = 4,
  };

  bmp_io() = default;

  // A private copy of a BMP file image; false unless it is longer than 54
  // bytes, begins with "BM" and holds its rows (and palette) whole.
  bool open(const xbuffer& bytes);
  bool open(const pathname& path);
  bool open(const char16_t* path) { return path && open(pathname(path)); }

  bool create_rgba(int width, int height);
  bool create_rgb(int width, int height);
  // n entries copied from `palette` (4 bytes each) or zeroed; n = 0 is 256;
  // false when n is above 256.
  bool create_index(int width, int height, const unsigned char* palette, int n);
  bool create_rgba(const size2i& size) { return create_rgba(size.cx, size.cy); }
  bool create_rgb(const size2i& size) { return create_rgb(size.cx, size.cy); }
  bool create_index(const size2i& size, const unsigned char* palette, int n) {
    return create_index(size.cx, size.cy, palette, n);
  }
  static void init_rgba_header(bmp_file_header bf, bmp_info_header bi, int width, int height);
  static void init_rgb_header(bmp_file_header bf, bmp_info_header bi, int width, int height);
  static void init_index_header(bmp_file_header bf, bmp_info_header bi, int width, int height, int n);

  // Zeroes the pixel rows.
  void clear();

  // Writers. The file is replaced whole or left as it was.
  bool save(const pathname& path);
  bool save(const char16_t* path) { return path && save(pathname(path)); }
  bool save_jpeg(const pathname& path, int quality) const;        // 24-bit only
  bool save_jpegCMYK(const pathname& path, int quality) const;    // 32-bit only
  bool save_png(const pathname& path) const;                      // 24-bit only
  // The same encodings into memory (the bytes of the file).
  bool encode_jpeg(xbuffer& out, int quality) const;  // 24-bit only
  bool encode_png(xbuffer& out) const;                // 24-bit only
  // 256 colours into `out` (an 8-bit bitmap of the same size); 24-bit only.
  bool quantize(bmp_io& out, int mode) const;

  explicit operator bool() const noexcept { return m_bits != nullptr; }
  bmp_file_header bf() const noexcept { return m_bf; }
  bmp_info_header bi() const noexcept { return m_bi; }
  unsigned char* palette() const noexcept { return m_palette; }
  int palette_size() const noexcept { return m_palette_size; }
  unsigned char* bits() const noexcept { return m_bits; }
  const xbuffer& buffer() const noexcept { return m_buffer; }
  unsigned size() const noexcept { return m_size; }
  int width() const noexcept { return m_width; }
  int height() const noexcept { return m_height; }
  uint32_t scanline_bytes() const noexcept;

 private:
  void attach();

  bmp_file_header m_bf;
  bmp_info_header m_bi;
  unsigned char* m_palette = nullptr;
  int m_palette_size = -1;
  unsigned char* m_bits = nullptr;
  xbuffer m_buffer;
  unsigned m_size = 0;
  int m_width = 0;
  int m_height = 0;
};

class KELOBASE_API bmp_istream {
 public:
  bmp_istream() = default;
  bmp_istream(const bmp_istream&) = delete;
  bmp_istream& operator=(const bmp_istream&) = delete;

  // `plain`: read the file as it is; otherwise through the gzip decoder.
  bool open(const pathname& path, bool plain);
  bool open(const char16_t* path, bool plain) { return path && open(pathname(path), plain); }
  // `count` rows from `first` (0 = the bottom row, in file order) into `out`.
  bool read_rows(xbuffer& out, int first, int count);

  int width() const noexcept { return m_width; }
  int height() const noexcept { return m_height; }
  const_bmp_file_header bf() const noexcept { return m_bf; }
  const_bmp_info_header bi() const noexcept { return m_bi; }

 private:
  const_bmp_file_header m_bf;
  const_bmp_info_header m_bi;
  gzip_file m_file;
  xbuffer m_header;
  int m_width = 0;
  int m_height = 0;
};

}  // namespace Kelo
