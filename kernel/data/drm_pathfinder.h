#pragma once
// The route search over the tiled road network: the node and the road stretch
// nearest to a position, and the best route between two nodes by distance or
// travel time, found by a bidirectional search of the Dijkstra kind that may
// climb from the tiles near its ends to coarser levels (5 to 9) through
// boundary nodes. All its bookkeeping lives in the tiles' search nodes, so a
// search allocates nothing per node; two searches over one road dataset must
// not run at the same time.
#include <cstdint>
#include <vector>

#include "kernel/data/dataset_manager.h"
#include "kernel/data/drm_data.h"
#include "kernel/data/drm_path.h"
#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/value_types.h"
#include "kernel/geo/latlon.h"
#include "kernel/geo/latlon_line.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

// Called with each tile the search touches first after find_init; it may
// close links for the current search by setting flag 0x02.
using drm_tile_callback = void (*)(KeloDRM::mesh* mesh, uint64_t user);
// Asked now and then while a route search runs; true stops it, and the
// search then finds no route.
using drm_stop_callback = bool (*)(uint64_t user);

// Mask bits beside the admitted link flags (bits 0 to 7).
constexpr uint32_t drm_mask_time_cost = 0x40000000;

class KELOBASE_API drm_pathfinder_impl : public reference_counter_impl<drm_pathfinder_impl> {
 public:
  latlon_line_t points, points_start, points_end;
  intrusive_ptr<drm_dataset_interface> dataset;
  latlon start, goal;
  uint32_t stamp = 0;
  drm_tile_callback callback = nullptr;
  uint64_t user = 0;
  drm_stop_callback stop = nullptr;
  uint64_t stop_user = 0;
  // The tiles the last search touched, held so that its route stays readable.
  std::vector<drm_data_ptr> held;

  // Tile access: loads the tile on this thread, builds its index, and resets
  // it once per search stamp. Null when the tile cannot be had.
  drm_data* tile(int64_t level, int64_t x, int64_t y);
  // The first metadata block of category 0 at a level, as columns and rows; false without one.
  bool grid(int64_t level, int64_t& columns, int64_t& rows) const;
  // The tile of a position at a level; (0, 0, 0) without metadata.
  void tile_of(const latlon& p, int64_t level, int64_t& x, int64_t& y) const;
  bool window(int64_t level, int64_t x, int64_t y, const latlon& position) const;
};

class KELOBASE_API drm_pathfinder {
 public:
  drm_pathfinder() = default;
  explicit drm_pathfinder(const dataset_manager_interface& manager);
  explicit drm_pathfinder(const intrusive_ptr<drm_dataset_interface>& dataset);
  drm_pathfinder(const drm_pathfinder&) = default;
  drm_pathfinder& operator=(const drm_pathfinder&) = default;
  virtual ~drm_pathfinder();

  // Starts a new search generation: tiles touched afterwards are reopened and
  // handed to the callback again.
  bool find_init();
  bool set_callback_func(drm_tile_callback callback, uint64_t user);
  // Lets a caller stop a long search (every stop_check_expansions nodes).
  bool set_stop_func(drm_stop_callback stop, uint64_t user);
  static constexpr uint32_t stop_check_expansions = 4096;

  bool find_nearest_node(const latlon& position, uint32_t mask, drm_node_id& id) const;
  bool find_nearest_node(const latlon& position, uint32_t mask, drm_node& node) const;
  bool find_nearest_link_data(const latlon& position, uint32_t mask, double unused, drm_link_data_id& id) const;
  bool find_nearest_link_data(const latlon& position, uint32_t mask, double unused, drm_link_data& link) const;
  bool find_path(const drm_node_id& start, const drm_node_id& goal, uint32_t mask, drm_path& path) const;

  KeloDRM::drm_search_node* get_node(const drm_node_id& id) const;
  KeloDRM::drm_search_node* get_ref_node(KeloDRM::drm_search_node* node, const latlon* position) const;
  const uint8_t* get_link_data(const drm_node_id& a, const drm_node_id& b) const;
  const uint8_t* get_link_data(const drm_link_data_id& id, drm_data_ptr& tile) const;

  latlon_line_t* points() const { return m_impl ? &m_impl->points : nullptr; }
  latlon_line_t* points_start() const { return m_impl ? &m_impl->points_start : nullptr; }
  latlon_line_t* points_end() const { return m_impl ? &m_impl->points_end : nullptr; }

  static bool intersects(double x_min, double y_min, double x_max, double y_max, const point_2<double>& p,
                         const point_2<double>& q);

  // The cost added where a route turns between two links of one node, by
  // their direction angles there (degrees): above 30 degrees of turn only.
  static double turn_penalty(uint32_t angle_in, uint32_t angle_out);

  drm_pathfinder_impl* impl() const { return m_impl.get(); }

 private:
  intrusive_ptr<drm_pathfinder_impl> m_impl;
};

}  // namespace Kelo
