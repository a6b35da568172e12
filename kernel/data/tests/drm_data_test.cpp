// Road tiles: the checks at load (magic, every cut, counts, offsets and
// indices past their bounds), the index over the node records, the key
// lookup's unsigned order, and the node and stretch values.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "kernel/data/drm_data.h"
#include "kernel/data/drm_pathfinder.h"
#include "kernel/data/tests/drm_tile_writer.h"

namespace drm_data_test {

using namespace Kelo;
using kelo_test::road_tile;

namespace {

xbuffer bytes_of(const std::string& s) {
  xbuffer b;
  b.append(s.data(), s.size());
  return b;
}

// A refused load comes back as a null pointer, so the tests below check acceptance and refusal by
// the pointer alone. The tile id 5, 1, 2 is what later turns up in the stretch and node ids.
drm_data_ptr loaded(const std::string& s) {
  drm_data_ptr t(new drm_data({}, datum_id(5, 1, 2), metadata_ptr()));
  xbuffer b = bytes_of(s);
  return t->load(b) ? t : drm_data_ptr();
}

// Three nodes: 0 - 1 with a bent stretch, 1 - 2 straight; node 2 has no links
// of its own beyond the one back to 1, and node 3 none at all.
road_tile small_tile() {
  // The byte offsets below depend on this exact shape. Each road gives both its ends a link, so
  // the nodes have 1, 2, 1 and 0 links. A node record takes 48 bytes plus 16 per link, which puts
  // the nodes at 76, 140, 220 and 284 and the first stretch at 332.
  road_tile t;
  t.add(35.50, 139.70);
  t.add(35.51, 139.71);
  t.add(35.52, 139.70);
  t.add(35.53, 139.69);
  t.road(0, 1, 400, 0x08, false, {Kelo::latlon(0.6197, 2.4383)});
  t.road(1, 2, 300);
  return t;
}

// Overwrites four bytes in place, so the file keeps its length and only the value under test
// changes. The copy goes through memcpy because the offset need not be aligned for a uint32_t.
void put32(std::string& s, size_t at, uint32_t v) { std::memcpy(s.data() + at, &v, 4); }

}  // namespace

TEST(drm_tile, LoadsAndIndexes) {
  const std::string bytes = small_tile().bytes();
  drm_data_ptr t = loaded(bytes);
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->is_initialized());
  KeloDRM::mesh& m = t->mesh();
  EXPECT_EQ(m.node_count, 4u);
  EXPECT_EQ(m.geometry_count, 2u);
  // Loading checks the bytes but leaves the index unbuilt; search_nodes and the keys are to be
  // used only after build().
  EXPECT_FALSE(m.built);
  m.build();
  ASSERT_TRUE(m.built);
  ASSERT_EQ(m.search_nodes.size(), 4u);
  // Node 3 has no links: its record is 48 bytes after node 2's (48 + 16).
  EXPECT_EQ(m.search_nodes[3].record - m.search_nodes[2].record, 64);
  EXPECT_EQ(m.search_nodes[1].record - m.search_nodes[0].record, 64);
  EXPECT_EQ(m.search_nodes[2].record - m.search_nodes[1].record, 80);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(m.find_key(0x1000, i), int64_t(i));
    EXPECT_EQ(m.search_nodes[i].owner, &m);
  }
  EXPECT_EQ(m.find_key(0x1000, 9), -1);
  EXPECT_EQ(m.stamp, KeloDRM::mesh::never_searched);
  // The tile copied the bytes: writing link flags leaves the caller's intact.
  xbuffer shared = bytes_of(bytes);
  drm_data_ptr u(new drm_data({}, datum_id(), metadata_ptr()));
  ASSERT_TRUE(u->load(shared));
  // Node 0 starts at 76, its first link 48 bytes on, and the link's flags are the top byte of its
  // first word. That link carries 0x08, so setting 0x02 really changes the byte, and a shared
  // buffer would show it.
  u->mesh().data[76 + 48 + 3] |= 0x02;
  EXPECT_EQ(shared.cdata()[76 + 48 + 3], bytes[76 + 48 + 3]);
}

TEST(drm_tile, FuzzSeedLoads) {
  std::ifstream in(KELO_TEST_DATA_DIR "/../fuzz/corpus/drm_tile/three_nodes", std::ios::binary);
  // A seed that cannot be opened gives an empty string, which the load refuses, so the test fails
  // instead of passing unnoticed.
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  drm_data_ptr t = loaded(bytes);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->mesh().node_count, 3u);
  EXPECT_FALSE(loaded(bytes.substr(0, 200)));
}

TEST(drm_tile, KeysSortUnsignedHighHalfFirst) {
  road_tile t;
  // Listed in descending order, so the sorted index must be the exact reverse. Compared as signed
  // numbers, 0x80000000 would be negative and node 0 would come first.
  const uint32_t keys[][2] = {{0x80000000, 1}, {0x7FFFFFFF, 5}, {0x7FFFFFFF, 2}, {0, 0xFFFFFFFF}, {0, 0x80000000}};
  for (const auto& k : keys) {
    t.add(35.5, 139.7);
    t.nodes.back().key_high = k[0];
    t.nodes.back().key_low = k[1];
  }
  drm_data_ptr d = loaded(t.bytes());
  ASSERT_TRUE(d);
  d->mesh().build();
  const auto& index = d->mesh().keys;
  const uint32_t order[] = {4, 3, 2, 1, 0};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(index[i].index, order[i]) << i;
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(d->mesh().find_key(keys[i][0], keys[i][1]), int64_t(i));
  // The high half matches node 0 but the low half is 0 where the node has 1: the lookup must not
  // settle for the nearest entry.
  EXPECT_EQ(d->mesh().find_key(0x80000000, 0), -1);
}

TEST(drm_tile, RefusesInconsistentFiles) {
  const std::string good = small_tile().bytes();
  // Every cut of the file fails, as do other magics.
  for (size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(loaded(good.substr(0, n))) << n;
  std::string other = good;
  other[0] = 'D';
  EXPECT_STREQ(drm_data::check(reinterpret_cast<const uint8_t*>(other.data()), other.size()), "no road tile magic");
  drm_data_ptr t(new drm_data({}, datum_id(), metadata_ptr()));
  xbuffer b = bytes_of(other);
  EXPECT_FALSE(t->load(b));
  EXPECT_FALSE(t->is_initialized());

  const size_t node0 = 76, link0 = node0 + 48, geometry0 = 76 + 64 + 80 + 64 + 48;
  // Each row damages one field. Node index 4 is the first invalid one of four, with the link's
  // flags 0x08 kept in the top byte. A link stores its geometry offset shifted left by one, hence
  // the shift in that row. 0xFFFFFFFF nodes of 48 bytes would wrap a 32-bit size, and as a point
  // count the same value reads as -1.
  struct {
    const char* what;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"node count past the end", 56, 5},
      {"huge node count", 56, 0xFFFFFFFF},
      {"geometry count past the end", 60, 3},
      {"node offset past the end", 64, 0x7FFFFFF0},
      {"geometry offset past the end", 72, uint32_t(good.size())},
      {"link to a node beyond the count", link0, 4 | 0x08000000},
      {"link geometry offset past the end", link0 + 12, uint32_t(good.size()) << 1},
      {"link count past the end", node0 + 64 + 80 + 64 + 24, 15 << 3},
      {"negative point count", geometry0 + 52, 0xFFFFFFFF},
      {"point count past the end", geometry0 + 52, 1000},
      {"stretch end beyond the node count", geometry0 + 44, 7},
  };
  for (const auto& c : cases) {
    // A fresh copy for each row, so that a refusal comes from that row's damage alone.
    std::string s = good;
    put32(s, c.at, c.value);
    EXPECT_FALSE(loaded(s)) << c.what;
  }
}

TEST(drm_tile, CounterpartKindsAndBoundary) {
  // The kind is the flags shifted right by 7, keeping only the bits 1 to 16 and 128: 1 << 14 gives
  // 128, while 0x20 << 7 is dropped and leaves no boundary. The low three bits do not count, and
  // several kinds may be set together, as in 129.
  struct {
    uint32_t flags, kind;
    bool boundary;
  } cases[] = {{1 << 7, 1, true},  {2 << 7, 2, true},      {4 << 7, 4, true},  {8 << 7, 8, true},
               {16 << 7, 16, true}, {1 << 14, 128, true},  {3 << 7, 3, true},  {0x20 << 7, 0, false},
               {0x7, 0, false},     {(1 << 14) | (1 << 7), 129, true}};
  for (const auto& c : cases) {
    uint8_t record[48] = {};
    std::memcpy(record + 24, &c.flags, 4);
    drm_file::node_view v{record};
    EXPECT_EQ(v.counterpart_kind(), c.kind) << c.flags;
    EXPECT_EQ(v.is_boundary(), c.boundary) << c.flags;
  }
}

TEST(drm_tile, StretchValues) {
  drm_data_ptr t = loaded(small_tile().bytes());
  ASSERT_TRUE(t);
  t->mesh().build();
  const uint8_t* record = t->mesh().geometry_of(t->mesh().find_link(0, 1)).p;
  drm_link_data link(t, record, latlon(1, 2), 2, drm_direction_none);
  // Starts with a stray point to show that polyline replaces what the line held: three points come
  // back, not four.
  latlon_line_t line{latlon(9, 9)};
  link.polyline(line);
  ASSERT_EQ(line.size(), 3u);
  EXPECT_EQ(line[0], small_tile().nodes[0].position);
  EXPECT_EQ(line[1], latlon(0.6197, 2.4383));
  EXPECT_EQ(line[2], small_tile().nodes[1].position);
  EXPECT_EQ(link.get_forward_link(), t->mesh().find_link(0, 1));
  EXPECT_EQ(link.get_reverse_link(), t->mesh().find_link(1, 0));
  const drm_link_data_id id = link.id();
  EXPECT_EQ(id.level, 5u);
  EXPECT_EQ(id.x, 1);
  EXPECT_EQ(id.y, 2);
  // The offset counts bytes from the start of the tile's own data, so it stays meaningful without
  // the pointer and geometry_record can turn it back into the record.
  EXPECT_EQ(id.offset, uint32_t(record - t->mesh().data));
  EXPECT_EQ(id.index, 2);
  EXPECT_EQ(t->geometry_record(id.offset), record);
  // Only the exact start of a stretch is accepted, not a byte inside one. The 2^40 below would
  // become 0 if the offset were cut to 32 bits.
  EXPECT_EQ(t->geometry_record(id.offset + 1), nullptr);
  EXPECT_EQ(t->geometry_record(uint64_t(1) << 40), nullptr);

  // A stretch whose end A has no link to end B: the lookup gives null.
  std::string s = small_tile().bytes();
  // The first stretch has a 56-byte head and three points of 16 bytes, so the second starts at 332
  // + 104 = 436. Its end A lies 40 bytes in; node 3 exists, so the changed tile still loads.
  const size_t geometry1 = 76 + 64 + 80 + 64 + 48 + 56 + 48;
  put32(s, geometry1 + 40, 3);  // second stretch now runs 3 -> 2
  drm_data_ptr u = loaded(s);
  ASSERT_TRUE(u);
  drm_link_data other(u, u->mesh().data + geometry1, latlon(), 1, drm_direction_none);
  EXPECT_EQ(other.get_forward_link(), nullptr);
  EXPECT_EQ(other.get_reverse_link(), nullptr);

  // Copies share: clearing the copy clears the first, and keeps the tile.
  drm_link_data copy = link;
  copy.clear();
  EXPECT_EQ(link.record(), nullptr);
  EXPECT_EQ(link.index(), 0);
  EXPECT_EQ(link.tile(), t);
  EXPECT_EQ(link.id().level, 0u);
  // With no record left, polyline leaves the caller's line alone, unlike the call on the full
  // stretch above, which replaced it.
  latlon_line_t kept{latlon(3, 3)};
  link.polyline(kept);
  EXPECT_EQ(kept.size(), 1u);

  const drm_link_data empty;
  EXPECT_EQ(empty.record(), nullptr);
  EXPECT_EQ(empty.get_forward_link(), nullptr);
  const drm_node nobody;
  EXPECT_TRUE(nobody.empty());
  EXPECT_EQ(nobody.position(), latlon());
  EXPECT_EQ(nobody.id(), drm_node_id{});
  // A node's id joins the level and position of the tile that owns it with its index there, here
  // 5, 1, 2 and node 2.
  drm_node held(&t->mesh().search_nodes[2]);
  EXPECT_EQ(held.position(), small_tile().nodes[2].position);
  EXPECT_EQ(held.id(), (drm_node_id{5, 1, 2, 2}));
}

}  // namespace drm_data_test
