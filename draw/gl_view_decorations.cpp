// The GL view's decorations: what each split pane's compass, scale bar and
// look-at mark show, and the latitude/longitude lines around the active
// pane's target.
#include <cmath>
#include <numbers>

#include "draw/gl_view_impl.h"
#include "draw/view_decorations.h"

namespace Kelo::draw {

namespace {
// Metres; update_grid divides a ground length by it to get an angle in radians.
constexpr double view_decor_semi_major = 6378137.0;
constexpr double view_decor_scale_pixels = 160;  // the longest scale bar
}  // namespace

// Casts a ray through the middle of the pane and scales the distance to the ground by the field of
// view: 1000 m away at 60 degrees in a pane 1000 pixels high gives about 1.15 m per pixel. Terrain
// is tried first, then the bare ellipsoid; 0 means the ray met neither, so callers must test for
// it before dividing.
double glview_impl::centre_metres_per_pixel(int pane, const gl_transform& t) const {
  const double x = t.left + t.width / 2.0, y = t.top + t.height / 2.0;
  vec3 origin, direction;
  t.ray(x, y, origin, direction);
  double d = 0;
  const terrain_layer* layer = layer_of(pane);
  if (!(layer && layer->cache.intersect(origin, direction, d)) && !intersect_ellipsoid(origin, direction, 0, d))
    return 0;
  const double fovy = m_panes[pane].camera.fovy_degrees * std::numbers::pi / 180;
  return 2 * d * std::tan(fovy / 2) / std::max(t.height, 1);
}

void glview_impl::update_grid(int width, int height) {
  gl_overlay_set& grid = m_scene.grid_overlays();
  if (!(m_display.show_flags & decoration_grid_flag)) {
    if (grid.size()) grid.clear();
    // Back to the default key, so no key of a cleared grid is kept.
    m_grid_key = grid_key();
    return;
  }
  const pane_rect r = layout(m_active, width, height);
  if (r.width <= 0 || r.height <= 0) return;
  const gl_transform t = m_scene.transform(scene_pane_of(m_active, r));
  const double mpp = centre_metres_per_pixel(m_active, t);
  // The angle the pane's height covers on the ground: 1000 m per pixel over 800 pixels is about
  // 0.125 radians. Half a turn stands in when the centre looks past the globe.
  const double span = mpp > 0 ? mpp * r.height / view_decor_semi_major : std::numbers::pi;
  std::vector<gl_transform> panes{t};
  for (int pane = 0; pane < split_count(); ++pane) {
    const pane_rect pr = layout(pane, width, height);
    if (pane != m_active && pr.width > 0 && pr.height > 0) panes.push_back(m_scene.transform(scene_pane_of(pane, pr)));
  }
  const grid_plan plan = plan_grid(panes, span, world_to_geodetic(m_panes[m_active].camera.target));
  const ground_range& range = plan.range;
  grid_key key;
  key.spacing = plan.spacing;
  // Only spacings finer than 10 degrees record which cells the range covers; from 10 degrees up
  // the key holds the spacing alone, so moving the camera does not rebuild the lines. The tiny
  // factor keeps a 10 degree spacing with rounding error on the coarse side.
  if (key.spacing < 10 * std::numbers::pi / 180 * (1 - 1e-9)) {
    // Rounded outward to whole cells: at 1 degree spacing, 47.3 to 48.6 becomes 47 to 49, and the
    // key stays equal while the range moves within those cells.
    key.cells = {std::llround(std::floor(range.south / key.spacing)), std::llround(std::ceil(range.north / key.spacing)),
                 std::llround(std::floor(range.west / key.spacing)), std::llround(std::ceil(range.east / key.spacing))};
  }
  // An empty set is rebuilt even when the key matches.
  if (key == m_grid_key && grid.size()) return;
  m_grid_key = key;
  grid.clear();
  for (const overlay_item& line : grid_lines(range, key.spacing)) grid.add(line);
}

bool glview_impl::renderToBitmap(const size2i& size, render_bitmap_context& context, render_bitmap_info& info,
                                 const systime& draw_time, const systime* time, view3d_pane_id pane) {
  // Both members apply only while the base call runs and are undone whether or not it succeeds;
  // otherwise later frames in the window would still lack their compass, scale bar and look-at
  // mark.
  m_without_decorations = true;
  m_render_time = draw_time;
  const bool ok = glview::renderToBitmap(size, context, info, draw_time, time, pane);
  m_render_time.reset();
  m_without_decorations = false;
  return ok;
}

void glview_impl::draw_decorations(int width, int height) {
  const uint32_t flags = m_display.show_flags;
  // The wide map's frame goes with the map, into pictures too.
  const pane_rect wide = layout(view3d_wide_map_pane, width, height);
  if (wide.width > 0 && wide.height > 0)
    m_decorations.draw_frame(wide.left, wide.top, wide.width, wide.height, wide_map_frame, width, height);
  if (m_without_decorations) return;
  if (!(flags & (decoration_compass_flag | decoration_scale_flag | decoration_lookat_flag))) return;
  std::vector<decorated_pane> panes;
  for (int pane = 0; pane < split_count(); ++pane) {
    const pane_rect r = layout(pane, width, height);
    if (r.width <= 0 || r.height <= 0) continue;
    const gl_transform t = m_scene.transform(scene_pane_of(pane, r));
    const gl_camera& c = m_panes[pane].camera;
    decorated_pane d;
    d.left = r.left;
    d.top = r.top;
    d.width = r.width;
    d.height = r.height;
    double tx = 0, ty = 0;
    // tx and ty count only when this is true; the look-at mark and the compass both check it.
    const bool target_seen = t.project(c.target, tx, ty);
    if ((flags & decoration_lookat_flag) && target_seen && t.inside(tx, ty)) {
      d.lookat = true;
      d.lookat_x = tx;
      d.lookat_y = ty;
    }
    if (flags & decoration_compass_flag) {
      d.compass = true;
      d.compass_type = m_display.compass_type;
      // A point a little north of the target (south of it near the pole).
      const latlonalt g = world_to_geodetic(c.target);
      // Radians: 1.5 is about 86 degrees, and the step is roughly 640 m on the ground. Sampling
      // southward there keeps the point from crossing the pole, and half a turn is added to the
      // angle to make up for it. If either point fails to project, the compass is still drawn with
      // its default north.
      const double step = g.lat < 1.5 ? 1e-4 : -1e-4;
      double nx = 0, ny = 0;
      if (target_seen && t.project(geodetic_to_world(latlon(g.lat + step, g.lon), g.alt), nx, ny))
        d.north = north_on_screen(tx, ty, nx, ny) + (step < 0 ? std::numbers::pi : 0.0);
    }
    if (flags & decoration_scale_flag) {
      const double mpp = centre_metres_per_pixel(pane, t);
      // The bar may take a third of a narrow pane at most: 100 pixels in one 300 wide, 160 from
      // 480 up.
      d.scale_metres = scale_bar_metres(mpp, std::min(view_decor_scale_pixels, r.width / 3.0));
      // Converts the chosen length back to pixels, so 500 m at 4 m per pixel draws 125; a length
      // of 0 skips the division.
      d.scale_pixels = d.scale_metres > 0 ? d.scale_metres / mpp : 0;
    }
    panes.push_back(d);
  }
  m_decorations.draw(panes, width, height);
}

}  // namespace Kelo::draw
