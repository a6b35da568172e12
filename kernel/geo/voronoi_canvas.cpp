/*
 * Maps plane coordinates to device units and passes the resulting shapes to a drawing surface. The
 * constructor fixes one scale and a fitted rectangle, and the drawing methods go through g2d()
 * with them. Conversions saturate at the 32-bit range, and without a surface drawing does nothing
 * while the mapping still works.
 */
#include "kernel/geo/voronoi_canvas.h"

#include <cmath>
#include <limits>
#include <vector>

namespace Kelo::voronoi {

drawing_surface::~drawing_surface() = default;

namespace {

// Integer part, held inside the device's range (a far-away point or a
// degenerate box must not overflow the conversion).
std::int32_t device_units(double v) {
    if (std::isnan(v)) return 0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    if (v <= lo) return std::numeric_limits<std::int32_t>::min();
    if (v >= hi) return std::numeric_limits<std::int32_t>::max();
    return std::int32_t(v);
}

// The sum is formed in double so it cannot wrap. Only the distance is truncated, towards zero:
// base -5 with 2.7 units gives -3.
std::int32_t offset(std::int32_t base, double units) { return device_units(double(base) + std::trunc(units)); }

}  // namespace

canvas::canvas(drawing_surface* surface, const rect_2<double>& bounds, const device_rect& rect)
    : m_surface(surface), m_bounds(bounds), m_rect(rect) {
    const double w = bounds.max.x - bounds.min.x;
    const double h = bounds.max.y - bounds.min.y;
    // A flat side yields infinity, so the other side alone decides the scale.
    const double sy = h > 0 ? double(rect.bottom - rect.top) / h : std::numeric_limits<double>::infinity();
    const double sx = w > 0 ? double(rect.right - rect.left) / w : std::numeric_limits<double>::infinity();
    m_scale = std::min(sx, sy);
    if (!std::isfinite(m_scale)) m_scale = 1;  // a point-sized box: any scale will do
    // Adding 0.5 before truncation rounds to the nearest unit. A 14 by 5 box in a 280 by 200
    // rectangle has scales 20 and 40, takes 20 and keeps 280 by 100.
    m_rect.right = offset(rect.left, w * m_scale + 0.5);
    m_rect.bottom = offset(rect.top, h * m_scale + 0.5);
}

device_point canvas::g2d(const point_2<double>& p) const {
    return {offset(m_rect.left, (p.x - m_bounds.min.x) * m_scale), offset(m_rect.top, (m_bounds.max.y - p.y) * m_scale)};
}

// The plane's top left corner is min.x with max.y because y is flipped, which keeps top above
// bottom.
device_rect canvas::g2d(const rect_2<double>& box) const {
    const device_point a = g2d(point_2<double>{box.min.x, box.max.y});
    const device_point b = g2d(point_2<double>{box.max.x, box.min.y});
    return {a.x, a.y, b.x, b.y};
}

// Inverts g2d() up to the fraction dropped there: at scale 20, 0.07 from the left edge becomes 1
// unit and returns as 0.05.
point_2<double> canvas::d2g(const device_point& p) const {
    return {(p.x - m_rect.left) / m_scale + m_bounds.min.x, m_bounds.max.y - (p.y - m_rect.top) / m_scale};
}

// The marker is six units across at any scale.
void canvas::marker(const point_2<double>& p, colour c) const {
    if (!m_surface) return;
    const device_point d = g2d(p);
    m_surface->filled_ellipse({d.x - 3, d.y - 3, d.x + 3, d.y + 3}, c);
}

void canvas::circle(const point_2<double>& centre, double radius) const {
    if (!m_surface) return;
    const device_point d = g2d(centre);
    // The radius is limited to the device range first, and each side of the box is limited again
    // when added to the centre.
    const std::int32_t r = device_units(radius * m_scale);
    m_surface->hollow_ellipse({offset(d.x, -double(r)), offset(d.y, -double(r)), offset(d.x, r), offset(d.y, r)});
}

void canvas::rectangle(const rect_2<double>& box) const {
    if (m_surface) m_surface->hollow_rectangle(g2d(box));
}

void canvas::line(const point_2<double>& from, const point_2<double>& to, colour c) const {
    if (m_surface) m_surface->line(g2d(from), g2d(to), c);
}

// A null array or a zero count draws nothing.
void canvas::polygon(const point_2<double>* points, std::size_t count, colour c) const {
    if (!m_surface || !points || count == 0) return;
    std::vector<device_point> d;
    d.reserve(count);
    for (std::size_t i = 0; i < count; ++i) d.push_back(g2d(points[i]));
    m_surface->filled_polygon(d.data(), d.size(), c);
}

}  // namespace Kelo::voronoi
