// The view disabler's blur: the tables, the blur itself against a direct
// triangle-weighted sum, one colour and alpha kept, and the animation's
// radius sequences.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "ui/framework/stack_blur.h"

namespace stack_blur_test {

using namespace Kelo;

namespace {

// Published entries of the multiplier and shift tables.
TEST(StackBlurTables, KnownEntries) {
  struct row {
    int radius;
    std::uint32_t multiplier;
    int shift;
  };
  // Multiplier and shift together stand for a division by (radius + 1) squared, the sum of the
  // weights. Radius 1 gives 512 / 2^11 = 1/4 exactly; radius 2 gives 456 / 2^12, about 0.1113, for
  // 1/9.
  const row rows[] = {{1, 512, 11},  {2, 456, 12},   {4, 328, 13},   {6, 335, 14},   {10, 271, 15},
                      {22, 496, 18}, {44, 259, 19},  {45, 496, 20},  {64, 497, 21},  {180, 257, 23},
                      {181, 507, 24}, {254, 259, 24}};
  for (const row& r : rows) {
    EXPECT_EQ(stack_blur_multiplier(r.radius), r.multiplier) << "radius " << r.radius;
    EXPECT_EQ(stack_blur_shift(r.radius), r.shift) << "radius " << r.radius;
  }
}

// The blur a stack blur computes: weights radius + 1 - |i| along rows, then
// columns, edge pixels repeated, each pass scaled by the tables.
std::vector<std::uint8_t> direct_blur(std::vector<std::uint8_t> px, int w, int h, int radius) {
  const std::uint64_t mul = stack_blur_multiplier(radius);
  const int shr = stack_blur_shift(radius);
  auto pass = [&](bool rows) {
    // The pass reads px and writes out, so no pixel is computed from one already blurred in the
    // same pass. Starting from a copy also carries the alpha bytes over, since the loop below
    // covers only the first three channels.
    std::vector<std::uint8_t> out = px;
    const int lines = rows ? h : w, length = rows ? w : h;
    for (int line = 0; line < lines; ++line)
      for (int i = 0; i < length; ++i)
        for (int c = 0; c < 3; ++c) {
          std::uint64_t sum = 0;
          for (int k = -radius; k <= radius; ++k) {
            // Positions outside the line use its first or last pixel. In a line of one pixel every
            // j is 0, so that pixel gets the full weight.
            const int j = std::clamp(i + k, 0, length - 1);
            const int x = rows ? j : line, y = rows ? line : j;
            // For radius 2 the weights are 1, 2, 3, 2, 1, which add up to 9.
            sum += std::uint64_t(px[(std::size_t(y) * w + x) * 4 + c]) * std::uint64_t(radius + 1 - std::abs(k));
          }
          const int x = rows ? i : line, y = rows ? line : i;
          // The shift cuts the fraction off in both passes, so the tested blur has to cut off at
          // the same places to match byte for byte.
          out[(std::size_t(y) * w + x) * 4 + c] = static_cast<std::uint8_t>((sum * mul) >> shr);
        }
    px = out;
  };
  pass(true);
  pass(false);
  return px;
}

// The generator's sequence is fixed by the C++ standard, so a seed gives the same picture on each
// run and platform, and a failure can be repeated.
std::vector<std::uint8_t> noise(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> px(std::size_t(w) * h * 4);
  for (auto& b : px) b = static_cast<std::uint8_t>(rng());
  return px;
}

TEST(StackBlur, MatchesTheDirectSumForEveryShape) {
  struct shape {
    int w, h, radius;
  };
  // Lines shorter than the radius, single pixels and lines, the animation's radii.
  const shape shapes[] = {{17, 11, 1}, {17, 11, 2}, {9, 23, 5}, {40, 30, 32}, {13, 7, 64},
                          {1, 1, 4},   {1, 12, 3},  {12, 1, 3}, {3, 3, 16}};
  for (const shape& s : shapes) {
    // The seed is made from the shape, for example 17 * 131 + 11 * 7 + 1 = 2305 for the first one,
    // so a shape keeps its picture when others are added or reordered.
    const std::vector<std::uint8_t> original = noise(s.w, s.h, unsigned(s.w * 131 + s.h * 7 + s.radius));
    std::vector<std::uint8_t> blurred = original;
    stack_blur_32(blurred.data(), s.w, s.h, std::ptrdiff_t(s.w) * 4, s.radius);
    const std::vector<std::uint8_t> expected = direct_blur(original, s.w, s.h, s.radius);
    for (std::size_t i = 0; i < blurred.size(); ++i) {
      // Every fourth byte is alpha and is compared with the input, not with the blurred result.
      if (i % 4 == 3) {
        ASSERT_EQ(blurred[i], original[i]) << "alpha changed at byte " << i << " radius " << s.radius;
      } else {
        ASSERT_EQ(blurred[i], expected[i]) << s.w << "x" << s.h << " radius " << s.radius << " byte " << i;
      }
    }
  }
}

// Truncation must not darken a plain area. For 255 at radius 2 the sum is 255 * 9 = 2295, and 2295
// * 456 / 4096 is about 255.5, which is cut to 255. A multiplier rounded down could give 254
// instead.
TEST(StackBlur, OneColourStaysUnchangedAtEveryRadius) {
  const std::uint8_t colours[][4] = {{0, 0, 0, 0}, {255, 255, 255, 255}, {0x40, 0x80, 0xC0, 0x11}, {1, 254, 77, 200}};
  for (const auto& colour : colours)
    for (int radius : {1, 2, 3, 8, 32, 64, 254}) {
      std::vector<std::uint8_t> px(std::size_t(20) * 9 * 4);
      for (std::size_t i = 0; i < px.size(); ++i) px[i] = colour[i % 4];
      const std::vector<std::uint8_t> before = px;
      // The stride is in bytes: 20 pixels of 4 bytes make 80.
      stack_blur_32(px.data(), 20, 9, 80, radius);
      ASSERT_EQ(px, before) << "radius " << radius;
    }
}

TEST(StackBlur, BottomUpRowsAndNoOpRadii) {
  const int w = 8, h = 6;
  std::vector<std::uint8_t> top_down = noise(w, h, 5);
  // The same picture stored bottom-up, blurred through a negative stride.
  std::vector<std::uint8_t> bottom_up(top_down.size());
  for (int y = 0; y < h; ++y)
    std::copy_n(top_down.begin() + y * w * 4, w * 4, bottom_up.begin() + (h - 1 - y) * w * 4);
  stack_blur_32(top_down.data(), w, h, w * 4, 3);
  // The pointer goes to the picture's top row, which is stored last, at byte 5 * 8 * 4 = 160; the
  // stride of -32 then walks back to the start of the buffer.
  stack_blur_32(bottom_up.data() + (h - 1) * w * 4, w, h, -w * 4, 3);
  for (int y = 0; y < h; ++y)
    EXPECT_TRUE(std::equal(top_down.begin() + y * w * 4, top_down.begin() + (y + 1) * w * 4,
                           bottom_up.begin() + (h - 1 - y) * w * 4));

  std::vector<std::uint8_t> px = noise(w, h, 9);
  const std::vector<std::uint8_t> before = px;
  // Radius 0, a negative radius, a width of 0 and a null buffer must each return without touching
  // a pixel.
  stack_blur_32(px.data(), w, h, w * 4, 0);
  stack_blur_32(px.data(), w, h, w * 4, -3);
  stack_blur_32(px.data(), 0, h, w * 4, 3);
  stack_blur_32(nullptr, w, h, w * 4, 3);
  EXPECT_EQ(px, before);
}

TEST(BlurAnimation, RadiusSequencesInAndOut) {
  blur_animation a;
  // Steps until step returns false and collects the radius each step hands out.
  auto run = [&a]() {
    std::vector<int> radii;
    int r = 0;
    while (a.step(r)) radii.push_back(r);
    return radii;
  };
  // Blurring out before anything was blurred in has nothing to do.
  a.start(false);
  EXPECT_EQ(run(), std::vector<int>{});
  EXPECT_TRUE(a.finished());
  EXPECT_EQ(a.radius(), 1);

  a.start(true);
  EXPECT_FALSE(a.finished());
  // Each step doubles the radius. The last one handed out is 32, but the stored radius has already
  // moved on to 64, where blurring out begins.
  EXPECT_EQ(run(), (std::vector<int>{1, 2, 4, 8, 16, 32}));
  EXPECT_EQ(a.radius(), 64);
  a.start(false);
  // Halving starts at 64 and ends with 2. The stored radius is then back at 1, its value before
  // the first run, so the cycle can start again.
  EXPECT_EQ(run(), (std::vector<int>{64, 32, 16, 8, 4, 2}));
  EXPECT_EQ(a.radius(), 1);
  EXPECT_TRUE(a.finished());
}

}  // namespace

}  // namespace stack_blur_test
