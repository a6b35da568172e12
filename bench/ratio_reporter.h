#pragma once
// Console reporter that also keeps each benchmark's time per iteration (the
// median when repeated), so a program can print its ratios at the end.
#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace kelo_bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const std::string& name = r.run_name.function_name;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        ms[name] = r.GetAdjustedRealTime();
        from_median.insert(name);
      } else if (r.run_type == Run::RT_Iteration && !from_median.count(name)) {
        ms[name] = r.GetAdjustedRealTime();
      }
      if (!r.error_occurred) cpu[r.benchmark_name()] = r.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The real times of a measured figure and its reference; false when either
  // did not run.
  bool find_pair(const std::string& kelo, const std::string& reference, double& kelo_time,
                 double& reference_time) const {
    auto k = ms.find(kelo), r = ms.find(reference);
    if (k == ms.end() || r == ms.end()) return false;
    kelo_time = k->second;
    reference_time = r->second;
    return true;
  }

  std::map<std::string, double> ms;   // real time by function name
  std::map<std::string, double> cpu;  // CPU time by full run name (arguments and aggregate included)
  std::set<std::string> from_median;
};

}  // namespace kelo_bench
