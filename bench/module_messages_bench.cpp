// Module messages posted from 4 threads while the UI thread drains them,
// beside the same traffic through a bare mutex and deque.
#include <benchmark/benchmark.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/ratio_reporter.h"
#include "ui/framework/module_message_queue.h"
#include "ui/framework/module_mgr.h"

namespace {

// Passes 100,000 messages from 4 posting threads to the benchmark's own thread, once through the
// module manager's queue and once through a mutex and a deque. In both an atomic flag plays the
// wake-up of the UI thread, which drains while the posters are still at work. The loop ends when
// the count reaches the total, and only then are the posters joined.
constexpr int threads = 4;
constexpr int per_thread = 25000;

class counting_module : public Kelo::CKeloModule {
 public:
  explicit counting_module(Kelo::CKeloModuleMgr& mgr) : CKeloModule(u"count", mgr) {}
  // A plain long is enough only while messages are handled on the draining thread, which also
  // reads it.
  void OnModuleMessage(unsigned, std::uint64_t, std::int64_t) override { ++count; }
  long count = 0;
};

void BM_module_messages(benchmark::State& state) {
  for (auto _ : state) {
    Kelo::CKeloModuleMgr mgr;
    counting_module m(mgr);
    std::atomic<bool> wake{false};
    // Set before a poster starts, so that the first message already finds its wake-up.
    mgr.message_queue().set_wake([&] { wake.store(true, std::memory_order_release); });
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t)
      posters.emplace_back([&] {
        for (int i = 0; i < per_thread; ++i) m.PostModuleMessage(0x500, std::uint64_t(i), 0);
      });
    while (m.count < threads * per_thread) {
      // The flag is cleared before the drain, so a wake-up arriving meanwhile is kept for the next
      // round; clearing it afterwards could lose one.
      if (wake.exchange(false, std::memory_order_acquire)) mgr.OnModuleMessage();
    }
    for (auto& p : posters) p.join();
    benchmark::DoNotOptimize(m.count);
  }
}
// Wall time, as the posters' work is not in this thread's CPU time.
BENCHMARK(BM_module_messages)->Unit(benchmark::kMillisecond)->UseRealTime();

struct bare_entry {
  void* module;
  unsigned msg;
  std::uint64_t wParam;
  std::int64_t lParam;
};

void BM_bare_deque(benchmark::State& state) {
  for (auto _ : state) {
    std::mutex lock;
    std::deque<bare_entry> q;
    std::atomic<bool> wake{false};
    long count = 0;
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t)
      posters.emplace_back([&] {
        for (int i = 0; i < per_thread; ++i) {
          std::lock_guard<std::mutex> g(lock);
          // Only the step from empty to not empty raises the flag, so the drain must go on until
          // it finds the queue empty; messages left behind would get no wake-up.
          const bool empty = q.empty();
          q.push_back({&count, 0x500, std::uint64_t(i), 0});
          if (empty) wake.store(true, std::memory_order_release);
        }
      });
    while (count < threads * per_thread) {
      if (!wake.exchange(false, std::memory_order_acquire)) continue;
      for (;;) {
        bare_entry e;
        {
          std::lock_guard<std::mutex> g(lock);
          if (q.empty()) break;
          e = q.front();
          q.pop_front();
        }
        ++*static_cast<long*>(e.module);
      }
    }
    for (auto& p : posters) p.join();
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(BM_bare_deque)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return kelo_bench::run_benchmarks(argc, argv, [&](const kelo_bench::RatioReporter& reporter) {
    kelo_bench::print_ratios(reporter,
                             {{"100,000 messages", "BM_module_messages", "BM_bare_deque", "mutex+deque", 2.0}},
                             "keloview");
  });
}
