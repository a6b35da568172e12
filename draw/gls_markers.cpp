#include "draw/gls_markers.h"

#include <string>

#include "draw/describe.h"

namespace Kelo {

namespace {

std::string colour_arg(const color_4<float>& c) {
  return draw::arg(c.red) + " " + draw::arg(c.green) + " " + draw::arg(c.blue) + " " + draw::arg(c.alpha);
}

}  // namespace

void gls_marker_base::set_marker_type(int32_t type) {
  m_type = type;
  m_log.add("set_marker_type", std::to_string(type));
}

void gls_colored_marker_base::set_color(const color_4<float>& color, const color_4<float>& second) {
  m_color = color;
  m_second = second;
  m_log.add("set_marker_color", colour_arg(color) + " / " + colour_arg(second));
}

}  // namespace Kelo
