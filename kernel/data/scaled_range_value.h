#pragma once
// Kelo::CKeloScaledRangeValue: a 64-bit range mapped onto a small number of
// steps by a right shift (a progress bar's 32-bit range). The width and the
// offsets are taken in unsigned 64 bits, so any int64 minimum and maximum
// map without overflow.
#include <cstdint>

namespace Kelo {

struct CKeloScaledRangeValue {
  std::int64_t minimum = 0;
  std::int64_t maximum = 0;
  std::int32_t shift = 0;

  // Stores the range (max raised to min) and the smallest shift that brings
  // its width within max(steps, 0); returns the shifted width.
  std::int32_t SetRange(std::int64_t min, std::int64_t max, std::int32_t steps) {
    minimum = min;
    maximum = max < min ? min : max;
    const std::uint64_t limit = steps > 0 ? static_cast<std::uint64_t>(steps) : 0;
    const std::uint64_t width = width_of(minimum, maximum);
    shift = 0;
    while ((width >> shift) > limit) ++shift;
    return static_cast<std::int32_t>(width >> shift);
  }
  std::int64_t Clamp(std::int64_t v) const {
    if (v < minimum) v = minimum;
    if (v > maximum) v = maximum;
    return v;
  }
  std::int32_t GetValue(std::int64_t v) const {
    return static_cast<std::int32_t>(width_of(minimum, Clamp(v)) >> shift);
  }
  // The shifted width: the bar's upper end.
  std::int32_t Upper() const { return static_cast<std::int32_t>(width_of(minimum, maximum) >> shift); }

 private:
  static std::uint64_t width_of(std::int64_t lo, std::int64_t hi) {
    return static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
  }
};

}  // namespace Kelo
