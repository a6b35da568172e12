#pragma once
// Road network tiles: the tile file held whole in memory, the index built over
// it the first time a route search touches it (one search node per road node,
// keys sorted for the lookup of counterpart nodes), the road dataset, and the
// values through which callers name and inspect nodes and road stretches.
//
// The tile file: a header, N node records (a 48-byte head and k 16-byte link
// records each) and M geometry records (a 56-byte head and n points each).
// Every offset, count and index is checked when the tile loads, so that the
// accessors below read inside the bytes without further checks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kernel/data/dataset.h"
#include "kernel/foundation/ex_lock.h"
#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/xbuffer.h"
#include "kernel/geo/latlon.h"
#include "kernel/geo/latlon_line.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

class drm_data;
class drm_pathfinder;
using drm_dataset_interface = typed_dataset_interface<drm_data>;
using drm_data_ptr = intrusive_ptr<drm_data>;

namespace drm_file {

inline uint32_t u32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline int32_t i32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline double f64(const uint8_t* p) {
  double v;
  std::memcpy(&v, p, 8);
  return v;
}

constexpr uint8_t magic[4] = {0x22, 0x44, 0x52, 0x4D};
constexpr size_t header_size = 76;
constexpr size_t node_head_size = 48;
constexpr size_t link_size = 16;
constexpr size_t geometry_head_size = 56;
constexpr size_t point_size = 16;

// Link flags (the top byte of a link's first word).
enum link_flag : uint32_t {
  link_class_1 = 0x01,
  link_closed = 0x02,
  link_one_way = 0x04,
  link_class_8 = 0x08,
  link_class_10 = 0x10,
};

// Where a boundary node's counterpart lies.
enum counterpart_kind : uint32_t {
  counterpart_west = 1,
  counterpart_south = 2,
  counterpart_east = 4,
  counterpart_north = 8,
  counterpart_coarser = 16,
  counterpart_same_tile = 128,
};

// One node record in place.
struct node_view {
  uint8_t* p;
  uint32_t key_high() const { return u32(p); }
  uint32_t key_low() const { return u32(p + 4); }
  latlon position() const { return latlon(f64(p + 8), f64(p + 16)); }
  uint32_t flags() const { return u32(p + 24); }
  uint32_t link_count() const { return flags() >> 3 & 0xF; }
  uint32_t counterpart_kind() const { return flags() >> 7 & 0x9F; }
  bool is_boundary() const { return (flags() & 0x4F80) != 0; }
  uint32_t counterpart_key_high() const { return u32(p + 32); }
  uint32_t counterpart_key_low() const { return u32(p + 36); }
  uint32_t coarser_key_high() const { return u32(p + 40); }
  uint32_t coarser_key_low() const { return u32(p + 44); }
  uint8_t* link(uint32_t i) const { return p + node_head_size + size_t(i) * link_size; }
  size_t size() const { return node_head_size + size_t(link_count()) * link_size; }
};

// One link record in place.
struct link_view {
  uint8_t* p;
  uint32_t other() const { return u32(p) & 0xFFFFFF; }
  uint32_t flags() const { return p[3]; }
  void set_flags(uint32_t f) const { p[3] = uint8_t(f); }
  uint32_t length_code() const { return u32(p + 4) >> 14; }
  uint32_t speed_class() const { return u32(p + 8) >> 8 & 7; }
  uint32_t slowdown_class() const { return u32(p + 8) >> 20 & 7; }
  uint32_t angle() const { return u32(p + 8) >> 23; }
  bool no_entry() const { return u32(p + 12) & 1; }
  uint32_t geometry_offset() const { return u32(p + 12) >> 1; }
};

}  // namespace drm_file

namespace drm_index {

class mesh;
struct node {};  // the record type a search node stands for

// The bookkeeping of a route search inside one node of a tile, so that a
// search allocates nothing per node. The open sets are pairing heaps on
// (cost, insertion order); the closed sets are doubly linked lists.
template <class Record>
struct search_node {
  uint8_t* record = nullptr;
  double cost[2] = {0, 0};               // from the start, to the goal
  search_node* links[2][2] = {};         // per direction: first child / next, sibling / previous
  search_node* parent[2] = {};           // per direction: parent or previous sibling in a heap
  search_node* predecessor[2] = {};      // toward the start, toward the goal
  uint64_t order[2] = {0, 0};            // insertion order in the open sets
  uint8_t marker[2] = {0, 0};            // 0, or the set that holds the node (1 to 4)
  uint8_t sentinel = 0;
  mesh* owner = nullptr;

  drm_file::node_view view() const { return {record}; }
};

using drm_search_node = search_node<node>;

// A geometry record in place.
struct link_data {
  const uint8_t* p;
  double min_lat() const { return drm_file::f64(p + 8); }
  double min_lon() const { return drm_file::f64(p + 16); }
  double max_lat() const { return drm_file::f64(p + 24); }
  double max_lon() const { return drm_file::f64(p + 32); }
  uint32_t end_a() const { return drm_file::u32(p + 40) & 0xFFFFFF; }
  uint32_t end_b() const { return drm_file::u32(p + 44) & 0xFFFFFF; }
  int32_t point_count() const { return drm_file::i32(p + 52); }
  latlon point(int32_t k) const {
    const uint8_t* q = p + drm_file::geometry_head_size + size_t(k) * drm_file::point_size;
    return latlon(drm_file::f64(q), drm_file::f64(q + 8));
  }
};

// The index of one tile, owned by the tile.
class KELOBASE_API mesh {
 public:
  struct key_entry {
    uint32_t high, low, index;
  };
  static constexpr uint32_t never_searched = 0xFFFFFFFF;

  uint8_t* data = nullptr;             // the file's first byte
  uint8_t* geometry = nullptr;         // the first geometry record
  uint8_t* nodes = nullptr;            // the first node record
  uint32_t node_count = 0;
  uint32_t geometry_count = 0;
  bool built = false;
  std::vector<drm_search_node> search_nodes;
  std::vector<key_entry> keys;
  drm_data* owner = nullptr;
  uint32_t stamp = never_searched;

  // Builds the search nodes and the key index once.
  void build();
  // The node index of a key, or -1.
  int64_t find_key(uint32_t high, uint32_t low) const;
  // The first link of node a whose other end is b, or null.
  uint8_t* find_link(uint32_t a, uint32_t b) const;
  // The geometry record a link points to.
  link_data geometry_of(const uint8_t* link) const {
    return {data + (drm_file::u32(link + 12) >> 1)};
  }
  drm_file::node_view node_at(uint32_t i) const { return {search_nodes[i].record}; }
  uint32_t index_of(const drm_search_node* n) const { return uint32_t(n - search_nodes.data()); }
};

}  // namespace drm_index

// A tile of road data.
class KELOBASE_API drm_data : public datum {
 public:
  drm_data(const intrusive_ptr<drm_dataset_interface>& dataset, const datum_id& id, const metadata_ptr& metadata);
  ~drm_data() override;

  intrusive_ptr<dataset_interface> dataset() const override;
  // Keeps its own copy of the bytes (the search writes link flags into them),
  // checks the header and every record, and marks the tile initialised.
  bool load(xbuffer& bytes) override;
  // Why bytes are not a consistent tile, or null when they are.
  static const char* check(const uint8_t* bytes, uint64_t size);
  // The geometry record at a byte offset of the file; null when none fits there.
  const uint8_t* geometry_record(uint64_t offset) const;

  drm_index::mesh& mesh() { return m_mesh; }
  const drm_index::mesh& mesh() const { return m_mesh; }
  const xbuffer& buffer() const { return m_buffer; }
  ex_lock::object& lock_object() { return m_lock; }
  intrusive_ptr<drm_dataset_interface> drm_dataset() const { return m_dataset; }

 private:
  intrusive_ptr<drm_dataset_interface> m_dataset;
  xbuffer m_buffer;
  ex_lock::object m_lock;
  drm_index::mesh m_mesh;
};

using drm_dataset_impl = dataset_impl<drm_data, drm_dataset_interface>;

struct drm_node_id {
  uint32_t level = 0;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t index = 0;
  friend bool operator==(const drm_node_id&, const drm_node_id&) = default;
};

// A node that keeps its tile loaded while held.
class KELOBASE_API drm_node {
 public:
  drm_node() = default;
  explicit drm_node(drm_index::drm_search_node* node);
  drm_node(const drm_pathfinder& finder, const drm_node_id& id);
  drm_node(const drm_node&) = default;
  drm_node(drm_node&&) = default;
  drm_node& operator=(const drm_node&) = default;
  drm_node& operator=(drm_node&&) = default;

  bool empty() const { return !m_node; }
  drm_index::drm_search_node* node() const { return m_node; }
  latlon position() const;
  drm_node_id id() const;

 private:
  drm_index::drm_search_node* m_node = nullptr;
  drm_data_ptr m_tile;
};

enum drm_direction_code : uint32_t { drm_direction_none = 0, drm_direction_forward = 1, drm_direction_reverse = 2 };

struct drm_link_data_id {
  uint32_t level = 0;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t offset = 0;
  latlon position;
  int32_t index = 0;
  uint32_t direction = 0;
};

class drm_link_data_impl : public reference_counter_impl<drm_link_data_impl> {
 public:
  const uint8_t* record = nullptr;
  latlon position;
  int32_t index = 0;
  drm_direction_code direction = drm_direction_none;
  drm_data_ptr tile;
};

// A road stretch with a point on it; copies share one implementation.
class KELOBASE_API drm_link_data {
 public:
  drm_link_data();
  drm_link_data(const drm_data_ptr& tile, const uint8_t* record, const latlon& position, int32_t index,
                drm_direction_code direction);
  drm_link_data(const drm_pathfinder& finder, const drm_link_data_id& id);
  drm_link_data(const drm_link_data&) = default;
  drm_link_data& operator=(const drm_link_data&) = default;
  virtual ~drm_link_data();

  void clear();
  latlon_line_t& polyline(latlon_line_t& line) const;
  latlon position() const { return m_impl->position; }
  int32_t index() const { return m_impl->index; }
  drm_direction_code direction() const { return m_impl->direction; }
  const uint8_t* record() const { return m_impl->record; }
  const drm_data_ptr& tile() const { return m_impl->tile; }
  drm_link_data_id id() const;
  // The link from end A to end B in A's record, and back in B's; null when missing.
  const uint8_t* get_forward_link() const;
  const uint8_t* get_reverse_link() const;

 private:
  intrusive_ptr<drm_link_data_impl> m_impl;
};

}  // namespace Kelo

// The names by which the route search's structures are known.
namespace KeloDRM = Kelo::drm_index;
namespace KeloASTAR {
template <class Record>
using node = Kelo::drm_index::search_node<Record>;
}
