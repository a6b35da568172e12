/*
 * Turns style records into one-line texts that can be compared as strings. Each overload joins its
 * fields with commas and calls the overloads for colours and level of detail for the nested parts.
 * Field order is part of the result, so moving a field changes every text compared with it.
 */
#include "draw/describe.h"

#include "draw/call_log.h"

namespace Kelo::draw {
namespace {

// Degrees per radian, 180 / pi; the records hold angles in radians.
constexpr double kDegrees = 57.29577951308232;

// One conversion for every integer width and for bool, which prints as 0 or 1.
std::string n(long long v) { return std::to_string(v); }

}  // namespace

std::string describe(const gls_color& c) {
  return n(c.red) + "," + n(c.green) + "," + n(c.blue) + "," + n(c.alpha);
}

// A record that was not created prints as "lod{}" whatever its other fields hold, so two such
// records always compare equal.
std::string describe(const glLOD& lod) {
  if (!lod.created) return "lod{}";
  return "lod{" + arg(lod.center.lat * kDegrees) + "," + arg(lod.center.lon * kDegrees) + "," +
         n(lod.min_view_scale) + "," + n(lod.max_view_scale) + "}";
}

std::string describe(const latlonalt& p) {
  return arg(p.lat * kDegrees) + "," + arg(p.lon * kDegrees) + "," + arg(p.alt);
}

std::string describe(const __gls_compound_line_style& s) {
  return "line{" + n(s.line_kind) + "," + n(s.line_width) + "," + describe(s.line_color) + "," + n(s.fill_kind) +
         "," + n(s.fill_pattern) + "," + describe(s.fill_color) + "," + n(s.altitude_mode) + "," + arg(s.key) + "," +
         n(s.closed) + "," + n(s.option1) + "," + n(s.extrude) + "," + n(s.visible) + "," + n(s.outline) + "," +
         n(s.fill) + "," + n(s.reserved16) + "," + n(s.reserved8) + "," + describe(s.lod) + "}";
}

// Unlike the line text this one has no closed and no reserved16 field, so the values after key do
// not line up between the two.
std::string describe(const __gls_compound_fill_style& s) {
  return "fill{" + n(s.line_kind) + "," + n(s.line_width) + "," + describe(s.line_color) + "," + n(s.fill_kind) +
         "," + n(s.fill_pattern) + "," + describe(s.fill_color) + "," + n(s.altitude_mode) + "," + arg(s.key) + "," +
         n(s.option1) + "," + n(s.extrude) + "," + n(s.visible) + "," + n(s.outline) + "," + n(s.fill) + "," +
         n(s.reserved8) + "," + describe(s.lod) + "}";
}

// The level of detail stands in the middle here, with five more fields after it.
std::string describe(const __gls_compound_icon_style& s) {
  return "icon{" + n(s.line_kind) + "," + n(s.line_width) + "," + describe(s.line_color) + "," +
         n(s.altitude_mode) + "," + describe(s.icon_color) + "," + arg(s.scale_x) + "," + arg(s.scale_y) + "," +
         arg(s.key) + "," + describe(s.lod) + "," + n(s.extrude) + "," + n(s.visible) + "," + n(s.sensitive) + "," +
         n(s.option1) + "," + n(s.reserved8) + "}";
}

std::string describe(const __gls_compound_text_style& s) {
  return "text{" + n(s.line_kind) + "," + n(s.line_width) + "," + describe(s.line_color) + "," +
         n(s.altitude_mode) + "," + describe(s.text_color) + "," + describe(s.shadow_color) + "," +
         arg(s.reserved_float) + "," + n(s.size_code) + "," + arg(s.key) + "," + n(s.reserved8) + "," +
         n(s.extrude) + "," + n(s.visible) + "," + n(s.option2) + "," + describe(s.lod) + "," + n(s.option3a) + "," +
         n(s.option3b) + "}";
}

std::string describe(const __gls_compound_point_style& s) {
  return "point{" + arg(s.key) + "," + describe(s.color) + "," + describe(s.frame_color) + "," +
         n(s.marker_type) + "," + n(s.marker_size) + "," + describe(s.color2) + "," + describe(s.color3) + "," +
         n(s.option2) + "," + n(s.visible) + "}";
}

// No leading word names the kind, so a line and a fill style with equal values give the same text:
// codes 1 and 2 with colour 255,0,0,255 give "{1,2,255,0,0,255}".
std::string describe(const shape_line_style& s) {
  return "{" + n(s.code1) + "," + n(s.code2) + "," + describe(s.color) + "}";
}

std::string describe(const shape_fill_style& s) {
  return "{" + n(s.code1) + "," + n(s.code2) + "," + describe(s.color) + "}";
}

}  // namespace Kelo::draw
