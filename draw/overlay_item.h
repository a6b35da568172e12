#pragma once
// One vector overlay of the 3-D view: a line, markers, a filled polygon, an
// icon or a text in one colour, draped on the ground (heights from the
// terrain, plus the positions' own altitudes when relative) or at the
// positions' own altitudes. Free of GL, so the drawables can hand their
// geometry to the view in it.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/geo/latlon.h"

namespace Kelo::draw {

// An icon's picture: RGBA rows from the top.
struct overlay_image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

struct overlay_item {
  // line: positions joined; points: a marker at each position; fill: the
  // polygon of positions less its holes; icon and text: drawn facing the
  // eye at the first position; solid: triangles of every three positions
  // (not draped), hiding what lies behind them.
  enum kind_type { line, points, fill, icon, text, solid };
  kind_type kind = line;
  std::vector<latlonalt> positions;
  std::vector<std::vector<latlonalt>> holes;  // fill
  bool draped = true;     // heights from the ground; else the positions' own altitudes
  bool relative = false;  // draped, raised by the positions' own altitudes
  bool closed = false;
  bool straight = false;  // draped line: heights at the positions only, straight between them
  std::array<float, 4> colour{1, 1, 0, 1};  // icons: multiplies the picture
  float width = 2;  // line width, marker size, or a text's height in pixels
  uint32_t pane_mask = ~0u;
  // points: the marker shape in the graph styles' numbering (0 square,
  // 1 x, 2 and 3 triangles, 4 and 5 trapezoids, 6 circle, 7 square with x,
  // 8 double circle, 9 plus, 10 diamond); -1 a plain square dot. The
  // frame colour edges a marker when not transparent.
  int32_t marker = -1;
  std::array<float, 4> frame{0, 0, 0, 0};
  // icon: the picture (shared, compared by address), its scale, and the
  // pixel offset of its bottom-left corner from the position (y up).
  std::shared_ptr<const overlay_image> image;
  float scale_x = 1, scale_y = 1;
  int32_t offset_x = 0, offset_y = 0;
  // text: the text (offset as for icons: its left end, centred on the
  // position's height) and the colour of the shadow behind it.
  std::u16string label;
  std::array<float, 4> shadow{0, 0, 0, 0};
  // text: the box behind it (a few pixels larger), when not transparent.
  std::array<float, 4> background{0, 0, 0, 0};
  bool bold = false;

  friend bool operator==(const overlay_item&, const overlay_item&) = default;
};

}  // namespace Kelo::draw
