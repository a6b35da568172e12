#pragma once
// Kelo::image_buffer: the system's one in-memory image. Its bytes are a
// complete BMP file image held in one shared xbuffer: copies share the bytes,
// and a write through any copy first makes that copy's bytes private.
#include <cstdint>
#include <memory>

#include "kernel/foundation/xbuffer.h"
#include "kernel/foundation/value_types.h"
#include "kernel/imaging/bmp_header.h"
#include "kernel/imaging/image_icon.h"
#include "kernel/kelobase_export.h"
#include "kernel/xml/profile_file.h"  // size2i

namespace Kelo {

class binary_resource;

// The Windows error number of data that is not an image this system reads.
inline constexpr uint32_t image_error_bad_format = 11;

// Flags of image_buffer::load.
enum image_load_flag : int {
  load_gray = 1,          // grey images stay 8-bit (16-bit for grey and alpha PNGs)
  load_no_alpha = 2,      // drop alpha: 32-bit results become 24-bit
  load_texture_size = 4,  // refuse sizes that are not texture sizes
  load_rgb_order = 8,     // keep decoded R,G,B order (file type "MB")
  load_palette = 16,      // a palette PNG stays 8-bit: its indexes, with its PLTE as the colour table
};

class KELOBASE_API image_buffer {
 public:
  image_buffer() = default;
  image_buffer(const image_buffer& other) noexcept = default;
  // Moving shares like copying: the source keeps its image.
  image_buffer(image_buffer&& other) noexcept : m_data(other.m_data) {}
  image_buffer& operator=(const image_buffer& other) noexcept = default;
  image_buffer& operator=(image_buffer&& other) noexcept {
    m_data = other.m_data;
    return *this;
  }
  ~image_buffer() = default;

  bool empty() const noexcept { return m_data.empty(); }
  // The whole BMP file image.
  const xbuffer& buffer() const noexcept { return m_data; }
  // Takes `bytes` as this image's block, shared, unchecked.
  void assign(const xbuffer& bytes) noexcept { m_data = bytes; }
  void clear() noexcept { m_data.clear(); }

  // Headers and pixels. The writable forms first make the bytes private.
  bmp_file_header bf() { return bmp_file_header(m_data.data()); }
  const_bmp_file_header bf() const noexcept { return const_bmp_file_header(m_data.cdata()); }
  bmp_info_header bi() { return bmp_info_header(m_data.data() + bmp_file_header_size); }
  const_bmp_info_header bi() const noexcept { return const_bmp_info_header(m_data.cdata() + bmp_file_header_size); }
  unsigned char* pixels();
  const unsigned char* pixels() const noexcept;
  uint32_t scanline_bytes() const noexcept;
  // Convenience reads of the info header; 0 for the empty image.
  int width() const noexcept;
  int height() const noexcept;
  int bit_count() const noexcept;

  // A blank image (pixels not initialised). 1 byte per pixel gets the grey
  // ramp palette. False only when memory runs out or the image would not fit a
  // BMP file (4 GiB).
  bool create(const size2i& size, int bytes_per_pixel);
  bool create8(const size2i& size) { return create(size, 1); }
  bool create16(const size2i& size) { return create(size, 2); }
  bool create24(const size2i& size) { return create(size, 3); }
  bool create32(const size2i& size) { return create(size, 4); }

  // Decoding. The size is used by the icon decoder to choose among the
  // images of an icon file. On failure the last error is 11 (bad format) or
  // 14 (out of memory) and the content of this image is unspecified.
  bool load(const xbuffer& data, int flags);
  bool load(const xbuffer& data, const size2i& size, int flags);
  bool load(const pathname& path, int flags);
  bool load(const pathname& path, const size2i& size, int flags);
  bool load(const void* data, uint64_t length, int flags);
  bool load(const void* data, uint64_t length, const size2i& size, int flags);
  bool load(const binary_resource& resource, int flags);
  bool load(const binary_resource& resource, const size2i& size, int flags);
  bool load(const void* module, const char* name, const char* type, int flags);
  bool load(const void* module, const char* name, const char* type, const size2i& size, int flags);
  bool load(const void* module, unsigned id, const char* type, int flags);
  bool load(const void* module, unsigned id, const char* type, const size2i& size, int flags);
  bool load(const void* module, const char16_t* name, const char16_t* type, int flags);
  bool load(const void* module, const char16_t* name, const char16_t* type, const size2i& size, int flags);
  bool load(const void* module, unsigned id, const char16_t* type, int flags);
  bool load(const void* module, unsigned id, const char16_t* type, const size2i& size, int flags);

  // New images made from this one (the empty image when impossible).
  image_buffer resize_image(unsigned width, unsigned height) const;
  image_buffer resize_image(int x, int y, unsigned width, unsigned height, unsigned new_width,
                            unsigned new_height) const;
  image_buffer trim(int x, int y, unsigned width, unsigned height) const;
  image_buffer rotate(angle_2<double> angle, color_4<unsigned char> colour) const;
  // An icon of the given size (32 x 32 is the system's default), owned by
  // the caller; nullptr when impossible.
  std::unique_ptr<image_icon> create_icon(unsigned size = 32) const { return create_icon(size, size); }
  std::unique_ptr<image_icon> create_icon(unsigned width, unsigned height) const;

  // Both counts of set bits 1, or both 2 with bit 1 set in both.
  static bool is_texture_size(int width, int height) noexcept;

 private:
  xbuffer m_data;
};

// The decoders refuse images above this many pixels on the calling thread (0:
// no limit but the 4 GiB of a BMP file). For fuzzing, where a few header bytes
// must not ask for gigabytes.
KELOBASE_API void set_image_pixel_limit(uint64_t pixels) noexcept;
KELOBASE_API uint64_t image_pixel_limit() noexcept;

// A limit for one decode on this thread: the stricter of the one in force and
// the given one, and the one in force again when the scope ends.
class scoped_image_pixel_limit {
 public:
  explicit scoped_image_pixel_limit(uint64_t pixels) noexcept : m_previous(image_pixel_limit()) {
    set_image_pixel_limit(m_previous && m_previous < pixels ? m_previous : pixels);
  }
  ~scoped_image_pixel_limit() { set_image_pixel_limit(m_previous); }
  scoped_image_pixel_limit(const scoped_image_pixel_limit&) = delete;
  scoped_image_pixel_limit& operator=(const scoped_image_pixel_limit&) = delete;

 private:
  uint64_t m_previous;
};

}  // namespace Kelo
