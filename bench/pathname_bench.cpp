// Path comparison and wildcard matching beside the C library's case-folding
// equivalents, and one process-log line beside a bare open, print and close.
#include <benchmark/benchmark.h>
#include <fnmatch.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "kernel/foundation/pathname.h"
#include "kernel/foundation/syslog.h"

namespace {

// Times path comparison, wildcard matching and writing a log line, each followed by a C library
// counterpart. The narrow strings repeat the wide ones character for character, and the two paths
// of a pair differ only in case, so a comparison that ignores case has to read them to the end.
const char16_t* k_a = u"/srv/data/projects/river-basin/2024/rainfall/gauge-0042.csv";
const char16_t* k_b = u"/SRV/Data/Projects/River-Basin/2024/Rainfall/Gauge-0042.CSV";
const char* k_a8 = "/srv/data/projects/river-basin/2024/rainfall/gauge-0042.csv";
const char* k_b8 = "/SRV/Data/Projects/River-Basin/2024/Rainfall/Gauge-0042.CSV";

void BM_pathname_compare(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Kelo::pathname::compare(k_a, k_b));
}
BENCHMARK(BM_pathname_compare);

void BM_reference_strcasecmp(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(strcasecmp(k_a8, k_b8));
}
BENCHMARK(BM_reference_strcasecmp);

void BM_pathname_match(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Kelo::pathname::match(u"**/gauge-*.CSV", k_a));
}
BENCHMARK(BM_pathname_match);

void BM_reference_fnmatch(benchmark::State& state) {
  // Without FNM_PATHNAME a star also matches slashes, so a single one spans all the folders here.
  // The pattern's upper-case extension matches only because of FNM_CASEFOLD.
  for (auto _ : state) benchmark::DoNotOptimize(fnmatch("*/gauge-*.CSV", k_a8, FNM_CASEFOLD));
}
BENCHMARK(BM_reference_fnmatch);

// The process id keeps simultaneous runs apart. Both logging benchmarks get the same folder, and
// each removes it after its loop, outside the timing.
std::string scratch_folder() {
  return (std::filesystem::temp_directory_path() / ("kelo-bench-" + std::to_string(getpid()))).string();
}

void BM_syslog_line(benchmark::State& state) {
  std::string dir = scratch_folder();
  Kelo::syslog log(Kelo::pathname(Kelo::from_utf8(dir)), Kelo::syslog::quiet, u"bench", u".log");
  for (auto _ : state) log.info("value %d reached\n", 42);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_syslog_line);

void BM_reference_open_print_close(benchmark::State& state) {
  std::string dir = scratch_folder();
  // Opening for append creates a missing file but not a missing folder.
  std::filesystem::create_directories(dir);
  std::string file = dir + "/plain.log";
  for (auto _ : state) {
    FILE* f = fopen(file.c_str(), "a");
    // The time stamp is fixed text, so the reference pays nothing for reading the clock or
    // formatting a date.
    fprintf(f, "2024/03/05 14:07:09.042 Info: value %d reached\n", 42);
    fclose(f);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_reference_open_print_close);

}  // namespace

BENCHMARK_MAIN();
