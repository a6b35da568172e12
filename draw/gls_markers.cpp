/*
 * Keeps the state of the marker shapes and records each successful change in the shape's log. The
 * setters only store type, size and colours, which the geometry methods read later. A point series
 * is attached to a view by set_points and detached by clear.
 */
#include "draw/gls_markers.h"

#include <string>

#include "draw/describe.h"

namespace Kelo {

namespace {

std::string colour_arg(const color_4<float>& c) {
  return draw::arg(c.red) + " " + draw::arg(c.green) + " " + draw::arg(c.blue) + " " + draw::arg(c.alpha);
}

}  // namespace

// Leaves the size as it was, 8 unless set before.
void gls_marker_base::set_marker_type(int32_t type) {
  m_type = type;
  m_log.add("set_marker_type", std::to_string(type));
}

void gls_colored_marker_base::set_color(const color_4<float>& color, const color_4<float>& second) {
  m_color = color;
  m_second = second;
  m_log.add("set_marker_color", colour_arg(color) + " / " + colour_arg(second));
}

void gls_marker_base::set_marker_type(int32_t type, int32_t size) {
  m_type = type;
  m_marker_size = size;
  m_log.add("set_marker_type", std::to_string(type) + " " + std::to_string(size));
}

color_4<float> marker_color(const gls_color& c) {
  return {c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, c.alpha / 255.0f};
}

// Replaces both colours too, so a set_color made earlier is lost.
void gls_colored_marker_base::set_style(const shape_marker_style& style) {
  m_type = style.marker_type;
  m_marker_size = style.marker_size;
  m_color = marker_color(style.color);
  m_second = marker_color(style.frame_color);
  m_log.add("set_style", std::to_string(style.marker_type) + " " + std::to_string(style.marker_size) + " " +
                             colour_arg(m_color) + " / " + colour_arg(m_second));
}

intrusive_ptr<gls_points> gls_points::create(glsRenderOrder order) {
  intrusive_ptr<gls_points> shape(new gls_points);
  shape->m_order = order;
  shape->m_log.add("create", std::to_string(int(order)));
  return shape;
}

bool gls_points::set_points(view3d* view, const latlon* points, size_t count) {
  // Null is accepted only with a count of 0; otherwise the call fails before the view or the
  // points change.
  if (count && !points) return false;
  attach(view);
  m_points.assign(points, points + count);
  m_log.add("set_points", draw::arg(static_cast<const void*>(view)) + " points=" + std::to_string(count));
  return true;
}

void gls_points::clear() {
  m_points.clear();
  // Type, size and colours survive, so a later set_points shows the markers in the same style.
  attach(nullptr);
  m_log.add("clear");
}

}  // namespace Kelo
