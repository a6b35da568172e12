#pragma once
// Texts of the style records and values for the call logs: every field in
// record order, separated by commas.
#include <string>

#include "draw/gls_styles.h"
#include "draw/kelodraw_export.h"
#include "kernel/geo/latlon.h"
#include "kernel/xml/xml_value_forms.h"

namespace Kelo::draw {

KELODRAW_API std::string describe(const gls_color& c);  // "r,g,b,a"
KELODRAW_API std::string describe(const glLOD& lod);
KELODRAW_API std::string describe(const latlonalt& p);  // degrees, degrees, metres
KELODRAW_API std::string describe(const __gls_compound_line_style& s);
KELODRAW_API std::string describe(const __gls_compound_fill_style& s);
KELODRAW_API std::string describe(const __gls_compound_icon_style& s);
KELODRAW_API std::string describe(const __gls_compound_text_style& s);
KELODRAW_API std::string describe(const __gls_compound_point_style& s);
KELODRAW_API std::string describe(const shape_line_style& s);
KELODRAW_API std::string describe(const shape_fill_style& s);

}  // namespace Kelo::draw
