#pragma once
// Little-endian access to the two headers at the start of a BMP file image.
// The headers are read and written field by field through these views, never
// overlaid as structs: the info header sits at offset 14, which is not aligned.
#include <cstdint>
#include <type_traits>

namespace Kelo {

namespace bmp_bytes {
inline uint16_t get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t get32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline void put16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
}  // namespace bmp_bytes

inline constexpr uint16_t bmp_type_bgr = 0x4D42;  // "BM"
inline constexpr uint16_t bmp_type_rgb = 0x424D;  // "MB": pixels in red, green, blue order
inline constexpr uint32_t bmp_file_header_size = 14;
inline constexpr uint32_t bmp_info_header_size = 40;
inline constexpr uint32_t bmp_headers_size = 54;
inline constexpr uint32_t bmp_grey_palette_headers_size = 1078;  // headers and 256 palette entries

// Bytes of one padded pixel row. In 64 bits: a width read from a file can make
// the 32-bit form wrap.
inline uint64_t bmp_stride(uint64_t bits, uint64_t width) { return ((bits * width + 7) / 8 + 3) & ~uint64_t{3}; }

// The file header (14 bytes): type, file size, reserved, pixel offset.
template <class Byte>
class basic_bmp_file_header {
 public:
  explicit basic_bmp_file_header(Byte* p = nullptr) : m_p(p) {}
  explicit operator bool() const { return m_p != nullptr; }
  Byte* bytes() const { return m_p; }

  uint16_t type() const { return bmp_bytes::get16(m_p); }
  uint32_t file_size() const { return bmp_bytes::get32(m_p + 2); }
  uint32_t reserved() const { return bmp_bytes::get32(m_p + 6); }
  uint32_t pixel_offset() const { return bmp_bytes::get32(m_p + 10); }

  void set_type(uint16_t v) const requires(!std::is_const_v<Byte>) { bmp_bytes::put16(m_p, v); }
  void set_file_size(uint32_t v) const requires(!std::is_const_v<Byte>) { bmp_bytes::put32(m_p + 2, v); }
  void set_reserved(uint32_t v) const requires(!std::is_const_v<Byte>) { bmp_bytes::put32(m_p + 6, v); }
  void set_pixel_offset(uint32_t v) const requires(!std::is_const_v<Byte>) { bmp_bytes::put32(m_p + 10, v); }

 private:
  Byte* m_p;
};

// The info header (40 bytes, BITMAPINFOHEADER layout).
template <class Byte>
class basic_bmp_info_header {
 public:
  explicit basic_bmp_info_header(Byte* p = nullptr) : m_p(p) {}
  explicit operator bool() const { return m_p != nullptr; }
  Byte* bytes() const { return m_p; }

  uint32_t size() const { return bmp_bytes::get32(m_p); }
  int32_t width() const { return static_cast<int32_t>(bmp_bytes::get32(m_p + 4)); }
  int32_t height() const { return static_cast<int32_t>(bmp_bytes::get32(m_p + 8)); }
  uint16_t planes() const { return bmp_bytes::get16(m_p + 12); }
  uint16_t bit_count() const { return bmp_bytes::get16(m_p + 14); }
  uint32_t compression() const { return bmp_bytes::get32(m_p + 16); }
  uint32_t image_size() const { return bmp_bytes::get32(m_p + 20); }
  uint32_t colors_used() const { return bmp_bytes::get32(m_p + 32); }
  uint32_t colors_important() const { return bmp_bytes::get32(m_p + 36); }

  void set_size(uint32_t v) const requires(!std::is_const_v<Byte>) { bmp_bytes::put32(m_p, v); }
  void set_width(int32_t v) const requires(!std::is_const_v<Byte>) {
    bmp_bytes::put32(m_p + 4, static_cast<uint32_t>(v));
  }
  void set_height(int32_t v) const requires(!std::is_const_v<Byte>) {
    bmp_bytes::put32(m_p + 8, static_cast<uint32_t>(v));
  }
  void set_planes(uint16_t v) const requires(!std::is_const_v<Byte>) { bmp_bytes::put16(m_p + 12, v); }
  void set_bit_count(uint16_t v) const requires(!std::is_const_v<Byte>) { bmp_bytes::put16(m_p + 14, v); }
  void set_compression(uint32_t v) const requires(!std::is_const_v<Byte>) { bmp_bytes::put32(m_p + 16, v); }
  void set_image_size(uint32_t v) const requires(!std::is_const_v<Byte>) { bmp_bytes::put32(m_p + 20, v); }
  void set_colors_used(uint32_t v) const requires(!std::is_const_v<Byte>) { bmp_bytes::put32(m_p + 32, v); }
  void set_colors_important(uint32_t v) const requires(!std::is_const_v<Byte>) {
    bmp_bytes::put32(m_p + 36, v);
  }

 private:
  Byte* m_p;
};

using bmp_file_header = basic_bmp_file_header<unsigned char>;
using const_bmp_file_header = basic_bmp_file_header<const unsigned char>;
using bmp_info_header = basic_bmp_info_header<unsigned char>;
using const_bmp_info_header = basic_bmp_info_header<const unsigned char>;

// Writes the two headers of an uncompressed image: type, file size, pixel
// offset, info size 40, width, height, planes 1, bits; every other field 0.
inline void write_bmp_headers(unsigned char* p, uint16_t type, uint32_t file_size, uint32_t pixel_offset,
                              int32_t width, int32_t height, uint16_t bits) {
  for (uint32_t i = 0; i < bmp_headers_size; ++i) p[i] = 0;
  bmp_file_header bf(p);
  bf.set_type(type);
  bf.set_file_size(file_size);
  bf.set_pixel_offset(pixel_offset);
  bmp_info_header bi(p + bmp_file_header_size);
  bi.set_size(bmp_info_header_size);
  bi.set_width(width);
  bi.set_height(height);
  bi.set_planes(1);
  bi.set_bit_count(bits);
}

}  // namespace Kelo
