#pragma once
// Markers drawn at one point (the wide pane's view point and eye point): a
// marker type of the graph styles' numbering and two colours, RGBA 0..1.
#include <cstdint>

#include "draw/glshape.h"
#include "kernel/foundation/value_types.h"

namespace Kelo {

class KELODRAW_API gls_marker_base : public glshape {
 public:
  void set_marker_type(int32_t type);
  int32_t marker_type() const { return m_type; }

 protected:
  int32_t m_type = 0;
};

class KELODRAW_API gls_colored_marker_base : public gls_marker_base {
 public:
  using glshape::set_color;
  void set_color(const color_4<float>& color, const color_4<float>& second);
  const color_4<float>& color() const { return m_color; }
  const color_4<float>& second_color() const { return m_second; }

 protected:
  color_4<float> m_color{0, 0, 0, 1};
  color_4<float> m_second{0, 0, 0, 0};
};

}  // namespace Kelo
