// The controls' memory surfaces: sizes raised to 1, a request the surface
// covers changes nothing, a larger one in either direction keeps the larger
// extent in each and records the window; drawing lands in the surface.
#include <gtest/gtest.h>

#include "ui/controls/mem_dc.h"

namespace mem_dc_test {

using namespace Kelo;
using namespace kwin;

TEST(MemDC, GrowsOnlyForLargerRequests) {
  CKeloScreenDC screen;
  ASSERT_TRUE(screen.create({0, 0}));
  EXPECT_EQ(screen.size(), (SIZE{1, 1}));
  screen.destroy();
  EXPECT_EQ(screen.size(), (SIZE{0, 0}));

  CKeloMemDC mem;
  const HWND a{7}, b{8};
  ASSERT_TRUE(mem.create(a, {100, 50}));
  EXPECT_EQ(mem.size(), (SIZE{100, 50}));
  EXPECT_EQ(mem.get_last_draw_wnd(), a);
  ASSERT_TRUE(mem.create(b, {60, 40}));  // covered: nothing changes
  EXPECT_EQ(mem.size(), (SIZE{100, 50}));
  EXPECT_EQ(mem.get_last_draw_wnd(), a);
  ASSERT_TRUE(mem.create(b, {80, 90}));  // taller only
  EXPECT_EQ(mem.size(), (SIZE{100, 90}));
  EXPECT_EQ(mem.get_last_draw_wnd(), b);

  mem.FillSolidRect(RECT{0, 0, 100, 90}, RGB(10, 20, 30));
  EXPECT_EQ(mem.GetPixel(99, 89), RGB(10, 20, 30));
}

}  // namespace mem_dc_test
