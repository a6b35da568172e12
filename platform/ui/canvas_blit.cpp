// Pictures on the canvas: icons, copies between canvases with raster
// operations, stretching (nearest pixels, or averaged with HALFTONE), DIB
// bits and alpha blending.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_set>

#include "platform/ui/canvas_internal.h"

namespace kwin {

namespace {

using ops = canvas_ops;

// What an HICON made here points to. The handle is the record's own address, and the record owns
// its cairo surface until DestroyIcon.
struct icon_record {
  int width = 0, height = 0;
  cairo_surface_t* surface = nullptr;  // premultiplied ARGB32
};

// Guards live_icons. Being a function-local static it is constructed on first use, so icons can
// also be made while other statics are being initialised.
std::mutex& icon_mutex() {
  static std::mutex m;
  return m;
}
// The addresses of the icon records that exist. Look-ups compare the handle by address only, so a
// cursor handle or a stale one is never dereferenced as an icon_record. Hold icon_mutex around
// each use.
std::unordered_set<const void*>& live_icons() {
  static std::unordered_set<const void*> s;
  return s;
}

// Returns null for a handle that is not registered. The lock covers the look-up alone: the record
// still belongs to the icon, so the result must not be used after DestroyIcon.
const icon_record* find_icon(HICON icon) {
  std::lock_guard<std::mutex> lock(icon_mutex());
  return live_icons().count(icon) ? static_cast<const icon_record*>(icon) : nullptr;
}

// Pixels of a rectangle as 0xAARRGGBB words (premultiplied), row after row.
struct pixel_block {
  int width = 0, height = 0;
  std::vector<std::uint32_t> px;
  // There is no row padding and no bounds check; callers keep x and y inside the block.
  std::uint32_t at(int x, int y) const { return px[std::size_t(y) * width + x]; }
};

// The source canvas's device pixels of a rectangle (clipped to the source by
// the caller); alpha 255 unless `with_alpha` and the source is a 32-bit DIB
// section, whose alpha bytes and colours come from its bits.
bool read_source(const canvas& source, const RECT& d, bool with_alpha, pixel_block& out) {
  // The pixels are copied out rather than referenced, so a blit whose source and destination are
  // the same canvas reads everything before it writes, and overlapping areas come out right.
  const canvas_target& t = ops::tg(source);
  // A canvas without an image, such as one over a PDF page, has no pixels to read, so blits from
  // it fail.
  if (!t.image) return false;
  out.width = d.right - d.left;
  out.height = d.bottom - d.top;
  out.px.resize(std::size_t(out.width) * out.height);
  bitmap_data* b = t.bitmap;
  if (with_alpha && b && b->dib && b->bit_count == 32) {
    bitmap_sync_bits(b);
    for (int y = 0; y < out.height; ++y) {
      // Rows of a bottom-up section are stored in reverse: with a height of 10, device row 0 is
      // stored row 9.
      const unsigned char* row = b->bits + b->stride * (b->top_down ? d.top + y : b->height - 1 - (d.top + y));
      const auto* in = reinterpret_cast<const std::uint32_t*>(row) + d.left;
      std::copy(in, in + out.width, out.px.begin() + std::ptrdiff_t(y) * out.width);
    }
    return true;
  }
  if (b) bitmap_prepare(b);
  cairo_surface_flush(t.image);
  const unsigned char* data = cairo_image_surface_get_data(t.image);
  const int stride = cairo_image_surface_get_stride(t.image);
  for (int y = 0; y < out.height; ++y) {
    const auto* in = reinterpret_cast<const std::uint32_t*>(data + std::int64_t(stride) * (d.top + y)) + d.left;
    // The top byte of the image's words carries no alpha, so it is replaced by 255 to make the
    // pixel opaque.
    for (int x = 0; x < out.width; ++x) out.px[std::size_t(y) * out.width + x] = 0xFF000000u | (in[x] & 0xFFFFFF);
  }
  return true;
}

// Resamples a block to width x height: nearest pixels, or the average of the
// covered source pixels (HALFTONE). Negative sizes mirror.
pixel_block resample(const pixel_block& src, int width, int height, bool mirror_x, bool mirror_y, bool average) {
  pixel_block out;
  out.width = width;
  out.height = height;
  out.px.resize(std::size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    const int yy = mirror_y ? height - 1 - y : y;
    const int y0 = int(std::int64_t(yy) * src.height / height);
    // At least one source row is covered even when enlarging, where the two rounded edges often
    // coincide. The columns get the same treatment. Shrinking 5 columns to 2 averages columns 0..1
    // and then 2..4, so no source pixel is left out or counted twice.
    const int y1 = std::max(y0 + 1, int(std::int64_t(yy + 1) * src.height / height));
    for (int x = 0; x < width; ++x) {
      const int xx = mirror_x ? width - 1 - x : x;
      const int x0 = int(std::int64_t(xx) * src.width / width);
      std::uint32_t v;
      if (!average) {
        // Samples at the centre of the destination pixel, in integers: the centre xx + 1/2 is
        // doubled to stay whole. Shrinking 4 columns to 2 picks columns 1 and 3; enlarging 2 to 4
        // picks 0, 0, 1, 1.
        const int sx = int((std::int64_t(xx) * 2 + 1) * src.width / (2 * std::int64_t(width)));
        const int sy = int((std::int64_t(yy) * 2 + 1) * src.height / (2 * std::int64_t(height)));
        v = src.at(std::min(sx, src.width - 1), std::min(sy, src.height - 1));
      } else {
        const int x1 = std::max(x0 + 1, int(std::int64_t(xx + 1) * src.width / width));
        std::uint64_t sum[4] = {0, 0, 0, 0};
        int n = 0;
        for (int j = y0; j < y1 && j < src.height; ++j)
          for (int i = x0; i < x1 && i < src.width; ++i, ++n) {
            const std::uint32_t p = src.at(i, j);
            for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
          }
        v = 0;
        // Adding n / 2 rounds to nearest: 10 and 11 average to (21 + 1) / 2 = 11. Alpha is
        // averaged like the colours, which is right for premultiplied words.
        for (int c = 0; c < 4; ++c) v |= std::uint32_t(n ? (sum[c] + n / 2) / n : 0) << (8 * c);
      }
      out.px[std::size_t(y) * width + x] = v;
    }
  }
  return out;
}

// Puts a block at a device point through the clip and a raster operation.
void put_block(canvas& c, int dx, int dy, const pixel_block& b, DWORD rop) {
  canvas_target& t = ops::tg(c);
  if (!t.cr || b.width <= 0 || b.height <= 0) return;
  ops::begin(c);
  if (t.image) {
    // Cairo needs a flush before its image memory is touched directly and a mark_dirty afterwards;
    // otherwise pending drawing or cached copies could disagree with the words written here.
    cairo_surface_flush(t.image);
    unsigned char* data = cairo_image_surface_get_data(t.image);
    const int stride = cairo_image_surface_get_stride(t.image);
    const paint brush = ops::brush_paint(c);
    // Bits 16 to 23 of the code are a truth table indexed by P, S and D, with P as the highest
    // index bit. The upper nibble answers for P = 1 and the lower for P = 0, so equal nibbles mean
    // the brush has no influence. SRCCOPY (0xCC) does not use it, MERGECOPY (0xC0) does.
    const bool uses_pattern = (((rop >> 16) & 0xFF) >> 4) != (((rop >> 16) & 0xFF) & 0xF);
    for (const RECT& r : ops::clip_rects(c, {dx, dy, dx + b.width, dy + b.height})) {
      for (int y = r.top; y < r.bottom; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::int64_t(stride) * y);
        // Shifted back by dx so that in[x] can be indexed with the device column, just like
        // row[x]; x = dx gives the first pixel of the block's row.
        const std::uint32_t* in = b.px.data() + std::size_t(y - dy) * b.width - dx;
        if (rop == SRCCOPY) {
          for (int x = r.left; x < r.right; ++x) row[x] = 0xFF000000u | (in[x] & 0xFFFFFF);
          continue;
        }
        for (int x = r.left; x < r.right; ++x) {
          std::uint32_t p = brush.colour;
          // Hatch lines are anchored at the brush origin, not at the block, so neighbouring blits
          // continue the same hatch.
          if (uses_pattern && brush.kind == paint::hatch)
            p = hatch_bit(brush.hatch_style, x - brush.org.x, y - brush.org.y) ? brush.colour : brush.bk;
          row[x] = 0xFF000000u | apply_rop3(rop, p, in[x] & 0xFFFFFF, row[x] & 0xFFFFFF);
        }
      }
    }
    cairo_surface_mark_dirty(t.image);
  } else {
    // The surface wraps the block's memory without copying it, so the block must outlive the
    // surface. Cairo only reads from it as a source, which is why the const_cast is acceptable.
    // RGB24 ignores the top byte.
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(b.px.data())), CAIRO_FORMAT_RGB24, b.width,
        b.height, b.width * 4);
    cairo_save(t.cr);
    ops::apply_clip(c);
    cairo_set_source_surface(t.cr, s, dx, dy);
    // The filter belongs to the pattern that cairo_set_source_surface has just created, so it has
    // to be set after that call.
    cairo_pattern_set_filter(cairo_get_source(t.cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(t.cr, dx, dy, b.width, b.height);
    cairo_fill(t.cr);
    cairo_restore(t.cr);
    cairo_surface_destroy(s);
  }
  ops::end(c);
}

// Source-over of premultiplied pixels with a constant alpha.
void blend_block(canvas& c, int dx, int dy, const pixel_block& b, int constant) {
  canvas_target& t = ops::tg(c);
  if (!t.cr || b.width <= 0 || b.height <= 0) return;
  ops::begin(c);
  if (t.image) {
    cairo_surface_flush(t.image);
    unsigned char* data = cairo_image_surface_get_data(t.image);
    const int stride = cairo_image_surface_get_stride(t.image);
    for (const RECT& r : ops::clip_rects(c, {dx, dy, dx + b.width, dy + b.height})) {
      for (int y = r.top; y < r.bottom; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::int64_t(stride) * y);
        const std::uint32_t* in = b.px.data() + std::size_t(y - dy) * b.width - dx;
        for (int x = r.left; x < r.right; ++x) {
          const std::uint32_t s = in[x], d = row[x];
          unsigned a = s >> 24;
          // The constant scales alpha and colours alike, which keeps the pixel premultiplied. An
          // opaque channel of 200 with constant 128 gives alpha 128 and colour 100; over a
          // destination of 50 the result is 100 + 25 = 125.
          if (constant != 255) a = (a * constant + 127) / 255;
          std::uint32_t v = 0xFF000000u;
          for (int k = 0; k < 3; ++k) {
            unsigned sc = (s >> (8 * k)) & 0xFF;
            if (constant != 255) sc = (sc * constant + 127) / 255;
            const unsigned dc = (d >> (8 * k)) & 0xFF;
            // The cap matters for words whose colour exceeds their alpha: the sum could pass 255
            // and carry into the next channel.
            v |= std::min(255u, sc + (dc * (255 - a) + 127) / 255) << (8 * k);
          }
          row[x] = v;
        }
      }
    }
    cairo_surface_mark_dirty(t.image);
  } else {
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(b.px.data())), CAIRO_FORMAT_ARGB32, b.width,
        b.height, b.width * 4);
    cairo_save(t.cr);
    ops::apply_clip(c);
    cairo_set_source_surface(t.cr, s, dx, dy);
    cairo_rectangle(t.cr, dx, dy, b.width, b.height);
    // cairo_paint_with_alpha covers the whole clip, so the clip is first narrowed to the block.
    cairo_clip(t.cr);
    cairo_paint_with_alpha(t.cr, constant / 255.0);
    cairo_restore(t.cr);
    cairo_surface_destroy(s);
  }
  ops::end(c);
}

// Applies the source canvas's own origins, which may differ from those of the destination. The
// result may reach outside the source; callers clip it or test it with inside().
RECT source_rect(const canvas& source, int sx, int sy, int w, int h) {
  const RECT d = ops::to_device(source, RECT{sx, sy, sx + w, sy + h});
  return d;
}

bool inside(const RECT& r, SIZE s) { return r.left >= 0 && r.top >= 0 && r.right <= s.cx && r.bottom <= s.cy; }

}  // namespace

// Returns null for a missing picture or a side outside 1..4096. The pixels are copied, so the
// caller may free its array at once. The handle must be released with DestroyIcon.
HICON CreateIconFromPixels(int width, int height, const std::uint32_t* argb) {
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096 || !argb) return nullptr;
  auto* r = new icon_record;
  r->width = width;
  r->height = height;
  r->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  unsigned char* data = cairo_image_surface_get_data(r->surface);
  const int stride = cairo_image_surface_get_stride(r->surface);
  // Copied row by row because cairo chooses the stride of its surface, while the input has no
  // padding.
  for (int y = 0; y < height; ++y)
    std::copy(argb + std::size_t(y) * width, argb + std::size_t(y + 1) * width,
              reinterpret_cast<std::uint32_t*>(data + std::int64_t(stride) * y));
  cairo_surface_mark_dirty(r->surface);
  // Registered last, so other threads can find the icon only once it is complete.
  std::lock_guard<std::mutex> lock(icon_mutex());
  live_icons().insert(r);
  return r;
}

HICON CreateIconFromBGRA(int width, int height, const std::uint8_t* rows, std::int64_t stride) {
  // The stride test also turns away negative strides, so bottom-up rows cannot be passed.
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096 || !rows || stride < std::int64_t(width) * 4)
    return nullptr;
  std::vector<std::uint32_t> px(std::size_t(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = rows + stride * y + 4 * x;
      const unsigned a = p[3];
      // Premultiplies with rounding: a channel of 200 at alpha 128 becomes 100, and at alpha 255
      // each value stays as it was.
      auto pre = [a](unsigned v) { return (v * a + 127) / 255; };
      px[std::size_t(y) * width + x] = (a << 24) | (pre(p[2]) << 16) | (pre(p[1]) << 8) | pre(p[0]);
    }
  return CreateIconFromPixels(width, height, px.data());
}

// Erasing under the lock decides who frees the record: of two calls with the same handle only the
// first gets past it, and the second returns false. The surface and record are then freed outside
// the lock, when no new look-up can find them.
bool DestroyIcon(HICON icon) {
  const icon_record* r;
  {
    std::lock_guard<std::mutex> lock(icon_mutex());
    if (!live_icons().erase(icon)) return false;
    r = static_cast<const icon_record*>(icon);
  }
  cairo_surface_destroy(r->surface);
  delete r;
  return true;
}

SIZE IconSize(HICON icon) {
  const icon_record* r = find_icon(icon);
  // Handles that are not registered as icons are taken for cursors.
  return r ? SIZE{r->width, r->height} : CursorSize(icon);
}

bool canvas::DrawIcon(int x, int y, HICON icon) { return DrawIconEx(x, y, icon, 0, 0, DI_NORMAL); }

bool canvas::DrawIconEx(int x, int y, HICON icon, int width, int height, UINT) {
  const icon_record* r = find_icon(icon);
  if (!r || !m_target->cr) return false;
  // A size of zero or less means the icon's own size, which is how DrawIcon asks for it; each side
  // is decided separately.
  if (width <= 0) width = r->width;
  if (height <= 0) height = r->height;
  const POINT d = ops::to_device(*this, x, y);
  ops::begin(*this);
  cairo_t* cr = m_target->cr;
  cairo_save(cr);
  ops::apply_clip(*this);
  // The clip is set before the scaling, so it is in device pixels. The translation must come
  // before the scaling, or the position would be scaled too: a 16-pixel icon drawn at 32 has a
  // factor of 2, and its corner must still land on d.
  cairo_rectangle(cr, d.x, d.y, width, height);
  cairo_clip(cr);
  cairo_translate(cr, d.x, d.y);
  cairo_scale(cr, double(width) / r->width, double(height) / r->height);
  cairo_set_source_surface(cr, r->surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
  ops::end(*this);
  return true;
}

bool canvas::BitBlt(int x, int y, int width, int height, const canvas* source, int sx, int sy, DWORD rop) {
  if (width <= 0 || height <= 0) return false;
  // Compares the truth table's entries for S = 1, shifted down two places, with those for S = 0;
  // if they match, the source has no influence. PATCOPY (0xF0) gives 0x30 both times and needs no
  // source, SRCCOPY (0xCC) gives 0x33 against 0 and does.
  const bool needs_source = (((rop >> 16) & 0xFF) >> 2 & 0x33) != (((rop >> 16) & 0xFF) & 0x33);
  if (!needs_source) {
    if (rop == PATCOPY || rop == PATINVERT || rop == DSTINVERT || rop == BLACKNESS || rop == WHITENESS)
      return PatBlt(x, y, width, height, rop);
  }
  if (!source) return false;
  RECT s = source_rect(*source, sx, sy, width, height);
  const SIZE ss = source->target_size();
  // Only the part of the source that exists is copied.
  RECT clipped{std::max(s.left, 0), std::max(s.top, 0), std::min(s.right, ss.cx), std::min(s.bottom, ss.cy)};
  // Nothing of the source remains, so nothing is drawn.
  if (clipped.right <= clipped.left || clipped.bottom <= clipped.top) return false;
  pixel_block b;
  if (!read_source(*source, clipped, false, b)) return false;
  // The destination moves by as much as was cut from the source's left and top. Copying 10 columns
  // from source x = -3 copies 7 and starts them at x + 3; the first three destination columns stay
  // untouched.
  const POINT d = ops::to_device(*this, x + (clipped.left - s.left), y + (clipped.top - s.top));
  put_block(*this, d.x, d.y, b, rop);
  return true;
}

bool canvas::StretchBlt(int x, int y, int width, int height, const canvas* source, int sx, int sy, int swidth,
                        int sheight, DWORD rop) {
  // Equal sizes need no resampling and follow BitBlt's rule of clipping at the source's edges. The
  // stretched path below instead refuses a source rectangle that is not wholly inside.
  if (width == swidth && height == sheight && width > 0 && height > 0)
    return BitBlt(x, y, width, height, source, sx, sy, rop);
  if (!source || width == 0 || height == 0 || swidth == 0 || sheight == 0) return false;
  bool mx = false, my = false;
  // Turns a negative extent into a positive one over the same span: x = 10 with width -4 becomes x
  // = 6 with width 4. Each negative extent flips the mirroring, so a negative source and a
  // negative destination width cancel out.
  if (width < 0) x += width, width = -width, mx = !mx;
  if (height < 0) y += height, height = -height, my = !my;
  if (swidth < 0) sx += swidth, swidth = -swidth, mx = !mx;
  if (sheight < 0) sy += sheight, sheight = -sheight, my = !my;
  const RECT s = source_rect(*source, sx, sy, swidth, sheight);
  if (!inside(s, source->target_size())) return false;
  pixel_block b;
  if (!read_source(*source, s, false, b)) return false;
  const pixel_block scaled = resample(b, width, height, mx, my, m_state->core.stretch == HALFTONE);
  const POINT d = ops::to_device(*this, x, y);
  put_block(*this, d.x, d.y, scaled, rop);
  return true;
}

int canvas::StretchDIBits(int x, int y, int width, int height, int sx, int sy, int swidth, int sheight,
                          const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  dib_view v;
  if (usage != DIB_RGB_COLORS || !make_dib_view(info, bits, v)) return 0;
  if (width == 0 || height == 0 || swidth == 0 || sheight == 0) return 0;
  bool mx = false, my = false;
  if (width < 0) x += width, width = -width, mx = !mx;
  if (height < 0) y += height, height = -height, my = !my;
  if (swidth < 0) sx += swidth, swidth = -swidth, mx = !mx;
  if (sheight < 0) sy += sheight, sheight = -sheight, my = !my;
  // A bottom-up DIB's origin is its lower-left corner.
  const int top = v.top_down ? sy : v.height - sy - sheight;
  // The rectangle must lie within the DIB, now counted from the top. In a bottom-up DIB of 10
  // rows, sy = 0 with sheight = 3 gives top = 7, the last three rows of the picture.
  if (sx < 0 || top < 0 || sx + swidth > v.width || top + sheight > v.height) return 0;
  pixel_block b;
  b.width = swidth;
  b.height = sheight;
  b.px.resize(std::size_t(swidth) * sheight);
  for (int j = 0; j < sheight; ++j)
    for (int i = 0; i < swidth; ++i) b.px[std::size_t(j) * swidth + i] = 0xFF000000u | v.pixel(sx + i, top + j);
  const pixel_block scaled = (width == swidth && height == sheight && !mx && !my)
                                 ? b
                                 : resample(b, width, height, mx, my, m_state->core.stretch == HALFTONE);
  const POINT d = ops::to_device(*this, x, y);
  put_block(*this, d.x, d.y, scaled, rop);
  // The number of source rows used, positive even if sheight was passed negative; 0 stands for
  // failure.
  return sheight;
}

int canvas::SetDIBitsToDevice(int x, int y, int width, int height, int sx, int sy, const void* bits,
                              const BITMAPINFO* info) {
  // Using one size for both source and destination means no stretching takes place, and failure is
  // again reported as 0.
  return StretchDIBits(x, y, width, height, sx, sy, width, height, bits, info, DIB_RGB_COLORS, SRCCOPY);
}

bool canvas::AlphaBlend(int x, int y, int width, int height, const canvas* source, int sx, int sy, int swidth,
                        int sheight, BLENDFUNCTION blend) {
  // Unlike StretchBlt, negative sizes are refused rather than mirrored.
  if (!source || width <= 0 || height <= 0 || swidth <= 0 || sheight <= 0 || blend.BlendOp != AC_SRC_OVER) return false;
  const RECT s = source_rect(*source, sx, sy, swidth, sheight);
  if (!inside(s, source->target_size())) return false;
  pixel_block b;
  if (!read_source(*source, s, blend.AlphaFormat & AC_SRC_ALPHA, b)) return false;
  if (!(blend.AlphaFormat & AC_SRC_ALPHA))
    for (auto& p : b.px) p |= 0xFF000000u;
  // Stretching here takes nearest pixels whatever the stretch mode, so HALFTONE has no effect on
  // blends.
  const pixel_block scaled = (width == swidth && height == sheight) ? b : resample(b, width, height, false, false, false);
  const POINT d = ops::to_device(*this, x, y);
  blend_block(*this, d.x, d.y, scaled, blend.SourceConstantAlpha);
  return true;
}

}  // namespace kwin
