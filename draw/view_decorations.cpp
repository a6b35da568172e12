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
constexpr int decor_lines_around = 6;  // lines each side of the position, below the whole-globe spacings

std::u16string decor_number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

}  // namespace

double scale_bar_metres(double metres_per_pixel, double max_pixels) {
  if (!(metres_per_pixel > 0) || !(max_pixels > 0) || !std::isfinite(metres_per_pixel)) return 0;
  const double most = metres_per_pixel * max_pixels;
  const double power = std::pow(10.0, std::floor(std::log10(most)));
  for (double k : {5.0, 2.0, 1.0})
    if (k * power <= most * (1 + 1e-12)) return k * power;
  return power;
}

std::u16string scale_bar_label(double metres) {
  if (metres >= 1000) return decor_number(metres / 1000) + u" km";
  return decor_number(metres) + u" m";
}

double grid_spacing(double span_radians) {
  for (double s : decor_spacings)
    if (span_radians / (s * decor_deg) >= 4) return s * decor_deg;
  return decor_spacings[std::size(decor_spacings) - 1] * decor_deg;
}

std::vector<overlay_item> grid_lines(const latlon& around, double spacing) {
  std::vector<overlay_item> out;
  if (!(spacing > 0)) return out;
  const double half_pi = std::numbers::pi / 2, pi = std::numbers::pi;
  const bool whole = spacing >= 10 * decor_deg * (1 - 1e-9);
  // The window of lines: whole degrees of the spacing around the position.
  const double lat0 = whole ? -half_pi : std::max(-half_pi, (std::floor(around.lat / spacing) - decor_lines_around) * spacing);
  const double lat1 = whole ? half_pi : std::min(half_pi, (std::ceil(around.lat / spacing) + decor_lines_around) * spacing);
  const double lon0 = whole ? -pi : (std::floor(around.lon / spacing) - decor_lines_around) * spacing;
  const double lon1 = whole ? pi : (std::ceil(around.lon / spacing) + decor_lines_around) * spacing;
  const double step = std::min(spacing / 8, 2 * decor_deg);
  overlay_item base;
  base.kind = overlay_item::line;
  base.draped = true;
  base.straight = true;
  base.colour = {1.0f, 1.0f, 0.85f, 0.75f};
  base.width = 1;
  const auto line = [&](double a0, double a1, auto&& at) {
    overlay_item item = base;
    const int n = std::max(1, int(std::ceil((a1 - a0) / step - 1e-9)));
    for (int i = 0; i <= n; ++i) item.positions.push_back(at(a0 + (a1 - a0) * i / n));
    out.push_back(std::move(item));
  };
  // Meridians (the one at 180 degrees once) and parallels (not the poles).
  const int meridians = int(std::llround((lon1 - lon0) / spacing)) + (whole ? 0 : 1);
  for (int i = 0; i < meridians; ++i) {
    const double lon = std::remainder(lon0 + i * spacing, 2 * pi);
    line(lat0, lat1, [lon](double lat) { return latlonalt(lat, lon, 0); });
  }
  const int parallels = int(std::llround((lat1 - lat0) / spacing));
  for (int i = 0; i <= parallels; ++i) {
    const double lat = lat0 + i * spacing;
    if (std::fabs(lat) >= half_pi - 1e-9) continue;
    line(lon0, lon1, [lat](double lon) { return latlonalt(lat, lon, 0); });
  }
  return out;
}

double north_on_screen(double x, double y, double north_x, double north_y) {
  const double dx = north_x - x, dy = north_y - y;
  if (dx == 0 && dy == 0) return 0;
  return std::atan2(dx, -dy);
}

}  // namespace Kelo::draw
