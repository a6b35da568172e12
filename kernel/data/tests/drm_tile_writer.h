#pragma once
// Writes road tile files from a plain description of nodes, links and
// stretches, and lays them out with a dataset description in a folder, so
// that tests and benchmarks load them through the dataset manager.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "kernel/geo/latlon.h"

namespace kelo_test {

struct road_link {
  uint32_t to = 0;
  uint32_t flags = 0;      // link flags byte
  uint32_t length = 0;     // 18-bit length code
  uint32_t speed = 0;      // 0 to 7
  uint32_t slowdown = 0;   // 0 to 7
  uint32_t angle = 90;     // degrees at this node
  bool no_entry = false;   // travel into this node along the link forbidden
  uint32_t geometry = 0;   // index of the stretch
};

struct road_node {
  uint32_t key_high = 0, key_low = 0;
  Kelo::latlon position;
  uint32_t kind = 0;  // counterpart kind
  uint32_t ref_high = 0, ref_low = 0, coarse_high = 0, coarse_low = 0;
  std::vector<road_link> links;
};

struct road_stretch {
  uint32_t a = 0, b = 0;
  std::vector<Kelo::latlon> points;
};

struct road_tile {
  std::vector<road_node> nodes;
  std::vector<road_stretch> stretches;

  // A two-way (or one-way a -> b) road between two nodes, straight unless
  // inner points are given; returns the stretch index.
  uint32_t road(uint32_t a, uint32_t b, uint32_t length, uint32_t flags = 0, bool one_way = false,
                std::vector<Kelo::latlon> inner = {}, uint32_t speed = 0, uint32_t slowdown = 0) {
    road_stretch s{a, b, {nodes[a].position}};
    s.points.insert(s.points.end(), inner.begin(), inner.end());
    s.points.push_back(nodes[b].position);
    stretches.push_back(s);
    const uint32_t g = uint32_t(stretches.size() - 1);
    nodes[a].links.push_back({b, flags, length, speed, slowdown, 90, one_way, g});
    nodes[b].links.push_back({a, flags | (one_way ? 0x04u : 0u), length, speed, slowdown, 90, false, g});
    return g;
  }

  uint32_t add(double lat_deg, double lon_deg, uint32_t key_low = UINT32_MAX) {
    const double deg = std::numbers::pi / 180;
    road_node n;
    n.key_high = 0x1000;
    n.key_low = key_low == UINT32_MAX ? uint32_t(nodes.size()) : key_low;
    n.position = Kelo::latlon(lat_deg * deg, lon_deg * deg);
    nodes.push_back(n);
    return uint32_t(nodes.size() - 1);
  }

  std::string bytes() const {
    std::string out(76, '\0');
    auto put32 = [](std::string& s, size_t at, uint32_t v) { std::memcpy(s.data() + at, &v, 4); };
    auto app32 = [](std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); };
    auto app64 = [](std::string& s, double v) { s.append(reinterpret_cast<const char*>(&v), 8); };
    std::memcpy(out.data(), "\"DRM", 4);
    size_t node_bytes = 0;
    for (const auto& n : nodes) node_bytes += 48 + 16 * n.links.size();
    const size_t geometry_at = 76 + node_bytes;
    std::vector<size_t> stretch_at;
    size_t at = geometry_at;
    for (const auto& s : stretches) {
      stretch_at.push_back(at);
      at += 56 + 16 * s.points.size();
    }
    put32(out, 56, uint32_t(nodes.size()));
    put32(out, 60, uint32_t(stretches.size()));
    put32(out, 64, 76);
    put32(out, 72, uint32_t(geometry_at));
    for (const auto& n : nodes) {
      app32(out, n.key_high);
      app32(out, n.key_low);
      app64(out, n.position.lat);
      app64(out, n.position.lon);
      app32(out, uint32_t(n.links.size()) << 3 | n.kind << 7);
      app32(out, 0);
      app32(out, n.ref_high);
      app32(out, n.ref_low);
      app32(out, n.coarse_high);
      app32(out, n.coarse_low);
      for (const auto& l : n.links) {
        app32(out, l.to | l.flags << 24);
        app32(out, l.length << 14);
        app32(out, l.speed << 8 | l.slowdown << 20 | l.angle << 23);
        app32(out, uint32_t(stretch_at[l.geometry]) << 1 | (l.no_entry ? 1u : 0u));
      }
    }
    for (const auto& s : stretches) {
      double lat0 = 1e9, lon0 = 1e9, lat1 = -1e9, lon1 = -1e9;
      for (const auto& p : s.points) {
        lat0 = std::min(lat0, p.lat);
        lon0 = std::min(lon0, p.lon);
        lat1 = std::max(lat1, p.lat);
        lon1 = std::max(lon1, p.lon);
      }
      out.append(8, '\0');
      app64(out, lat0);
      app64(out, lon0);
      app64(out, lat1);
      app64(out, lon1);
      app32(out, s.a);
      app32(out, s.b);
      app32(out, 0);
      app32(out, uint32_t(s.points.size()));
      for (const auto& p : s.points) {
        app64(out, p.lat);
        app64(out, p.lon);
      }
    }
    return out;
  }
};

// Tiles by (level, x, y), written as <folder>/<level>/<x>_<y>.drm beside a
// description with one block per level.
struct road_set {
  std::map<std::tuple<int, int, int>, road_tile> tiles;

  road_tile& tile(int level, int x, int y) { return tiles[{level, x, y}]; }

  // Returns the description file's path.
  std::string write(const std::string& folder) const {
    std::map<int, bool> levels;
    for (const auto& [id, tile] : tiles) {
      const auto [level, x, y] = id;
      levels[level] = true;
      const std::string dir = folder + "/" + std::to_string(level);
      std::filesystem::create_directories(dir);
      std::ofstream(dir + "/" + std::to_string(x) + "_" + std::to_string(y) + ".drm", std::ios::binary)
          << tile.bytes();
    }
    std::string ini = "[metadataList]\n";
    for (const auto& [level, on] : levels) ini += "roads" + std::to_string(level) + "\n";
    for (const auto& [level, on] : levels)
      ini += "[roads" + std::to_string(level) + "]\ndataType=drm\nlevel=" + std::to_string(level) +
             "\nlocation=" + std::to_string(level) + "\nextension=drm\nbounds=whole\n";
    std::ofstream(folder + "/dataset.ini", std::ios::binary) << ini;
    return folder + "/dataset.ini";
  }
};

// Degrees of the south-west corner of tile (x, y) at a level of the global grid.
inline double tile_west(int level, int x) { return -180.0 + x * 36.0 / (1 << level); }
inline double tile_north(int level, int y) { return 90.0 - y * 36.0 / (1 << level); }
inline double tile_span(int level) { return 36.0 / (1 << level); }

}  // namespace kelo_test
