#pragma once
// A square root that a constant expression may call, rounded exactly as
// std::sqrt rounds (to nearest), so that constant-initialised objects hold the
// same bits as the same objects computed at run time. std::sqrt is constexpr
// for no standard compiler but GCC, and only there as an extension.

#include <limits>

namespace Kelo {

namespace constexpr_math_detail {

// Exact product a*b = hi + lo (Dekker's splitting; no fused multiply-add in a
// constant expression).
constexpr void two_product(double a, double b, double& hi, double& lo) {
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  const double ca = kSplit * a, ah = ca - (ca - a), al = a - ah;
  const double cb = kSplit * b, bh = cb - (cb - b), bl = b - bh;
  hi = a * b;
  lo = ((ah * bh - hi) + ah * bl + al * bh) + al * bl;
}

// The spacing of doubles in [2^k, 2^(k+1)) that holds y (y a normal positive double).
constexpr double ulp_of(double y) {
  double p = 1.0;
  while (p * 2.0 <= y) p *= 2.0;
  while (p > y) p *= 0.5;
  return p * std::numeric_limits<double>::epsilon();
}

}  // namespace constexpr_math_detail

// Correctly rounded square root for finite non-negative normal arguments;
// zero, infinity and NaN pass as std::sqrt passes them, negatives give NaN.
constexpr double constexpr_sqrt(double x) {
  using namespace constexpr_math_detail;
  if (x != x || x == 0.0 || x == std::numeric_limits<double>::infinity()) return x;
  if (x < 0.0) return std::numeric_limits<double>::quiet_NaN();
  // Scale into [1, 4) by powers of four, which the root undoes exactly by powers of two.
  double m = x, scale = 1.0;
  while (m >= 4.0) { m *= 0.25; scale *= 2.0; }
  while (m < 1.0) { m *= 4.0; scale *= 0.5; }
  double y = 1.5;
  for (int i = 0; i < 8; ++i) y = 0.5 * (y + m / y);
  // Newton leaves y within an ulp; the exact remainder r = m - y^2 settles the
  // rounding: y is the nearest double to the root when -y*u' < r <= y*u, with
  // u and u' the spacings above and below y.
  for (int i = 0; i < 4; ++i) {
    double hi = 0.0, lo = 0.0;
    two_product(y, y, hi, lo);
    const double r = (m - hi) - lo;
    const double u = ulp_of(y);
    // Below a power of two the spacing halves.
    const double u_below = ulp_of(y) == ulp_of(y - u * 0.5) ? u : u * 0.5;
    if (r > y * u) {
      y += u;
    } else if (r <= -y * u_below) {
      y -= u_below;
    } else {
      break;
    }
  }
  return y * scale;
}

}  // namespace Kelo
