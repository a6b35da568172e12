#pragma once
// Markers drawn at one point (the wide pane's view point and eye point, the
// map tools' picks) or at a series of points: a marker type of the graph
// styles' numbering, a size in pixels and two colours, RGBA 0..1.
#include <cstdint>
#include <vector>

#include "draw/glshape.h"
#include "kernel/foundation/value_types.h"
#include "kernel/geo/latlon.h"

namespace Kelo {

// A style's colour as the markers take it (0 to 1).
KELODRAW_API color_4<float> marker_color(const gls_color& c);

class KELODRAW_API gls_marker_base : public glshape {
 public:
  void set_marker_type(int32_t type);
  // The type and the size in pixels.
  void set_marker_type(int32_t type, int32_t size);
  int32_t marker_type() const { return m_type; }
  int32_t marker_size() const { return m_marker_size; }

 protected:
  int32_t m_type = 0;
  int32_t m_marker_size = 8;
};

class KELODRAW_API gls_colored_marker_base : public gls_marker_base {
 public:
  using glshape::set_color;
  void set_color(const color_4<float>& color, const color_4<float>& second);
  const color_4<float>& color() const { return m_color; }
  const color_4<float>& second_color() const { return m_second; }
  // Type, size and both colours (color first, frame_color second) at once.
  void set_style(const shape_marker_style& style);

 protected:
  color_4<float> m_color{0, 0, 0, 1};
  color_4<float> m_second{0, 0, 0, 0};
};

// Markers at a series of positions.
class KELODRAW_API gls_points : public gls_colored_marker_base {
 public:
  static intrusive_ptr<gls_points> create(glsRenderOrder order);
  // Shows the first count positions in the view.
  bool set_points(view3d* view, const latlon* points, size_t count);
  bool set_points(view3d* view, const std::vector<latlon>& points) {
    return set_points(view, points.data(), points.size());
  }
  // Takes every marker away and leaves the view.
  void clear();
  const std::vector<latlon>& points() const { return m_points; }
  glsRenderOrder render_order() const { return m_order; }
  void geometry(std::vector<draw::overlay_item>& out) const override;

 private:
  std::vector<latlon> m_points;
  glsRenderOrder m_order = gls_render_order_0;
};

}  // namespace Kelo
