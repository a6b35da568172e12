#pragma once
// The vertex of the drawing library's 3-D lines: a position followed by two
// values whose meaning belongs to the line's owner.
#include "kernel/geo/latlon.h"

namespace Kelo {

struct gls_latlon_alt : latlon {
  double value1 = 0.0;
  double value2 = 0.0;

  gls_latlon_alt() = default;
  gls_latlon_alt(const latlon& p, double v1, double v2) : latlon(p), value1(v1), value2(v2) {}

  friend bool operator==(const gls_latlon_alt& a, const gls_latlon_alt& b) {
    return a.lat == b.lat && a.lon == b.lon && a.value1 == b.value1 && a.value2 == b.value2;
  }
};

}  // namespace Kelo
