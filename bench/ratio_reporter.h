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
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> ms;
  std::set<std::string> from_median;
};

}  // namespace kelo_bench
