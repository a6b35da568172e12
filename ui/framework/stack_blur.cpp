/*
 * Blurs 32-bit pixels in place, keeping for each line a ring of the pixels under the window and
 * three running sums, so the work per pixel does not grow with the radius. Rows are blurred first,
 * then columns over that result, by one line routine with its two steps swapped. A multiply and
 * shift from constexpr tables replaces the division by the weight sum. A separate stepper hands
 * out the radii of an animation.
 */
#include "ui/framework/stack_blur.h"

#include <algorithm>
#include <array>
#include <vector>

namespace Kelo {

namespace {

// The published tables: for the divisor d = (r + 1)^2 the shift is the
// largest with 2^shift <= 512 d, and the multiplier 2^shift / d rounded up.
struct blur_tables {
  std::array<std::uint32_t, stack_blur_max_radius + 1> multiplier{};
  std::array<int, stack_blur_max_radius + 1> shift{};
  constexpr blur_tables() {
    for (int r = 0; r <= stack_blur_max_radius; ++r) {
      const std::uint64_t d = std::uint64_t(r + 1) * std::uint64_t(r + 1);
      int s = 0;
      while ((std::uint64_t(1) << (s + 1)) <= 512 * d) ++s;
      shift[r] = s;
      // Rounding up keeps flat areas unchanged: for radius 2, d = 9, shift 12 and multiplier 456,
      // so white sums to 2295 and gives 255; 455 would give 254.
      multiplier[r] = static_cast<std::uint32_t>(((std::uint64_t(1) << s) + d - 1) / d);
    }
  }
};

constexpr blur_tables tables;

// One pass over `count` lines of `length` pixels; pixels of a line are
// `step` bytes apart, lines `line_step` bytes apart.
void blur_lines(std::uint8_t* first, int count, int length, std::ptrdiff_t line_step, std::ptrdiff_t step, int radius,
                std::vector<std::array<std::uint8_t, 3>>& stack) {
  const std::uint64_t mul = tables.multiplier[radius];
  const int shr = tables.shift[radius];
  const int div = 2 * radius + 1;
  const int last = length - 1;
  stack.resize(static_cast<std::size_t>(div));
  for (int line = 0; line < count; ++line) {
    std::uint8_t* base = first + line * line_step;
    // sum_out covers the centre and the pixels before it, sum_in those after it; they are what sum
    // loses and gains when the window moves by one.
    std::uint64_t sum[3] = {0, 0, 0}, sum_in[3] = {0, 0, 0}, sum_out[3] = {0, 0, 0};
    for (int i = 0; i <= radius; ++i) {
      for (int c = 0; c < 3; ++c) {
        stack[i][c] = base[c];
        sum[c] += std::uint64_t(base[c]) * (i + 1);
        sum_out[c] += base[c];
      }
    }
    for (int i = 1; i <= radius; ++i) {
      const std::uint8_t* p = base + std::min(i, last) * step;
      for (int c = 0; c < 3; ++c) {
        stack[i + radius][c] = p[c];
        sum[c] += std::uint64_t(p[c]) * (radius + 1 - i);
        sum_in[c] += p[c];
      }
    }
    int sp = radius;
    int xp = std::min(radius, last);
    for (int x = 0; x < length; ++x) {
      std::uint8_t* out = base + x * step;
      for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>((sum[c] * mul) >> shr);
      // The slot after the centre's far end holds the oldest pixel: at first sp = radius gives
      // div, which wraps to 0.
      int start = sp + div - radius;
      if (start >= div) start -= div;
      if (xp < last) ++xp;
      // Reads run ahead of the writes, so they still find unblurred pixels; only after the line's
      // last output is a blurred one read, and that no longer matters.
      const std::uint8_t* in = base + xp * step;
      for (int c = 0; c < 3; ++c) {
        sum[c] -= sum_out[c];
        sum_out[c] -= stack[start][c];
        stack[start][c] = in[c];
        sum_in[c] += in[c];
        sum[c] += sum_in[c];
      }
      if (++sp >= div) sp = 0;
      // The new centre changes sides, from the incoming sum to the outgoing one.
      for (int c = 0; c < 3; ++c) {
        sum_out[c] += stack[sp][c];
        sum_in[c] -= stack[sp][c];
      }
    }
  }
}

}  // namespace

std::uint32_t stack_blur_multiplier(int radius) {
  return tables.multiplier[std::clamp(radius, 0, stack_blur_max_radius)];
}

int stack_blur_shift(int radius) { return tables.shift[std::clamp(radius, 0, stack_blur_max_radius)]; }

void stack_blur_32(std::uint8_t* pixels, int width, int height, std::ptrdiff_t stride, int radius) {
  if (!pixels || width < 1 || height < 1 || radius < 1) return;
  radius = std::min(radius, stack_blur_max_radius);
  std::vector<std::array<std::uint8_t, 3>> stack;
  blur_lines(pixels, height, width, stride, 4, radius, stack);
  blur_lines(pixels, width, height, 4, stride, radius, stack);
}

// From radius 1, blurring in yields 1, 2, 4, 8, 16, 32 and rests at 64; blurring out then yields
// 64 down to 2 and rests at 1. On false the caller's radius is untouched.
bool blur_animation::step(int& radius) {
  const bool go_on = m_in ? m_radius < in_limit : m_radius > 1;
  if (!go_on) {
    m_finished = true;
    return false;
  }
  radius = m_radius;
  m_radius = m_in ? m_radius * 2 : m_radius / 2;
  return true;
}

}  // namespace Kelo
