// The undo manager: 100,000 commits of one-record sessions with a limit of
// 1,000 sessions (every commit past the limit drops the oldest). Reference:
// the same records pushed into and popped from a plain list of counted
// pointers, which is the least such a stack can cost.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <list>

#include "bench/ratio_reporter.h"
#include "ui/controls/undo_manager.h"

namespace {

class nop_record : public Kelo::CKeloUndoInfoBaseImpl {
 public:
  void operator()(Kelo::CKeloUndoSession&) override {}
};

constexpr int commits = 100000;

void BM_undo_commits(benchmark::State& state) {
  for (auto _ : state) {
    Kelo::CKeloUndoManager m;
    m.set_limit(1000);
    Kelo::CKeloUndoSession s;
    for (int i = 0; i < commits; ++i) {
      s.add(new nop_record);
      m.commit(s, true);
    }
    benchmark::DoNotOptimize(m.count());
  }
}
BENCHMARK(BM_undo_commits)->Unit(benchmark::kMillisecond);

void BM_plain_list(benchmark::State& state) {
  for (auto _ : state) {
    std::list<Kelo::intrusive_ptr<Kelo::CKeloUndoInfoBaseImpl>> l;
    for (int i = 0; i < commits; ++i) {
      l.emplace_back(new nop_record);
      if (l.size() > 1000) l.pop_front();
    }
    benchmark::DoNotOptimize(l.size());
  }
}
BENCHMARK(BM_plain_list)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return kelo_bench::run_benchmarks(argc, argv, [&](const kelo_bench::RatioReporter& reporter) {
    kelo_bench::print_ratios(reporter, {{"100,000 commits", "BM_undo_commits", "BM_plain_list", "plain list"}},
                             "keloview");
    double k = 0, r = 0;
    if (reporter.find_pair("BM_undo_commits", "BM_plain_list", k, r))
      std::printf("100,000 commits at limit 1,000: %.2f ms (target under 50 ms%s)\n", k, k < 50 ? "" : ", missed");
  });
}
