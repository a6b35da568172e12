/*
 * Pins exact integer results for converting packed RGB to and from HLS and YUV, then for a colour
 * ramp and a range scaler built for limited spans. Hue, lightness and saturation use a scale of
 * 240, and fractions are often cut off, so round trips can lose a step. The ramp test reads its
 * midpoint back through RGB2HLS and depends on it.
 */
#include "kernel/imaging/colour_convert.h"

#include <gtest/gtest.h>

#include <tuple>

namespace colour_convert_test {

using namespace Kelo;

namespace {
constexpr uint32_t rgb(int r, int g, int b) { return static_cast<uint32_t>(r | (g << 8) | (b << 16)); }
}  // namespace

TEST(ColourConvert, RgbToHls) {
  const std::tuple<uint32_t, int, int, int> cases[] = {
      {rgb(255, 0, 0), 0, 120, 240},     {rgb(0, 255, 0), 80, 120, 240},    {rgb(0, 0, 255), 160, 120, 240},
      {rgb(255, 255, 255), 160, 240, 0}, {rgb(128, 128, 128), 160, 120, 0}, {rgb(0, 0, 0), 160, 0, 0},
      {rgb(255, 0, 255), 200, 120, 240}, {rgb(200, 100, 50), 13, 118, 144}, {rgb(10, 240, 200), 113, 118, 221},
  };
  for (auto [c, h, l, s] : cases) {
    int hh, ll, ss;
    RGB2HLS(c, hh, ll, ss);
    EXPECT_EQ(std::make_tuple(hh, ll, ss), std::make_tuple(h, l, s)) << std::hex << c;
  }
}

TEST(ColourConvert, HlsToRgb) {
  // Hue wraps by 240: -40 acts as 200 and 280 as 40. Lightness 120 gives grey 127 because 127.5 is
  // cut, so grey 128 does not survive a round trip.
  const std::tuple<int, int, int, uint32_t> cases[] = {
      {160, 120, 0, rgb(127, 127, 127)}, {20, 120, 240, rgb(255, 128, 0)}, {0, 120, 240, rgb(255, 0, 0)},
      {80, 120, 240, rgb(0, 255, 0)},    {160, 120, 240, rgb(0, 0, 255)},  {0, 240, 0, rgb(255, 255, 255)},
      {-40, 180, 120, rgb(223, 159, 223)}, {280, 60, 240, rgb(128, 128, 0)},
  };
  for (auto [h, l, s, c] : cases) EXPECT_EQ(HLS2RGB(h, l, s), c) << h << " " << l << " " << s;
}

TEST(ColourConvert, YuvBothWays) {
  int y, u, v;
  RGB2YUV(rgb(255, 255, 255), y, u, v);
  EXPECT_EQ(std::make_tuple(y, u, v), std::make_tuple(254, 0, 0));  // 254.99999999999997 truncates
  RGB2YUV(rgb(255, 0, 0), y, u, v);
  EXPECT_EQ(std::make_tuple(y, u, v), std::make_tuple(76, -43, 127));
  RGB2YUV(rgb(0, 0, 255), y, u, v);
  EXPECT_EQ(std::make_tuple(y, u, v), std::make_tuple(29, 127, -20));
  EXPECT_EQ(YUV2RGB(128, 0, 0), rgb(128, 128, 128));
  EXPECT_EQ(YUV2RGB(76, -43, 127), rgb(254, 0, 0));
  EXPECT_EQ(YUV2RGB(255, 127, 127), rgb(255, 120, 255));  // clamped
}

TEST(ColourConvert, ScaledColourInterpolatesHueStraight) {
  // Hue runs numerically from 0 to 160, so halfway is 80; the shorter way round the circle would
  // pass 200, magenta.
  const CKeloScaledColor ramp(rgb(255, 0, 0), rgb(0, 0, 255));
  EXPECT_EQ(ramp.get(0.0), rgb(255, 0, 0));
  EXPECT_EQ(ramp.get(1.0), rgb(0, 0, 255));
  int h, l, s;
  RGB2HLS(ramp.get(0.5), h, l, s);
  EXPECT_EQ(h, 80);  // green, not magenta
  const CKeloScaledColor greys(rgb(0, 0, 0), rgb(255, 255, 255));
  EXPECT_EQ(greys.get(0.5), rgb(127, 127, 127));
}

TEST(ColourConvert, ScaledRangeValue) {
  CKeloScaledRangeValue r;
  // The span is halved until it fits the limit: 1000, 500, 250, 125, 62. Values take the same four
  // halvings, so 500 becomes 31.
  EXPECT_EQ(r.SetRange(0, 1000, 100), 62);
  EXPECT_EQ(r.GetValue(1000), 62);
  EXPECT_EQ(r.GetValue(-5), 0);
  EXPECT_EQ(r.GetValue(500), 31);
  EXPECT_EQ(r.Clamp(2000), 1000);
  // An upper bound below the lower one collapses the range onto the lower bound.
  EXPECT_EQ(r.SetRange(10, 5, 100), 0);
  EXPECT_EQ(r.Clamp(3), 10);
  EXPECT_EQ(r.Clamp(30), 10);
  EXPECT_EQ(r.SetRange(0, 50, 100), 50);
  EXPECT_EQ(r.GetValue(25), 25);
  EXPECT_EQ(r.SetRange(0, 1000, -3), 0);
  // The span of 2^41 takes 32 halvings to reach 512, and 0 lies 2^40 above the minimum, hence 256.
  EXPECT_EQ(r.SetRange(-(int64_t{1} << 40), int64_t{1} << 40, 1000), 512);
  EXPECT_EQ(r.GetValue(0), 256);
}

}  // namespace colour_convert_test
