#pragma once
// Field-wise equality of the value kinds, the tests' own, so round trips do
// not lean on the equality the code under test uses.

#include <cmath>

#include "kernel/xml/xml_value_forms.h"

namespace kelo_test {

using namespace Kelo;

template <class T>
bool eq(const T& a, const T& b) {
  return a == b;
}
inline bool eq(const latlon& a, const latlon& b) { return a.lat == b.lat && a.lon == b.lon; }
inline bool eq(const latlonalt& a, const latlonalt& b) { return a.lat == b.lat && a.lon == b.lon && a.alt == b.alt; }
template <class T>
bool eq(const color_3<T>& a, const color_3<T>& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}
template <class T>
bool eq(const color_4<T>& a, const color_4<T>& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}
template <class S>
bool eq_style(const S& a, const S& b) {
  return a.code1 == b.code1 && a.code2 == b.code2 && eq(a.color, b.color);
}
inline bool eq(const shape_line_style& a, const shape_line_style& b) { return eq_style(a, b); }
inline bool eq(const shape_fill_style& a, const shape_fill_style& b) { return eq_style(a, b); }
inline bool eq(const point2i& a, const point2i& b) { return a.x == b.x && a.y == b.y; }
inline bool eq(const size2i& a, const size2i& b) { return a.cx == b.cx && a.cy == b.cy; }
inline bool eq(const point_2<double>& a, const point_2<double>& b) { return a.x == b.x && a.y == b.y; }
// Written in degrees, so radians come back within rounding.
inline bool eq(const angle_2<double>& a, const angle_2<double>& b) { return std::abs(a.value - b.value) < 1e-15; }
inline bool eq(const degree_2<double>& a, const degree_2<double>& b) { return a.value == b.value; }

}  // namespace kelo_test
