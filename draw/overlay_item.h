#pragma once
// One vector overlay of the 3-D view: a line or points in one colour, draped
// on the ground (heights from the terrain, plus the positions' own altitudes
// when relative) or at the positions' own altitudes. Free of GL, so the
// drawables can hand their geometry to the view in it.
#include <array>
#include <cstdint>
#include <vector>

#include "kernel/geo/latlon.h"

namespace Kelo::draw {

struct overlay_item {
  enum kind_type { line, points };
  kind_type kind = line;
  std::vector<latlonalt> positions;
  bool draped = true;     // heights from the ground; else the positions' own altitudes
  bool relative = false;  // draped, raised by the positions' own altitudes
  bool closed = false;
  std::array<float, 4> colour{1, 1, 0, 1};
  float width = 2;  // line width or point size, pixels
  uint32_t pane_mask = ~0u;

  friend bool operator==(const overlay_item&, const overlay_item&) = default;
};

}  // namespace Kelo::draw
