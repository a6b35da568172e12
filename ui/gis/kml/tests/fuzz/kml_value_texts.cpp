// The KML value-text readers on outside bytes: the input is split at its
// first byte into a reader choice and a UTF-16 text (pairs of bytes, little
// end first), which every reader must take without failing or reading past
// its terminator.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/gis/kml/kml_value_forms.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Kelo::KML;
  using namespace Kelo::KML::forms;
  if (size == 0) return 0;
  const uint8_t choice = data[0];
  std::u16string text;
  text.reserve(size / 2);
  for (size_t i = 1; i + 1 < size; i += 2) text.push_back(char16_t(data[i] | (data[i + 1] << 8)));
  // Short inputs also run as plain ASCII, where most faults would hide.
  if (size < 64 && (choice & 0x80)) {
    text.clear();
    for (size_t i = 1; i < size; ++i) text.push_back(char16_t(data[i]));
  }
  const char16_t* p = text.c_str();
  bool b = false;
  int32_t n = 0;
  double d = 0;
  float f = 0;
  color c{};
  Kelo::latlonalt_line_t line;
  switch (choice % 8) {
    case 0:
      parse_coordinates(line, p);
      if (!line.empty()) (void)format_coordinates(line, true, false);
      break;
    case 1:
      parse_color(c, p);
      (void)format_color(c);
      break;
    case 2:
      parse_double(d, p);
      parse_float(f, p);
      (void)format_double(d);
      (void)truncate_to_int(d);
      break;
    case 3:
      parse_angle180(d, p);
      parse_angle90(d, p);
      parse_angle360(d, p);
      parse_anglepos90(d, p);
      break;
    case 4:
      parse_item_icon_mode(n, p);
      (void)format_item_icon_mode(n);
      break;
    case 5:
      parse_boolean(b, p);
      parse_integer(n, p);
      break;
    default:
      parse_altitude_mode(n, p);
      parse_color_mode(n, p);
      parse_display_mode(n, p);
      parse_style_state(n, p);
      parse_units(n, p);
      parse_list_item_type(n, p);
      break;
  }
  return 0;
}
