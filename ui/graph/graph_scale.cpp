/*
 * Widens a range to round limits and chooses the tick pitch, passing the result back through out.
 * Numeric and logarithmic scales share one search over multiples of a power of ten. Time scales
 * instead move the range to seconds after local midnight, round there and convert back.
 */
#include "ui/graph/graph_scale.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace Kelo {

namespace {

bool round_range(graph_range& out, double a, double b, int n, const double* table, int entries, bool integer) {
  const double raw = (b - a) / n;
  const double e = std::floor(std::log10(raw));
  if (!std::isfinite(e)) {
    out = {0, 1, 1};
    return false;
  }
  const double f = std::pow(10.0, e);
  const double a1 = a / f, b1 = b / f;
  bool found = false;
  double best_m = 1, best_score = 0, best_bias = 0;
  for (int i = 0; i < entries; ++i) {
    const double m = table[i];
    const double lo = std::floor(a1 / m), hi = std::ceil(b1 / m);
    // Zero when the widened range spans n + 1 steps. For 0 to 97 with n = 5, f is 10 and m = 2
    // scores best, giving 0 to 100 by 20.
    const double score = std::fabs(hi - lo - 1 - n);
    const double bias = ((m * lo - a1) + (m * hi - b1)) / (b1 - a1);
    // Ties go to the candidate with less excess above relative to below; if that is equal too, the
    // later entry wins.
    if (!found || score < best_score || (score == best_score && !(bias > best_bias))) {
      found = true;
      best_m = m;
      best_score = score;
      best_bias = bias;
    }
  }
  double pitch = f * best_m;
  double min = std::floor(a / pitch) * pitch;
  double max = std::ceil(b / pitch) * pitch;
  if (!std::isnan(max)) {
    const double gap = std::nextafter(max, std::numeric_limits<double>::infinity()) - max;
    // A pitch smaller than the spacing of doubles at max could not advance a tick there; near 1e16
    // that spacing is 2.
    if (pitch < gap) pitch = gap;
  }
  if (integer) {
    // Logarithmic ranges get whole ends and a pitch of at least 1: 0.2 to 1.7 becomes 0 to 2.
    if (pitch > 0 && pitch < 1) pitch = 1;
    min = std::floor(min);
    max = std::ceil(max);
  }
  out = {min, max, pitch};
  return true;
}

}  // namespace

bool normalize_scale(graph_range& out, double min, double max, int divisions, bool log) {
  static const double linear[] = {1, 2, 2.5, 5, 10};
  static const double whole[] = {1, 2, 5, 10};
  return log ? round_range(out, min, max, divisions, whole, 4, true)
             : round_range(out, min, max, divisions, linear, 5, false);
}

bool normalize_scale_time(graph_range& out, const systime& base, double min, double max, double ms_per_unit,
                          int divisions) {
  static const double steps[] = {1,    5,    10,    30,    60,    120,   300,  600,
                                 1800, 3600, 7200, 14400, 21600, 43200, 86400};
  const double s = ms_per_unit / 1000;
  const dt d = base.localtime();
  const double day = d.hour * 3600.0 + d.minute * 60.0 + d.second;
  const double A = min * s + day, B = max * s + day;
  const double raw = (B - A) / divisions;
  // An infinite span has no step either (it would give no number below).
  if (!std::isfinite(raw)) return false;
  double t = steps[0];
  for (double step : steps)
    if (std::fabs(step - raw) < std::fabs(t - raw)) t = step;
  // Beyond ten days the pitch is a whole number of days: 35 days give 3.
  if (t == 86400 && (B - A) / 86400 > 10) t = std::floor((B - A) / 10 / 86400) * 86400;
  out.pitch = t / s;
  // With base at 10:07 and minutes as units, 0 to 60 in 4 divisions gives a 600 s step and -7 to
  // 63, that is 10:00 to 11:10.
  out.min = (std::floor(A / t) * t - day) / s;
  out.max = (std::ceil(B / t) * t - day) / s;
  return true;
}

}  // namespace Kelo
