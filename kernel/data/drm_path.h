#pragma once
// A route the route search found: its steps between consecutive nodes (road
// links, or hops between a boundary node and its counterpart), its length on
// the GRS80 ellipsoid, its travel time from the links' speed classes, its
// shape, and its segments coloured by link class for drawing.
#include <cstdint>
#include <deque>

#include "kernel/data/drm_data.h"
#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/geo/latlon.h"
#include "kernel/geo/latlon_line.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

class drm_pathfinder;
class drm_pathfinder_impl;

struct drm_color {
  uint8_t red, green, blue, alpha;
  friend bool operator==(const drm_color&, const drm_color&) = default;
};

// Receives the coloured segments of a route.
class KELOBASE_API drm_path_shape_helper {
 public:
  virtual ~drm_path_shape_helper();
  virtual void begin_segments() = 0;
  virtual void end_segments() = 0;
  virtual void add_segment(const latlon& p1, const drm_color& c1, const latlon& p2, const drm_color& c2) = 0;
};

struct drm_path_step {
  KeloDRM::drm_search_node* from = nullptr;
  KeloDRM::drm_search_node* to = nullptr;
  bool class_08 = false;
  bool class_10 = false;
};

class KELOBASE_API drm_path_impl : public reference_counter_impl<drm_path_impl> {
 public:
  explicit drm_path_impl(drm_pathfinder_impl* finder) : finder(finder) {}
  void clear();
  // Steps are added by the route search as it walks from the meeting node.
  void append(KeloDRM::drm_search_node* from, KeloDRM::drm_search_node* to);
  void prepend(KeloDRM::drm_search_node* from, KeloDRM::drm_search_node* to);

  std::deque<drm_path_step> steps;
  drm_pathfinder_impl* finder;  // not counted
  double distance = 0;          // metres
  double time = 0;              // seconds

 private:
  drm_path_step measure(KeloDRM::drm_search_node* from, KeloDRM::drm_search_node* to);
};

class KELOBASE_API drm_path {
 public:
  drm_path() = default;
  explicit drm_path(const drm_pathfinder& finder);
  drm_path(const drm_path&) = default;
  drm_path& operator=(const drm_path&) = default;
  virtual ~drm_path();

  void clear();
  bool empty() const { return !m_impl || m_impl->steps.empty(); }
  double distance() const { return m_impl ? m_impl->distance : 0; }
  double time() const { return m_impl ? m_impl->time : 0; }
  size_t step_count() const { return m_impl ? m_impl->steps.size() : 0; }
  const drm_path_step& step(size_t i) const { return m_impl->steps[i]; }
  latlon_line_t& polyline(latlon_line_t& line) const;
  latlon_line_t& polyline(KeloDRM::drm_search_node* from, KeloDRM::drm_search_node* to, latlon_line_t& line) const;
  bool create_colored_linesegs(drm_path_shape_helper& helper) const;

  drm_path_impl* impl() const { return m_impl.get(); }

 private:
  intrusive_ptr<drm_path_impl> m_impl;
};

}  // namespace Kelo
