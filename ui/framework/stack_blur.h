#pragma once
// Stack blur of 32-bit pixels in place: one horizontal pass over each row,
// then one vertical pass over each column, on the first three bytes of each
// pixel (blue, green, red); the fourth byte is left alone. Pixels beyond the
// edges repeat the edge pixel. The weights sum to (radius + 1)^2, applied as
// (sum * multiplier) >> shift from the tables below.
#include <cstddef>
#include <cstdint>

#include "ui/keloview_export.h"

namespace Kelo {

inline constexpr int stack_blur_max_radius = 254;

// The multiplier and shift of a radius (1 to stack_blur_max_radius).
KELOVIEW_API std::uint32_t stack_blur_multiplier(int radius);
KELOVIEW_API int stack_blur_shift(int radius);

// Rows are `stride` bytes apart (negative for bottom-up storage when given
// the top row). A radius below 1 changes nothing; above the maximum it is
// taken as the maximum.
KELOVIEW_API void stack_blur_32(std::uint8_t* pixels, int width, int height, std::ptrdiff_t stride, int radius);

// The blur radii of the view disabler's animation: blurring in doubles the
// radius from 1 while it is below 50, blurring out halves it while it is
// above 1. Each step gives the radius to blur with, or false when the
// sequence has ended (the radius then stays where it is).
class KELOVIEW_API blur_animation {
 public:
  static constexpr int in_limit = 50;

  int radius() const { return m_radius; }
  bool blurring_in() const { return m_in; }
  bool finished() const { return m_finished; }
  void start(bool blur_in) {
    m_in = blur_in;
    m_finished = false;
  }
  bool step(int& radius);

 private:
  int m_radius = 1;
  bool m_in = true;
  bool m_finished = false;
};

}  // namespace Kelo
