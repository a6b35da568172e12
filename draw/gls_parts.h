#pragma once
// A placed 3-D model of the view's parts library: its bounds in model
// metres and its placement (position, heading, tilt and scale).
#include <string>

#include "draw/glshape.h"
#include "kernel/foundation/value_types.h"
#include "kernel/geo/latlon.h"

namespace Kelo {

struct gls_parts_place {
  latlonalt position{0, 0, 0};
  double heading = 0;  // radians
  double tilt = 0;     // radians
  double scale = 1;
};

struct gls_parts_bounds {
  point_3<double> min{0, 0, 0};
  point_3<double> max{0, 0, 0};
};

class KELODRAW_API gls_parts : public glshape {
 public:
  // The model of that name with the given bounds; the place starts at the
  // origin.
  static intrusive_ptr<gls_parts> create(const std::u16string& model, const gls_parts_bounds& bounds,
                                         glsRenderOrder order);
  bool get_bounds(gls_parts_bounds& bounds) const;
  bool get_place(gls_parts_place& place) const;
  // False for a scale that is not positive and finite.
  bool set_place(view3d* view, const gls_parts_place& place);
  void clear();
  const std::u16string& model() const { return m_model; }
  // The triangles of the model of its name in the parts library of the
  // view it is placed in; without that model, the edges of the placed bounds.
  void geometry(std::vector<draw::overlay_item>& out) const override;

 private:
  std::u16string m_model;
  gls_parts_bounds m_bounds;
  gls_parts_place m_place;
};

}  // namespace Kelo
