/*
 * Keeps the view's settings as raw little-endian bytes and supplies default behaviour for panels,
 * together with their text formatting. The accessors put each number together from single bytes,
 * so a field needs no alignment, and the floating-point ones pass their bit patterns through the
 * integer ones. No offset is checked: the caller must keep the whole field inside the 88 bytes.
 */
#include "draw/gl_view.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <numbers>

namespace Kelo {

view3d_settings::view3d_settings() {
  const uint8_t colour[4] = {0x7A, 0xC3, 0x30, 0x00};
  std::memcpy(bytes, colour, 4);
  set_u16(0x08, 12);   // upload budget, ms
  set_u16(0x0A, 13);   // tiles per frame
  set_u16(0x0C, 15);   // error limit, quarter pixels
  set_u8(0x0E, 1);     // skirts
  set_u8(0x0F, 1);     // lighting
  set_u16(0x10, 500);  // GPU cap, MiB
  set_u8(0x12, 23);    // deepest level
  set_u8(0x13, 10);    // overlay depth offset
  // Replaces the whole flag word, so flag_framebuffer starts off and a caller wanting it must set
  // it before creation.
  set_flags(flag_panels);
  set_f64(0x20, 10000.0);
  set_f64(0x28, 500.0);
  set_f32(0x30, 0.8f);
  set_u8(0x34, 1);
}

uint16_t view3d_settings::u16(size_t o) const { return uint16_t(bytes[o] | bytes[o + 1] << 8); }
uint32_t view3d_settings::u32(size_t o) const {
  // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would reach
  // the sign bit.
  return uint32_t(bytes[o]) | uint32_t(bytes[o + 1]) << 8 | uint32_t(bytes[o + 2]) << 16 | uint32_t(bytes[o + 3]) << 24;
}
float view3d_settings::f32(size_t o) const {
  const uint32_t v = u32(o);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}
double view3d_settings::f64(size_t o) const {
  const uint64_t v = uint64_t(u32(o)) | uint64_t(u32(o + 4)) << 32;
  double d;
  std::memcpy(&d, &v, 8);
  return d;
}
void view3d_settings::set_u16(size_t o, uint16_t v) {
  bytes[o] = uint8_t(v);
  bytes[o + 1] = uint8_t(v >> 8);
}
void view3d_settings::set_u32(size_t o, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[o + size_t(i)] = uint8_t(v >> (8 * i));
}
void view3d_settings::set_f32(size_t o, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  set_u32(o, v);
}
void view3d_settings::set_f64(size_t o, double d) {
  uint64_t v;
  std::memcpy(&v, &d, 8);
  set_u32(o, uint32_t(v));
  set_u32(o + 4, uint32_t(v >> 32));
}

glfont_impl::~glfont_impl() = default;

glpanel_value::~glpanel_value() = default;

// Empties the text as well, so a caller that ignores the result shows nothing stale.
bool glpanel_value::extra_value(int, CKeloString& text) const {
  text.Empty();
  return false;
}

size2i glpanel_value::extra_value_extent(const glfont_impl&, int) const { return {0, 0}; }

CKeloString glpanel_value::angle2str(double radians) {
  // Hundredths of a second, rounded once so 59.995" carries into the minute.
  double degrees = std::fabs(radians) * 180 / std::numbers::pi;
  if (!std::isfinite(degrees)) degrees = 0;
  // A degree is 360000 hundredths and a minute 6000: 135.5042361 degrees gives 48781525, which
  // splits into 135, 30 and 1525, shown as 15.25 seconds. The sign is already dropped.
  const long long hundredths = std::llround(degrees * 360000.0);
  const long long d = hundredths / 360000, m = hundredths / 6000 % 60, s = hundredths % 6000;
  CKeloString text;
  text.Format(u"%lld\u00b0%02lld'%02lld.%02lld\"", d, m, s / 100, s % 100);
  return text;
}

CKeloString glpanel_value::max_angle_str() { return CKeloString(u"000\u00b000'00.00\""); }

CKeloString glpanel_value::format(const glpanel_format&, const char16_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  CKeloString text;
  text.FormatV(fmt, args);
  va_end(args);
  return text;
}

glview::~glview() = default;

}  // namespace Kelo
