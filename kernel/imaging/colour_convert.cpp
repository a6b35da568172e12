// HLS on the 0..240 scale, YUV with the JPEG weights, ramps and ranges.
#include "kernel/imaging/colour_convert.h"

#include <algorithm>

namespace Kelo {

namespace {

// Converts packed colours, red in the lowest byte, to and from HLS and YUV, and builds colour
// ramps and scaled ranges. The HLS code works in integers and mostly rounds by adding half the
// divisor before dividing. A ramp converts both end colours to HLS once, then interpolates there
// and converts back on each request.
constexpr int k_hls_max = 240;
constexpr int k_rgb_max = 255;
// Hue given to greys, 160. HLS2RGB ignores it at zero saturation, but a ramp with a grey end still
// interpolates from or to it.
constexpr int k_undefined_hue = k_hls_max * 2 / 3;

uint32_t rgb(int r, int g, int b) {
  return static_cast<uint32_t>(r & 0xFF) | (static_cast<uint32_t>(g & 0xFF) << 8) |
         (static_cast<uint32_t>(b & 0xFF) << 16);
}

// Takes a hue at most one turn out of range. The value climbs from m1 to m2 over 0..40, holds to
// 120, falls back by 160 and then stays at m1.
int hue_component(int m1, int m2, int h) {
  if (h < 0) h += k_hls_max;
  if (h > k_hls_max) h -= k_hls_max;
  if (h <= k_hls_max / 6) return m1 + ((m2 - m1) * h + k_hls_max / 12) / (k_hls_max / 6);
  if (h <= k_hls_max / 2) return m2;
  if (h <= k_hls_max * 2 / 3) return m1 + ((m2 - m1) * (k_hls_max * 2 / 3 - h) + k_hls_max / 12) / (k_hls_max / 6);
  return m1;
}

int clamp_int(double v, int lo, int hi) { return std::clamp(static_cast<int>(v), lo, hi); }

}  // namespace

void RGB2HLS(uint32_t colour, int& hue, int& lightness, int& saturation) {
  const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  const int cmax = std::max({r, g, b}), cmin = std::min({r, g, b}), sum = cmax + cmin;
  lightness = (sum * 16 + 17) / 34;
  if (cmax == cmin) {
    saturation = 0;
    hue = k_undefined_hue;
    return;
  }
  const int d = cmax - cmin;
  // Unequal extremes keep sum strictly between 0 and 510, so neither divisor can be zero.
  if (lightness <= k_hls_max / 2) saturation = (d * k_hls_max + sum / 2) / sum;
  else saturation = (d * k_hls_max + (2 * k_rgb_max - sum) / 2) / (2 * k_rgb_max - sum);
  // Each of rd, gd and bd is that component's distance below the maximum, scaled to 0..40. Magenta
  // has gd 40 and bd 0, giving -40, which wraps to 200.
  const int base = d / 2 + cmax * (k_hls_max / 6);
  const int rd = (base - r * (k_hls_max / 6)) / d;
  const int gd = (base - g * (k_hls_max / 6)) / d;
  const int bd = (base - b * (k_hls_max / 6)) / d;
  int h;
  if (r == cmax) h = bd - gd;
  else if (g == cmax) h = k_hls_max / 3 + rd - bd;
  else h = 2 * k_hls_max / 3 + gd - rd;
  if (h < 0) h += k_hls_max;
  if (h > k_hls_max) h -= k_hls_max;
  hue = h;
}

uint32_t HLS2RGB(int hue, int lightness, int saturation) {
  if (saturation == 0) {
    const int v = lightness * k_rgb_max / k_hls_max;
    return rgb(v, v, v);
  }
  const int m2 = lightness <= k_hls_max / 2
                     ? (lightness * (k_hls_max + saturation) + k_hls_max / 2) / k_hls_max
                     : lightness + saturation - (lightness * saturation + k_hls_max / 2) / k_hls_max;
  const int m1 = 2 * lightness - m2;
  auto scale = [](int c) { return (c * k_rgb_max + k_hls_max / 2) / k_hls_max; };
  return rgb(scale(hue_component(m1, m2, hue + k_hls_max / 3)), scale(hue_component(m1, m2, hue)),
             scale(hue_component(m1, m2, hue - k_hls_max / 3)));
}

void RGB2YUV(uint32_t colour, int& y, int& u, int& v) {
  const double r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  y = clamp_int(0.58661 * g + 0.29891 * r + 0.11448 * b, 0, 255);
  u = clamp_int(-0.16874 * r - 0.33126 * g + 0.5 * b, -128, 127);
  v = clamp_int(0.5 * r - 0.41869 * g - 0.08131 * b, -128, 127);
}

// Here u and v are signed and centred on zero. Clamping matters because many triples lie outside
// RGB: y 255 with v 127 gives red 433, held at 255.
uint32_t YUV2RGB(int y, int u, int v) {
  const int b = clamp_int(1.772 * u + y, 0, 255);
  const int g = clamp_int(y - 0.34414 * u - 0.71414 * v, 0, 255);
  const int r = clamp_int(1.402 * v + y, 0, 255);
  return rgb(r, g, b);
}

CKeloScaledColor::CKeloScaledColor(uint32_t first, uint32_t second) {
  RGB2HLS(first, m_h0, m_l0, m_s0);
  RGB2HLS(second, m_h1, m_l1, m_s1);
  m_dh = m_h1 - m_h0;
  m_dl = m_l1 - m_l0;
  m_ds = m_s1 - m_s0;
}

// No clamping of f: 0 gives the first colour and 1 the second, within HLS rounding.
uint32_t CKeloScaledColor::get(double f) const {
  return HLS2RGB(static_cast<int>(m_dh * f + m_h0), static_cast<int>(m_dl * f + m_l0),
                 static_cast<int>(m_ds * f + m_s0));
}

int CKeloScaledRangeValue::SetRange(int64_t min, int64_t max, int steps) {
  m_min = min;
  m_max = max < min ? min : max;
  m_shift = 0;
  const uint64_t limit = steps < 0 ? 0 : static_cast<uint64_t>(steps);
  // Unsigned subtraction holds even the full int64 span. The span is then halved until it fits:
  // 1000 with 100 steps becomes 62 at shift 4.
  uint64_t r = static_cast<uint64_t>(m_max) - static_cast<uint64_t>(m_min);
  if (r <= limit) return static_cast<int>(r);
  do {
    r >>= 1;
    ++m_shift;
  } while (r > limit);
  return static_cast<int>(r);
}

}  // namespace Kelo
