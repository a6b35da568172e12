// The image buffer: creation, accessors, the load family and the dispatcher
// that picks a decoder from the first bytes.
#include "kernel/imaging/image_buffer.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <new>

#include "kernel/foundation/binary_resource.h"
#include "kernel/foundation/last_error.h"
#include "kernel/imaging/decode_budget.h"
#include "kernel/imaging/image_codec.h"

namespace Kelo {

namespace {

// Builds images as complete BMP files in memory and fills them from encoded data. The load
// overloads narrow down to decode_image, which marks the thread as decoding, lets pick_decoder
// choose by the first bytes and turns a failure into a last error. image_fits applies the size
// limits, and make_image calls it before allocating, so creation and decoding share one set of
// checks. The pixel limit and the decode state belong to the thread, while the budget is shared by
// the process.
thread_local uint64_t t_pixel_limit = 0;
// Set while this thread runs a decode: only decodes are held to the budget.
thread_local bool t_decoding = false;
// Set when the budget refused the decode, so the failure reads as memory.
thread_local bool t_over_budget = false;
// Each limit is atomic by itself, not the two as a pair. They are read again at each check, so a
// change also reaches decodes already running.
std::atomic<uint64_t> g_budget_pixels{default_image_decode_budget.pixels};
std::atomic<uint64_t> g_budget_bytes{default_image_decode_budget.bytes};

constexpr unsigned char k_png_signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

}  // namespace

void set_image_pixel_limit(uint64_t pixels) noexcept { t_pixel_limit = pixels; }
uint64_t image_pixel_limit() noexcept { return t_pixel_limit; }

void set_image_decode_budget(const image_decode_budget& budget) noexcept {
  g_budget_pixels.store(budget.pixels);
  g_budget_bytes.store(budget.bytes);
}

image_decode_budget get_image_decode_budget() noexcept { return {g_budget_pixels.load(), g_budget_bytes.load()}; }

// A result of 0 means no limit, which covers both a thread that is not decoding and a byte budget
// of 0.
uint64_t image_decode_bytes_allowed() noexcept { return t_decoding ? g_budget_bytes.load() : 0; }

bool image_fits(uint64_t width, uint64_t height, unsigned bits, uint64_t header) noexcept {
  // Sides of at most 31 bits fit the signed header fields and keep the products below within 64
  // bits for depths up to 32.
  if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return false;
  if (t_pixel_limit && width * height > t_pixel_limit) return false;
  const uint64_t length = header + bmp_stride(bits, width) * height;
  // The BMP file header stores the length in 32 bits. 32768 x 32768 at 32 bits is 4 GiB before the
  // header and fails; at 24 bits it is 3 GiB and passes this test.
  if (length > 0xFFFFFFFFull) return false;
  if (t_decoding) {
    const uint64_t pixels = g_budget_pixels.load(), bytes = g_budget_bytes.load();
    // Reaching a limit exactly is allowed: under the default budget 10000 x 10000 passes and 10000
    // x 10001 does not. Only this refusal sets t_over_budget; a decoder that merely returns false
    // after one of the tests above is reported as a bad format.
    if ((pixels && width * height > pixels) || (bytes && length > bytes)) {
      t_over_budget = true;
      return false;
    }
  }
  return true;
}

// Throws std::bad_alloc for any size it refuses, and does so before the target is touched. On
// return the headers and row padding are set, but the pixels are left for the caller to fill.
void make_image(image_buffer& target, int width, int height, int bytes_per_pixel, uint16_t type) {
  const unsigned bits = 8u * static_cast<unsigned>(bytes_per_pixel);
  const uint32_t header = bytes_per_pixel == 1 ? bmp_grey_palette_headers_size : bmp_headers_size;
  if (width <= 0 || height <= 0 || !image_fits(static_cast<uint64_t>(width), static_cast<uint64_t>(height), bits, header))
    throw std::bad_alloc();
  const uint64_t length = header + bmp_stride(bits, static_cast<uint64_t>(width)) * static_cast<uint64_t>(height);
  if (length > xbuffer::max_size) throw std::bad_alloc();
  // Reuse the image's own block when it is not shared.
  xbuffer bytes(target.buffer());
  // Drops the target's own reference, since otherwise the block would count as shared by target
  // and bytes and could not be reused. If the resize then throws, the target stays empty.
  target.clear();
  unsigned char* p = bytes.resize(length, 1);
  write_bmp_headers(p, type, static_cast<uint32_t>(length), header, width, height, static_cast<uint16_t>(bits));
  // Row padding is zeroed so that images (and files written from them) do not
  // carry stale heap bytes.
  const uint64_t stride = bmp_stride(bits, static_cast<uint64_t>(width));
  // A 24-bit row of 5 pixels uses 15 bytes of a 16-byte stride, which leaves 1 byte to clear.
  const uint64_t used = static_cast<uint64_t>(width) * static_cast<uint64_t>(bytes_per_pixel);
  if (stride > used)
    for (uint64_t r = 0; r < static_cast<uint64_t>(height); ++r) std::memset(p + header + r * stride + used, 0, stride - used);
  // Entry i is the grey of level i, so a pixel byte is its own brightness. The 1024 bytes lie
  // between headers and pixels, which is why this depth takes the larger header size.
  if (bytes_per_pixel == 1) {
    for (unsigned i = 0; i < 256; ++i) {
      unsigned char* e = p + bmp_headers_size + 4 * i;
      e[0] = e[1] = e[2] = static_cast<unsigned char>(i);
      e[3] = 0;
    }
  }
  target.assign(bytes);
}

// ---- accessors -------------------------------------------------------------

unsigned char* image_buffer::pixels() {
  if (m_data.empty()) return nullptr;
  // data() may move the bytes to a private block, so the offset is read through the pointer it
  // returns. Pointers taken earlier from the const form may still refer to the shared block.
  unsigned char* p = m_data.data();
  return p + bmp_file_header(p).pixel_offset();
}

const unsigned char* image_buffer::pixels() const noexcept {
  if (m_data.empty()) return nullptr;
  return m_data.cdata() + bf().pixel_offset();
}

uint32_t image_buffer::scanline_bytes() const noexcept {
  // assign takes blocks unchecked, so one too short to hold the headers is treated like the empty
  // image.
  if (m_data.size() < bmp_headers_size) return 0;
  const_bmp_info_header h = bi();
  return static_cast<uint32_t>(bmp_stride(h.bit_count(), static_cast<uint32_t>(h.width())));
}

int image_buffer::width() const noexcept { return m_data.size() < bmp_headers_size ? 0 : bi().width(); }
int image_buffer::height() const noexcept { return m_data.size() < bmp_headers_size ? 0 : bi().height(); }
int image_buffer::bit_count() const noexcept { return m_data.size() < bmp_headers_size ? 0 : bi().bit_count(); }

bool image_buffer::create(const size2i& size, int bytes_per_pixel) {
  if (bytes_per_pixel < 1 || bytes_per_pixel > 4) {
    set_last_error(win_error::invalid_parameter);
    return false;
  }
  try {
    // A size that is zero, negative or over the thread's pixel limit also ends as out of memory,
    // and then the old image is kept.
    make_image(*this, size.cx, size.cy, bytes_per_pixel);
    return true;
  } catch (...) {
    set_last_error(win_error::outofmemory);
    return false;
  }
}

bool image_buffer::is_texture_size(int width, int height) noexcept {
  const unsigned w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);
  const int pw = std::popcount(w), ph = std::popcount(h);
  if (pw == 1 && ph == 1) return true;
  // The second form is a power of two plus 2 on both sides: 66 x 130 passes, 64 x 66 does not.
  return pw == 2 && ph == 2 && (w & 2) && (h & 2);
}

// ---- dispatch --------------------------------------------------------------

namespace {

bool pick_decoder(const image_source& s, image_buffer& target, const size2i* size, int flags) {
  const uint64_t n = s.size;
  const unsigned char* d = s.data;
  if (n < 2 || !d) return false;
  const unsigned char b0 = d[0], b1 = d[1];
  if (b0 == 0 && b1 == 0) {
    // Either test is enough, so 00 00 02 00 goes to the icon decoder as well, which checks the
    // directory itself.
    if ((n > 4 && d[2] == 1) || (n >= 4 && d[3] == 0)) return decode_ico(s, target, size, flags);
  } else if (b0 == 'B' && b1 == 'M') {
    return decode_bmp(s, target, flags);
  } else if ((b0 == 'I' && b1 == 'I') || (b0 == 'M' && b1 == 'M')) {
    return decode_tiff(s, target, flags);
  } else if (b0 == 0xFF && b1 == 0xD8) {
    return decode_jpeg(s, target, flags);
  }
  // Data shorter than the signature is compared only as far as it goes, so a truncated PNG still
  // reaches its decoder and fails there.
  const size_t k = n < 8 ? static_cast<size_t>(n) : 8;
  if (std::memcmp(d, k_png_signature, k) == 0) return decode_png(s, target, flags);
  if (n >= 3 && d[0] == 'G' && d[1] == 'I' && d[2] == 'F') return decode_gif(s, target, flags);
  return false;
}

}  // namespace

bool decode_image(const image_source& source, image_buffer& target, const size2i* size, int flags) {
  // Saves the outer state before setting its own, so a nested decode does not lift the budget from
  // the one around it. The refusal flag is cleared at the start, or an earlier refusal would
  // mislabel this failure. Standing outside the try block, the scope ends on each way out, after
  // the error is set.
  struct decoding_scope {
    bool outer = t_decoding;
    decoding_scope() {
      t_decoding = true;
      t_over_budget = false;
    }
    ~decoding_scope() { t_decoding = outer; }
  } scope;
  try {
    if (pick_decoder(source, target, size, flags)) return true;
    set_last_error(t_over_budget ? win_error::outofmemory : image_error_bad_format);
  } catch (...) {
    set_last_error(win_error::outofmemory);
  }
  return false;
}

// ---- the load family -------------------------------------------------------

namespace {

bool load_xbuffer(image_buffer& target, const xbuffer& data, const size2i* size, int flags) {
  xbuffer keep(data);  // the data may be the target's own block
  // Handing over keep lets a decoder share the block instead of copying it. The extra reference
  // also stops make_image from reusing the block while it is still being read.
  return decode_image(image_source{keep.cdata(), keep.size(), &keep}, target, size, flags);
}

bool load_file(image_buffer& target, const pathname& path, const size2i* size, int flags) {
  xbuffer bytes;
  // An unreadable file fails before decode_image, so no last error is set here.
  if (!bytes.load(path)) return false;
  return load_xbuffer(target, bytes, size, flags);
}

bool load_memory(image_buffer& target, const void* data, uint64_t length, const size2i* size, int flags) {
  // Plain memory has no xbuffer to share, hence the null holder; the bytes must stay valid until
  // the call returns.
  return decode_image(image_source{static_cast<const unsigned char*>(data), length, nullptr}, target, size, flags);
}

bool load_resource(image_buffer& target, const binary_resource& r, const size2i* size, int flags) {
  if (!r) return false;
  return load_memory(target, r.data(), r.size(), size, flags);
}

}  // namespace

bool image_buffer::load(const xbuffer& data, int flags) { return load_xbuffer(*this, data, nullptr, flags); }
// The size travels as a pointer so that null can stand for no request, in which case the icon
// decoder uses its default.
bool image_buffer::load(const xbuffer& data, const size2i& size, int flags) {
  return load_xbuffer(*this, data, &size, flags);
}
bool image_buffer::load(const pathname& path, int flags) { return load_file(*this, path, nullptr, flags); }
bool image_buffer::load(const pathname& path, const size2i& size, int flags) {
  return load_file(*this, path, &size, flags);
}
bool image_buffer::load(const void* data, uint64_t length, int flags) {
  return load_memory(*this, data, length, nullptr, flags);
}
bool image_buffer::load(const void* data, uint64_t length, const size2i& size, int flags) {
  return load_memory(*this, data, length, &size, flags);
}
bool image_buffer::load(const binary_resource& resource, int flags) {
  return load_resource(*this, resource, nullptr, flags);
}
bool image_buffer::load(const binary_resource& resource, const size2i& size, int flags) {
  return load_resource(*this, resource, &size, flags);
}
// The temporary binary_resource lives until the end of the full expression, so its bytes outlast
// the decode. The overloads below depend on this too.
bool image_buffer::load(const void* module, const char* name, const char* type, int flags) {
  return load_resource(*this, binary_resource(module, name, type), nullptr, flags);
}
bool image_buffer::load(const void* module, const char* name, const char* type, const size2i& size, int flags) {
  return load_resource(*this, binary_resource(module, name, type), &size, flags);
}
bool image_buffer::load(const void* module, unsigned id, const char* type, int flags) {
  return load_resource(*this, binary_resource(module, id, type), nullptr, flags);
}
bool image_buffer::load(const void* module, unsigned id, const char* type, const size2i& size, int flags) {
  return load_resource(*this, binary_resource(module, id, type), &size, flags);
}
bool image_buffer::load(const void* module, const char16_t* name, const char16_t* type, int flags) {
  return load_resource(*this, binary_resource(module, name, type), nullptr, flags);
}
bool image_buffer::load(const void* module, const char16_t* name, const char16_t* type, const size2i& size,
                        int flags) {
  return load_resource(*this, binary_resource(module, name, type), &size, flags);
}
bool image_buffer::load(const void* module, unsigned id, const char16_t* type, int flags) {
  return load_resource(*this, binary_resource(module, id, type), nullptr, flags);
}
bool image_buffer::load(const void* module, unsigned id, const char16_t* type, const size2i& size, int flags) {
  return load_resource(*this, binary_resource(module, id, type), &size, flags);
}

}  // namespace Kelo
