#pragma once
// Conversions between colour values (0x00BBGGRR) and HLS (0..240) or YUV,
// a colour ramp interpolated in HLS, and the mapping of a 64-bit range onto
// a control with a limited number of integer steps.
#include <cstdint>

#include "kernel/kelobase_export.h"

namespace Kelo {

KELOBASE_API void RGB2HLS(uint32_t colour, int& hue, int& lightness, int& saturation);
KELOBASE_API uint32_t HLS2RGB(int hue, int lightness, int saturation);
KELOBASE_API void RGB2YUV(uint32_t colour, int& y, int& u, int& v);
KELOBASE_API uint32_t YUV2RGB(int y, int u, int v);

class KELOBASE_API CKeloScaledColor {
 public:
  CKeloScaledColor(uint32_t first, uint32_t second);
  // The colour at `factor` (0 the first, 1 the second; not limited), hue
  // taken straight from the first to the second.
  uint32_t get(double factor) const;

 private:
  int m_h0, m_l0, m_s0;
  int m_h1, m_l1, m_s1;
  int m_dh, m_dl, m_ds;
};

// A 64-bit range mapped onto at most a number of steps by a right shift.
// Widths and offsets are taken in unsigned 64 bits, so any int64 ends map
// without overflow.
class KELOBASE_API CKeloScaledRangeValue {
 public:
  CKeloScaledRangeValue() = default;
  // Returns the number of steps used: (max - min) >> shift, at most `steps`.
  int SetRange(int64_t min, int64_t max, int steps);
  int GetValue(int64_t value) const {
    return static_cast<int>((static_cast<uint64_t>(Clamp(value)) - static_cast<uint64_t>(m_min)) >> m_shift);
  }
  int64_t Clamp(int64_t value) const { return value < m_min ? m_min : value > m_max ? m_max : value; }
  int64_t Minimum() const { return m_min; }
  int64_t Maximum() const { return m_max; }
  int Shift() const { return m_shift; }
  // The shifted width: the upper end of the steps.
  int Upper() const { return GetValue(m_max); }

 private:
  int64_t m_min = 0;
  int64_t m_max = 0;
  int m_shift = 0;
};

}  // namespace Kelo
