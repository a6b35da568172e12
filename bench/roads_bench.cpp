// Road network: a route across a 200,000-node grid of one tile (one level)
// beside a plain binary-heap Dijkstra over the same graph and costs, and the
// nearest node over four tiles of 50,000 nodes beside a plain scan of the
// same positions.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <queue>
#include <random>
#include <vector>

#include "bench/ratio_reporter.h"
#include "kernel/data/dataset_manager.h"
#include "kernel/data/drm_pathfinder.h"
#include "kernel/data/tests/drm_tile_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace Kelo;

// Nodes are added row by row, so the node at row r and column c has index r * 500 + c. The roads
// and the goal both rely on that.
constexpr int columns = 500, rows = 400;  // 200,000 nodes
constexpr int tx = 284, ty = 48;
constexpr uint32_t mask = 0xC0000018;

// Makes one temporary directory on the first call and returns the same path afterwards. Both
// worlds write below it, and main removes it.
fs::path scratch() {
  static const fs::path dir = [] {
    // mkdtemp overwrites the X characters in place, hence the modifiable string. If it fails, the
    // path is empty.
    std::string tmpl = (fs::temp_directory_path() / "kelo-roads-bench-XXXXXX").string();
    return fs::path(mkdtemp(tmpl.data()) ? tmpl : std::string());
  }();
  return dir;
}

// Holds one graph in two forms: a dataset written to disk and loaded for the finder, and flat
// arrays for the plain search. Members are destroyed in reverse order, so the finder and the
// manager go before the world they came from.
struct route_world {
  world w;
  dataset_manager_ptr manager;
  drm_pathfinder finder;
  // The same graph as arrays: offsets into the edge lists per node.
  std::vector<uint32_t> first, to;
  std::vector<double> cost;

  route_world() {
    kelo_test::road_set set;
    kelo_test::road_tile& t = set.tile(5, tx, ty);
    // The half-step offsets below put each node at the centre of its grid cell, so none falls on
    // the tile's edge.
    const double west = kelo_test::tile_west(5, tx), north = kelo_test::tile_north(5, ty);
    const double span = kelo_test::tile_span(5);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c)
        t.add(north - span * (r + 0.5) / rows, west + span * (c + 0.5) / columns);
    // A fixed seed gives the same network on each run, so timings can be compared.
    std::mt19937 rng(7);
    std::uniform_int_distribution<uint32_t> length(100, 1000), speed(0, 7);
    // A second pass, because a road may lead to the next column or the next row and those nodes
    // must exist first. This gives 499 * 400 + 500 * 399 = 399,100 roads.
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) {
        const uint32_t i = uint32_t(r * columns + c);
        if (c + 1 < columns) t.road(i, i + 1, length(rng), 0, false, {}, speed(rng), 0);
        if (r + 1 < rows) t.road(i, i + columns, length(rng), 0, false, {}, speed(rng), 0);
      }
    // The links of node i are entries first[i] up to, but not including, first[i + 1]. The leading
    // 0 makes the array one longer than the node count, so the last node needs no special case.
    first.push_back(0);
    for (const auto& n : t.nodes) {
      for (const auto& l : n.links) {
        to.push_back(l.to);
        // Must stay equal to the finder's own cost, or the two searches would solve different
        // problems. A length of 600 at speed 7 with no slowdown costs 600 / 12 = 50.
        cost.push_back(double(l.length) / double(5 + l.speed - l.slowdown));
      }
      first.push_back(uint32_t(to.size()));
    }
    w.initialize();
    // The tile files must be on disk before load_dataset reads them, and the world is initialized
    // before it loads. find_init comes last, once the finder has its dataset.
    const std::string ini = set.write((scratch() / "route").string());
    manager = w.load_dataset(pathname(from_utf8(ini)), nullptr);
    if (manager) finder = drm_pathfinder(*manager);
    finder.find_init();
  }
};

// Built by whichever benchmark asks first, ahead of its timed loop, and then shared.
route_world& routes() {
  static route_world w;
  return w;
}

// The north-west corner, index 0. The goal is the south-east corner, index 199,999, so a route has
// to cross the whole grid.
const drm_node_id start{5, tx, ty, 0};
const drm_node_id goal{5, tx, ty, uint32_t(columns * rows - 1)};

void BM_find_path(benchmark::State& state) {
  route_world& w = routes();
  drm_path path(w.finder);
  for (auto _ : state) {
    if (!w.finder.find_path(start, goal, mask, path)) state.SkipWithError("no route");
    benchmark::DoNotOptimize(path.step_count());
  }
}

// Plain Dijkstra with a binary heap (lazy deletion), stopping at the goal.
void BM_binary_heap_dijkstra(benchmark::State& state) {
  route_world& w = routes();
  const size_t n = w.first.size() - 1;
  std::vector<double> dist(n);
  // Not cleared between iterations: an entry has meaning only where dist is finite.
  std::vector<uint32_t> previous(n);
  using item = std::pair<double, uint32_t>;
  for (auto _ : state) {
    std::fill(dist.begin(), dist.end(), std::numeric_limits<double>::infinity());
    // std::greater turns the queue into a min-heap. Pairs compare by cost first, then by node
    // index.
    std::priority_queue<item, std::vector<item>, std::greater<item>> heap;
    dist[start.index] = 0;
    heap.push({0, start.index});
    while (!heap.empty()) {
      const auto [d, u] = heap.top();
      heap.pop();
      // A node is pushed again when a cheaper way is found, and its old entry stays in the heap.
      // If it was pushed at 80 and then at 50, the entry popped at 80 is stale and skipped.
      if (d > dist[u]) continue;
      // Stops when the goal is popped, not when it is first reached: with positive costs only a
      // popped distance is final.
      if (u == goal.index) break;
      for (uint32_t e = w.first[u]; e < w.first[u + 1]; ++e) {
        const double nd = d + w.cost[e];
        if (nd < dist[w.to[e]]) {
          dist[w.to[e]] = nd;
          previous[w.to[e]] = u;
          heap.push({nd, w.to[e]});
        }
      }
    }
    benchmark::DoNotOptimize(dist[goal.index]);
  }
}

struct nearest_world {
  world w;
  dataset_manager_ptr manager;
  drm_pathfinder finder;
  std::vector<latlon> positions;

  nearest_world() {
    kelo_test::road_set set;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(0, 1);
    const double span = kelo_test::tile_span(5);
    // Two by two neighbouring tiles with 50,000 random nodes each.
    for (int c = 0; c < 2; ++c)
      for (int r = 0; r < 2; ++r) {
        kelo_test::road_tile& t = set.tile(5, tx + c, ty + r);
        for (int i = 0; i < 50000; ++i) {
          t.add(kelo_test::tile_north(5, ty + r) - span * unit(rng), kelo_test::tile_west(5, tx + c) + span * unit(rng));
          // Copied from the stored node and not from the arguments above, so the scan sees the
          // coordinates the tile holds.
          positions.push_back(t.nodes.back().position);
        }
      }
    w.initialize();
    const std::string ini = set.write((scratch() / "nearest").string());
    manager = w.load_dataset(pathname(from_utf8(ini)), nullptr);
    if (manager) finder = drm_pathfinder(*manager);
    finder.find_init();
  }
};

nearest_world& nearest() {
  static nearest_world w;
  return w;
}

// Near the corner where the four tiles meet: all four are examined.
const latlon probe(kelo_test::tile_north(5, ty + 1) * 0.017453292519943295 + 0.001,
                   kelo_test::tile_west(5, tx + 1) * 0.017453292519943295 - 0.001);

// The probe lies 0.001 radians north and west of the shared corner, so it falls in the first tile,
// with the other three close by.
void BM_find_nearest_node(benchmark::State& state) {
  nearest_world& w = nearest();
  drm_node_id id;
  for (auto _ : state) {
    if (!w.finder.find_nearest_node(probe, mask, id)) state.SkipWithError("no node");
    benchmark::DoNotOptimize(id.index);
  }
}

void BM_scan_positions(benchmark::State& state) {
  nearest_world& w = nearest();
  for (auto _ : state) {
    size_t best = 0;
    double best_d2 = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < w.positions.size(); ++i) {
      const double dlat = w.positions[i].lat - probe.lat, dlon = w.positions[i].lon - probe.lon;
      // Squared distances sort the same way as distances, so no square root is needed. The scan
      // has no early exit and visits all 200,000 positions.
      const double d2 = dlat * dlat + dlon * dlon;
      if (d2 <= best_d2) {
        best_d2 = d2;
        best = i;
      }
    }
    benchmark::DoNotOptimize(best);
  }
}

BENCHMARK(BM_find_path)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_binary_heap_dijkstra)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_find_nearest_node)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_scan_positions)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  const int result = kelo_bench::run_benchmarks(argc, argv, [&](const kelo_bench::RatioReporter& reporter) {
    std::printf("\n");
    kelo_bench::print_ratios(reporter, {
                                           {"route 200k nodes", "BM_find_path", "BM_binary_heap_dijkstra",
                                            "binary-heap Dijkstra", 1.5},
                                           {"nearest 4 x 50k", "BM_find_nearest_node", "BM_scan_positions",
                                            "plain scan", 0},
                                       });
  });
  // The result is saved before this, and the error_code overload keeps a failed removal from
  // throwing. If a filter ran neither world, scratch() creates the directory here and it is
  // removed at once.
  std::error_code ec;
  fs::remove_all(scratch(), ec);
  return result;
}
