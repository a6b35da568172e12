// The writable bitmap: opening, creating, saving as BMP, and the row reader.
#include "kernel/imaging/bmp_io.h"

#include <cstring>

#include "kernel/foundation/last_error.h"

namespace Kelo {

namespace {

// One byte per pixel, rounded up to a multiple of four: width 5 gives 8.
uint32_t index_stride(int width) { return (static_cast<uint32_t>(width) + 3) & ~3u; }

}  // namespace

// Zero while no header is attached. The result is cut to 32 bits, which holds because open() and
// the create functions limit the size of all rows together.
uint32_t bmp_io::scanline_bytes() const noexcept {
  if (!m_bi) return 0;
  return static_cast<uint32_t>(bmp_stride(m_bi.bit_count(), static_cast<uint32_t>(m_bi.width())));
}

// Points the fields into the buffer, whose headers are known to be sound.
void bmp_io::attach() {
  // These are raw pointers into m_buffer, so attach() has to run again whenever the buffer is
  // replaced, and only after its headers are written.
  unsigned char* p = m_buffer.data();
  m_bf = bmp_file_header(p);
  m_bi = bmp_info_header(p + bmp_file_header_size);
  m_width = m_bi.width();
  m_height = m_bi.height();
  if (m_bi.bit_count() == 8) {
    m_palette = p + bmp_headers_size;
    m_palette_size = static_cast<int>(m_bi.colors_used());
  } else {
    m_palette = nullptr;
    m_palette_size = -1;
  }
  m_size = static_cast<unsigned>(scanline_bytes() * static_cast<uint64_t>(m_height));
  m_bits = p + m_bf.pixel_offset();
}

// m_bits is cleared first and set again only by attach(), so after a failure clear() and save() do
// nothing.
bool bmp_io::open(const xbuffer& bytes) {
  m_bits = nullptr;
  const uint64_t n = bytes.size();
  if (n <= bmp_headers_size) return false;
  const unsigned char* d = bytes.cdata();
  if (d[0] != 'B' || d[1] != 'M') return false;
  const_bmp_file_header bf(d);
  const_bmp_info_header bi(d + bmp_file_header_size);
  if (bi.width() <= 0 || bi.height() <= 0) return false;
  // 64-bit sums: a stride x height that wraps 32 bits must not pass.
  const uint64_t rows = bmp_stride(bi.bit_count(), static_cast<uint32_t>(bi.width())) * static_cast<uint32_t>(bi.height());
  if (rows > 0xFFFFFFFFull || bf.pixel_offset() + rows > n) return false;
  // attach() exposes the palette of 8-bit images, so it has to lie inside the data. The count
  // comes from the file: 0x40000000 entries times 4 would wrap to 0 in 32 bits.
  if (bi.bit_count() == 8 && bmp_headers_size + 4ull * bi.colors_used() > n) return false;
  try {
    xbuffer copy;
    // The bitmap is writable, so it works on its own bytes, not the caller's. The copy is built in
    // a local first; if it throws, m_buffer still holds what it had.
    copy.deep_copy(bytes);
    m_buffer = copy;
  } catch (...) {
    set_last_error(win_error::outofmemory);
    return false;
  }
  attach();
  return true;
}

bool bmp_io::open(const pathname& path) {
  xbuffer bytes;
  if (!bytes.load(path)) {
    // The other open() is not reached on this path, so the pixel pointer has to be cleared here.
    m_bits = nullptr;
    return false;
  }
  return open(bytes);
}

namespace {

// Both headers of an uncompressed bitmap, each through its own view (the
// caller's headers need not be adjacent).
void init_headers(bmp_file_header bf, bmp_info_header bi, int width, int height, uint16_t bits, uint64_t file_size,
                  uint32_t pixel_offset, uint32_t colours_used) {
  bf.set_type(bmp_type_bgr);
  bf.set_file_size(static_cast<uint32_t>(file_size));
  bf.set_reserved(0);
  bf.set_pixel_offset(pixel_offset);
  bi.set_size(bmp_info_header_size);
  bi.set_width(width);
  bi.set_height(height);
  bi.set_planes(1);
  bi.set_bit_count(bits);
  bi.set_compression(0);
  // Zero is permitted for the image size of an uncompressed bitmap.
  bi.set_image_size(0);
  std::memset(bi.bytes() + 24, 0, 8);  // resolutions
  bi.set_colors_used(colours_used);
  bi.set_colors_important(0);
}

}  // namespace

void bmp_io::init_rgba_header(bmp_file_header bf, bmp_info_header bi, int width, int height) {
  // Four bytes per pixel make each row a multiple of four already, so no padding is added.
  const uint64_t size = static_cast<uint64_t>(static_cast<uint32_t>(width)) * static_cast<uint32_t>(height) * 4;
  init_headers(bf, bi, width, height, 32, size + bmp_headers_size, bmp_headers_size, 0);
}

void bmp_io::init_rgb_header(bmp_file_header bf, bmp_info_header bi, int width, int height) {
  // Rows are padded to four bytes: width 5 takes 15 bytes and occupies 16.
  const uint64_t stride = (3ull * static_cast<uint32_t>(width) + 3) & ~uint64_t{3};
  init_headers(bf, bi, width, height, 24, stride * static_cast<uint32_t>(height) + bmp_headers_size, bmp_headers_size, 0);
}

// A count of 0 stands for 256 entries, and 256 is written to the header as 0. For 5 x 2 pixels and
// 16 colours the palette takes 64 bytes, the pixels start at 118 and the file size is 118 + 2 * 8
// = 134.
void bmp_io::init_index_header(bmp_file_header bf, bmp_info_header bi, int width, int height, int n) {
  if (n == 0) n = 256;
  const uint32_t palette = 4u * static_cast<uint32_t>(n);
  const uint64_t rows = static_cast<uint64_t>(index_stride(width)) * static_cast<uint32_t>(height);
  init_headers(bf, bi, width, height, 8, rows + palette + bmp_headers_size, bmp_headers_size + palette,
               n == 256 ? 0 : static_cast<uint32_t>(n));
}

namespace {

// A fresh buffer of headers plus `rows` bytes; false when it would not fit a
// BMP file.
bool fresh(xbuffer& buffer, uint64_t header, uint64_t rows) {
  // Two limits apply: the file-size field of a BMP has 32 bits, and the buffer has a maximum of
  // its own.
  if (header + rows > 0xFFFFFFFFull || header + rows > xbuffer::max_size) return false;
  xbuffer b(header + rows, 1);
  buffer = b;
  return true;
}

}  // namespace

bool bmp_io::create_rgba(int width, int height) {
  // Computed before the sign test, but used only if both sizes are positive; the product of two
  // positive ints and 4 still fits 64 bits.
  const uint64_t rows = static_cast<uint64_t>(static_cast<uint32_t>(width)) * static_cast<uint32_t>(height) * 4;
  if (width <= 0 || height <= 0 || !fresh(m_buffer, bmp_headers_size, rows)) return false;
  unsigned char* p = m_buffer.data();
  // The headers must be written before attach(), which reads the sizes, depth and pixel offset
  // back from them.
  init_rgba_header(bmp_file_header(p), bmp_info_header(p + bmp_file_header_size), width, height);
  attach();
  m_palette = nullptr;
  m_palette_size = -1;
  return true;
}

bool bmp_io::create_rgb(int width, int height) {
  const uint64_t rows = ((3ull * static_cast<uint32_t>(width) + 3) & ~uint64_t{3}) * static_cast<uint32_t>(height);
  if (width <= 0 || height <= 0 || !fresh(m_buffer, bmp_headers_size, rows)) return false;
  unsigned char* p = m_buffer.data();
  init_rgb_header(bmp_file_header(p), bmp_info_header(p + bmp_file_header_size), width, height);
  attach();
  return true;
}

bool bmp_io::create_index(int width, int height, const unsigned char* palette, int n) {
  // The cast turns a negative count into a large one, so a single comparison rejects both: -1
  // becomes 4294967295.
  if (static_cast<unsigned>(n) > 256) return false;
  const int entries = n == 0 ? 256 : n;
  const uint64_t rows = static_cast<uint64_t>(index_stride(width)) * static_cast<uint32_t>(height);
  if (width <= 0 || height <= 0 || !fresh(m_buffer, bmp_headers_size + 4ull * entries, rows)) return false;
  unsigned char* p = m_buffer.data();
  init_index_header(bmp_file_header(p), bmp_info_header(p + bmp_file_header_size), width, height, n);
  // The caller's palette must hold four bytes for each entry, thus 1024 bytes when n is 0. Without
  // one, all entries become zero.
  if (palette) std::memcpy(p + bmp_headers_size, palette, 4u * entries);
  else std::memset(p + bmp_headers_size, 0, 4u * entries);
  attach();
  // attach() took the count from the header, where 256 entries are written as 0, so the real
  // number is set afterwards.
  m_palette_size = entries;
  return true;
}

void bmp_io::clear() {
  // m_size covers the pixel rows with their padding; headers and palette stay as they are.
  if (m_bits) std::memset(m_bits, 0, m_size);
}

bool bmp_io::save(const pathname& path) {
  if (!m_bits) return false;
  // The bitmap's own bytes, whatever its file-size field said before.
  const uint64_t length = static_cast<uint64_t>(m_bits - m_buffer.cdata()) + m_size;
  if (length > 0xFFFFFFFFull) return false;
  // Changes the header in the bitmap's own buffer, so the corrected size remains after saving.
  m_bf.set_file_size(static_cast<uint32_t>(length));
  // An opened file may carry bytes after its last row. Those are left out by saving a shortened
  // copy: with pixels at 54 and 16 bytes of rows, 70 bytes are written even if the buffer holds
  // 80.
  if (length == m_buffer.size()) return m_buffer.save(path);
  xbuffer exact;
  exact.append(m_buffer.cdata(), length);
  return exact.save(path);
}

// ---- the row reader ----------------------------------------------------------

bool bmp_istream::open(const pathname& path, bool plain) {
  // Everything from an earlier file is reset first, so a failed open leaves empty headers and zero
  // sizes.
  m_file.close();
  m_bf = const_bmp_file_header();
  m_bi = const_bmp_info_header();
  m_width = m_height = 0;
  if (!m_file.open(path, u"rb", plain)) return false;
  m_header.resize(bmp_headers_size, 1);
  unsigned char* p = m_header.data();
  if (m_file.read(p, bmp_headers_size) != static_cast<int>(bmp_headers_size) || p[0] != 'B' || p[1] != 'M') {
    m_file.close();
    return false;
  }
  // The views point into m_header, so they are set only after it has been resized and filled.
  // Width and height are taken over unchecked; read_rows() refuses a width that is not positive.
  m_bf = const_bmp_file_header(m_header.cdata());
  m_bi = const_bmp_info_header(m_header.cdata() + bmp_file_header_size);
  m_width = m_bi.width();
  m_height = m_bi.height();
  return true;
}

// Reads count padded rows starting at row first, in file order. The range is not compared with the
// height; rows past the end of the file show up as a short read and give false.
bool bmp_istream::read_rows(xbuffer& out, int first, int count) {
  if (!m_file || first < 0 || count < 0 || m_width <= 0) return false;
  const uint64_t stride = bmp_stride(m_bi.bit_count(), static_cast<uint32_t>(m_width));
  const uint64_t length = stride * static_cast<uint64_t>(count);
  // Rows are read in pieces of one int each; a run beyond that is not a file's.
  if (length > 0x7FFFFFFFull || length > xbuffer::max_size) return false;
  // With pixels at 54 and a stride of 16, row 3 starts at 54 + 48 = 102.
  const uint64_t at = m_bf.pixel_offset() + stride * static_cast<uint64_t>(first);
  if (at > static_cast<uint64_t>(INT64_MAX)) return false;
  if (!m_file.seek64(static_cast<int64_t>(at), SEEK_SET)) return false;
  unsigned char* p = out.resize(length, 1);
  // Zero rows succeed with out resized to nothing, as long as the seek worked.
  if (length == 0) return true;
  return m_file.read(p, static_cast<uint32_t>(length)) == static_cast<int>(length);
}

}  // namespace Kelo
