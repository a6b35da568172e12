// The view's settings record and the panel texts the library formats.
#include <gtest/gtest.h>

#include <cstring>
#include <numbers>

#include "draw/gl_view.h"

namespace gl_records_test {

namespace {

using namespace Kelo;

TEST(ViewSettings, DefaultsAndLittleEndianFields) {
  const view3d_settings s;
  const uint8_t head[] = {0x7A, 0xC3, 0x30, 0x00, 0, 0, 0, 0, 0x0C, 0x00, 0x0D, 0x00, 0x0F, 0x00, 0x01, 0x01,
                          0xF4, 0x01, 0x17, 0x0A, 0x00};
  // Compares just the 21 listed bytes; the later defaults are read through the typed accessors
  // below.
  EXPECT_EQ(std::memcmp(s.bytes, head, sizeof head), 0);
  EXPECT_EQ(s.flags(), 64u);
  EXPECT_EQ(s.f64(0x20), 10000.0);
  EXPECT_EQ(s.f64(0x28), 500.0);
  EXPECT_EQ(s.f32(0x30), 0.8f);
  EXPECT_EQ(s.u8(0x34), 1);
  view3d_settings t;
  // The lowest byte goes to the lowest offset: 0x08 at 0x18, 0x01 at 0x1B.
  t.set_u32(0x18, 0x01020308);
  EXPECT_EQ(t.bytes[0x18], 0x08);
  EXPECT_EQ(t.bytes[0x1B], 0x01);
  t.set_f64(0x20, -2.5);
  EXPECT_EQ(t.f64(0x20), -2.5);
  EXPECT_EQ(t.bytes[0x27], 0xC0);  // sign and exponent in the last byte
}

TEST(PanelText, AnglesInDegreesMinutesSeconds) {
  constexpr double deg = std::numbers::pi / 180;
  struct row {
    double degrees;
    const char16_t* text;
  } rows[] = {
      {0, u"0\u00b000'00.00\""},
      {35.5, u"35\u00b030'00.00\""},
      {-139.25, u"139\u00b015'00.00\""},  // the sign is the caption's
      {10 + 59.0 / 60 + 59.999 / 3600, u"11\u00b000'00.00\""},  // rounding carries
      {1.0 / 3600 * 1.25, u"0\u00b000'01.25\""},
  };
  // angle2str takes radians, hence the factor. In the carry row 59.999 seconds round to 60.00,
  // which must roll through minute 59 into degree 11, not print as 60.
  for (const auto& r : rows) EXPECT_EQ(glpanel_value::angle2str(r.degrees * deg), CKeloString(r.text)) << r.degrees;
  // 179.99 degrees print as 179°59'24.00", 13 characters, so the widest-angle text must be just as
  // long.
  EXPECT_EQ(glpanel_value::max_angle_str().GetLength(), glpanel_value::angle2str(179.99 * deg).GetLength() + 0);
  // 12.25 is exact in binary, so this is a true tie, and it goes to the even digit: 12.2, not
  // 12.3.
  EXPECT_EQ(glpanel_value::format(glpanel_format{}, u"%.1fm", 12.25), CKeloString(u"12.2m"));
}

}  // namespace

}  // namespace gl_records_test
