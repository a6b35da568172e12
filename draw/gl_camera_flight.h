#pragma once
// An animated camera move: from one camera to another over a duration, eye
// and target each moving along the ground (latitude, longitude and height
// eased in and out); a long move rises on its way so the eye does not skim
// the ground. Free of GL and clocks: the caller says how far in it is.
#include "draw/gl_camera.h"
#include "draw/kelodraw_export.h"

namespace Kelo::draw {

class KELODRAW_API camera_flight {
 public:
  void start(const gl_camera& from, const gl_camera& to, double duration_ms);
  bool active() const { return m_active; }
  void stop() { m_active = false; }
  // The camera elapsed_ms after the start; at and after the duration the
  // destination, and the flight ends.
  gl_camera at(double elapsed_ms);
  const gl_camera& destination() const { return m_to; }

 private:
  gl_camera m_from, m_to;
  latlonalt m_eye0, m_eye1, m_target0, m_target1;
  double m_duration = 0;
  double m_rise = 0;  // metres the eye rises at the middle of the move
  bool m_active = false;
};

}  // namespace Kelo::draw
