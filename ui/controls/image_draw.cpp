/*
 * Holds a 32-bit picture loaded from a resource, recolours its grey pixels in place and blends it
 * onto a 24-bit DIB. Tinting rewrites the stored pixels, so it belongs between loading and
 * drawing, and a fresh load is needed to get the greys back. Both pixel loops count rows from the
 * top and leave the stored row order to one helper.
 */
#include "ui/controls/image_draw.h"

#include <algorithm>

#include "kernel/foundation/binary_resource.h"
#include "kernel/foundation/xbuffer.h"
#include "kernel/imaging/colour_convert.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/dib_section.h"

namespace Kelo {

using namespace kwin;

namespace {

// Row y (from the top) of a picture stored bottom-up or top-down.
template <class Byte>
Byte* row_from_top(Byte* pixels, std::int64_t stride, int height_field, int y) {
  // A negative height marks top-down storage. With 10 rows stored bottom-up, y = 0 is stored row
  // 9.
  const int rows = height_field < 0 ? -height_field : height_field;
  return pixels + stride * (height_field < 0 ? y : rows - 1 - y);
}

}  // namespace

bool CKeloImageDraw::LoadImageW(unsigned id, const char16_t* type, bool compressed) {
  const binary_resource res(keloview_module(), id, type);
  // A missing resource or a failed inflate returns before the load, so the earlier picture stays
  // in place.
  if (!res) return false;
  if (compressed) {
    xbuffer bytes;
    if (!bytes.inflate(res.data(), res.size())) return false;
    m_image.load(bytes, 0);
  } else {
    m_image.load(res.data(), res.size(), 0);
  }
  return m_image.bit_count() == 32;
}

void CKeloImageDraw::ConvColor(COLORREF colour, const RECT& rect) {
  if (m_image.empty() || m_image.bit_count() != 32) return;
  int hue = 0, lightness = 0, saturation = 0;
  RGB2HLS(colour, hue, lightness, saturation);
  const int width = m_image.width(), hfield = m_image.height();
  const int rows = hfield < 0 ? -hfield : hfield;
  const int x0 = std::max(rect.left, 0), x1 = std::min(rect.right, width);
  const int y0 = std::max(rect.top, 0), y1 = std::min(rect.bottom, rows);
  if (x0 >= x1 || y0 >= y1) return;
  unsigned char* pixels = m_image.pixels();
  const std::int64_t stride = m_image.scanline_bytes();
  for (int y = y0; y < y1; ++y) {
    unsigned char* row = row_from_top(pixels, stride, hfield, y);
    for (int x = x0; x < x1; ++x) {
      unsigned char* p = row + 4 * x;
      // Only pixels with equal blue, green and red are tinted; coloured ones and the alpha byte
      // stay as they are.
      if (p[0] != p[1] || p[1] != p[2]) continue;
      // With a colour of lightness 120, grey 128 gets 120 * 128 / 255 = 60.
      const COLORREF tint = HLS2RGB(hue, lightness * p[0] / 255, saturation);
      p[0] = static_cast<unsigned char>(GetBValue(tint));
      p[1] = static_cast<unsigned char>(GetGValue(tint));
      p[2] = static_cast<unsigned char>(GetRValue(tint));
    }
  }
}

bool CKeloImageDraw::Draw(CKeloDIBSection& destination, int dx, int dy, int width, int height, int sx, int sy,
                          float opacity) const {
  if (m_image.empty() || m_image.bit_count() != 32) return false;
  auto* out = static_cast<unsigned char*>(destination.bits());
  if (!out) return false;
  const BITMAPINFOHEADER& h = destination.bih();
  if (h.biBitCount != 24) return false;
  if (height <= 0 || width <= 0) return true;
  // DIB rows are padded to 4 bytes: 5 pixels take 15 bytes but a stride of 16.
  const std::int64_t out_stride = ((std::int64_t(h.biWidth) * 24 + 31) / 32) * 4;
  const int out_rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  const unsigned char* in = m_image.pixels();
  const std::int64_t in_stride = m_image.scanline_bytes();
  const int in_width = m_image.width(), in_hfield = m_image.height();
  const int in_rows = in_hfield < 0 ? -in_hfield : in_hfield;
  // Only pixels inside both pictures: the offsets where both positions exist.
  const int j0 = std::max({0, -dx, -sx}), j1 = std::min({width, h.biWidth - dx, in_width - sx});
  // With dy = -3 the loop starts at k = 3, the first row inside the DIB.
  const int k0 = std::max({0, -dy, -sy}), k1 = std::min({height, out_rows - dy, in_rows - sy});
  for (int k = k0; k < k1; ++k) {
    const unsigned char* src = row_from_top(in, in_stride, in_hfield, sy + k);
    unsigned char* dst = row_from_top(out, out_stride, h.biHeight, dy + k);
    for (int j = j0; j < j1; ++j) {
      const unsigned char* s = src + 4 * (sx + j);
      // Opacity belongs in 0 to 1, so that the weight fits a byte: alpha 200 at 0.5 gives 100.
      const unsigned t = static_cast<std::uint8_t>(s[3] * opacity);
      if (t == 0) continue;
      unsigned char* d = dst + 3 * (dx + j);
      // With t = 100, source 255 over 50 gives (25500 + 7750) / 255 = 130.
      for (int c = 0; c < 3; ++c) d[c] = static_cast<unsigned char>((s[c] * t + d[c] * (255 - t)) / 255);
    }
  }
  return true;
}

}  // namespace Kelo
