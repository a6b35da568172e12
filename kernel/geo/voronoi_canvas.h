#pragma once
// The drawing surface of the sweep's picture: plane coordinates mapped to
// device units with a uniform scale, y growing upwards in the plane and
// downwards on the device.
#include "kernel/foundation/value_types.h"
#include "kernel/kelobase_export.h"

#include <cstddef>
#include <cstdint>

namespace Kelo::voronoi {

struct device_point {
    std::int32_t x;
    std::int32_t y;
};

struct device_rect {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

// Colours are 0x00BBGGRR.
using colour = std::uint32_t;

// What the canvas draws with; the UI draws on its window, tests record.
// "The current pen" is the surface's own outline pen.
class KELOBASE_API drawing_surface {
public:
    virtual ~drawing_surface();
    // An ellipse in the box, filled with fill, outlined with the current pen.
    virtual void filled_ellipse(const device_rect& box, colour fill) = 0;
    // An ellipse outline in the current pen, not filled.
    virtual void hollow_ellipse(const device_rect& box) = 0;
    // A rectangle outline in the current pen, not filled.
    virtual void hollow_rectangle(const device_rect& box) = 0;
    // A solid line of the thinnest width.
    virtual void line(device_point from, device_point to, colour pen) = 0;
    // A polygon filled with fill, outlined with the current pen.
    virtual void filled_polygon(const device_point* points, std::size_t count, colour fill) = 0;
};

class KELOBASE_API canvas {
public:
    // The stored device rectangle keeps the bounds' aspect ratio.
    canvas(drawing_surface* surface, const rect_2<double>& bounds, const device_rect& rect);

    double scale() const { return m_scale; }
    const rect_2<double>& bounds() const { return m_bounds; }
    const device_rect& rect() const { return m_rect; }
    drawing_surface* surface() const { return m_surface; }

    device_point g2d(const point_2<double>& p) const;
    device_rect g2d(const rect_2<double>& box) const;
    point_2<double> d2g(const device_point& p) const;

    void marker(const point_2<double>& p, colour c) const;
    void circle(const point_2<double>& centre, double radius) const;
    void rectangle(const rect_2<double>& box) const;
    void line(const point_2<double>& from, const point_2<double>& to, colour c) const;
    void polygon(const point_2<double>* points, std::size_t count, colour c) const;

private:
    drawing_surface* m_surface;
    rect_2<double> m_bounds;
    device_rect m_rect;
    double m_scale;
};

}  // namespace Kelo::voronoi
