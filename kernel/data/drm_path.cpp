/*
 * Records a route step by step and derives its length, travel time and shape from the geometry in
 * the tiles. A step is measured as it is added and the totals grow with it; the shape is read from
 * the tiles again on request. Steps hold plain node pointers, so the tiles must stay loaded while
 * a path is measured or drawn.
 */
#include "kernel/data/drm_path.h"

#include <algorithm>

#include "kernel/data/drm_pathfinder.h"
#include "kernel/geo/spheroid.h"

namespace Kelo {

using KeloDRM::drm_search_node;

namespace {

// The link of a step, when both ends lie in one tile and one links to the other.
const uint8_t* step_link(const drm_search_node* from, const drm_search_node* to) {
  // A hop into another tile has no link; callers get null and treat it as a step without length or
  // shape.
  if (!from || !to || from->owner != to->owner || !from->owner) return nullptr;
  return from->owner->find_link(from->owner->index_of(from), from->owner->index_of(to));
}

constexpr drm_color colour_08{255, 128, 255, 255};
constexpr drm_color colour_10{255, 64, 255, 255};
constexpr drm_color colour_other{255, 0, 255, 255};

}  // namespace

drm_path_shape_helper::~drm_path_shape_helper() = default;

void drm_path_impl::clear() {
  steps.clear();
  distance = 0;
  time = 0;
}

drm_path_step drm_path_impl::measure(drm_search_node* from, drm_search_node* to) {
  drm_path_step step{from, to, false, false};
  const uint8_t* link = step_link(from, to);
  if (!link) return step;
  const drm_file::link_view view{const_cast<uint8_t*>(link)};
  step.class_08 = view.flags() & drm_file::link_class_8;
  step.class_10 = view.flags() & drm_file::link_class_10;
  const KeloDRM::link_data g = from->owner->geometry_of(link);
  double length = 0;
  for (int32_t k = 1; k < g.point_count(); ++k)
    length += CSpheroid::GRS80().GeodeticDistance(g.point(k - 1), g.point(k));
  distance += length;
  // Class 0 counts as 1, so speeds run from 30 to 90 km/h. Class 4 means 60 km/h, and 1000 m then
  // add 60 s.
  const uint32_t s = std::max<uint32_t>(1, view.speed_class());
  const double speed = 30.0 + 10.0 * double(s - 1);  // km/h
  time += length / (speed / 3.6);
  return step;
}

void drm_path_impl::append(drm_search_node* from, drm_search_node* to) { steps.push_back(measure(from, to)); }
void drm_path_impl::prepend(drm_search_node* from, drm_search_node* to) { steps.push_front(measure(from, to)); }

drm_path::drm_path(const drm_pathfinder& finder) : m_impl(new drm_path_impl(finder.impl())) {}

drm_path::~drm_path() = default;

void drm_path::clear() {
  if (m_impl) m_impl->clear();
}

latlon_line_t& drm_path::polyline(drm_search_node* from, drm_search_node* to, latlon_line_t& line) const {
  line.clear();
  const uint8_t* link = step_link(from, to);
  if (!link) return line;
  const KeloDRM::link_data g = from->owner->geometry_of(link);
  const int32_t n = g.point_count();
  // A step that starts at end B reads the points backwards, so that the line runs in the direction
  // of travel.
  if (g.end_a() == from->owner->index_of(from))
    for (int32_t k = 0; k < n; ++k) line.push_back(g.point(k));
  else
    for (int32_t k = n - 1; k >= 0; --k) line.push_back(g.point(k));
  return line;
}

latlon_line_t& drm_path::polyline(latlon_line_t& line) const {
  line.clear();
  if (!m_impl) return line;
  latlon_line_t part;
  for (const drm_path_step& s : m_impl->steps) {
    // Each part brings both its end points, so a point where two steps join can appear twice.
    polyline(s.from, s.to, part);
    line.insert(line.end(), part.begin(), part.end());
  }
  return line;
}

bool drm_path::create_colored_linesegs(drm_path_shape_helper& helper) const {
  if (!m_impl) return false;
  helper.begin_segments();
  latlon_line_t part;
  for (const drm_path_step& s : m_impl->steps) {
    // A link with both class flags takes the colour of 08.
    const drm_color& c = s.class_08 ? colour_08 : s.class_10 ? colour_10 : colour_other;
    polyline(s.from, s.to, part);
    for (size_t k = 1; k < part.size(); ++k) helper.add_segment(part[k - 1], c, part[k], c);
  }
  helper.end_segments();
  return true;
}

}  // namespace Kelo
