#pragma once
// The overview map's pixels: the world image re-projected into a map
// projection with integer bilinear sampling, and the layout of the virtual
// canvas on which the whole projection lies (the plane origin at its
// centre) under the window.
#include <cstdint>

#include "kernel/geo/latlon.h"
#include "kernel/geo/latlon_line.h"
#include "kernel/geo/world_projection.h"
#include "ui/keloview_export.h"

namespace Kelo {

class image_buffer;

// Pixels of 3 or 4 bytes (blue, green, red[, unused]) in rows `stride`
// bytes apart, the first row at the bottom.
struct bgr_raster {
  std::uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  std::int64_t stride = 0;
  int bytes_per_pixel = 3;

  std::uint8_t* row(int y) const { return bits + y * stride; }
  explicit operator bool() const { return bits && width > 0 && height > 0; }
};

// The world image's pixels (24 or 32 bits); empty for any other image.
KELOVIEW_API bgr_raster raster_of(const image_buffer& image);

// Where the window lies on the canvas. All integers; halves truncate.
struct index_map_layout {
  int offset_x = 0, offset_y = 0;  // the canvas point at the window centre
  int client_width = 0, client_height = 0;
  int canvas_width = 0, canvas_height = 0;

  // Window point (y down) to plane point (y up) and back.
  point_2<double> plane_of(int x, int y) const {
    return {double(x + offset_x - client_width / 2 - canvas_width / 2),
            double(client_height / 2 + offset_y - canvas_height / 2 - y)};
  }
  void window_of(const point_2<double>& p, double& x, double& y) const {
    x = p.x - offset_x + client_width / 2 + canvas_width / 2;
    y = client_height / 2 + offset_y - p.y - canvas_height / 2;
  }
};

// The bilinear sample at (a, b) in pixels of the image (b counted from the
// bottom row), integer weights in 256ths; a neighbour one step outside is
// clamped to the edge, one further out counts as black. out: b, g, r.
KELOVIEW_API void bilinear_sample(const bgr_raster& image, double a, double b, std::uint8_t out[3]);

// Re-projects the rectangle [x0, x1) x [y0, y1) of the surface (y counted
// from the bottom, as the surface's rows are) through the map projection
// into the world image; pixels off the earth become black. Blocks whose
// positions vary smoothly take their image points from exact ones at the
// block's corners (a fraction of a pixel apart); the rest go pixel by pixel.
KELOVIEW_API void reproject(const bgr_raster& world, const bgr_raster& surface, const proj_map& map,
                            const index_map_layout& layout, int x0, int y0, int x1, int y1);
// Every pixel by itself: the reference of the block form.
KELOVIEW_API void reproject_exact(const bgr_raster& world, const bgr_raster& surface, const proj_map& map,
                                  const index_map_layout& layout, int x0, int y0, int x1, int y1);

// The line densified along great circles (closed: back to its first point)
// with longitudes wrapped into [-pi, pi]; false, and out emptied, when a
// point is not finite.
KELOVIEW_API bool densify_line(const latlon_line_t& line, bool closed, latlon_line_t& out);

}  // namespace Kelo
