#pragma once
// The text forms of KML values, both ways. Readers take a wide text that may
// be null, give true when they stored a value and leave the target as it was
// when they give false (the coordinate reader keeps the points it read
// before a bad tuple). They never throw and never read past the text's end.
// Numbers are read and written independently of the C locale.
#include <cstdint>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/value_types.h"
#include "kernel/geo/latlon_line.h"
#include "ui/gis/kml/kml_enums.h"
#include "ui/keloview_export.h"

namespace Kelo::dom {
class element_writer;
}

namespace Kelo::KML {

inline constexpr double kDegreesToRadians = 0.017453292519943295;
inline constexpr double kRadiansToDegrees = 57.29577951308232;

using color = color_4<unsigned char>;
inline constexpr color opaque_white{255, 255, 255, 255};
inline constexpr color opaque_black{0, 0, 0, 255};
inline bool same_color(const color& a, const color& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

namespace forms {

// The C library's number reading, on the kernel's locale-independent parser:
// leading blanks, then the leading number; none reads as 0.
KELOVIEW_API int32_t wtoi(const char16_t* text);
KELOVIEW_API double wtof(const char16_t* text);
// Narrows to float; values beyond float's range become infinite.
KELOVIEW_API float to_float(double value);
// A double truncated to an integer, within int32's range (NaN gives 0).
KELOVIEW_API int32_t truncate_to_int(double value);

KELOVIEW_API bool parse_boolean(bool& target, const char16_t* text);
KELOVIEW_API bool parse_integer(int32_t& target, const char16_t* text);
KELOVIEW_API bool parse_double(double& target, const char16_t* text);
KELOVIEW_API bool parse_float(float& target, const char16_t* text);
// Degrees within the inclusive limits, stored in radians.
KELOVIEW_API bool parse_angle180(double& radians, const char16_t* text);
KELOVIEW_API bool parse_angle90(double& radians, const char16_t* text);
KELOVIEW_API bool parse_angle360(double& radians, const char16_t* text);
KELOVIEW_API bool parse_anglepos90(double& radians, const char16_t* text);
KELOVIEW_API bool parse_altitude_mode(int32_t& target, const char16_t* text);
// aabbggrr read as one hexadecimal number: lowest byte red.
KELOVIEW_API bool parse_color(color& target, const char16_t* text);
KELOVIEW_API bool parse_color_mode(int32_t& target, const char16_t* text);
KELOVIEW_API bool parse_display_mode(int32_t& target, const char16_t* text);
KELOVIEW_API bool parse_style_state(int32_t& target, const char16_t* text);
KELOVIEW_API bool parse_units(int32_t& target, const char16_t* text);
KELOVIEW_API bool parse_list_item_type(int32_t& target, const char16_t* text);
// Words separated by blanks; unknown words are ignored.
KELOVIEW_API bool parse_item_icon_mode(int32_t& target, const char16_t* text);
// Tuples "lon,lat[,alt]" in degrees and metres, separated by blanks,
// appended as radians normalised to (-pi, pi] and [-pi/2, pi/2].
KELOVIEW_API bool parse_coordinates(latlonalt_line_t& line, const char16_t* text);
KELOVIEW_API bool parse_coordinates(latlonalt_line_t& line, const char16_t* text, size_t length);

// Writers of texts.
KELOVIEW_API CKeloString format_double(double value);  // "%.16g"
// The fewest significant digits of `value` whose text, read back correctly
// rounded (as this reader does up to 15 digits) and multiplied by `back`,
// gives `held` again (an angle in degrees read back into the radians it
// was written from); the shortest exact form of `value` when no text does.
// Written NUL-terminated into `out` (32 characters suffice); its length.
KELOVIEW_API size_t write_shortest(char* out, size_t size, double value, double back, double held);
// Radians as degrees in the fewest digits that read back to them.
KELOVIEW_API CKeloString format_angle(double radians);
KELOVIEW_API CKeloString format_color(const color& c);  // aabbggrr
// The state words of the set bits, in bit order, separated by one blank.
KELOVIEW_API CKeloString format_item_icon_mode(int32_t bits);
// Tuples "lon,lat,alt" in degrees and metres, each number in the fewest
// digits that read back to the held value, separated by "\n"; with
// first_only one tuple; with close, the first point again when it differs
// from the line's last.
KELOVIEW_API CKeloString format_coordinates(const latlonalt_line_t& line, bool close, bool first_only);
// The same text written as the element's content, in pieces.
KELOVIEW_API void write_coordinates(dom::element_writer& out, const latlonalt_line_t& line, bool close,
                                    bool first_only);

}  // namespace forms
}  // namespace Kelo::KML
