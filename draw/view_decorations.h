#pragma once
// What the view's own decorations show, free of GL: the scale bar's round
// length and label, the latitude/longitude lines' spacing and lines, and the
// compass needle's direction on the screen.
#include <string>
#include <vector>

#include "draw/gl_camera.h"
#include "draw/kelodraw_export.h"
#include "draw/overlay_item.h"
#include "kernel/geo/latlon.h"

namespace Kelo::draw {

// The display flags the decorations follow.
inline constexpr uint32_t decoration_grid_flag = 0x40;
inline constexpr uint32_t decoration_compass_flag = 0x100;
inline constexpr uint32_t decoration_scale_flag = 0x4000;
inline constexpr uint32_t decoration_lookat_flag = 0x4000000;

// The longest round length (1, 2 or 5 times a power of ten metres) whose
// bar is at most max_pixels long; 0 when the scale is unknown.
KELODRAW_API double scale_bar_metres(double metres_per_pixel, double max_pixels);
// "500 m", "2 km", "0.5 m".
KELODRAW_API std::u16string scale_bar_label(double metres);

// The spacing (radians) of latitude/longitude lines for a view that spans
// this many radians of the globe: 30, 10, 5, 2 and 1 degrees, 30, 10, 5, 2
// and 1 minutes, 30, 10, 5, 2 and 1 seconds, the widest that puts at least
// four lines across; but wide enough that the ground in view (extent:
// radians of latitude plus longitude) takes at most grid_most_lines.
inline constexpr int grid_most_lines = 240;
KELODRAW_API double grid_spacing(double span_radians, double extent_radians = 0);

// The latitudes and longitudes of the ground a pane shows (radians). The
// longitudes run from west to east without a jump at 180 degrees (west may
// lie below -180 degrees); with a pole in view they take the whole turn.
struct ground_range {
  double south = 0, north = 0, west = 0, east = 0;
};
// The ground where the rays of a pane's window meet the globe: sampled on a
// grid of window points and where the globe's edge crosses it. False when
// no ray meets the globe.
KELODRAW_API bool ground_in_view(const gl_transform& t, ground_range& out);

// The spacing and the ground of the lines that serve panes showing these
// transforms: the spacing for the span of the first (the active pane),
// the ground all of them show with half a spacing more each side, the
// longitudes counted from the first pane's; around the fallback when no
// pane shows the globe.
struct grid_plan {
  double spacing = 0;
  ground_range range;
};
KELODRAW_API grid_plan plan_grid(const std::vector<gl_transform>& panes, double span_radians, const latlon& fallback);

// The lines of that spacing over a range of the ground, on the spacing's
// whole multiples from the one at or beyond each side (the whole globe for
// 10 degrees and more), draped, each cut into points an eighth of the
// spacing apart (at most 2 degrees).
KELODRAW_API std::vector<overlay_item> grid_lines(const ground_range& range, double spacing);

// The compass needle: clockwise angle from the screen's up to north
// (radians), from the window points of a position and of a point north of it.
KELODRAW_API double north_on_screen(double x, double y, double north_x, double north_y);

}  // namespace Kelo::draw
