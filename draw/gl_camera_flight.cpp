/*
 * Animates a camera by interpolating eye and target as geodetic positions, so they follow the
 * globe instead of cutting through it. The start call fixes the end positions and the extra rise,
 * and each later query works from elapsed time alone until one past the duration ends the flight.
 */
#include "draw/gl_camera_flight.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Kelo::draw {

namespace {

// Longitudes the short way round.
double lon_towards(double from, double to) { return from + std::remainder(to - from, 2 * std::numbers::pi); }

latlonalt blend(const latlonalt& a, const latlonalt& b, double f) {
  return latlonalt(a.lat + (b.lat - a.lat) * f, a.lon + (lon_towards(a.lon, b.lon) - a.lon) * f,
                   a.alt + (b.alt - a.alt) * f);
}

}  // namespace

void camera_flight::start(const gl_camera& from, const gl_camera& to, double duration_ms) {
  m_from = from;
  m_to = to;
  m_duration = duration_ms;
  m_eye0 = world_to_geodetic(from.eye);
  m_eye1 = world_to_geodetic(to.eye);
  m_target0 = world_to_geodetic(from.target);
  m_target1 = world_to_geodetic(to.target);
  // Rise by half the ground distance covered, beyond the higher end's height.
  const double ground = length(to.target - from.target);
  const double higher = std::max(m_eye0.alt, m_eye1.alt);
  // Ends at 1 km and 101 km, 1000 km apart, give 500 - 100 = 400 km.
  m_rise = std::max(0.0, std::min(ground * 0.5, 2.0e7) - (higher - std::min(m_eye0.alt, m_eye1.alt)));
  m_active = duration_ms > 0;
}

gl_camera camera_flight::at(double elapsed_ms) {
  // The negated comparison also ends the flight on a NaN time.
  if (!m_active || !(elapsed_ms < m_duration)) {
    m_active = false;
    return m_to;
  }
  const double t = std::clamp(elapsed_ms / m_duration, 0.0, 1.0);
  const double f = t * t * (3 - 2 * t);  // eased in and out
  latlonalt eye = blend(m_eye0, m_eye1, f);
  // The sine is zero at both ends, so the rise never shifts them.
  eye.alt += m_rise * std::sin(std::numbers::pi * t);
  const latlonalt target = blend(m_target0, m_target1, f);
  gl_camera c = m_to;
  c.fovy_degrees = m_from.fovy_degrees + (m_to.fovy_degrees - m_from.fovy_degrees) * f;
  c.eye = geodetic_to_world(eye, eye.alt);
  c.target = geodetic_to_world(target, target.alt);
  return c;
}

}  // namespace Kelo::draw
