// Tiled datasets: find_datum and request_datum over 100,000 cached tiles
// beside a plain std::map lookup of the same keys, and 10,000 gzip tiles of
// 64 KiB read by the loader's four workers beside one thread inflating the
// same bytes. Tiles are served from memory so that the figures measure the
// cache and the loader rather than the disk.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kernel/data/dataset.h"
#include "kernel/data/dataset_manager.h"
#include "ratio_reporter.h"
#include "kernel/data/tests/dataset_fixtures.h"

using namespace Kelo;

namespace {

// The random keys are drawn with % 5120 and % 2560 and the metadata text in bench_setup says
// level=9, so all of these change together with this constant.
constexpr int level = 9;  // 5120 x 2560 tiles
constexpr uint32_t cached_tiles = 100000;
// Request i is tile (i % 5120, i / 5120): row 0 is filled, then x 0 to 4879 of row 1, so no tile
// is asked for twice in a pass.
constexpr int loaded_tiles = 10000;

// 64 KiB of table rows, as one gzip member.
const xbuffer& gzip_tile() {
  static const xbuffer gz = [] {
    std::string s;
    std::mt19937 rng(7);
    char line[64];
    // The last row overshoots 65,536 bytes and the resize below cuts it, so the tile has an exact
    // size and may end in the middle of a row.
    while (s.size() < 65536) {
      // The longest row, "5119,2559,99.999" and its newline, is 17 characters, so it fits in line
      // and n is the length really written.
      int n = std::snprintf(line, sizeof line, "%u,%u,%.3f\n", unsigned(rng() % 5120), unsigned(rng() % 2560),
                            (rng() % 100000) / 1000.0);
      s.append(line, size_t(n));
    }
    s.resize(65536);
    xbuffer b;
    b.deflate(s.data(), s.size(), 6);
    return b;
  }();
  return gz;
}

// Answers each read with the same bytes, whatever tile is asked for. The instances are function
// statics, so the constructor takes a reference that is never given back: the count cannot fall to
// zero when the data_source_ptr handles let go.
class memory_source : public data_source_interface {
 public:
  memory_source() : data_source_interface() { add_ref(); }
  bool read(const char16_t*, xbuffer& buffer, unsigned, int64_t*) override {
    buffer = m_bytes;
    return true;
  }
  bool write(const char16_t*, const xbuffer&) override { return false; }
  const pathname& location() const override { return m_location; }
  xbuffer m_bytes;

 private:
  pathname m_location{u"mem:"};
};

memory_source& small_source() {
  static memory_source s;
  if (s.m_bytes.empty()) s.m_bytes.append("ok", 2);
  return s;
}
memory_source& gzip_source() {
  static memory_source s;
  if (s.m_bytes.empty()) s.m_bytes = gzip_tile();
  return s;
}

// Serves locations that start with "mem:". Exactly "mem:gz" gets the gzip source and the rest,
// such as "mem:small", get the two-byte one.
class memory_factory : public data_source_factory {
 public:
  data_source_ptr create_source(const data_source_ptr&, const pathname& l, const metadata_impl*) override {
    return data_source_ptr(std::u16string_view(l.c_str()) == u"mem:gz" ? &gzip_source() : &small_source());
  }
  bool accepts(const pathname& l) const override { return is_valid(l); }
  // With a start position of 0, rfind tries only the beginning of the string, so this is a prefix
  // test.
  bool is_valid(const pathname& l) const override { return std::u16string_view(l.c_str()).rfind(u"mem:", 0) == 0; }
  bool location_exists(const pathname& l) const override { return is_valid(l); }
} g_memory_factory;

class bench_tile;
using bench_interface = typed_dataset_interface<bench_tile>;
// A tile that keeps no data: load refuses an empty buffer and otherwise just marks the tile
// initialized, so parsing adds nothing to the figures. Each tile holds a counted pointer to its
// dataset.
class bench_tile : public datum {
 public:
  bench_tile(const intrusive_ptr<bench_interface>& d, const datum_id& id, const metadata_ptr& md)
      : datum(id, md), m_dataset(d) {}
  intrusive_ptr<dataset_interface> dataset() const override { return m_dataset; }
  bool load(xbuffer& bytes) override {
    if (bytes.empty()) return false;
    initialized(true);
    return true;
  }

 private:
  intrusive_ptr<bench_interface> m_dataset;
};
using bench_dataset = dataset_impl<bench_tile, bench_interface>;

// Member order matters: the dataset is given the address of tiles and the manager is given the
// dataset, so each is built after what it uses and destroyed before it.
struct bench_setup {
  loader tiles;
  intrusive_ptr<bench_interface> dataset{new bench_dataset(u"bench", 1, &tiles)};
  kelo_test::one_dataset_manager manager{dataset, kelo_test::one_dataset_manager::serves::nothing_else, 1, nullptr};
  std::vector<datum_id> ids;
  // The reference: the same keys and the same kind of tiles in a plain map,
  // built in the same order as the cache.
  std::map<std::pair<uint32_t, uint32_t>, intrusive_ptr<bench_tile>> plain;

  // Builds the metadata from profile text, with the same data type name as the dataset, and adds
  // it before the loader starts, so no request can come before it.
  explicit bench_setup(const char16_t* location, const char16_t* compress) {
    profile p;
    p.load(std::u16string(u"[metadata]\ndataType=bench\nlevel=9\nbounds=whole\nlocation=") + location +
           u"\ncompress=" + compress + u"\n");
    dataset->add_metadata(metadata_impl::create(manager, data_source_ptr(), p));
    tiles.start();
  }
  // Tiles point back to the dataset, so both the map and the cache are emptied here rather than
  // left to the members' destructors. The loader stops last.
  ~bench_setup() {
    plain.clear();
    dataset->clear_cache();
    tiles.stop();
  }
};

// Filled once and shared by the three lookup benchmarks. The object is never deleted, so
// ~bench_setup does not run for it at exit.
bench_setup& cached() {
  static bench_setup* s = [] {
    auto* b = new bench_setup(u"mem:small", u"none");
    std::mt19937 rng(11);
    for (uint32_t i = 0; i < cached_tiles; ++i) {
      // Keys may repeat. A repeated key is then in ids twice and its later tile replaces the
      // earlier one in plain, so lookups still hit and the map may hold slightly fewer than
      // 100,000 tiles.
      const datum_id id(level, rng() % 5120, rng() % 2560);
      b->ids.push_back(id);
      b->dataset->get_datum(0, id);
      metadata_ptr md = b->dataset->get_metadata(0, level, 0);
      b->plain[{id.x(), id.y()}] = intrusive_ptr<bench_tile>(new bench_tile(b->dataset, id, md));
    }
    // Without the shuffle the lookups would follow the order of insertion, and so largely the
    // order in which the tiles were allocated, which flatters the processor's caches.
    std::shuffle(b->ids.begin(), b->ids.end(), rng);
    return b;
  }();
  return *s;
}

void BM_find_datum(benchmark::State& state) {
  bench_setup& b = cached();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(b.dataset->find_datum(0, b.ids[i]));
    if (++i == b.ids.size()) i = 0;
  }
}
BENCHMARK(BM_find_datum);

void BM_request_datum(benchmark::State& state) {
  bench_setup& b = cached();
  size_t i = 0;
  for (auto _ : state) {
    // The ids were all put in the cache by cached(), so this times a request for a tile that is
    // already there.
    benchmark::DoNotOptimize(b.dataset->request_datum(0, b.ids[i]));
    if (++i == b.ids.size()) i = 0;
  }
}
BENCHMARK(BM_request_datum);

void BM_std_map_lookup(benchmark::State& state) {
  bench_setup& b = cached();
  const auto& map = b.plain;
  size_t i = 0;
  for (auto _ : state) {
    auto it = map.find({b.ids[i].x(), b.ids[i].y()});
    // The hit is copied into an intrusive_ptr, so the cost of counting a reference is part of the
    // map's time.
    benchmark::DoNotOptimize(it == map.end() ? intrusive_ptr<bench_tile>() : it->second);
    if (++i == b.ids.size()) i = 0;
  }
}
BENCHMARK(BM_std_map_lookup);

void BM_loader_four_workers(benchmark::State& state) {
  bench_setup b(u"mem:gz", u"gzip");
  for (auto _ : state) {
    for (int i = 0; i < loaded_tiles; ++i) b.dataset->request_datum(0, datum_id(level, uint32_t(i % 5120), uint32_t(i / 5120)));
    while (b.tiles.is_busy()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    // The check and the clearing are kept out of the time. Without clear_cache the next pass would
    // find its tiles cached and load nothing.
    state.PauseTiming();
    if (!b.dataset->find_datum(0, datum_id(level, 0, 0))) state.SkipWithError("tile not loaded");
    b.dataset->clear_cache();
    state.ResumeTiming();
  }
}
// The work is done on the loader's threads while this one mostly sleeps, so its CPU time would say
// little; wall time is measured instead.
BENCHMARK(BM_loader_four_workers)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_one_thread_inflate(benchmark::State& state) {
  const xbuffer& gz = gzip_tile();
  for (auto _ : state) {
    for (int i = 0; i < loaded_tiles; ++i) {
      xbuffer out;
      if (!gz.inflate(out)) state.SkipWithError("inflate failed");
      benchmark::DoNotOptimize(out.cdata());
    }
  }
}
BENCHMARK(BM_one_thread_inflate)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  cached();
  gzip_tile();
  return kelo_bench::run_benchmarks(argc, argv, [&](const kelo_bench::RatioReporter& reporter) {
    // The speed-up of four workers depends on the cores at hand, so the count is printed with the
    // results.
    std::printf("\n%u cores\n", std::thread::hardware_concurrency());
    double k = 0, r = 0;
    if (reporter.find_pair("BM_find_datum", "BM_std_map_lookup", k, r))
      std::printf("find_datum        %8.1f ns, std::map %8.1f ns, %.2fx the map's time%s\n", k, r, k / r,
                  k / r > 1.5 ? "  (above 1.5)" : "");
    if (reporter.find_pair("BM_request_datum", "BM_std_map_lookup", k, r))
      std::printf("request_datum     %8.1f ns, std::map %8.1f ns, %.2fx the map's time%s\n", k, r, k / r,
                  k / r > 1.5 ? "  (above 1.5)" : "");
    // Here the ratio is turned round, reference over loader: 400 ms on one thread and 125 ms with
    // four workers give 3.20, and anything under 2.5 is marked.
    if (reporter.find_pair("BM_loader_four_workers", "BM_one_thread_inflate", k, r))
      std::printf("10,000 gzip tiles of 64 KiB: four workers %.1f ms, one thread %.1f ms, speed-up %.2f%s\n", k, r,
                  r / k, r / k < 2.5 ? "  (below 2.5)" : "");
  });
}
