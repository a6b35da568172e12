/*
 * Works out what the scale bar, the coordinate grid and the compass needle show, from transforms
 * and plain numbers, without drawing. For the grid, plan_grid asks ground_in_view about each pane,
 * joins the answers into one range and picks a spacing, and grid_lines turns range and spacing
 * into line items. Longitudes may run past 180 degrees while ranges are joined; they are wrapped
 * back as the points of the lines are made. Angles are radians throughout, and nothing is kept
 * between calls.
 */
#include "draw/view_decorations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <numbers>

namespace Kelo::draw {

namespace {

constexpr double decor_deg = std::numbers::pi / 180;
// Degrees: 30, 10, 5, 2, 1 degrees; then minutes and seconds in the same steps.
constexpr double decor_spacings[] = {30,          10,          5,          2,           1,
                                     30.0 / 60,   10.0 / 60,   5.0 / 60,   2.0 / 60,    1.0 / 60,
                                     30.0 / 3600, 10.0 / 3600, 5.0 / 3600, 2.0 / 3600, 1.0 / 3600};

std::u16string decor_number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

}  // namespace

double scale_bar_metres(double metres_per_pixel, double max_pixels) {
  // The comparisons are negated so that NaN is turned away along with zero and negative values.
  if (!(metres_per_pixel > 0) || !(max_pixels > 0) || !std::isfinite(metres_per_pixel)) return 0;
  const double most = metres_per_pixel * max_pixels;
  const double power = std::pow(10.0, std::floor(std::log10(most)));
  // Tried from the longest down. At 2.5 metres a pixel and 100 pixels, most is 250 and power 100:
  // 500 is too long, so 200 is returned. The small tolerance keeps a length that fits exactly from
  // being lost to rounding.
  for (double k : {5.0, 2.0, 1.0})
    if (k * power <= most * (1 + 1e-12)) return k * power;
  return power;
}

std::u16string scale_bar_label(double metres) {
  if (metres >= 1000) return decor_number(metres / 1000) + u" km";
  return decor_number(metres) + u" m";
}

// First narrows the spacing until four lines fit the span, then widens it again while the extent
// would take too many. A span of 10 degrees gives 2 degrees, since 10 / 5 is only 2 lines but 10 /
// 2 is 5. With an extent of 540 degrees that would be 270 lines, over the limit of 240, so the
// result is 5 degrees. The limit wins over the four lines.
double grid_spacing(double span_radians, double extent_radians) {
  size_t k = 0;
  while (k + 1 < std::size(decor_spacings) && span_radians / (decor_spacings[k] * decor_deg) < 4) ++k;
  while (k > 0 && extent_radians / (decor_spacings[k] * decor_deg) > grid_most_lines) --k;
  return decor_spacings[k] * decor_deg;
}

namespace {

// Where a window point's ray meets the globe.
bool decor_ground_at(const gl_transform& t, double x, double y, latlon& out) {
  vec3 origin, direction;
  t.ray(x, y, origin, direction);
  double d = 0;
  if (!intersect_ellipsoid(origin, direction, 0, d)) return false;
  out = world_to_geodetic(origin + direction * d);
  return true;
}

// A pole faces the eye when the eye is above its tangent plane.
bool decor_pole_in_view(const gl_transform& t, double sign) {
  const vec3 pole = geodetic_to_world(latlon(sign * std::numbers::pi / 2, 0), 0);
  double x = 0, y = 0;
  // The tangent plane at a pole is square to the z axis, so comparing z is enough; the sign turns
  // the test round for the south pole.
  return (t.eye.z - pole.z) * sign > 0 && t.project(pole, x, y) && t.inside(x, y);
}

}  // namespace

bool ground_in_view(const gl_transform& t, ground_range& out) {
  constexpr int n = 16;  // window points across and down, less one
  const double pi = std::numbers::pi;
  bool any = false;
  double reference = 0;
  const auto add = [&](const latlon& p) {
    if (!any) {
      any = true;
      reference = p.lon;
      out = ground_range{p.lat, p.lat, p.lon, p.lon};
      return;
    }
    // Takes the turn nearest to the first longitude found, so the range has no jump at 180
    // degrees: with a reference of 179, a point at -179 counts as 181.
    const double lon = reference + std::remainder(p.lon - reference, 2 * pi);
    out.south = std::min(out.south, p.lat);
    out.north = std::max(out.north, p.lat);
    out.west = std::min(out.west, lon);
    out.east = std::max(out.east, lon);
  };
  const auto at = [&t](int i, int j) {
    return std::pair<double, double>{t.left + double(t.width) * i / n, t.top + double(t.height) * j / n};
  };
  bool hit[n + 1][n + 1];
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      latlon p;
      const auto [x, y] = at(i, j);
      hit[j][i] = decor_ground_at(t, x, y, p);
      if (hit[j][i]) add(p);
    }
  // The globe's edge between a point on it and a neighbour off it.
  const auto edge = [&](int i0, int j0, int i1, int j1) {
    if (hit[j0][i0] == hit[j1][i1]) return;
    auto [xa, ya] = at(i0, j0);
    auto [xb, yb] = at(i1, j1);
    // From here on the first point is on the globe and the second off it, which the halving below
    // relies on.
    if (!hit[j0][i0]) std::swap(xa, xb), std::swap(ya, yb);
    latlon last;
    decor_ground_at(t, xa, ya, last);
    // Twenty halvings shrink the gap about a million times. last is replaced only by a point that
    // hit, so it is valid even if every midpoint misses.
    for (int k = 0; k < 20; ++k) {
      const double xm = (xa + xb) / 2, ym = (ya + yb) / 2;
      latlon p;
      if (decor_ground_at(t, xm, ym, p)) {
        xa = xm, ya = ym, last = p;
      } else {
        xb = xm, yb = ym;
      }
    }
    add(last);
  };
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      if (i < n) edge(i, j, i + 1, j);
      if (j < n) edge(i, j, i, j + 1);
    }
  if (!any) return false;
  for (const double sign : {1.0, -1.0}) {
    if (!decor_pole_in_view(t, sign)) continue;
    (sign > 0 ? out.north : out.south) = sign * pi / 2;
    // All meridians meet at a pole, so the samples' own west and east no longer bound the view.
    out.west = reference - pi;
    out.east = reference + pi;
  }
  return true;
}

grid_plan plan_grid(const std::vector<gl_transform>& panes, double span_radians, const latlon& fallback) {
  const double pi = std::numbers::pi;
  grid_plan plan;
  ground_range& range = plan.range;
  bool any = false;
  for (const gl_transform& t : panes) {
    ground_range g;
    if (!ground_in_view(t, g)) continue;
    if (any) {
      // A whole number of turns that brings this pane next to the range so far. With the range's
      // west at 170 degrees and this one's at -175, the shift is 360 and the pane counts from 185.
      const double shift = std::remainder(g.west - range.west, 2 * pi) - (g.west - range.west);
      range = ground_range{std::min(range.south, g.south), std::max(range.north, g.north),
                           std::min(range.west, g.west + shift), std::max(range.east, g.east + shift)};
    } else {
      range = g;
      any = true;
    }
  }
  if (!any) range = ground_range{fallback.lat, fallback.lat, fallback.lon, fallback.lon};
  range.east = std::min(range.east, range.west + 2 * pi);
  plan.spacing = grid_spacing(span_radians, (range.north - range.south) + (range.east - range.west));
  // The edge of the view lies between the rays looked at.
  const double half = plan.spacing / 2;
  range.south -= half;
  range.north += half;
  // A range that is already a whole turn is not widened, or its ends would overlap. Latitudes may
  // now pass a pole; grid_lines cuts them off there.
  if (range.east - range.west < 2 * pi - 1e-9) {
    range.west -= half;
    range.east += half;
  }
  return plan;
}

std::vector<overlay_item> grid_lines(const ground_range& range, double spacing) {
  std::vector<overlay_item> out;
  if (!(spacing > 0)) return out;
  const double half_pi = std::numbers::pi / 2, pi = std::numbers::pi;
  const bool whole = spacing >= 10 * decor_deg * (1 - 1e-9);
  const bool round = whole || range.east - range.west >= 2 * pi - 1e-9;  // every meridian
  // Whole multiples of the spacing at or beyond the range.
  const double lat0 = whole ? -half_pi : std::max(-half_pi, std::floor(range.south / spacing) * spacing);
  const double lat1 = whole ? half_pi : std::min(half_pi, std::ceil(range.north / spacing) * spacing);
  const double lon0 = round ? -pi : std::floor(range.west / spacing) * spacing;
  const double lon1 = round ? pi : std::ceil(range.east / spacing) * spacing;
  const double step = std::min(spacing / 8, 2 * decor_deg);
  overlay_item base;
  base.kind = overlay_item::line;
  base.draped = true;
  base.straight = true;
  base.colour = {1.0f, 1.0f, 0.85f, 0.75f};
  base.width = 1;
  const auto line = [&](double a0, double a1, auto&& at) {
    overlay_item item = base;
    // Rounded up so that no piece is longer than the step; the small subtraction keeps rounding
    // from adding one more.
    const int n = std::max(1, int(std::ceil((a1 - a0) / step - 1e-9)));
    for (int i = 0; i <= n; ++i) item.positions.push_back(at(a0 + (a1 - a0) * i / n));
    out.push_back(std::move(item));
  };
  // Meridians (the one at 180 degrees once) and parallels (not the poles).
  const int meridians = int(std::llround((lon1 - lon0) / spacing)) + (round ? 0 : 1);
  for (int i = 0; i < meridians; ++i) {
    const double lon = std::remainder(lon0 + i * spacing, 2 * pi);
    line(lat0, lat1, [lon](double lat) { return latlonalt(lat, lon, 0); });
  }
  const int parallels = int(std::llround((lat1 - lat0) / spacing));
  for (int i = 0; i <= parallels; ++i) {
    const double lat = lat0 + i * spacing;
    // At a pole a parallel shrinks to a point.
    if (std::fabs(lat) >= half_pi - 1e-9) continue;
    line(lon0, lon1, [lat, pi](double lon) { return latlonalt(lat, std::remainder(lon, 2 * pi), 0); });
  }
  return out;
}

double north_on_screen(double x, double y, double north_x, double north_y) {
  const double dx = north_x - x, dy = north_y - y;
  if (dx == 0 && dy == 0) return 0;
  // Window rows grow downwards, so dy is negated. A north point straight to the right gives
  // atan2(dx, 0), a quarter turn clockwise.
  return std::atan2(dx, -dy);
}

}  // namespace Kelo::draw
