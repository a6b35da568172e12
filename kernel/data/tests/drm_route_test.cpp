// The route search over road tiles loaded through the dataset manager: routes
// on random networks checked against networkx, the edge cases (same node, no
// route, one-way links, masks, closed links, levels), the nearest searches,
// and the route result (length on GRS80 checked with pyproj, time, shape,
// colours).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/data/dataset_manager.h"
#include "kernel/data/drm_path.h"
#include "kernel/data/drm_pathfinder.h"
#include "kernel/data/tests/drm_tile_writer.h"
#include "kernel/foundation/tests/temp_tree.h"
#include "kernel/geo/spheroid.h"

namespace drm_route_test {

using namespace Kelo;
using kelo_test::road_set;
using kelo_test::road_tile;

namespace {

constexpr double deg = std::numbers::pi / 180;
constexpr uint32_t default_mask = 0xC0000018;
// Level-5 tile 284, 48 spans 139.5 to 140.625 E and 34.875 to 36 N.
constexpr int tx = 284, ty = 48;

std::string run(const std::string& command, const std::string& input, int& status) {
  char name[] = "/tmp/kelo-route-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return "";
  FILE* f = fdopen(fd, "w");
  fwrite(input.data(), 1, input.size(), f);
  fclose(f);
  std::string out;
  if (FILE* p = popen((command + " < " + name + " 2>&1").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    status = pclose(p);
  }
  std::remove(name);
  return out;
}

std::string node_name(const drm_node_id& id) {
  return std::to_string(id.level) + "/" + std::to_string(id.x) + "/" + std::to_string(id.y) + "/" +
         std::to_string(id.index);
}

struct road_world {
  kelo_test::temp_tree t;
  world w;
  dataset_manager_ptr manager;
  drm_pathfinder finder;

  explicit road_world(const road_set& roads) {
    w.initialize();
    const std::string ini = roads.write(t.root());
    manager = w.load_dataset(pathname(from_utf8(ini)), nullptr);
    if (manager) finder = drm_pathfinder(*manager);
    finder.find_init();
  }
  drm_path route(const drm_node_id& s, const drm_node_id& g, uint32_t mask, bool* found = nullptr) {
    drm_path path(finder);
    const bool ok = finder.find_path(s, g, mask, path);
    if (found) *found = ok;
    return path;
  }
  // The nodes of a route, start first.
  static std::vector<drm_node_id> nodes(const drm_path& path) {
    std::vector<drm_node_id> out;
    for (size_t i = 0; i < path.step_count(); ++i) {
      if (i == 0) out.push_back(drm_node(path.step(i).from).id());
      out.push_back(drm_node(path.step(i).to).id());
    }
    return out;
  }
};

drm_node_id at(uint32_t index, uint32_t level = 5, int x = tx, int y = ty) {
  return drm_node_id{level, x, y, index};
}

double cost_of(const kelo_test::road_link& l, uint32_t mask) {
  if (mask & drm_mask_time_cost) return double(l.length) / std::max<int>(1, 5 + int(l.speed) - int(l.slowdown));
  return l.length * 0.25;
}

// Random tiles in a rectangle of level-5 tiles; neighbours joined by pairs of
// boundary nodes. Angles are all 90 degrees, so no turn costs anything.
road_set random_network(std::mt19937& rng, int columns, int rows, int nodes_per_tile) {
  road_set set;
  std::uniform_real_distribution<double> unit(0.05, 0.95);
  std::uniform_int_distribution<uint32_t> length(1, 5000), cls(0, 7);
  const uint32_t flag_choices[] = {0, 0, 0, 0, 0x08, 0x10, 0x01, 0x20, 0x18};
  std::uniform_int_distribution<size_t> pick_flag(0, std::size(flag_choices) - 1);
  std::uniform_int_distribution<uint32_t> pick_node(0, uint32_t(nodes_per_tile) - 1);
  for (int c = 0; c < columns; ++c)
    for (int r = 0; r < rows; ++r) {
      road_tile& t = set.tile(5, tx + c, ty + r);
      const double west = kelo_test::tile_west(5, tx + c), north = kelo_test::tile_north(5, ty + r);
      for (int i = 0; i < nodes_per_tile; ++i)
        t.add(north - unit(rng) * kelo_test::tile_span(5), west + unit(rng) * kelo_test::tile_span(5));
      std::set<std::pair<uint32_t, uint32_t>> joined;
      for (uint32_t i = 0; i < uint32_t(nodes_per_tile); ++i)
        for (int k = 0; k < 2; ++k) {
          const uint32_t j = pick_node(rng);
          if (j == i || joined.count({std::min(i, j), std::max(i, j)})) continue;
          joined.insert({std::min(i, j), std::max(i, j)});
          const bool one_way = rng() % 5 == 0;
          const uint32_t a = rng() % 2 ? i : j, b = a == i ? j : i;
          t.road(a, b, length(rng), flag_choices[pick_flag(rng)], one_way, {}, cls(rng), cls(rng));
        }
    }
  // Boundary pairs across each inner border, on nodes not yet paired.
  std::set<std::tuple<int, int, uint32_t>> used;
  auto pair_nodes = [&](int c1, int r1, int c2, int r2, uint32_t kind12, uint32_t kind21) {
    for (int k = 0; k < 4; ++k) {
      const uint32_t a = pick_node(rng), b = pick_node(rng);
      if (used.count({c1, r1, a}) || used.count({c2, r2, b})) continue;
      used.insert({c1, r1, a});
      used.insert({c2, r2, b});
      auto& na = set.tile(5, tx + c1, ty + r1).nodes[a];
      auto& nb = set.tile(5, tx + c2, ty + r2).nodes[b];
      na.kind = kind12;
      na.ref_high = nb.key_high;
      na.ref_low = nb.key_low;
      nb.kind = kind21;
      nb.ref_high = na.key_high;
      nb.ref_low = na.key_low;
    }
  };
  for (int c = 0; c < columns; ++c)
    for (int r = 0; r < rows; ++r) {
      if (c + 1 < columns) pair_nodes(c, r, c + 1, r, 4, 1);
      if (r + 1 < rows) pair_nodes(c, r, c, r + 1, 2, 8);
    }
  return set;
}

// The network as networkx edges under a mask, in JSON.
std::string edges_json(const road_set& set, uint32_t mask) {
  std::ostringstream out;
  out.precision(17);
  out << "[";
  bool first = true;
  auto edge = [&](const std::string& u, const std::string& v, double w) {
    out << (first ? "" : ",") << "[\"" << u << "\",\"" << v << "\"," << w << "]";
    first = false;
  };
  for (const auto& [id, tile] : set.tiles) {
    const auto [level, x, y] = id;
    for (uint32_t i = 0; i < tile.nodes.size(); ++i) {
      const auto& n = tile.nodes[i];
      for (const auto& l : n.links)
        if ((mask & l.flags) == l.flags)
          edge(node_name(at(i, level, x, y)), node_name(at(l.to, level, x, y)), cost_of(l, mask));
      if (n.kind == 1 || n.kind == 2 || n.kind == 4 || n.kind == 8) {
        const int nx = x + (n.kind == 4) - (n.kind == 1), ny = y + (n.kind == 2) - (n.kind == 8);
        const auto& other = set.tiles.at({level, nx, ny});
        for (uint32_t j = 0; j < other.nodes.size(); ++j)
          if (other.nodes[j].key_high == n.ref_high && other.nodes[j].key_low == n.ref_low)
            edge(node_name(at(i, level, x, y)), node_name(at(j, level, nx, ny)), 0);
      }
    }
  }
  out << "]";
  return out.str();
}

struct segment_recorder : drm_path_shape_helper {
  std::vector<std::string> calls;
  std::vector<drm_color> colours;
  std::vector<latlon> points;
  void begin_segments() override { calls.push_back("begin"); }
  void end_segments() override { calls.push_back("end"); }
  void add_segment(const latlon& p1, const drm_color& c1, const latlon& p2, const drm_color& c2) override {
    calls.push_back("segment");
    colours.push_back(c1);
    EXPECT_EQ(c1, c2);
    points.push_back(p1);
    points.push_back(p2);
  }
};

}  // namespace

TEST(drm_route, RandomNetworksMatchNetworkx) {
  std::ostringstream json;
  json.precision(17);
  json << "{\"graphs\":{";
  std::ostringstream queries;
  bool first_query = true, first_graph = true;
  const uint32_t masks[] = {default_mask, 0x400000FF, 0x000000FF, 0x40000000, 0x000000FB};
  struct shape {
    int columns, rows, nodes;
  } shapes[] = {{1, 1, 120}, {2, 2, 50}, {2, 1, 60}};
  std::mt19937 rng(20261213);
  int network = 0, routes = 0, long_routes = 0;
  for (const auto& sh : shapes)
    for (int repeat = 0; repeat < 2; ++repeat, ++network) {
      const road_set set = random_network(rng, sh.columns, sh.rows, sh.nodes);
      road_world w(set);
      ASSERT_TRUE(w.manager);
      for (uint32_t mask : masks) {
        const std::string graph = std::to_string(network) + ":" + std::to_string(mask);
        json << (first_graph ? "" : ",") << "\"" << graph << "\":" << edges_json(set, mask);
        first_graph = false;
        std::uniform_int_distribution<int> col(0, sh.columns - 1), row(0, sh.rows - 1), node(0, sh.nodes - 1);
        for (int q = 0; q < 12; ++q) {
          const drm_node_id s = at(uint32_t(node(rng)), 5, tx + col(rng), ty + row(rng));
          const drm_node_id g = q == 0 ? s : at(uint32_t(node(rng)), 5, tx + col(rng), ty + row(rng));
          bool found = false;
          const drm_path path = w.route(s, g, mask, &found);
          std::string route = "null";
          if (found) {
            std::vector<drm_node_id> nodes = road_world::nodes(path);
            if (nodes.empty()) nodes.push_back(s);
            ++routes;
            if (nodes.size() > 4) ++long_routes;
            route = "[";
            for (size_t i = 0; i < nodes.size(); ++i) route += (i ? ",\"" : "\"") + node_name(nodes[i]) + "\"";
            route += "]";
          } else {
            EXPECT_TRUE(path.empty());
          }
          queries << (first_query ? "" : ",") << "{\"graph\":\"" << graph << "\",\"start\":\"" << node_name(s)
                  << "\",\"goal\":\"" << node_name(g) << "\",\"route\":" << route << "}";
          first_query = false;
        }
      }
    }
  json << "},\"queries\":[" << queries.str() << "]}";
  // Not a vacuous comparison: many queries have routes, many of them long.
  EXPECT_GT(routes, 150);
  EXPECT_GT(long_routes, 60);
  std::printf("%d of 360 queries routed, %d over more than 3 steps\n", routes, long_routes);
  int status = -1;
  const std::string out = run("/usr/bin/python3 " KELO_TEST_DATA_DIR "/route_oracle.py", json.str(), status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("0 failures"), std::string::npos) << out;
}

TEST(drm_route, EdgeCasesOnOneTile) {
  road_set set;
  road_tile& t = set.tile(5, tx, ty);
  for (int i = 0; i < 7; ++i) t.add(35.5, 139.6 + 0.01 * i);
  t.road(0, 1, 100);
  t.road(1, 2, 100, 0, true);     // one way 1 -> 2
  t.road(2, 3, 100, 0x08);
  t.road(3, 4, 100, 0x10);
  // 5 and 6 joined to each other only.
  t.road(5, 6, 100);
  road_world w(set);
  ASSERT_TRUE(w.manager);

  struct {
    const char* what;
    uint32_t s, g, mask;
    bool found;
    size_t steps;
  } cases[] = {
      {"same node", 3, 3, default_mask, true, 0},
      {"along the one-way link", 0, 2, default_mask, true, 2},
      {"against the one-way link", 2, 0, default_mask, false, 0},
      {"against it with 0x04 admitted", 2, 0, default_mask | 0x04, true, 2},
      {"class 0x08 admitted", 2, 3, default_mask, true, 1},
      {"class 0x08 not admitted", 2, 3, 0x40000000, false, 0},
      {"class 0x10 in distance mode", 3, 4, 0x10, true, 1},
      {"disconnected", 0, 6, 0xFF, false, 0},
  };
  for (const auto& c : cases) {
    bool found = false;
    const drm_path path = w.route(at(c.s), at(c.g), c.mask, &found);
    EXPECT_EQ(found, c.found) << c.what;
    EXPECT_EQ(path.step_count(), c.steps) << c.what;
  }

  // The same node: no steps, nothing to measure or draw.
  drm_path same = w.route(at(3), at(3), default_mask);
  EXPECT_TRUE(same.empty());
  EXPECT_EQ(same.distance(), 0);
  EXPECT_EQ(same.time(), 0);
  latlon_line_t line{latlon(1, 1)};
  EXPECT_TRUE(same.polyline(line).empty());
  segment_recorder rec;
  EXPECT_TRUE(same.create_colored_linesegs(rec));
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"begin", "end"}));

  // Ends that cannot be had: false, and the path is left as it was.
  drm_path kept = w.route(at(0), at(2), default_mask);
  ASSERT_EQ(kept.step_count(), 2u);
  EXPECT_FALSE(w.finder.find_path(at(0), at(7), default_mask, kept));
  EXPECT_FALSE(w.finder.find_path(at(0, 5, tx + 1, ty), at(1), default_mask, kept));
  EXPECT_FALSE(w.finder.find_path(at(0, 4, 0, 0), at(1), default_mask, kept));
  EXPECT_EQ(kept.step_count(), 2u);
  // Without an implementation everything answers false.
  drm_pathfinder none;
  drm_path p;
  EXPECT_FALSE(none.find_init());
  EXPECT_FALSE(none.find_path(at(0), at(1), default_mask, p));
  drm_node_id id;
  EXPECT_FALSE(none.find_nearest_node(latlon(35.5 * deg, 139.6 * deg), default_mask, id));
  EXPECT_FALSE(p.create_colored_linesegs(rec));

  // A path's sets are reset: every marker is 0 after a search.
  w.route(at(0), at(4), default_mask);
  drm_data_ptr tile = w.finder.impl()->held.front();
  for (const auto& n : tile->mesh().search_nodes) EXPECT_TRUE(n.marker[0] == 0 && n.marker[1] == 0);
}

TEST(drm_route, TurnCosts) {
  struct {
    uint32_t in, out;
    double cost;
  } table[] = {{0, 90, 15}, {90, 0, 15}, {0, 150, 0}, {0, 210, 0}, {90, 90, 0}, {0, 0, 20},
               {0, 180, 0}, {45, 90, 12.5}, {0, 149, 10 + 31.0 * 5 / 90}, {511, 511, 10 + 122.0 * 5 / 90}};
  for (const auto& c : table)
    EXPECT_NEAR(drm_pathfinder::turn_penalty(c.in, c.out), c.cost, 1e-12) << c.in << " " << c.out;

  // s - a - b - g with turns at a and b (distance cost: length / 4), against
  // s - c - d - g straight. The route counts the turn of one of a and b (the
  // other is where the two searches meet).
  for (uint32_t turn_angle : {90u, 150u}) {
    road_set set;
    road_tile& t = set.tile(5, tx, ty);
    for (int i = 0; i < 6; ++i) t.add(35.5, 139.6 + 0.01 * i);
    t.road(0, 1, 40);  // s - a
    t.road(1, 2, 40);  // a - b
    t.road(2, 3, 40);  // b - g
    t.road(0, 4, 56);  // s - c
    t.road(4, 5, 56);  // c - d
    t.road(5, 3, 56);  // d - g: 42 against 30 (+ 15 with 90-degree turns)
    for (uint32_t n : {1u, 2u}) t.nodes[n].links[0].angle = 0, t.nodes[n].links[1].angle = turn_angle;
    road_world w(set);
    const std::vector<drm_node_id> route = road_world::nodes(w.route(at(0), at(3), 0xFF));
    const std::vector<drm_node_id> straight{at(0), at(1), at(2), at(3)};
    const std::vector<drm_node_id> around{at(0), at(4), at(5), at(3)};
    EXPECT_EQ(route, turn_angle == 90 ? around : straight) << turn_angle;
  }
}

TEST(drm_route, ClosedLinksAndSearchStamps) {
  road_set set;
  road_tile& t = set.tile(5, tx, ty);
  for (int i = 0; i < 3; ++i) t.add(35.5, 139.6 + 0.01 * i);
  t.road(0, 1, 100);
  t.road(1, 2, 100);
  road_world w(set);
  static int calls;
  calls = 0;
  // Closes every link of every tile it is handed.
  auto close_all = [](KeloDRM::mesh* mesh, uint64_t user) {
    ++calls;
    EXPECT_EQ(user, 77u);
    for (auto& n : mesh->search_nodes)
      for (uint32_t i = 0; i < n.view().link_count(); ++i) {
        drm_file::link_view l{n.view().link(i)};
        l.set_flags(l.flags() | drm_file::link_closed);
      }
  };
  ASSERT_TRUE(w.finder.set_callback_func(close_all, 77));
  ASSERT_TRUE(w.finder.find_init());
  bool found = true;
  w.route(at(0), at(2), default_mask, &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(calls, 1);
  w.route(at(0), at(2), default_mask | 0x02, &found);
  EXPECT_TRUE(found);
  EXPECT_EQ(calls, 1);  // once per search stamp

  // Each find_init reopens the tile and calls back again, even twice in a row.
  ASSERT_TRUE(w.finder.set_callback_func(nullptr, 0));
  ASSERT_TRUE(w.finder.find_init());
  w.route(at(0), at(2), default_mask, &found);
  EXPECT_TRUE(found);
  ASSERT_TRUE(w.finder.set_callback_func(close_all, 77));
  ASSERT_TRUE(w.finder.find_init());
  w.route(at(0), at(2), default_mask, &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(calls, 2);
  ASSERT_TRUE(w.finder.find_init());
  ASSERT_TRUE(w.finder.find_init());
  w.route(at(0), at(2), default_mask, &found);
  EXPECT_EQ(calls, 3);
}

// A long search asks the caller now and then whether to go on; a stop ends
// it with no route and leaves the network ready for the next search.
TEST(drm_route, StopFunctionEndsALongSearch) {
  road_set set;
  road_tile& t = set.tile(5, tx, ty);
  constexpr uint32_t n = 3 * drm_pathfinder::stop_check_expansions;
  for (uint32_t i = 0; i < n; ++i) t.add(35.0 + 0.9 * i / n, 139.6);
  for (uint32_t i = 0; i + 1 < n; ++i) t.road(i, i + 1, 100);
  road_world w(set);
  static int asked;
  static bool stop;
  ASSERT_TRUE(w.finder.set_stop_func(
      [](uint64_t user) {
        EXPECT_EQ(user, 5u);
        ++asked;
        return stop;
      },
      5));
  for (const bool s : {true, false}) {
    asked = 0;
    stop = s;
    bool found = !s;
    const drm_path path = w.route(at(0), at(n - 1), default_mask, &found);
    EXPECT_EQ(found, !s) << s;
    EXPECT_EQ(path.empty(), s) << s;
    // Stopped at the first question; otherwise asked on and on.
    if (s)
      EXPECT_EQ(asked, 1);
    else
      EXPECT_GE(asked, 2);
  }
}

TEST(drm_route, ClimbsThroughCoarserLevels) {
  // Level 5: A - B. Level 9: s in one tile and g in another, each with a
  // counterpart at level 5 (A and B); a level-9 link to the east is never
  // followed, so g is reached only through level 5.
  road_set set;
  road_tile& l5 = set.tile(5, tx, ty);
  l5.add(35.50, 139.60, 100);
  l5.add(35.50, 140.20, 200);
  l5.road(0, 1, 2000);
  const int x9 = tx * 16 + 1, y9 = ty * 16 + 8;
  road_tile& s9 = set.tile(9, x9, y9);
  s9.add(kelo_test::tile_north(9, y9) - 0.01, kelo_test::tile_west(9, x9) + 0.01);
  s9.add(kelo_test::tile_north(9, y9) - 0.02, kelo_test::tile_west(9, x9) + 0.02);
  s9.road(0, 1, 10);
  s9.nodes[1].kind = 16;
  s9.nodes[1].coarse_high = 0x1000;
  s9.nodes[1].coarse_low = 100;
  s9.nodes[0].kind = 4;  // east: a level-9 hop, refused by the window
  s9.nodes[0].ref_high = 0x1000;
  s9.nodes[0].ref_low = 0;
  road_tile& g9 = set.tile(9, x9 + 1, y9);
  g9.add(kelo_test::tile_north(9, y9) - 0.01, kelo_test::tile_west(9, x9 + 1) + 0.01);
  g9.add(kelo_test::tile_north(9, y9) - 0.01, kelo_test::tile_west(9, x9 + 1) + 0.02);
  g9.road(0, 1, 10);
  road_set linked = set;
  linked.tile(9, x9 + 1, y9).nodes[1].kind = 16;
  linked.tile(9, x9 + 1, y9).nodes[1].coarse_high = 0x1000;
  linked.tile(9, x9 + 1, y9).nodes[1].coarse_low = 200;

  {
    road_world w(linked);
    ASSERT_TRUE(w.manager);
    bool found = false;
    const drm_path path = w.route(at(0, 9, x9, y9), at(0, 9, x9 + 1, y9), default_mask, &found);
    ASSERT_TRUE(found);
    const std::vector<drm_node_id> expect{at(0, 9, x9, y9), at(1, 9, x9, y9), at(0), at(1), at(1, 9, x9 + 1, y9),
                                          at(0, 9, x9 + 1, y9)};
    EXPECT_EQ(road_world::nodes(path), expect);
    // The hops have no link: they add neither length nor points.
    EXPECT_FALSE(path.step(1).class_08);
    latlon_line_t hop;
    EXPECT_TRUE(path.polyline(path.step(1).from, path.step(1).to, hop).empty());
    latlon_line_t line;
    EXPECT_EQ(path.polyline(line).size(), 6u);
    // Counterparts as the lookup gives them.
    KeloDRM::drm_search_node* b9 = w.finder.get_node(at(1, 9, x9, y9));
    ASSERT_TRUE(b9);
    EXPECT_EQ(drm_node(w.finder.get_ref_node(b9, nullptr)).id(), at(0));
    // A level-9 hop is followed only without a position to test the window against.
    KeloDRM::drm_search_node* s = w.finder.get_node(at(0, 9, x9, y9));
    const latlon start = s->view().position();
    EXPECT_EQ(w.finder.get_ref_node(s, &start), nullptr);
    EXPECT_EQ(drm_node(w.finder.get_ref_node(s, nullptr)).id(), at(0, 9, x9 + 1, y9));
  }
  {
    road_world w(set);  // the goal has no way up: no route
    bool found = true;
    w.route(at(0, 9, x9, y9), at(0, 9, x9 + 1, y9), default_mask, &found);
    EXPECT_FALSE(found);
  }
}

TEST(drm_route, CounterpartsWrapAtTheGridEdge) {
  // Level-5 tiles in column 0 and column 319 (the last), row 0 and row 159.
  road_set set;
  road_tile& west = set.tile(5, 0, 10);
  west.add(kelo_test::tile_north(5, 10) - 0.5, -179.5);
  west.nodes[0].kind = 1;
  west.nodes[0].ref_high = 0x1000;
  west.nodes[0].ref_low = 7;
  road_tile& east = set.tile(5, 319, 10);
  east.add(kelo_test::tile_north(5, 10) - 0.5, 179.5, 7);
  road_tile& top = set.tile(5, 3, 0);
  top.add(89.5, -170, 1);
  top.nodes[0].kind = 8;
  top.nodes[0].ref_high = 0x1000;
  top.nodes[0].ref_low = 9;
  road_tile& bottom = set.tile(5, 3, 159);
  bottom.add(-89.5, -170, 9);
  bottom.nodes[0].kind = 3;  // bits 7 and 8: no counterpart
  road_world w(set);
  ASSERT_TRUE(w.manager);
  EXPECT_EQ(drm_node(w.finder.get_ref_node(w.finder.get_node(at(0, 5, 0, 10)), nullptr)).id(), at(0, 5, 319, 10));
  EXPECT_EQ(drm_node(w.finder.get_ref_node(w.finder.get_node(at(0, 5, 3, 0)), nullptr)).id(), at(0, 5, 3, 159));
  EXPECT_EQ(w.finder.get_ref_node(w.finder.get_node(at(0, 5, 3, 159)), nullptr), nullptr);
}

TEST(drm_route, NearestNodeAndStretch) {
  // Radians chosen so that equal distances are equal to the bit.
  road_set set;
  road_tile& t = set.tile(5, tx, ty);
  for (int i = 0; i < 5; ++i) t.add(35.5, 139.7);
  t.nodes[0].position = latlon(0.612, 2.4375);
  t.nodes[1].position = latlon(0.612, 2.4453125);
  t.nodes[2].position = latlon(0.617, 2.44140625);  // links only of class 0x01
  t.nodes[3].position = latlon(0.622, 2.444);
  t.nodes[4].position = latlon(0.622, 2.452);
  t.road(0, 1, 100);
  t.road(2, 3, 100, 0x01);
  t.road(3, 4, 100, 0x01, false, {latlon(0.627, 2.448)});  // bent
  road_world w(set);
  ASSERT_TRUE(w.manager);
  drm_node_id id;
  // Equally far from nodes 0 and 1: the one examined later wins.
  ASSERT_TRUE(w.finder.find_nearest_node(latlon(0.612, 2.44140625), default_mask, id));
  EXPECT_EQ(id, at(1));
  // Nodes with class-0x01 links are skipped unless the mask admits 0x01 or 0x02.
  ASSERT_TRUE(w.finder.find_nearest_node(latlon(0.617, 2.44140625), default_mask, id));
  EXPECT_EQ(id, at(1));
  ASSERT_TRUE(w.finder.find_nearest_node(latlon(0.617, 2.44140625), default_mask | 0x02, id));
  EXPECT_EQ(id, at(2));
  drm_node node;
  EXPECT_FALSE(w.finder.find_nearest_node(latlon(-35 * deg, 10 * deg), default_mask, node));
  EXPECT_TRUE(node.empty());

  drm_link_data link;
  // Beside the straight stretch: the foot of the perpendicular, segment 1.
  ASSERT_TRUE(w.finder.find_nearest_link_data(latlon(0.613, 2.44), default_mask, 0, link));
  EXPECT_NEAR(link.position().lat, 0.612, 1e-12);
  EXPECT_NEAR(link.position().lon, 2.44, 1e-12);
  EXPECT_EQ(link.index(), 1);
  EXPECT_EQ(link.direction(), drm_direction_none);
  // On the inner point of the bent stretch: that point, the earlier segment.
  ASSERT_TRUE(w.finder.find_nearest_link_data(latlon(0.627, 2.448), 0x01, 0, link));
  EXPECT_EQ(link.position(), latlon(0.627, 2.448));
  EXPECT_EQ(link.index(), 1);
  // Its class is not admitted by the default mask: the straight one is nearest then.
  ASSERT_TRUE(w.finder.find_nearest_link_data(latlon(0.627, 2.448), default_mask, 0, link));
  EXPECT_EQ(link.position(), t.nodes[1].position);
  // The id names the stretch again through the pathfinder.
  drm_link_data_id lid;
  ASSERT_TRUE(w.finder.find_nearest_link_data(latlon(0.627, 2.4485), 0x01, 0, lid));
  EXPECT_EQ(lid.index, 2);
  const drm_link_data again(w.finder, lid);
  latlon_line_t points;
  EXPECT_EQ(again.polyline(points).size(), 3u);
  EXPECT_EQ(again.index(), 2);
  EXPECT_EQ(again.position(), lid.position);
  EXPECT_FALSE(w.finder.find_nearest_link_data(latlon(-35 * deg, 10 * deg), 0xFF, 0, lid));
}

TEST(drm_route, RouteResult) {
  // Three points 100 m apart along the meridian at 35.5 N.
  const double m = CSpheroid::GRS80().calc_M(35.5 * deg);
  const double step = 100 / m;
  road_set set;
  road_tile& t = set.tile(5, tx, ty);
  t.add(35.5, 139.6);
  t.nodes[0].position = latlon(35.5 * deg - step, 139.6 * deg);
  t.add(35.5, 139.6);
  t.nodes[1].position = latlon(35.5 * deg + step, 139.6 * deg);
  t.add(35.6, 139.65);
  t.add(35.7, 139.62);
  t.road(0, 1, 800, 0, false, {latlon(35.5 * deg, 139.6 * deg)}, 0);
  t.road(2, 1, 400, 0x18, false, {}, 7);  // stored from 2 to 1: travelled backwards
  t.road(2, 3, 400, 0x10, false, {}, 3);
  road_world w(set);
  ASSERT_TRUE(w.manager);

  const drm_path one = w.route(at(0), at(1), default_mask);
  ASSERT_EQ(one.step_count(), 1u);
  EXPECT_NEAR(one.distance(), 200, 1e-3);
  EXPECT_NEAR(one.time(), 24, 1e-3);

  const drm_path path = w.route(at(0), at(3), default_mask);
  ASSERT_EQ(path.step_count(), 3u);
  latlon_line_t line;
  path.polyline(line);
  ASSERT_EQ(line.size(), 7u);
  EXPECT_EQ(line[2], t.nodes[1].position);  // shared points appear twice
  EXPECT_EQ(line[3], t.nodes[1].position);
  EXPECT_EQ(line[4], t.nodes[2].position);  // the stretch stored from 2 to 1, reversed
  EXPECT_EQ(line[6], t.nodes[3].position);
  // Length: pyproj's GRS80 inverse over the same points (the kernel's series
  // is good to a millimetre here).
  std::ostringstream script;
  script.precision(17);
  script << "from pyproj import Geod\nimport math\ng=Geod(ellps='GRS80')\np=[";
  for (const auto& p : line) script << "(" << p.lat / deg << "," << p.lon / deg << "),";
  script << "]\nprint('%.9f' % sum(g.inv(a[1],a[0],b[1],b[0])[2] for a,b in zip(p,p[1:])))\n";
  int status = -1;
  const std::string out = run("/usr/bin/python3 -", script.str(), status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NEAR(path.distance(), std::stod(out), 1e-3);
  // Time: 30 km/h for class 0, 90 for 7, 50 for 3.
  const double d1 = CSpheroid::GRS80().GeodeticDistance(t.nodes[2].position, t.nodes[1].position);
  const double d2 = CSpheroid::GRS80().GeodeticDistance(t.nodes[2].position, t.nodes[3].position);
  EXPECT_NEAR(path.time(), 24 + d1 / (90 / 3.6) + d2 / (50 / 3.6), 1e-6);

  segment_recorder rec;
  ASSERT_TRUE(path.create_colored_linesegs(rec));
  const std::vector<std::string> calls{"begin", "segment", "segment", "segment", "segment", "end"};
  EXPECT_EQ(rec.calls, calls);
  const std::vector<drm_color> colours{{255, 0, 255, 255}, {255, 0, 255, 255}, {255, 128, 255, 255},
                                       {255, 64, 255, 255}};
  EXPECT_EQ(rec.colours, colours);

  drm_path copy = path;
  copy.clear();
  EXPECT_TRUE(path.empty());
  EXPECT_EQ(path.distance(), 0);
  const drm_path nothing;
  EXPECT_TRUE(nothing.empty());
  EXPECT_EQ(nothing.time(), 0);
}

TEST(drm_route, RectangleTest) {
  using P = point_2<double>;
  struct {
    P p, q;
    bool hit;
  } cases[] = {
      {{-2, 0.5}, {-1, 0.5}, false}, {{0.5, 0.5}, {5, 5}, true},  {{-1, 0.5}, {2, 0.5}, true},
      {{-1, 2}, {2, 2}, false},      {{-1, -1}, {2, 2}, true},    {{0.5, -1}, {0.5, 2}, true},
      {{-1, 1.5}, {0.5, 3}, false},  {{1, 1}, {3, 3}, true},      {{-0.5, 0.6}, {0.6, -0.5}, true},
      {{-1, 0.5}, {0.5, -1}, false}, {{2, 0.5}, {0.5, 2}, false}, {{1.5, -0.5}, {1.5, 1.5}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(drm_pathfinder::intersects(0, 0, 1, 1, c.p, c.q), c.hit)
        << c.p.x << "," << c.p.y << " " << c.q.x << "," << c.q.y;
}

TEST(drm_route, ClimbsToTheNearestCoarserLevelInTheWindow) {
  // Level 9 ends whose counterparts lie at level 7 (level 8 has no tiles):
  // the climb stops at the first coarser level whose tile holds the key.
  const int x9 = tx * 16 + 1, y9 = ty * 16 + 8;
  road_set set;
  road_tile& l7 = set.tile(7, x9 >> 2, y9 >> 2);
  l7.add(35.5, 139.6, 300);
  l7.add(35.5, 139.7, 301);
  l7.road(0, 1, 500);
  for (int dx = 0; dx < 2; ++dx) {
    road_tile& t9 = set.tile(9, x9 + dx, y9);
    t9.add(kelo_test::tile_north(9, y9) - 0.01, kelo_test::tile_west(9, x9 + dx) + 0.01);
    t9.add(kelo_test::tile_north(9, y9) - 0.02, kelo_test::tile_west(9, x9 + dx) + 0.02);
    t9.road(0, 1, 10);
    t9.nodes[1].kind = 16;
    t9.nodes[1].coarse_high = 0x1000;
    t9.nodes[1].coarse_low = uint32_t(300 + dx);
  }
  road_world w(set);
  ASSERT_TRUE(w.manager);
  bool found = false;
  const drm_path path = w.route(at(0, 9, x9, y9), at(0, 9, x9 + 1, y9), default_mask, &found);
  ASSERT_TRUE(found);
  const std::vector<drm_node_id> expect{at(0, 9, x9, y9), at(1, 9, x9, y9), at(0, 7, x9 >> 2, y9 >> 2),
                                        at(1, 7, x9 >> 2, y9 >> 2), at(1, 9, x9 + 1, y9), at(0, 9, x9 + 1, y9)};
  EXPECT_EQ(road_world::nodes(path), expect);
  // Seen from a position outside the level-7 window, the counterpart is not reached.
  const latlon far(35.5 * deg, 120 * deg);
  EXPECT_EQ(w.finder.get_ref_node(w.finder.get_node(at(1, 9, x9, y9)), &far), nullptr);

  // Stretches between two nodes of one tile, by their ids.
  const uint8_t* record = w.finder.get_link_data(at(0, 9, x9, y9), at(1, 9, x9, y9));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(KeloDRM::link_data{record}.end_a(), 0u);
  EXPECT_EQ(w.finder.get_link_data(at(1, 9, x9, y9), at(0, 9, x9, y9)), record);
  EXPECT_EQ(w.finder.get_link_data(at(0, 9, x9, y9), at(0, 9, x9 + 1, y9)), nullptr);
  EXPECT_EQ(w.finder.get_link_data(at(0, 9, x9, y9), at(0, 9, x9, y9)), nullptr);
  EXPECT_EQ(w.finder.get_link_data(at(0, 9, x9, y9), at(5, 9, x9, y9)), nullptr);
}

}  // namespace drm_route_test
