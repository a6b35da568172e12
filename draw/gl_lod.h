#pragma once
// Kelo::glLOD: the level-of-detail limits a drawable carries. A default
// record sets no limit; a created one is bound to a view and a centre, and
// the drawable is shown only while the view's scale (metres across the view
// at the centre) lies between the minimum and the maximum that are set.
#include <cstdint>

#include "draw/kelodraw_export.h"
#include "kernel/geo/latlon.h"

namespace Kelo {

class view3d;

struct glLOD {
  view3d* view = nullptr;  // not owned
  latlon center{};
  int32_t min_view_scale = 0;  // 0: no lower limit
  int32_t max_view_scale = 0;  // 0: no upper limit
  bool created = false;

  void create(view3d* v, const latlon& c) {
    view = v;
    center = c;
    min_view_scale = 0;
    max_view_scale = 0;
    created = true;
  }
  void set_min_view_scale(int32_t scale) { min_view_scale = scale; }
  void set_max_view_scale(int32_t scale) { max_view_scale = scale; }
  // Whether a drawable with these limits shows at the view scale.
  bool visible_at(double view_scale) const {
    if (!created) return true;
    if (min_view_scale > 0 && view_scale > min_view_scale) return false;
    if (max_view_scale > 0 && view_scale < max_view_scale) return false;
    return true;
  }

  friend bool operator==(const glLOD& a, const glLOD& b) {
    return a.view == b.view && a.center == b.center && a.min_view_scale == b.min_view_scale &&
           a.max_view_scale == b.max_view_scale && a.created == b.created;
  }
};

}  // namespace Kelo
