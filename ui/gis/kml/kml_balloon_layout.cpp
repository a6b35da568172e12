/*
 * Computes a balloon window's size and rectangle, the triangle pointing to its anchor, and the hit
 * codes of its frame. The size from window_size suits place, whose rectangle in turn suits
 * foot_points and hit_test. Nothing is stored between calls, and right and bottom edges count as
 * outside throughout.
 */
#include "ui/gis/kml/kml_balloon_layout.h"

#include <algorithm>

namespace Kelo::balloon {
namespace {

constexpr int k_gap = 50;          // between the anchor and the window
constexpr int k_inside_margin = 10;
constexpr int k_edge = 8;
constexpr int k_corner = 16;

bool inside(const kwin::RECT& r, kwin::POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Cuts one axis to the work area: start and length.
void clamp_axis(int& start, int& length, int work_start, int work_end) {
  // Moves before it cuts: in a work area of 0 to 1000, start 900 with length 200 slides to 800
  // uncut, while length 1200 starts at 0 and is cut to 1000.
  start = std::max(start, work_start);
  if (start + length > work_end) {
    start = std::max(work_end - length, work_start);
    length = work_end - start;
  }
}

double square(double v) { return v * v; }

}  // namespace

// The limits apply before the frame is added, so widths run from 216 to 1040 and heights from 113
// to 1057. A natural width of 500 gives 540.
kwin::SIZE window_size(int natural_width, int page_height) {
  return {std::min(std::max(natural_width + 24, 200), 1024) + frame_width,
          std::min(std::max(page_height + 6, 80), 1024) + frame_height};
}

kwin::RECT place(kwin::POINT a, kwin::SIZE size, const kwin::RECT& work) {
  const int w = size.cx, h = size.cy;
  int left, top;
  // Each test looks only along the axis of its gap; overflow on the other axis is left to the
  // clamps below.
  if (a.y - h - k_gap >= work.top) {
    left = a.x - w / 2;
    top = a.y - h - k_gap;
  } else if (a.x + w + k_gap <= work.right) {
    left = a.x + k_gap;
    top = a.y - h / 2;
  } else if (a.x - w - k_gap >= work.left) {
    left = a.x - w - k_gap;
    top = a.y - h / 2;
  } else if (a.y + h + k_gap <= work.bottom) {
    left = a.x - w / 2;
    top = a.y + k_gap;
  } else {
    left = a.x - w / 2;
    top = a.y - h / 2;
  }
  int width = w, height = h;
  clamp_axis(left, width, work.left, work.right);
  clamp_axis(top, height, work.top, work.bottom);
  return {left, top, left + width, top + height};
}

int choose_foot_side(const kwin::RECT& r, kwin::POINT a, int m) {
  int chosen = side_none;
  double best = 0;
  auto consider = [&](int side, double distance) {
    // The first side that qualifies is taken whatever its distance, as best starts at 0; on a tie
    // the later side wins.
    if (chosen == side_none || distance <= best) {
      chosen = side;
      best = distance;
    }
  };
  // Distances are measured to the points where foot_points centres the pointer's base. For a
  // window 0, 0, 300, 150 and an anchor (-60, 210) with margin 50, below scores 71321 and left
  // 29200, so left wins.
  const int third_down = r.top + (r.bottom - r.top) / 3;
  const int two_thirds_across = r.left + 2 * (r.right - r.left) / 3;
  if (a.y >= r.bottom + m) consider(side_below, square(r.bottom - a.y - 1) + square(two_thirds_across - a.x));
  if (a.x <= r.left - m) consider(side_left, square(r.left - a.x) + square(third_down - a.y));
  if (a.x >= r.right + m) consider(side_right, square(r.right - a.x - 1) + square(third_down - a.y));
  if (a.y <= r.top - m) consider(side_above, square(r.top - a.y) + square(two_thirds_across - a.x));
  return chosen;
}

bool foot_points(const kwin::RECT& r, kwin::POINT a, std::array<kwin::POINT, 3>& points) {
  const kwin::RECT grown{r.left - k_inside_margin, r.top - k_inside_margin, r.right + k_inside_margin,
                         r.bottom + k_inside_margin};
  if (inside(grown, a)) return false;
  // Sides at least 50 pixels from the anchor are preferred; a nearer anchor gets a second try with
  // 10.
  int side = choose_foot_side(r, a, k_gap);
  if (side == side_none) side = choose_foot_side(r, a, k_inside_margin);
  if (side == side_none) return false;
  if (side == side_right || side == side_left) {
    const int x = side == side_right ? r.right - 1 : r.left;
    // The base is 30 pixels long, centred a third of the way down: a height of 150 from top 0
    // gives 35 to 65.
    const int y0 = r.top + (r.bottom - r.top) / 3 - 15;
    points = {kwin::POINT{x, y0}, kwin::POINT{x, y0 + 30}, a};
  } else {
    const int y = side == side_below ? r.bottom - 1 : r.top;
    const int x0 = r.left + (r.right - r.left) * 2 / 3;
    points = {kwin::POINT{x0 - 15, y}, kwin::POINT{x0 + 15, y}, a};
  }
  return true;
}

int hit_test(const kwin::RECT& r, kwin::POINT p) {
  auto horizontal = [&](int left_code, int middle_code, int right_code) {
    if (p.x < r.left + k_corner) return left_code;
    if (p.x >= r.right - k_corner) return right_code;
    return middle_code;
  };
  auto vertical = [&](int top_code, int middle_code, int bottom_code) {
    if (p.y < r.top + k_corner) return top_code;
    if (p.y >= r.bottom - k_corner) return bottom_code;
    return middle_code;
  };
  // Edges come before the caption. They are 8 pixels thick, but corners reach 16 along them:
  // offsets (12, 4) and (4, 12) both hit the top left corner, while (12, 12) is caption.
  if (p.y < r.top + k_edge) return horizontal(hit_top_left, hit_top, hit_top_right);
  if (p.y >= r.bottom - k_edge) return horizontal(hit_bottom_left, hit_bottom, hit_bottom_right);
  if (p.x < r.left + k_edge) return vertical(hit_top_left, hit_left, hit_bottom_left);
  if (p.x >= r.right - k_edge) return vertical(hit_top_right, hit_right, hit_bottom_right);
  if (p.y >= r.top + header_height) return hit_client;
  const kwin::RECT box = close_box(r.right - r.left);
  // The box is in client coordinates, so the point is shifted by the window's origin. Reporting it
  // as client area keeps a press there from dragging the window like the caption.
  if (inside(box, kwin::POINT{p.x - r.left, p.y - r.top})) return hit_client;
  return hit_caption;
}

// For a width of 300 the box spans 278 to 290 across, clear of the resize strip that starts at
// 292.
kwin::RECT close_box(int client_width) { return {client_width - 22, 8, client_width - 10, 20}; }

}  // namespace Kelo::balloon
