// The view rendered into the 32-bit bitmap selected into a device context:
// rows land the right way up in bottom-up and top-down bitmaps, the
// context draws with the new pixels, and contexts the view cannot render
// into are refused with the bitmap left as it was.
#include <gtest/gtest.h>

#include <cstring>

#include "draw/fake/recording_glview.h"
#include "platform/ui/dc.h"
#include "ui/controls/dib_section.h"

namespace render_to_dc_test {

namespace {

// Row y of the picture is grey level 10 * y.
class striped_view : public Kelo::draw::recording_glview {
 public:
  striped_view() { created = true; }
  bool render(Kelo::view3d_surface& s, const Kelo::size2i& size, int dpi) override {
    recording_glview::render(s, size, dpi);
    for (int y = 0; y < size.cy; ++y) std::memset(s.pixels + y * s.stride, 10 * y, size_t(size.cx) * 4);
    return true;
  }
};

TEST(RenderToDeviceContext, RowsLandTheRightWayUp) {
  for (const int height : {6, -6}) {
    SCOPED_TRACE(height > 0 ? "bottom-up" : "top-down");
    striped_view view;
    Kelo::CKeloDIBSection bitmap;
    ASSERT_TRUE(bitmap.create32({4, height}));
    kwin::CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    kwin::CBitmap* old = dc.SelectObject(&bitmap);
    Kelo::render_bitmap_info info;
    const Kelo::systime drawn(5);
    ASSERT_TRUE(view.renderToBitmap(dc, 4, 5, 300, info, drawn, nullptr, -2));
    EXPECT_EQ(view.log.named("renderToBitmap").back().args, "4 5 300 5 - -2");
    // What the context draws with next: picture row y at y, the row below
    // the rendered ones untouched (black).
    for (int y = 0; y < 5; ++y) EXPECT_EQ(dc.GetPixel(2, y), kwin::RGB(10 * y, 10 * y, 10 * y)) << y;
    EXPECT_EQ(dc.GetPixel(2, 5), kwin::RGB(0, 0, 0));
    dc.SelectObject(old);
  }
}

TEST(RenderToDeviceContext, RefusedContextsKeepTheirBitmap) {
  struct row {
    const char* name;
    int bits;  // 0: the context's own bitmap
    int width, height;
    Kelo::view3d_pane_id pane;
  };
  const row rows[] = {{"no bitmap of its own selected", 0, 1, 1, -2}, {"a 24-bit bitmap", 24, 4, 4, -2},
                      {"wider than the bitmap", 32, 5, 4, -2},        {"taller than the bitmap", 32, 4, 5, -2},
                      {"an empty size", 32, 0, 4, -2},                {"an unknown pane", 32, 4, 4, 9}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    striped_view view;
    Kelo::CKeloDIBSection bitmap;
    kwin::CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    if (r.bits) {
      ASSERT_TRUE(r.bits == 24 ? bitmap.create24({4, 4}) : bitmap.create32({4, 4}));
      dc.SelectObject(&bitmap);
      dc.FillSolidRect(kwin::RECT{0, 0, 4, 4}, kwin::RGB(1, 2, 3));
    }
    Kelo::render_bitmap_info info;
    info.pane_count = 2;
    EXPECT_FALSE(view.renderToBitmap(dc, r.width, r.height, 96, info, Kelo::systime(0), nullptr, r.pane));
    EXPECT_EQ(info.pane_count, 0u);
    if (r.bits) { EXPECT_EQ(dc.GetPixel(3, 3), kwin::RGB(1, 2, 3)); }
  }
}

}  // namespace

}  // namespace render_to_dc_test
