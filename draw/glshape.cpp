#include "draw/glshape.h"

namespace Kelo {

glshape::~glshape() = default;

void glshape::set_visible(bool visible) {
  m_visible = visible;
  m_log.add("set_visible", std::to_string(int(visible)));
}

void glshape::detach() {
  m_view = nullptr;
  m_log.add("detach");
}

void glshape::set_color(float red, float green, float blue, float alpha) {
  m_log.add("set_color", draw::arg(red) + " " + draw::arg(green) + " " + draw::arg(blue) + " " + draw::arg(alpha));
}

void glshape::set_level(int32_t level, uint32_t pane_mask) {
  m_log.add("set_level", std::to_string(level) + " " + std::to_string(pane_mask));
}

void glshape::set_pane_mask(uint32_t pane_mask) {
  m_paneMask = pane_mask;
  m_log.add("set_pane_mask", std::to_string(pane_mask));
}

}  // namespace Kelo
