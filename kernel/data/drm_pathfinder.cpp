/*
 * Finds a route between two road nodes by searching from both ends at once, over tiles that are
 * loaded as the search reaches them. A caller starts with find_init(), so that a tile reopens its
 * links and calls back on its next use, then looks up nodes and calls find_path(). Both directions
 * keep costs and set links inside the tiles' search nodes, so the tiles stay held and the sets
 * must be emptied after a run. Where both directions close the same node their costs are added,
 * and the route is read from the best such node along the predecessors.
 */
#include "kernel/data/drm_pathfinder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>

namespace Kelo {

using namespace drm_file;
using KeloDRM::drm_search_node;

namespace {

using std::numbers::pi;
constexpr int first_level = 5;
constexpr int last_level = 9;

// Every find_init takes the next value: two searches in one clock tick must
// still differ, or the second would neither reopen links nor call back.
std::atomic<uint32_t> g_search_stamp{0};

// Clamping comes before the conversion, since converting a double that does not fit is undefined;
// the negated tests also send NaN to the minimum. Truncation goes toward zero, so -0.4 gives 0.
int64_t trunc_index(double v) {
  if (!(v > -2e9)) return std::numeric_limits<int32_t>::min();
  if (!(v < 2e9)) return std::numeric_limits<int32_t>::max();
  return int64_t(std::trunc(v));
}

enum set_marker : uint8_t { in_none = 0, in_open_forward = 1, in_open_backward = 2, in_closed_forward = 3,
                            in_closed_backward = 4 };

// The two open sets (pairing heaps ordered by cost, then insertion order) and
// the two closed sets (doubly linked lists), all threaded through the nodes.
class search_sets {
 public:
  drm_search_node* open[2] = {nullptr, nullptr};
  drm_search_node* closed[2] = {nullptr, nullptr};
  uint64_t closed_count[2] = {0, 0};

  static uint8_t open_marker(int d) { return uint8_t(in_open_forward + d); }
  static uint8_t closed_marker(int d) { return uint8_t(in_closed_forward + d); }

  void insert_open(drm_search_node* t, int d) {
    t->order[d] = ++m_order;
    t->links[d][0] = t->links[d][1] = t->parent[d] = nullptr;
    t->marker[d] = open_marker(d);
    open[d] = open[d] ? meld(open[d], t, d) : t;
  }

  // The cost of t has just dropped: cut it with its subtree and meld it back.
  void decrease(drm_search_node* t, int d) {
    // The caller has already lowered the cost. A fresh order number puts the node behind others of
    // equal cost; its subtree can stay attached because the costs in it are no lower.
    t->order[d] = ++m_order;
    if (t == open[d]) return;
    drm_search_node* prev = t->parent[d];
    if (prev->links[d][0] == t)
      prev->links[d][0] = t->links[d][1];
    else
      prev->links[d][1] = t->links[d][1];
    if (t->links[d][1]) t->links[d][1]->parent[d] = prev;
    t->links[d][1] = t->parent[d] = nullptr;
    open[d] = meld(open[d], t, d);
  }

  drm_search_node* pop_open(int d) {
    // The open set must not be empty. Cost and predecessor stay on the node, since expand() reads
    // them next.
    drm_search_node* top = open[d];
    open[d] = combine(top->links[d][0], d);
    top->links[d][0] = top->links[d][1] = top->parent[d] = nullptr;
    top->marker[d] = in_none;
    return top;
  }

  // The fields that threaded the heap now thread the list: links[d][0] is the next node,
  // links[d][1] the previous one.
  void push_closed(drm_search_node* t, int d) {
    t->marker[d] = closed_marker(d);
    t->links[d][0] = closed[d];
    t->links[d][1] = nullptr;
    if (closed[d]) closed[d]->links[d][1] = t;
    closed[d] = t;
    ++closed_count[d];
  }

  void remove_closed(drm_search_node* t, int d) {
    drm_search_node* next = t->links[d][0];
    drm_search_node* prev = t->links[d][1];
    if (prev)
      prev->links[d][0] = next;
    else
      closed[d] = next;
    if (next) next->links[d][1] = prev;
    t->links[d][0] = t->links[d][1] = nullptr;
    t->marker[d] = in_none;
    --closed_count[d];
  }

  // Every marker back to 0; costs and predecessors stay.
  void reset() {
    // The nodes belong to tiles that can outlive the search; a marker left behind would make
    // relax() in a later search trust an old cost.
    for (int d = 0; d < 2; ++d) {
      while (open[d]) pop_open(d);
      for (drm_search_node* t = closed[d]; t;) {
        drm_search_node* next = t->links[d][0];
        t->links[d][0] = t->links[d][1] = nullptr;
        t->marker[d] = in_none;
        t = next;
      }
      closed[d] = nullptr;
      closed_count[d] = 0;
    }
  }

 private:
  static bool before(const drm_search_node* a, const drm_search_node* b, int d) {
    return a->cost[d] < b->cost[d] || (a->cost[d] == b->cost[d] && a->order[d] < b->order[d]);
  }
  // Links two heap roots; links[d][0] is the first child, links[d][1] the
  // next sibling, parent[d] the parent or previous sibling.
  static drm_search_node* meld(drm_search_node* a, drm_search_node* b, int d) {
    // Both must be roots without siblings, because b's sibling link is overwritten.
    if (before(b, a, d)) std::swap(a, b);
    b->parent[d] = a;
    b->links[d][1] = a->links[d][0];
    if (a->links[d][0]) a->links[d][0]->parent[d] = b;
    a->links[d][0] = b;
    return a;
  }
  // Two-pass pairing of a list of siblings into one heap.
  static drm_search_node* combine(drm_search_node* first, int d) {
    // The first pass melds neighbours and stacks the results through the sibling links; the second
    // folds the stack from the top. Children A B C D E become AB, CD and E; then E and CD are
    // melded, and AB comes last.
    if (!first) return nullptr;
    drm_search_node* stack = nullptr;
    while (first) {
      drm_search_node* a = first;
      drm_search_node* b = a->links[d][1];
      a->parent[d] = nullptr;
      if (!b) {
        a->links[d][1] = stack;
        stack = a;
        break;
      }
      first = b->links[d][1];
      a->links[d][1] = b->links[d][1] = b->parent[d] = nullptr;
      drm_search_node* m = meld(a, b, d);
      m->links[d][1] = stack;
      stack = m;
    }
    drm_search_node* result = stack;
    stack = stack->links[d][1];
    result->links[d][1] = nullptr;
    while (stack) {
      drm_search_node* next = stack->links[d][1];
      stack->links[d][1] = nullptr;
      result = meld(result, stack, d);
      stack = next;
    }
    result->parent[d] = nullptr;
    return result;
  }

  uint64_t m_order = 0;
};

double turn_cost(uint32_t angle_in, uint32_t angle_out) {
  // The % operator keeps the sign of its left side, so the turn is brought into -180 to 180 by
  // hand. Angles 300 and 300 give -60 in the end, cost 13.3; 90 and 0 give 90, cost 15. Up to 30
  // degrees cost nothing.
  int64_t turn = (180 - int64_t(angle_in) - int64_t(angle_out)) % 360;
  if (turn < 0) turn += 360;
  if (turn > 180) turn -= 360;
  const int64_t size = turn < 0 ? -turn : turn;
  return size > 30 ? double(size) * 5 / 90 + 10 : 0;
}

class route_search {
 public:
  route_search(const drm_pathfinder& finder, uint32_t mask) : m_finder(finder), m_mask(mask) {}

  drm_search_node* meeting = nullptr;
  double best = -1.0;
  search_sets sets;

  bool stopped = false;

  void run() {
    // Does not end at the first meeting node, as a later one can be cheaper. It goes on until both
    // open sets are empty, while expand() drops links that lead beyond the best total.
    while ((sets.open[0] || sets.open[1]) && !halted()) {
      if (sets.open[0]) {
        // The other direction's head serves as a fixed mark, since expanding forward changes
        // neither its cost[1] nor the backward heap. With the mark at 40, forward expansion goes
        // on while its cheapest node costs less than 40.
        drm_search_node* m1 = sets.open[1];
        expand(0);
        while (sets.open[0] && m1 && m1->cost[1] > sets.open[0]->cost[0] && !halted()) expand(0);
      }
      if (sets.open[1] && !stopped) {
        drm_search_node* m0 = sets.open[0];
        expand(1);
        while (sets.open[1] && m0 && m0->cost[0] > sets.open[1]->cost[1] && !halted()) expand(1);
      }
    }
  }

  // The null predecessors mark where find_path() stops walking. Start and goal may be the same
  // node; it then meets at cost 0 and the route has no steps.
  void seed(drm_search_node* start, drm_search_node* goal) {
    start->cost[0] = 0;
    start->predecessor[0] = nullptr;
    sets.insert_open(start, 0);
    goal->cost[1] = 0;
    goal->predecessor[1] = nullptr;
    sets.insert_open(goal, 1);
  }

 private:
  void relax(drm_search_node* t, double e, drm_search_node* q, int d) {
    // A closed node is reopened by a strictly lower cost only. Hops between counterparts cost
    // nothing, so accepting equal costs would send two of them back and forth without end.
    if (t->marker[d] == search_sets::closed_marker(d)) {
      if (e >= t->cost[d]) return;
      sets.remove_closed(t, d);
    } else if (t->marker[d] == search_sets::open_marker(d)) {
      if (e >= t->cost[d]) return;
      t->cost[d] = e;
      t->predecessor[d] = q;
      sets.decrease(t, d);
      return;
    }
    // An unmarked node can still carry a cost from an earlier search, so it is overwritten without
    // a comparison.
    t->cost[d] = e;
    t->predecessor[d] = q;
    sets.insert_open(t, d);
  }

  // Whether the caller wants the search to end; asked once enough nodes
  // were expanded since the last question.
  bool halted() {
    const drm_pathfinder_impl& f = *m_finder.impl();
    if (stopped || !f.stop || m_expanded < drm_pathfinder::stop_check_expansions) return stopped;
    m_expanded = 0;
    stopped = f.stop(f.stop_user);
    return stopped;
  }

  void expand(int d) {
    ++m_expanded;
    // From here until push_closed(), q is in no set of this direction and must not be relaxed
    // itself: it would enter the heap and then have its links overwritten by the closed list. That
    // is why self-loops and a counterpart equal to q are skipped.
    drm_search_node* q = sets.pop_open(d);
    KeloDRM::mesh* mesh = q->owner;
    const node_view v = q->view();
    const uint32_t k = v.link_count();
    const drm_search_node* p = q->predecessor[d];
    // The angle lookup needs the previous node's index in this tile, so a step right after a hop
    // to another tile has no turn cost.
    const bool turns = p && p->owner == mesh;
    const uint32_t p_index = turns ? mesh->index_of(p) : 0;
    const bool time_cost = m_mask & drm_mask_time_cost;
    for (uint32_t i = 0; i < k; ++i) {
      const link_view link{v.link(i)};
      uint32_t flags = link.flags();
      // The backward search follows links against their direction, so the no-entry bit takes the
      // place of the one-way flag.
      if (d == 1) flags = (flags & ~uint32_t(link_one_way)) | (link.no_entry() ? uint32_t(link_one_way) : 0u);
      // All flags of the link must be in the mask: 0x18 admits links flagged 0x08 or 0x10 and
      // refuses 0x0C.
      if ((m_mask & flags) != flags) continue;
      const double length = link.length_code();
      double cost;
      if (time_cost) {
        // A divisor of 0 or less would stall the search: it is at least 1.
        const int64_t divisor = std::max<int64_t>(1, 5 + int64_t(link.speed_class()) - int64_t(link.slowdown_class()));
        // Speed class 4 and slowdown class 1 give divisor 8, so a length of 80 costs 10; by
        // distance the same link costs 20.
        cost = length / double(divisor);
      } else {
        cost = length * 0.25;
      }
      if (turns)
        for (uint32_t j = 0; j < k; ++j)
          if (j != i && link_view{v.link(j)}.other() == p_index) {
            cost += turn_cost(link_view{v.link(j)}.angle(), link.angle());
            break;
          }
      drm_search_node* t = &mesh->search_nodes[link.other()];
      if (t == q) continue;
      const double e = q->cost[d] + cost;
      // Once a meeting node exists, a half that costs more than the best total cannot improve it,
      // as the other half is not negative.
      if (meeting && e > best) continue;
      relax(t, e, q, d);
    }
    if (v.is_boundary()) {
      // A boundary node hops to its counterpart at no cost. Passing the end this direction started
      // from keeps levels 6 to 8 near that end.
      const latlon& at = d == 0 ? m_finder.impl()->start : m_finder.impl()->goal;
      drm_search_node* r = m_finder.get_ref_node(q, &at);
      if (r && r != q) relax(r, q->cost[d], q, d);
    }
    sets.push_closed(q, d);
    if (q->marker[1 - d] == search_sets::closed_marker(1 - d)) {
      const double total = q->cost[0] + q->cost[1];
      if (best < 0 || best > total) {
        best = total;
        meeting = q;
      }
    }
  }

  const drm_pathfinder& m_finder;
  uint32_t m_mask;
  uint32_t m_expanded = 0;
};

// The candidate point of one segment for the nearest-stretch search.
latlon segment_candidate(const latlon& a, const latlon& b, const latlon& x) {
  constexpr double eps = 1e-10;
  // L1 through a and b; L2 through x at right angles to it (plane of lon, lat).
  double a1 = -(b.lat - a.lat), b1 = b.lon - a.lon;
  double c1 = -(a1 * a.lon + b1 * a.lat);
  if (const double n = std::hypot(a1, b1); n >= eps) {
    a1 /= n;
    b1 /= n;
    c1 /= n;
  }
  double a2 = b.lon - a.lon, b2 = b.lat - a.lat;
  double c2 = -(a2 * x.lon + b2 * x.lat);
  if (const double n = std::hypot(a2, b2); n >= eps) {
    a2 /= n;
    b2 /= n;
    c2 /= n;
  }
  auto side = [&](const latlon& p) {
    const double value = a2 * p.lon + b2 * p.lat + c2;
    return std::fabs(value) <= eps ? 0 : value < 0 ? -1 : 1;
  };
  const int sa = side(a), sb = side(b);
  const double det = a1 * b2 - a2 * b1;
  // Ends on different sides of L2 mean that the foot of the perpendicular lies on the segment. For
  // a at lon 0 and b at lon 2, both lat 0, and x at lon 1, lat 1, the lines cross at lon 1, lat 0.
  // If b lies on L2 it is the foot itself, and the comparison below picks it.
  if (sb != 0 && sb != sa && std::fabs(det) > eps) {
    const double lon = (b1 * c2 - b2 * c1) / det;
    const double lat = (a2 * c1 - a1 * c2) / det;
    return latlon(lat, lon);
  }
  auto d2 = [&](const latlon& p) { return (p.lat - x.lat) * (p.lat - x.lat) + (p.lon - x.lon) * (p.lon - x.lon); };
  return d2(a) < d2(b) ? a : b;
}

}  // namespace

// ---- implementation ----

bool drm_pathfinder_impl::grid(int64_t level, int64_t& columns, int64_t& rows) const {
  if (!dataset || level < 0 || level > max_tile_level) return false;
  metadata_ptr md = dataset->get_metadata(0, int(level), 0);
  if (!md || md->tiles().cx <= 0 || md->tiles().cy <= 0) return false;
  columns = md->tiles().cx;
  rows = md->tiles().cy;
  return true;
}

void drm_pathfinder_impl::tile_of(const latlon& p, int64_t level, int64_t& x, int64_t& y) const {
  int64_t columns, rows;
  if (!grid(level, columns, rows)) {
    x = y = 0;
    return;
  }
  // Longitude -pi is column 0 and rows count down from the north pole; with 32 columns, longitude
  // 0 falls in column 16.
  x = trunc_index((p.lon + pi) / (2 * pi) * double(columns));
  y = trunc_index((pi / 2 - p.lat) / pi * double(rows));
}

bool drm_pathfinder_impl::window(int64_t level, int64_t x, int64_t y, const latlon& position) const {
  // Level 5 allows the box of tiles around both ends, one tile wider on each side: columns 10 and
  // 14 allow 9 to 15. Levels 6 to 8 allow 3 by 3 tiles around the position. Other levels are
  // refused, so a route search uses a level 9 tile only when its start or goal lies there.
  if (level == first_level) {
    int64_t sx, sy, gx, gy;
    tile_of(start, level, sx, sy);
    tile_of(goal, level, gx, gy);
    return std::min(sx, gx) - 1 <= x && x <= std::max(sx, gx) + 1 && std::min(sy, gy) - 1 <= y &&
           y <= std::max(sy, gy) + 1;
  }
  if (level > first_level && level < last_level) {
    int64_t tx, ty;
    tile_of(position, level, tx, ty);
    return std::llabs(x - tx) <= 1 && std::llabs(y - ty) <= 1;
  }
  return false;
}

drm_data* drm_pathfinder_impl::tile(int64_t level, int64_t x, int64_t y) {
  if (!dataset || level < 0 || level > max_tile_level || x < 0 || y < 0 || x > INT32_MAX || y > INT32_MAX)
    return nullptr;
  drm_data_ptr t = dataset->get_datum(0, datum_id(uint32_t(level), uint32_t(x), uint32_t(y)));
  if (!t) return nullptr;
  KeloDRM::mesh& mesh = t->mesh();
  mesh.build();
  // never_searched is the largest value and would fail the < test, so it is asked for by name.
  if (mesh.stamp == KeloDRM::mesh::never_searched || mesh.stamp < stamp) {
    // Closures left by an earlier search are lifted before the callback runs, so links closed in
    // the callback stay closed for this search.
    for (drm_search_node& n : mesh.search_nodes) {
      const node_view v = n.view();
      for (uint32_t i = 0, k = v.link_count(); i < k; ++i) {
        const link_view link{v.link(i)};
        link.set_flags(link.flags() & ~uint32_t(link_closed));
      }
    }
    mesh.stamp = stamp;
    if (callback) callback(&mesh, user);
  }
  // Search nodes are handed out as plain pointers, so the tile is kept referenced until the next
  // find_path().
  if (std::find(held.begin(), held.end(), t) == held.end()) held.push_back(t);
  return t.get();
}

// ---- pathfinder ----

drm_pathfinder::drm_pathfinder(const dataset_manager_interface& manager) : m_impl(new drm_pathfinder_impl) {
  dataset_ptr d = manager.get_drm_dataset();
  m_impl->dataset = intrusive_ptr<drm_dataset_interface>(dynamic_cast<drm_dataset_interface*>(d.get()));
}

drm_pathfinder::drm_pathfinder(const intrusive_ptr<drm_dataset_interface>& dataset)
    : m_impl(new drm_pathfinder_impl) {
  m_impl->dataset = dataset;
}

drm_pathfinder::~drm_pathfinder() = default;

bool drm_pathfinder::find_init() {
  if (!m_impl) return false;
  uint32_t s = g_search_stamp.fetch_add(1, std::memory_order_relaxed) + 1;
  // A tile stamped never_searched would look untouched on each access, so that value is skipped.
  if (s == KeloDRM::mesh::never_searched) s = g_search_stamp.fetch_add(1, std::memory_order_relaxed) + 1;
  m_impl->stamp = s;
  return true;
}

bool drm_pathfinder::set_callback_func(drm_tile_callback callback, uint64_t user) {
  if (!m_impl) return false;
  // Takes effect on tiles not yet used under the current stamp, so it belongs before the first
  // lookup.
  m_impl->callback = callback;
  m_impl->user = user;
  return true;
}

bool drm_pathfinder::set_stop_func(drm_stop_callback stop, uint64_t user) {
  if (!m_impl) return false;
  m_impl->stop = stop;
  m_impl->stop_user = user;
  return true;
}

KeloDRM::drm_search_node* drm_pathfinder::get_node(const drm_node_id& id) const {
  if (!m_impl) return nullptr;
  drm_data* t = m_impl->tile(id.level, id.x, id.y);
  if (!t || id.index >= t->mesh().node_count) return nullptr;
  // The pointer holds no reference; wrap it in a drm_node to keep it past the next find_path().
  return &t->mesh().search_nodes[id.index];
}

KeloDRM::drm_search_node* drm_pathfinder::get_ref_node(drm_search_node* node, const latlon* position) const {
  if (!m_impl || !node || !node->owner || !node->owner->owner) return nullptr;
  const node_view v = node->view();
  const datum_id& own = node->owner->owner->id();
  const int64_t level = own.level(), x = own.x(), y = own.y();
  int64_t columns, rows;
  if (!m_impl->grid(level, columns, rows)) return nullptr;
  int64_t tl = level, tx = x, ty = y;
  uint32_t high = v.counterpart_key_high(), low = v.counterpart_key_low();
  // Columns and rows wrap: west of column 0 is the last column. Rows grow southward, so south is y
  // + 1. A kind with several bits set falls to the default.
  switch (v.counterpart_kind()) {
    case counterpart_west: tx = x == 0 ? columns - 1 : x - 1; break;
    case counterpart_south: ty = (y + 1) % rows; break;
    case counterpart_east: tx = (x + 1) % columns; break;
    case counterpart_north: ty = y == 0 ? rows - 1 : y - 1; break;
    case counterpart_same_tile: break;
    case counterpart_coarser: {
      high = v.coarser_key_high();
      low = v.coarser_key_low();
      // Each coarser level halves column and row: from level 8, column 200 leads to 100 at level 7
      // and 50 at level 6, and the code after the switch tries 25 at level 5. A refused window, an
      // absent tile or an unknown key moves the loop on.
      for (int64_t l = level - 1, shift = 1; l > first_level; --l, ++shift) {
        const int64_t cx = x >> shift, cy = y >> shift;
        if (position && !m_impl->window(l, cx, cy, *position)) continue;
        drm_data* t = m_impl->tile(l, cx, cy);
        if (!t) continue;
        const int64_t found = t->mesh().find_key(high, low);
        if (found >= 0) return &t->mesh().search_nodes[size_t(found)];
      }
      if (level > first_level) {
        tl = first_level;
        tx = x >> (level - first_level);
        ty = y >> (level - first_level);
      }
      break;
    }
    default: return nullptr;
  }
  if (position && !m_impl->window(tl, tx, ty, *position)) return nullptr;
  drm_data* t = m_impl->tile(tl, tx, ty);
  if (!t) return nullptr;
  const int64_t found = t->mesh().find_key(high, low);
  return found >= 0 ? &t->mesh().search_nodes[size_t(found)] : nullptr;
}

const uint8_t* drm_pathfinder::get_link_data(const drm_node_id& a, const drm_node_id& b) const {
  if (!m_impl || a.level != b.level || a.x != b.x || a.y != b.y) return nullptr;
  drm_data* t = m_impl->tile(a.level, a.x, a.y);
  if (!t || a.index >= t->mesh().node_count || b.index >= t->mesh().node_count) return nullptr;
  const uint8_t* link = t->mesh().find_link(a.index, b.index);
  return link ? t->mesh().geometry_of(link).p : nullptr;
}

const uint8_t* drm_pathfinder::get_link_data(const drm_link_data_id& id, drm_data_ptr& tile) const {
  if (!m_impl) return nullptr;
  drm_data* t = m_impl->tile(id.level, id.x, id.y);
  tile = t;
  return t ? t->geometry_record(id.offset) : nullptr;
}

bool drm_pathfinder::find_nearest_node(const latlon& position, uint32_t mask, drm_node& node) const {
  if (!m_impl) return false;
  drm_search_node* best = nullptr;
  double best_d2 = 0;
  for (int level = first_level; level <= last_level; ++level) {
    int64_t columns, rows;
    if (!m_impl->grid(level, columns, rows)) continue;
    const double fx = (position.lon + pi) / (2 * pi) * double(columns);
    const double fy = (pi / 2 - position.lat) / pi * double(rows);
    // Covers the tile under the position, and the next one once the position lies in the far half:
    // 10.2 looks at column 10, 10.7 at columns 10 and 11.
    for (int64_t y = trunc_index(fy), y_end = trunc_index(fy + 0.5); y <= y_end; ++y)
      for (int64_t x = trunc_index(fx), x_end = trunc_index(fx + 0.5); x <= x_end; ++x) {
        drm_data* t = m_impl->tile(level, x, y);
        if (!t) continue;
        KeloDRM::mesh& mesh = t->mesh();
        uint8_t* at = mesh.nodes;
        for (uint32_t i = 0; i < mesh.node_count; ++i) {
          const node_view v{at};
          at += v.size();
          // When the mask allows neither class-1 nor closed links, a node with even one such link
          // is passed over.
          if ((mask & 3) == 0) {
            bool skip = false;
            for (uint32_t i = 0, k = v.link_count(); i < k && !skip; ++i)
              skip = link_view{v.link(i)}.flags() & (link_class_1 | link_closed);
            if (skip) continue;
          }
          const latlon p = v.position();
          const double d2 = (p.lat - position.lat) * (p.lat - position.lat) +
                            (p.lon - position.lon) * (p.lon - position.lon);
          // Equal distances go to the later node, so of nodes at one place on several levels the
          // finest wins.
          if (!best || d2 <= best_d2) {
            best = &mesh.search_nodes[i];
            best_d2 = d2;
          }
        }
      }
  }
  node = drm_node(best);
  return best != nullptr;
}

bool drm_pathfinder::find_nearest_node(const latlon& position, uint32_t mask, drm_node_id& id) const {
  drm_node node;
  if (!find_nearest_node(position, mask, node)) return false;
  id = node.id();
  return true;
}

bool drm_pathfinder::find_nearest_link_data(const latlon& position, uint32_t mask, double,
                                            drm_link_data& result) const {
  if (!m_impl) return false;
  bool found = false;
  double best_d2 = -1;
  latlon best_point;
  int32_t best_index = 0;
  const uint8_t* best_record = nullptr;
  drm_data_ptr best_tile;
  auto admitted = [mask](const uint8_t* link) {
    return link && (mask & link_view{const_cast<uint8_t*>(link)}.flags()) == link_view{const_cast<uint8_t*>(link)}.flags();
  };
  for (int level = first_level; level < last_level; ++level) {
    int64_t columns, rows;
    if (!m_impl->grid(level, columns, rows)) continue;
    const double fx = (position.lon + pi) / (2 * pi) * double(columns);
    const double fy = (pi / 2 - position.lat) / pi * double(rows);
    for (int64_t y = trunc_index(fy), y_end = trunc_index(fy + 0.5); y <= y_end; ++y)
      for (int64_t x = trunc_index(fx), x_end = trunc_index(fx + 0.5); x <= x_end; ++x) {
        drm_data* t = m_impl->tile(level, x, y);
        if (!t) continue;
        const KeloDRM::mesh& mesh = t->mesh();
        const uint8_t* at = mesh.geometry;
        for (uint32_t j = 0; j < mesh.geometry_count; ++j) {
          const KeloDRM::link_data g{at};
          const int32_t n = g.point_count();
          at += geometry_head_size + size_t(n) * point_size;
          // The box of a stretch, widened by the best distance so far, must contain the position,
          // or none of its points can be nearer. This saves the link lookups and the segment loop.
          if (found) {
            const double r = std::sqrt(best_d2);
            if (position.lon < g.min_lon() - r || position.lon > g.max_lon() + r || position.lat < g.min_lat() - r ||
                position.lat > g.max_lat() + r)
              continue;
          }
          if (!admitted(mesh.find_link(g.end_a(), g.end_b())) && !admitted(mesh.find_link(g.end_b(), g.end_a())))
            continue;
          if (n < 2) continue;
          for (int32_t k = 1; k < n; ++k) {
            const latlon c = segment_candidate(g.point(k - 1), g.point(k), position);
            const double d2 = (c.lat - position.lat) * (c.lat - position.lat) +
                              (c.lon - position.lon) * (c.lon - position.lon);
            if (!found || d2 < best_d2) {
              found = true;
              best_d2 = d2;
              best_point = c;
              best_index = k;
              best_record = g.p;
              best_tile = t;
            }
          }
        }
      }
  }
  if (!found) return false;
  result = drm_link_data(best_tile, best_record, best_point, best_index, drm_direction_none);
  return true;
}

bool drm_pathfinder::find_nearest_link_data(const latlon& position, uint32_t mask, double unused,
                                            drm_link_data_id& id) const {
  drm_link_data link;
  if (!find_nearest_link_data(position, mask, unused, link)) return false;
  id = link.id();
  return true;
}

bool drm_pathfinder::find_path(const drm_node_id& start, const drm_node_id& goal, uint32_t mask,
                               drm_path& path) const {
  if (!m_impl) return false;
  m_impl->points.clear();
  m_impl->points_start.clear();
  m_impl->points_end.clear();
  // Must come before the node lookups, which fill held again.
  m_impl->held.clear();
  drm_search_node* s = get_node(start);
  drm_search_node* g = s ? get_node(goal) : nullptr;
  if (!s || !g) return false;
  m_impl->start = s->view().position();
  m_impl->goal = g->view().position();
  if (!path.impl() || path.impl()->finder != m_impl.get()) path = drm_path(*this);
  path.clear();
  route_search search(*this, mask);
  search.seed(s, g);
  search.run();
  // Runs after a stopped or fruitless search too, so the nodes are free for the next one; the
  // predecessors survive for the walk below.
  search.sets.reset();
  if (!search.meeting || search.stopped) return false;
  drm_path_impl& route = *path.impl();
  // For a route S A M B G met at M, this appends M-B and B-G; the second loop prepends A-M and
  // then S-A.
  for (drm_search_node* a = search.meeting; a->predecessor[1]; a = a->predecessor[1])
    route.append(a, a->predecessor[1]);
  for (drm_search_node* a = search.meeting; a->predecessor[0]; a = a->predecessor[0])
    route.prepend(a->predecessor[0], a);
  return true;
}

double drm_pathfinder::turn_penalty(uint32_t angle_in, uint32_t angle_out) { return turn_cost(angle_in, angle_out); }

bool drm_pathfinder::intersects(double x_min, double y_min, double x_max, double y_max, const point_2<double>& p,
                                const point_2<double>& q) {
  if ((p.x < x_min && q.x < x_min) || (p.y < y_min && q.y < y_min) || (p.x > x_max && q.x > x_max) ||
      (p.y > y_max && q.y > y_max))
    return false;
  auto inside = [&](const point_2<double>& a) { return a.x >= x_min && a.x <= x_max && a.y >= y_min && a.y <= y_max; };
  if (inside(p) || inside(q)) return true;
  // The comparison is strict: a hit means that the two ends differ in that coordinate, so the
  // divisions below are not by zero.
  auto between = [](double v, double a, double b) { return (a < v && v < b) || (b < v && v < a); };
  if (between(x_min, p.x, q.x)) {
    const double y = p.y + (q.y - p.y) * (x_min - p.x) / (q.x - p.x);
    return y >= y_min && y <= y_max;
  }
  if (between(x_max, p.x, q.x)) {
    const double y = p.y + (q.y - p.y) * (x_max - p.x) / (q.x - p.x);
    return y >= y_min && y <= y_max;
  }
  if (between(y_min, p.y, q.y)) {
    const double x = p.x + (q.x - p.x) * (y_min - p.y) / (q.y - p.y);
    return x >= x_min && x <= x_max;
  }
  if (between(y_max, p.y, q.y)) {
    const double x = p.x + (q.x - p.x) * (y_max - p.y) / (q.y - p.y);
    return x >= x_min && x <= x_max;
  }
  return false;
}

// ---- values that go through the pathfinder ----

drm_node::drm_node(const drm_pathfinder& finder, const drm_node_id& id) : drm_node(finder.get_node(id)) {}

// Position, index and direction come straight from the id; the record is looked up, and it is null
// when the tile is missing or no record fits at the offset.
drm_link_data::drm_link_data(const drm_pathfinder& finder, const drm_link_data_id& id)
    : drm_link_data() {
  drm_data_ptr tile;
  const uint8_t* record = finder.get_link_data(id, tile);
  m_impl->tile = tile;
  m_impl->record = record;
  m_impl->position = id.position;
  m_impl->index = id.index;
  m_impl->direction = drm_direction_code(id.direction);
}

}  // namespace Kelo
