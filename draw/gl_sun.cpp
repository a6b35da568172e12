#include "draw/gl_sun.h"

#include <cmath>
#include <numbers>

namespace Kelo::draw {

vec3 sun_direction(const systime& utc) {
  constexpr double rad = std::numbers::pi / 180;
  // Days from noon of 1 January 2000; the moment counts from the midnight
  // that begins chronological Julian day 0.
  const double n = double(utc.value()) / 86400000.0 - 0.5 - 2451545.0;
  const double mean_longitude = 280.460 + 0.9856474 * n;
  const double anomaly = (357.528 + 0.9856003 * n) * rad;
  const double ecliptic = (mean_longitude + 1.915 * std::sin(anomaly) + 0.020 * std::sin(2 * anomaly)) * rad;
  const double obliquity = (23.439 - 0.0000004 * n) * rad;
  const double declination = std::asin(std::sin(obliquity) * std::sin(ecliptic));
  const double right_ascension = std::atan2(std::cos(obliquity) * std::sin(ecliptic), std::cos(ecliptic));
  // Greenwich mean sidereal time turns the sky to the earth.
  const double sidereal = std::fmod(280.46061837 + 360.98564736629 * n, 360.0) * rad;
  const double longitude = right_ascension - sidereal;
  return {std::cos(declination) * std::cos(longitude), std::cos(declination) * std::sin(longitude),
          std::sin(declination)};
}

}  // namespace Kelo::draw
