/*
 * Implements reference-counted bitmaps drawn through cairo RGB24 surfaces, where a DIB section
 * also keeps its own pixel buffer in the caller's format. For a section, bitmap_prepare copies the
 * bits into the surface, bitmap_touched marks the surface as drawn on, and bitmap_sync_bits
 * converts the drawing back and lets the next prepare reread the bits. A mutex-guarded set lists
 * the loaded sections so that GdiFlush can sync them. Drawing code must call prepare before and
 * touched after, or it works on stale pixels or its output is lost. CBitmap owns one handle, and a
 * pattern brush takes a snapshot of the pixels.
 */
#include "platform/ui/bitmap.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "platform/ui/bitmap_internal.h"
#include "platform/ui/gdi_objects.h"

namespace kwin {

namespace {

std::mutex& dirty_mutex() {
  static std::mutex m;
  return m;
}
// DIB sections whose drawing copy holds their pixels: GdiFlush writes back
// those drawn into and lets every one read the bits again next time.
std::unordered_set<bitmap_data*>& dirty_set() {
  static std::unordered_set<bitmap_data*> s;
  return s;
}

std::uint32_t quad_rgb(const RGBQUAD& q) {
  return (std::uint32_t(q.rgbRed) << 16) | (std::uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
}

// Picks the entry with the smallest squared distance: (200,200,200) against black and white gives
// 120000 and 9075, so white. Ties keep the lower index, and an empty table gives 0.
int nearest_entry(const RGBQUAD* table, int count, std::uint32_t rgb) {
  int best = 0;
  long best_d = -1;
  const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  for (int i = 0; i < count; ++i) {
    const long dr = r - table[i].rgbRed, dg = g - table[i].rgbGreen, db = b - table[i].rgbBlue;
    const long d = dr * dr + dg * dg + db * db;
    if (best_d < 0 || d < best_d) best = i, best_d = d;
  }
  return best;
}

cairo_surface_t* new_rgb_surface(int w, int h) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  // cairo reports failure through an error surface, never a null pointer, so the status is tested
  // and callers get null instead.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return s;
}

}  // namespace

std::uint32_t dib_view::pixel(int x, int y) const {
  const unsigned char* p = row(y);
  switch (bit_count) {
    case 32:
    case 24: {
      const unsigned char* q = p + x * (bit_count / 8);
      return (std::uint32_t(q[2]) << 16) | (std::uint32_t(q[1]) << 8) | q[0];
    }
    case 16: {
      const unsigned v = p[2 * x] | (p[2 * x + 1] << 8);
      const unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
      // Repeating the top bits in the low ones stretches 5 bits over the full range: 31 becomes
      // 248 + 7 = 255, and 16 becomes 128 + 4 = 132. A plain shift would make white 248.
      return (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
    }
    default: {
      // Packed pixels run from the high bits down, so the left pixel is the high nibble or bit 7.
      // An index beyond the palette gives black, not a read past its end.
      int index = 0;
      if (bit_count == 8) index = p[x];
      else if (bit_count == 4) index = (p[x / 2] >> ((x & 1) ? 0 : 4)) & 0xF;
      else index = (p[x / 8] >> (7 - (x & 7))) & 1;
      return index < palette_size ? quad_rgb(palette[index]) : 0;
    }
  }
}

bool make_dib_view(const BITMAPINFO* info, const void* bits, dib_view& out) {
  if (!info || !bits) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // INT32_MIN is refused because the negation below would overflow.
  if (h.biSize < 40 || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN || h.biCompression != BI_RGB)
    return false;
  const int bc = h.biBitCount;
  if (bc != 1 && bc != 4 && bc != 8 && bc != 16 && bc != 24 && bc != 32) return false;
  out.width = h.biWidth;
  out.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  out.top_down = h.biHeight < 0;
  out.bit_count = bc;
  out.stride = dib_stride(h.biWidth, bc);
  out.bits = static_cast<const unsigned char*>(bits);
  out.palette = bc <= 8 ? info->bmiColors : nullptr;
  // A used count of 0, or one not below the full size, means the full table: at 8 bits, 16 gives
  // 16 entries and 0 gives 256.
  out.palette_size = bc <= 8 ? (h.biClrUsed && h.biClrUsed < (1u << bc) ? int(h.biClrUsed) : (1 << bc)) : 0;
  return true;
}

bitmap_data::~bitmap_data() {
  {
    std::lock_guard<std::mutex> lock(dirty_mutex());
    // Leaves the set before the memory goes, so that a later GdiFlush cannot pick up a dangling
    // pointer.
    dirty_set().erase(this);
  }
  if (surface) cairo_surface_destroy(surface);
  std::free(bits);
}

void bitmap_retain(bitmap_data* b) {
  if (b) b->refs.fetch_add(1, std::memory_order_relaxed);
}

void bitmap_release(bitmap_data* b) {
  // The release and acquire order makes the other holders' writes visible to the thread that drops
  // the last reference and deletes.
  if (b && b->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete b;
}

void bitmap_prepare(bitmap_data* b) {
  // Once loaded, the copy is kept until bitmap_sync_bits clears copy_loaded; bits the owner writes
  // in between reach the drawing only after that.
  if (!b || !b->dib || b->copy_loaded) return;
  // The bits are the truth until drawing starts: copy them in.
  cairo_surface_flush(b->surface);
  unsigned char* data = cairo_image_surface_get_data(b->surface);
  const int stride = cairo_image_surface_get_stride(b->surface);
  dib_view v;
  v.width = b->width;
  v.height = b->height;
  v.top_down = b->top_down;
  v.bit_count = b->bit_count;
  v.stride = b->stride;
  v.bits = b->bits;
  v.palette = b->palette.data();
  v.palette_size = static_cast<int>(b->palette.size());
  for (int y = 0; y < b->height; ++y) {
    auto* out = reinterpret_cast<std::uint32_t*>(data + std::int64_t(stride) * y);
    if (b->bit_count == 32) {
      const auto* in = reinterpret_cast<const std::uint32_t*>(v.row(y));
      for (int x = 0; x < b->width; ++x) out[x] = in[x] | 0xFF000000u;
    } else {
      for (int x = 0; x < b->width; ++x) out[x] = v.pixel(x, y) | 0xFF000000u;
    }
  }
  cairo_surface_mark_dirty(b->surface);
  b->copy_loaded = true;
  std::lock_guard<std::mutex> lock(dirty_mutex());
  dirty_set().insert(b);
}

void bitmap_touched(bitmap_data* b) {
  // For a bitmap that is no DIB section the surface is the only pixel store, so nothing needs
  // writing back.
  if (b && b->dib) b->copy_dirty = true;
}

void bitmap_sync_bits(bitmap_data* b) {
  if (!b || !b->dib) return;
  if (b->copy_dirty) {
    cairo_surface_flush(b->surface);
    const unsigned char* data = cairo_image_surface_get_data(b->surface);
    const int stride = cairo_image_surface_get_stride(b->surface);
    for (int y = 0; y < b->height; ++y) {
      const auto* in = reinterpret_cast<const std::uint32_t*>(data + std::int64_t(stride) * y);
      // The surface runs top down; a bottom-up section stores its top row last, so with height 10
      // surface row 0 goes to row 9 of the bits.
      unsigned char* row = b->bits + b->stride * (b->top_down ? y : b->height - 1 - y);
      switch (b->bit_count) {
        case 32: {
          // The alpha byte stays what the owner wrote.
          auto* out = reinterpret_cast<std::uint32_t*>(row);
          for (int x = 0; x < b->width; ++x) out[x] = (out[x] & 0xFF000000u) | (in[x] & 0xFFFFFFu);
          break;
        }
        case 24:
          for (int x = 0; x < b->width; ++x) {
            row[3 * x] = in[x] & 0xFF;
            row[3 * x + 1] = (in[x] >> 8) & 0xFF;
            row[3 * x + 2] = (in[x] >> 16) & 0xFF;
          }
          break;
        case 16:
          for (int x = 0; x < b->width; ++x) {
            // Keeps the top 5 bits of each colour, the inverse of the widening in pixel(): 16 was
            // widened to 132 and 132 >> 3 is 16, so pixels not drawn on keep their colour.
            const unsigned v = (((in[x] >> 19) & 31) << 10) | (((in[x] >> 11) & 31) << 5) | ((in[x] >> 3) & 31);
            row[2 * x] = v & 0xFF;
            row[2 * x + 1] = (v >> 8) & 0xFF;
          }
          break;
        default: {
          const int n = static_cast<int>(b->palette.size());
          for (int x = 0; x < b->width; ++x) {
            const int i = nearest_entry(b->palette.data(), n, in[x] & 0xFFFFFF);
            if (b->bit_count == 8) {
              row[x] = static_cast<unsigned char>(i);
            } else if (b->bit_count == 4) {
              const int shift = (x & 1) ? 0 : 4;
              // Only this pixel's nibble is replaced, as its neighbour shares the byte: 0xAB with
              // index 5 at an odd x becomes 0xA5.
              row[x / 2] = static_cast<unsigned char>((row[x / 2] & ~(0xF << shift)) | (i << shift));
            } else {
              const int bit = 7 - (x & 7);
              row[x / 8] = static_cast<unsigned char>((row[x / 8] & ~(1 << bit)) | ((i & 1) << bit));
            }
          }
        }
      }
    }
    b->copy_dirty = false;
  }
  // The owner may write the bits now: the next drawing reads them again.
  b->copy_loaded = false;
  std::lock_guard<std::mutex> lock(dirty_mutex());
  dirty_set().erase(b);
}

bool IsTopDownDIB(HBITMAP bitmap) { return bitmap && bitmap->dib && bitmap->top_down; }

std::uint32_t dib_pixel(const bitmap_data* b, int x, int y) {
  dib_view v;
  v.width = b->width;
  v.height = b->height;
  v.top_down = b->top_down;
  v.bit_count = b->bit_count;
  v.stride = b->stride;
  v.bits = b->bits;
  v.palette = b->palette.data();
  v.palette_size = static_cast<int>(b->palette.size());
  return v.pixel(x, y);
}

HBITMAP CreateDIBSection(const void*, const BITMAPINFO* info, UINT usage, void** bits, const void* section, DWORD) {
  // Cleared first, so the caller sees null on any failure.
  if (bits) *bits = nullptr;
  if (!info || usage != DIB_RGB_COLORS || section) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const int bc = h.biBitCount;
  if (h.biSize < 40 || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN || h.biCompression != BI_RGB ||
      (bc != 1 && bc != 4 && bc != 8 && bc != 16 && bc != 24 && bc != 32))
    return nullptr;
  const std::int64_t height = h.biHeight < 0 ? -std::int64_t(h.biHeight) : h.biHeight;
  const std::int64_t stride = dib_stride(h.biWidth, bc);
  // Limits of an image surface: 32767 pixels a side, and memory.
  if (h.biWidth > 32767 || height > 32767) return nullptr;
  auto* b = new bitmap_data;
  b->width = h.biWidth;
  b->height = static_cast<int>(height);
  b->top_down = h.biHeight < 0;
  b->bit_count = bc;
  b->stride = stride;
  b->bits = static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(stride * height), 1));
  b->surface = new_rgb_surface(b->width, b->height);
  b->dib = true;
  if (!b->bits || !b->surface) {
    delete b;
    return nullptr;
  }
  if (bc <= 8) {
    // The view serves only to work out the palette size; the entries are copied, so info need not
    // outlive the call.
    dib_view v;
    make_dib_view(info, b->bits, v);
    b->palette.assign(info->bmiColors, info->bmiColors + v.palette_size);
  }
  // The memory stays owned by the bitmap and is gone with its last reference.
  if (bits) *bits = b->bits;
  return b;
}

bool DeleteObject(HBITMAP bitmap) {
  if (!bitmap) return false;
  bitmap_release(bitmap);
  return true;
}

bool GdiFlush() {
  std::vector<bitmap_data*> pending;
  {
    // The set is copied and the lock dropped because bitmap_sync_bits takes the same non-recursive
    // mutex and erases from the set; calling it inside the lock would deadlock.
    std::lock_guard<std::mutex> lock(dirty_mutex());
    pending.assign(dirty_set().begin(), dirty_set().end());
  }
  for (bitmap_data* b : pending) bitmap_sync_bits(b);
  return true;
}

CBitmap::~CBitmap() { DeleteObject(); }

bool CBitmap::CreateCompatibleBitmap(CDC*, int width, int height) {
  // The old bitmap goes first, so a rejected size leaves the object empty.
  DeleteObject();
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return false;
  auto* b = new bitmap_data;
  b->width = width;
  b->height = height;
  b->surface = new_rgb_surface(width, height);
  if (!b->surface) {
    delete b;
    return false;
  }
  m_hObject = b;
  return true;
}

bool CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bit_count, const void* bits) {
  if (!CreateCompatibleBitmap(nullptr, width, height)) return false;
  if (planes != 1) return DeleteObject(), false;
  cairo_surface_t* s = m_hObject->surface;
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  const auto* in = static_cast<const unsigned char*>(bits);
  m_hObject->mono = bit_count == 1;
  for (int y = 0; y < height; ++y) {
    auto* out = reinterpret_cast<std::uint32_t*>(data + std::int64_t(stride) * y);
    for (int x = 0; x < width; ++x) {
      std::uint32_t v = 0;
      if (!in) {
        v = 0;
      } else if (bit_count == 1) {
        // Monochrome rows are padded to 16-bit words: width 16 takes 2 bytes, width 17 takes 4.
        const std::int64_t row_bytes = ((width + 15) / 16) * 2;
        v = ((in[row_bytes * y + x / 8] >> (7 - (x & 7))) & 1) ? 0xFFFFFF : 0;
      } else {
        std::memcpy(&v, in + (std::int64_t(width) * y + x) * 4, 4);
      }
      out[x] = 0xFF000000u | v;
    }
  }
  cairo_surface_mark_dirty(s);
  return true;
}

bool CBitmap::Attach(HBITMAP bitmap) {
  if (m_hObject || !bitmap) return false;
  // Takes over the caller's reference without adding one; Detach gives it back the same way.
  m_hObject = bitmap;
  return true;
}

HBITMAP CBitmap::Detach() {
  HBITMAP b = m_hObject;
  m_hObject = nullptr;
  return b;
}

bool CBitmap::DeleteObject() {
  if (!m_hObject) return false;
  kwin::DeleteObject(m_hObject);
  m_hObject = nullptr;
  return true;
}

int CBitmap::GetBitmap(BITMAP* out) const {
  if (!m_hObject || !out) return 0;
  out->bmType = 0;
  out->bmWidth = m_hObject->width;
  out->bmHeight = m_hObject->height;
  out->bmPlanes = 1;
  if (m_hObject->dib) {
    // Drawing must reach the bits before their address is handed out, and the sync also lets later
    // owner writes be read by the next bitmap_prepare.
    bitmap_sync_bits(m_hObject);
    out->bmBitsPixel = static_cast<WORD>(m_hObject->bit_count);
    out->bmWidthBytes = static_cast<std::int32_t>(m_hObject->stride);
    out->bmBits = m_hObject->bits;
  } else {
    out->bmBitsPixel = m_hObject->mono ? 1 : 32;
    out->bmWidthBytes = cairo_image_surface_get_stride(m_hObject->surface);
    out->bmBits = nullptr;
  }
  return static_cast<int>(sizeof(BITMAP));
}

bool CBrush::CreatePatternBrush(const CBitmap* bitmap) {
  if (!bitmap || !bitmap->GetSafeHandle()) return false;
  bitmap_data* b = bitmap->GetSafeHandle();
  bitmap_prepare(b);
  // The pixels are copied, so the brush does not depend on the bitmap afterwards.
  auto p = std::make_shared<brush_pattern>();
  p->width = b->width;
  p->height = b->height;
  // Mono pixels are stored as 0 or 1, not as colours. When both palette entries of a section are
  // the same colour, every pixel becomes 0.
  p->mono = b->mono || (b->dib && b->bit_count == 1);
  cairo_surface_flush(b->surface);
  const unsigned char* data = cairo_image_surface_get_data(b->surface);
  const int stride = cairo_image_surface_get_stride(b->surface);
  p->pixels.resize(std::size_t(b->width) * b->height);
  for (int y = 0; y < b->height; ++y) {
    const auto* in = reinterpret_cast<const std::uint32_t*>(data + std::int64_t(stride) * y);
    for (int x = 0; x < b->width; ++x) {
      std::uint32_t v = in[x] & 0xFFFFFF;
      if (p->mono) {
        // A monochrome DIB: bit 1 is entry 1; a monochrome bitmap: white is 1.
        if (b->dib) v = (b->palette.size() > 1 && v == quad_rgb(b->palette[1]) && v != quad_rgb(b->palette[0])) ? 1 : 0;
        else v = v ? 1 : 0;
      }
      p->pixels[std::size_t(y) * b->width + x] = v;
    }
  }
  m_brush = {BS_PATTERN, 0, 0};
  m_pattern = std::move(p);
  m_created = true;
  return true;
}

}  // namespace kwin
