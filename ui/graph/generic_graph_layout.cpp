/*
 * Works out splitter and button geometry on plain rectangles; place_split stores the edge offsets
 * that drag_split later adds to the mouse position, so a split must be placed before it is
 * dragged.
 */
#include "ui/graph/generic_graph_layout.h"

#include <algorithm>
#include <cstdlib>

namespace Kelo {

void place_split(vertical_split_info& s, const kwin::RECT& left, const kwin::RECT& right) {
  s.x = (left.right + right.left) / 2;
  s.left_offset = left.right - s.x;
  s.right_offset = right.left - s.x;
}

vertical_split_info* hit_split(std::list<vertical_split_info>& splits, int x) {
  for (auto& s : splits)
    if (std::abs(x - s.x) <= 5) return &s;
  return nullptr;
}

bool drag_split(vertical_split_info& s, int x, kwin::RECT& left, kwin::RECT& right) {
  if (x < left.left + s.min_left || x > right.right - s.min_right) return false;
  s.x = x;
  left.right = x + s.left_offset;
  right.left = x + s.right_offset;
  return true;
}

kwin::RECT custom_button_rect(kwin::RECT r, const kwin::RECT& print_button, const kwin::RECT& grid, int text_width) {
  // The right edge stays put. The grid clamp runs last and so wins over both minimum widths.
  if (r.width() < text_width + 12) r.left = r.right - text_width - 12;
  if (r.width() < print_button.width()) r.left = r.right - print_button.width();
  r.left = std::max(r.left, grid.left);
  return r;
}

}  // namespace Kelo
