/*
 * Sets a polyline's extrusion and grows its line point by point, repeats included; the log shows
 * altitude 0 as the points carry none.
 */
#include "draw/describe.h"
#include "draw/gls_drawables.h"

namespace Kelo {

void gls_polyline::set_extrude(bool extrude) {
  m_extrude = extrude;
  m_log.add("set_extrude", std::to_string(int(extrude)));
}

bool gls_polyline::add(view3d* view, const latlon& point) {
  attach(view);
  m_line.push_back(point);
  m_log.add("add", draw::arg(static_cast<const void*>(view)) + " " + draw::describe(latlonalt(point, 0.0)));
  return true;
}

}  // namespace Kelo
