// New images from an existing one: bilinear resampling (whole or a
// rectangle), exact trimming, rotation, and icons.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "kernel/imaging/image_codec.h"
#include "kernel/imaging/image_icon.h"

namespace Kelo {

namespace {

// Builds new images from an existing one, which stays unchanged. view_of reads the source's
// geometry and checks that its rows lie inside the buffer; make_like then allocates a result with
// the same headers and palette and a new size. Resizing and rotation go from each output pixel
// back to a source position, which axis and blend turn into a bilinear sample, while trimming
// copies bytes. Rows are stored bottom-up, so a y counted from the top is turned over first.
struct source_view {
  const unsigned char* pixels = nullptr;
  uint32_t offset = 0;
  int width = 0;
  int height = 0;
  unsigned bits = 0;
  uint64_t stride = 0;
};

// The source's geometry, when its rows lie inside its bytes.
bool view_of(const image_buffer& img, source_view& v) {
  const xbuffer& b = img.buffer();
  if (b.size() < bmp_headers_size) return false;
  v.offset = img.bf().pixel_offset();
  v.width = img.bi().width();
  v.height = img.bi().height();
  v.bits = img.bi().bit_count();
  // The offset must clear both headers, because make_like copies that many bytes and then writes
  // the new size into the info header among them. A negative height marks top-down rows in a BMP,
  // which the bottom-up row arithmetic here cannot take.
  if (v.width < 0 || v.height < 0 || v.offset < bmp_headers_size) return false;
  v.stride = bmp_stride(v.bits, static_cast<uint64_t>(v.width));
  if (v.offset + v.stride * static_cast<uint64_t>(v.height) > b.size()) return false;
  v.pixels = b.cdata() + v.offset;
  return true;
}

// A result with the source's headers and palette and a new size; false when
// it would not fit a BMP file or memory runs out.
bool make_like(const image_buffer& src, const source_view& v, uint64_t width, uint64_t height, image_buffer& out) {
  if (width > 0x7FFFFFFF || height > 0x7FFFFFFF) return false;
  const uint64_t length = v.offset + bmp_stride(v.bits, width) * height;
  if (length > 0xFFFFFFFFull || length > xbuffer::max_size) return false;
  try {
    xbuffer bytes(length, 1);
    unsigned char* p = bytes.data();
    // Copies all that precedes the pixels, any gap included, so the source's pixel offset holds
    // for the result too.
    std::memcpy(p, src.buffer().cdata(), v.offset);
    bmp_info_header bi(p + bmp_file_header_size);
    bi.set_width(static_cast<int32_t>(width));
    bi.set_height(static_cast<int32_t>(height));
    // Padding zeroed, as the decoders leave it.
    const uint64_t stride = bmp_stride(v.bits, width), used = (width * v.bits + 7) / 8;
    // Width 3 at 24 bits uses 9 bytes of a 12-byte row, so 3 are cleared.
    if (stride > used)
      for (uint64_t r = 0; r < height; ++r) std::memset(p + v.offset + r * stride + used, 0, stride - used);
    out.assign(bytes);
    return true;
  } catch (...) {
    return false;
  }
}

// At these depths a pixel is whole bytes, which blend weights as separate channels; at 1 or 4 bits
// several pixels share a byte.
bool resamplable(unsigned bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// The edge rule: -1 reads sample 0, n reads n - 1; further out is none (-1).
inline int64_t edge(int64_t c, int64_t n) {
  if (c >= 0 && c < n) return c;
  if (c == -1) return 0;
  if (c == n) return n - 1;
  return -1;
}

// One axis of a sample position: the two neighbours and the weight of the second.
struct axis_sample {
  int64_t i0, i1;
  int f;
};

// With n = 3, position 2.75 gives sample 2 twice and weight 192; position -1.5 gives none and
// sample 0 with weight 128. Floor, unlike a cast, rounds negative positions down, which keeps the
// weight from going negative.
inline axis_sample axis(double pos, int64_t n) {
  const double p0 = std::floor(pos);
  const int64_t c0 = static_cast<int64_t>(p0);
  return axis_sample{edge(c0, n), edge(c0 + 1, n), static_cast<int>((pos - p0) * 256)};
}

// Bilinear sample of `bytes` channels from integer weights of 1/256.
inline void blend(const source_view& v, unsigned bytes, const axis_sample& ax, const axis_sample& ay,
                  unsigned char* dst) {
  // A neighbour ruled out by edge stays null and counts as 0 in each channel, so the image fades
  // to zero past its border.
  const unsigned char* row0 = ay.i0 >= 0 ? v.pixels + v.stride * static_cast<uint64_t>(ay.i0) : nullptr;
  const unsigned char* row1 = ay.i1 >= 0 ? v.pixels + v.stride * static_cast<uint64_t>(ay.i1) : nullptr;
  const unsigned char* p00 = row0 && ax.i0 >= 0 ? row0 + ax.i0 * bytes : nullptr;
  const unsigned char* p10 = row0 && ax.i1 >= 0 ? row0 + ax.i1 * bytes : nullptr;
  const unsigned char* p01 = row1 && ax.i0 >= 0 ? row1 + ax.i0 * bytes : nullptr;
  const unsigned char* p11 = row1 && ax.i1 >= 0 ? row1 + ax.i1 * bytes : nullptr;
  const int fx = ax.f, fy = ay.f;
  for (unsigned c = 0; c < bytes; ++c) {
    const int a00 = p00 ? p00[c] : 0, a10 = p10 ? p10[c] : 0, a01 = p01 ? p01[c] : 0, a11 = p11 ? p11[c] : 0;
    // Halfway between 100 and 200 in one row (fx 128, fy 0) this is 256 * 38400 / 65536 = 150. The
    // sum peaks at 255 * 65536, which fits an int.
    dst[c] = static_cast<unsigned char>(
        (fy * (fx * a11 + (256 - fx) * a01) + (256 - fy) * (fx * a10 + (256 - fx) * a00)) / 65536);
  }
}

// Output pixel (j, i) samples at (x0 + j * sx, y0 + i * sy).
image_buffer resample(const image_buffer& src, const source_view& v, unsigned new_w, unsigned new_h, double x0,
                      double sx, double y0, double sy) {
  image_buffer out;
  if (!make_like(src, v, new_w, new_h, out)) return image_buffer();
  const unsigned bytes = v.bits / 8;
  std::vector<axis_sample> columns(new_w);
  // Column positions are the same for each row, so they are worked out once. From 2 to 4 columns,
  // sx is 0.5 and the positions are 0, 0.5, 1 and 1.5.
  for (unsigned j = 0; j < new_w; ++j) columns[j] = axis(x0 + j * sx, v.width);
  const uint32_t stride = out.scanline_bytes();
  unsigned char* pixels = out.pixels();
  for (unsigned i = 0; i < new_h; ++i) {
    const axis_sample ay = axis(y0 + i * sy, v.height);
    unsigned char* dst = pixels + static_cast<uint64_t>(stride) * i;
    for (unsigned j = 0; j < new_w; ++j, dst += bytes) blend(v, bytes, columns[j], ay, dst);
  }
  return out;
}

}  // namespace

image_buffer image_buffer::resize_image(unsigned width, unsigned height) const {
  source_view v;
  if (width == 0 || height == 0 || !view_of(*this, v) || !resamplable(v.bits)) return image_buffer();
  return resample(*this, v, width, height, 0, static_cast<double>(v.width) / width, 0,
                  static_cast<double>(v.height) / height);
}

image_buffer image_buffer::resize_image(int x, int y, unsigned width, unsigned height, unsigned new_width,
                                        unsigned new_height) const {
  source_view v;
  if (new_width == 0 || new_height == 0 || !view_of(*this, v) || !resamplable(v.bits)) return image_buffer();
  // The region's lowest stored row: image height 100, y 10 and height 30 give 60. It may be
  // negative, hence the conversion to double before subtracting; samples well outside the image
  // become zero.
  const double bottom = static_cast<double>(v.height) - y - static_cast<double>(height);
  return resample(*this, v, new_width, new_height, x, static_cast<double>(width) / new_width, bottom,
                  static_cast<double>(height) / new_height);
}

image_buffer image_buffer::trim(int x, int y, unsigned width, unsigned height) const {
  source_view v;
  if (width == 0 || height == 0 || !view_of(*this, v)) return image_buffer();
  const int64_t W = v.width, H = v.height;
  // The start is clamped first and the size then cut to what remains, so x = -5 with width 10
  // yields columns 0 to 9. A start at or past the far edge leaves size 0: headers without pixels.
  const int64_t cx = std::clamp<int64_t>(x, 0, W);
  const int64_t cw = std::min<int64_t>(width, W - cx);
  const int64_t cy = std::clamp<int64_t>(y, 0, H);
  const int64_t ch = std::min<int64_t>(height, H - cy);
  image_buffer out;
  if (!make_like(*this, v, static_cast<uint64_t>(cw), static_cast<uint64_t>(ch), out)) return image_buffer();
  const uint64_t start = static_cast<uint64_t>(cx) * v.bits / 8;
  const uint64_t length = (static_cast<uint64_t>(cw) * v.bits + 7) / 8;
  const uint32_t stride = out.scanline_bytes();
  unsigned char* dst = out.pixels();
  for (int64_t k = 0; k < ch; ++k) {
    // With H 100, cy 10 and ch 30, k runs over source rows 60 to 89.
    const unsigned char* src = v.pixels + v.stride * static_cast<uint64_t>(H - cy - ch + k) + start;
    std::memcpy(dst + static_cast<uint64_t>(stride) * static_cast<uint64_t>(k), src, length);
  }
  return out;
}

image_buffer image_buffer::rotate(angle_2<double> angle, color_4<unsigned char>) const {
  source_view v;
  if (!view_of(*this, v) || !resamplable(v.bits)) return image_buffer();
  const double s = std::fabs(std::sin(angle.value)), c = std::fabs(std::cos(angle.value));
  // The bounding box of the turned image: 100 by 100 at an eighth of a turn needs 141.4, so 142
  // each way.
  const double nw = std::ceil(v.width * c + v.height * s), nh = std::ceil(v.width * s + v.height * c);
  // The negated test also refuses NaN, which an infinite angle produces and whose conversion to
  // unsigned is undefined.
  if (!(nw >= 0 && nh >= 0 && nw < 0x7FFFFFFF && nh < 0x7FFFFFFF)) return image_buffer();
  const unsigned new_w = static_cast<unsigned>(nw), new_h = static_cast<unsigned>(nh);
  image_buffer out;
  if (!make_like(*this, v, new_w, new_h, out)) return image_buffer();
  // The angle is negated because each output offset from the centre is turned back into the
  // source, which leaves no holes in the result.
  const double sn = std::sin(-angle.value), cs = std::cos(-angle.value);
  const unsigned bytes = v.bits / 8;
  const uint32_t stride = out.scanline_bytes();
  unsigned char* pixels = out.pixels();
  for (unsigned i = 0; i < new_h; ++i) {
    const double dy = i - new_h / 2.0;
    unsigned char* dst = pixels + static_cast<uint64_t>(stride) * i;
    for (unsigned j = 0; j < new_w; ++j, dst += bytes) {
      const double dx = j - new_w / 2.0;
      const double x = dx * cs - dy * sn + v.width / 2.0, y = dx * sn + dy * cs + v.height / 2.0;
      blend(v, bytes, axis(x, v.width), axis(y, v.height), dst);
    }
  }
  return out;
}

std::unique_ptr<image_icon> image_buffer::create_icon(unsigned width, unsigned height) const {
  source_view v;
  if (empty() || !view_of(*this, v) || width == 0 || height == 0) return nullptr;
  try {
    // An image already of the right size skips resampling, and with it the depth limits of
    // resize_image.
    image_buffer copy = static_cast<uint64_t>(v.width) == width && static_cast<uint64_t>(v.height) == height
                            ? *this
                            : resize_image(width, height);
    source_view c;
    if (!view_of(copy, c)) return nullptr;
    // Colour rows, then an all-opaque AND mask unless alpha gives the transparency.
    xbuffer bytes(copy.buffer());
    bytes.resize(c.offset + c.stride * static_cast<uint64_t>(c.height), 1);
    if (c.bits != 32) {
      // One bit per pixel in rows padded to 4 bytes: width 48 needs 6 bytes, padded to 8, so 48
      // rows take 384.
      const uint64_t mask = (((static_cast<uint64_t>(c.width) + 7) / 8 + 3) & ~uint64_t{3}) * static_cast<uint64_t>(c.height);
      const uint64_t at = bytes.size();
      std::memset(bytes.resize(at + mask, 1) + at, 0, mask);
    }
    // Taken after the resizes, since they can move the bytes it points into.
    bmp_info_header bi(bytes.data() + bmp_file_header_size);
    // Icon headers count colour and mask rows together: 32 rows are written as 64.
    bi.set_height(2 * c.height);
    if (bytes.size() - bmp_file_header_size >= (1ull << 32)) return nullptr;
    xbuffer resource;
    resource.append(bytes.cdata() + bmp_file_header_size, bytes.size() - bmp_file_header_size);
    return std::make_unique<image_icon>(resource, static_cast<int>(width), static_cast<int>(height));
  } catch (...) {
    return nullptr;
  }
}

}  // namespace Kelo
