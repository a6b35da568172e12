/*
 * Builds a point drawable, places it at altitude 0 when only latitude and longitude are given, and
 * on clearing drops the point before leaving the view.
 */
#include "draw/describe.h"
#include "draw/gls_drawables.h"

namespace Kelo {

intrusive_ptr<gls_point> gls_point::create(glsRenderOrder order) {
  intrusive_ptr<gls_point> shape(new gls_point);
  shape->m_order = order;
  shape->m_log.add("create", std::to_string(int(order)));
  return shape;
}

bool gls_point::set_point(view3d* view, const latlon& position) { return set_point(view, latlonalt(position, 0.0)); }

void gls_point::clear() {
  m_has_point = false;
  attach(nullptr);
  m_log.add("clear");
}

}  // namespace Kelo
