// The device-context form of the view's render: the drawing library knows
// no device contexts, so the form lives beside them, in the UI library, and
// goes through the render context form.
#include <cstring>

#include "draw/gl_view.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/dc.h"

namespace Kelo {

bool glview::renderToBitmap(kwin::CDC& dc, int width, int height, int dpi, render_bitmap_info& info,
                            const systime& draw_time, const systime* time, view3d_pane_id pane) {
  info = render_bitmap_info{};
  kwin::CBitmap* bitmap = dc.GetSafeHdc() ? dc.GetCurrentBitmap() : nullptr;
  kwin::BITMAP bm;
  // Reading the bits brings them up to date; what is written into them
  // afterwards is what the context draws with next.
  if (!bitmap || !bitmap->GetBitmap(&bm) || !bm.bmBits || bm.bmBitsPixel != 32) return false;
  if (width <= 0 || height <= 0 || width > bm.bmWidth || height > bm.bmHeight) return false;
  render_bitmap_context context;
  if (!context.create(width, height)) return false;
  context.set_resolution(dpi);
  if (!renderToBitmap(size2i{width, height}, context, info, draw_time, time, pane)) return false;
  const bool top_down = kwin::IsTopDownDIB(bitmap->GetSafeHandle());
  auto* bits = static_cast<uint8_t*>(bm.bmBits);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bits + std::int64_t(bm.bmWidthBytes) * (top_down ? y : bm.bmHeight - 1 - y);
    std::memcpy(row, context.pixels() + std::int64_t(context.stride()) * y, size_t(width) * 4);
  }
  return true;
}

}  // namespace Kelo
