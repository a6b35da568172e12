/*
 * Turns the bytes of a road tile into records that the route search can walk in place. Loading
 * runs the consistency check over the node, link and geometry records first, then sets raw
 * pointers into the tile's own buffer, so the tile must outlive whatever points into it. The
 * search state per node and the sorted key list come later, with the first build(), and the key
 * and link lookups depend on them. Link and node values pair such a pointer with a counted tile
 * reference.
 */
#include "kernel/data/drm_data.h"

#include <algorithm>

#include "kernel/foundation/syslog.h"

namespace Kelo {

using namespace drm_file;

namespace drm_index {

// Node records vary in length with their link count, so the i-th one is found by walking from the
// first. The vector must not grow afterwards, because searches keep raw pointers to its elements.
void mesh::build() {
  if (built) return;
  search_nodes.assign(node_count, drm_search_node{});
  keys.assign(node_count, key_entry{0xFFFFFFFF, 0xFFFFFFFF, 0});
  uint8_t* at = nodes;
  for (uint32_t i = 0; i < node_count; ++i) {
    node_view v{at};
    search_nodes[i].record = at;
    search_nodes[i].owner = this;
    keys[i] = {v.key_high(), v.key_low(), i};
    at += v.size();
  }
  std::sort(keys.begin(), keys.end(), [](const key_entry& a, const key_entry& b) {
    return a.high != b.high ? a.high < b.high : a.low < b.low;
  });
  built = true;
}

// Binary search over the sorted keys, so build() must have run. The comparison ignores the index,
// which is why the probe can carry 0.
int64_t mesh::find_key(uint32_t high, uint32_t low) const {
  auto it = std::lower_bound(keys.begin(), keys.end(), key_entry{high, low, 0},
                             [](const key_entry& a, const key_entry& b) {
                               return a.high != b.high ? a.high < b.high : a.low < b.low;
                             });
  if (it == keys.end() || it->high != high || it->low != low || it->index == 0xFFFFFFFF) return -1;
  return it->index;
}

// The link count is a 4-bit field, so at most 15 links are scanned. Before build() search_nodes is
// empty and the answer is null.
uint8_t* mesh::find_link(uint32_t a, uint32_t b) const {
  if (a >= search_nodes.size()) return nullptr;
  node_view v = node_at(a);
  for (uint32_t i = 0, k = v.link_count(); i < k; ++i)
    if (link_view{v.link(i)}.other() == (b & 0xFFFFFF)) return v.link(i);
  return nullptr;
}

}  // namespace drm_index

namespace {

// Why the geometry record at an offset does not fit, or null.
const char* check_geometry(const uint8_t* bytes, uint64_t size, uint64_t at, uint32_t nodes, uint64_t& length) {
  // Subtracting only after at > size is ruled out keeps the unsigned difference from wrapping.
  // With size 200 and at 100, 44 bytes remain after the head, so 2 points of 16 bytes fit and a
  // count of 3 is refused.
  if (at > size || size - at < geometry_head_size) return "geometry record past the end";
  const int32_t n = i32(bytes + at + 52);
  if (n < 0) return "negative point count";
  if ((size - at - geometry_head_size) / point_size < uint64_t(n)) return "geometry points past the end";
  if ((u32(bytes + at + 40) & 0xFFFFFF) >= nodes || (u32(bytes + at + 44) & 0xFFFFFF) >= nodes)
    return "geometry end beyond the node count";
  length = geometry_head_size + uint64_t(n) * point_size;
  return nullptr;
}

}  // namespace

const char* drm_data::check(const uint8_t* bytes, uint64_t size) {
  if (size < 4 || std::memcmp(bytes, magic, 4) != 0) return "no road tile magic";
  if (size < header_size) return "header cut short";
  const uint32_t n = u32(bytes + 56), m = u32(bytes + 60);
  const uint64_t node_offset = u32(bytes + 64), geometry_offset = u32(bytes + 72);
  // Every node takes at least 48 bytes and every geometry record at least 56, so larger counts are
  // refused before a loop runs on them.
  if (n > size / node_head_size) return "node count beyond the file";
  if (m > size / geometry_head_size) return "geometry count beyond the file";
  uint64_t at = node_offset;
  for (uint32_t i = 0; i < n; ++i) {
    if (at > size || size - at < node_head_size) return "node record past the end";
    const uint32_t k = u32(bytes + at + 24) >> 3 & 0xF;
    if ((size - at - node_head_size) / link_size < k) return "links past the end";
    for (uint32_t j = 0; j < k; ++j) {
      const uint8_t* link = bytes + at + node_head_size + j * link_size;
      if ((u32(link) & 0xFFFFFF) >= n) return "link to a node beyond the count";
      uint64_t length;
      // The offset stands in the link itself, so the record it names is checked here as well as in
      // the walk over the M records below.
      if (const char* why = check_geometry(bytes, size, u32(link + 12) >> 1, n, length)) return why;
    }
    at += node_head_size + uint64_t(k) * link_size;
  }
  at = geometry_offset;
  for (uint32_t j = 0; j < m; ++j) {
    uint64_t length;
    if (const char* why = check_geometry(bytes, size, at, n, length)) return why;
    at += length;
  }
  return nullptr;
}

const uint8_t* drm_data::geometry_record(uint64_t offset) const {
  if (!is_initialized()) return nullptr;
  uint64_t length;
  // The offset may come from a caller's id instead of a checked link, so it is tested again.
  if (check_geometry(m_buffer.cdata(), m_buffer.size(), offset, m_mesh.node_count, length)) return nullptr;
  return m_buffer.cdata() + offset;
}

drm_data::drm_data(const intrusive_ptr<drm_dataset_interface>& dataset, const datum_id& id,
                   const metadata_ptr& metadata)
    : datum(id, metadata), m_dataset(dataset) {
  m_mesh.owner = this;
}

drm_data::~drm_data() = default;

intrusive_ptr<dataset_interface> drm_data::dataset() const { return m_dataset; }

bool drm_data::load(xbuffer& bytes) {
  if (const char* why = check(bytes.cdata(), bytes.size())) {
    KeloSysLog(syslog_info, "road tile %u %u %u: %s\n", id().level(), id().x(), id().y(), why);
    return false;
  }
  m_buffer = bytes;
  uint8_t* data = m_buffer.data();  // our own copy: the search writes link flags
  m_mesh.data = data;
  m_mesh.node_count = u32(data + 56);
  m_mesh.geometry_count = u32(data + 60);
  m_mesh.nodes = data + u32(data + 64);
  m_mesh.geometry = data + u32(data + 72);
  initialized(true);
  return true;
}

// ---- drm_node ----

drm_node::drm_node(drm_index::drm_search_node* node) : m_node(node) {
  if (node && node->owner) m_tile = node->owner->owner;
}

latlon drm_node::position() const { return m_node ? m_node->view().position() : latlon(); }

drm_node_id drm_node::id() const {
  if (!m_node || !m_node->owner || !m_node->owner->owner) return {};
  const datum_id& t = m_node->owner->owner->id();
  return {t.level(), int32_t(t.x()), int32_t(t.y()), m_node->owner->index_of(m_node)};
}

// ---- drm_link_data ----

drm_link_data::drm_link_data() : m_impl(new drm_link_data_impl) {}

drm_link_data::drm_link_data(const drm_data_ptr& tile, const uint8_t* record, const latlon& position, int32_t index,
                             drm_direction_code direction)
    : m_impl(new drm_link_data_impl) {
  m_impl->tile = tile;
  m_impl->record = record;
  m_impl->position = position;
  m_impl->index = index;
  m_impl->direction = direction;
}

drm_link_data::~drm_link_data() = default;

// Copies share the implementation, so they are cleared too; the tile stays referenced.
void drm_link_data::clear() {
  m_impl->record = nullptr;
  m_impl->position = latlon();
  m_impl->index = 0;
  m_impl->direction = drm_direction_none;
}

latlon_line_t& drm_link_data::polyline(latlon_line_t& line) const {
  // Without a record the caller's line is left as it was, not emptied.
  if (!m_impl->record) return line;
  const drm_index::link_data g{m_impl->record};
  line.clear();
  for (int32_t k = 0; k < g.point_count(); ++k) line.push_back(g.point(k));
  return line;
}

drm_link_data_id drm_link_data::id() const {
  if (!m_impl->record || !m_impl->tile) return {};
  const datum_id& t = m_impl->tile->id();
  // The record is named by its byte offset in the file, which geometry_record() turns back into a
  // pointer.
  return {t.level(),
          int32_t(t.x()),
          int32_t(t.y()),
          uint32_t(m_impl->record - m_impl->tile->mesh().data),
          m_impl->position,
          m_impl->index,
          uint32_t(m_impl->direction)};
}

const uint8_t* drm_link_data::get_forward_link() const {
  if (!m_impl->record || !m_impl->tile) return nullptr;
  drm_index::mesh& mesh = m_impl->tile->mesh();
  // find_link() reads the search nodes, which do not exist before the first build().
  mesh.build();
  const drm_index::link_data g{m_impl->record};
  return mesh.find_link(g.end_a(), g.end_b());
}

const uint8_t* drm_link_data::get_reverse_link() const {
  if (!m_impl->record || !m_impl->tile) return nullptr;
  drm_index::mesh& mesh = m_impl->tile->mesh();
  mesh.build();
  const drm_index::link_data g{m_impl->record};
  return mesh.find_link(g.end_b(), g.end_a());
}

template class dataset_impl<drm_data, drm_dataset_interface>;

}  // namespace Kelo
