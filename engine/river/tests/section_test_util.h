#pragma once
// Small helpers shared by the section tests: shapes with closed forms and a
// double-precision root finder for the reference answers.

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "river/sections/traverse.h"

namespace RiverOne::test {

inline constexpr double kG = 9.80665;

// A bottom width b with side slopes of m horizontal per 1 vertical, h high.
// m = 0 is a rectangle, b = 0 a V.
inline std::vector<float> Trapezoid(float b, float m, float h) {
  return {0.0f, h, m * h, 0.0f, m * h + b, 0.0f, 2 * m * h + b, h};
}

struct TrapezoidForm {
  double b, m;
  double Area(double y) const { return (b + m * y) * y; }
  double Width(double y) const { return b + 2 * m * y; }
  double Perimeter(double y) const { return b + 2 * y * std::sqrt(1 + m * m); }
};

inline std::unique_ptr<CRiverTraverseArbitrary> Prepared(const std::vector<float>& pts,
                                                         float n = 0.03f, float step = 0.01f) {
  auto s = CRiverTraverseArbitrary::Create(0.0, n, pts.data(), static_cast<int>(pts.size()), step);
  s->Prepare();
  return s;
}

// Root of an increasing-or-decreasing function on [lo, hi] by bisection.
inline double Root(const std::function<double(double)>& f, double lo, double hi) {
  double flo = f(lo);
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    const double fm = f(mid);
    if ((fm < 0) == (flo < 0)) {
      lo = mid;
      flo = fm;
    } else {
      hi = mid;
    }
  }
  return 0.5 * (lo + hi);
}

}  // namespace RiverOne::test
