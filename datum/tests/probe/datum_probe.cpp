// Drives the shared datum library in a process of its own, as an outside
// program would:
//   kelodatum_probe LOG_FOLDER THREADS LAT LON [LAT LON ...]   (degrees)
//   kelodatum_probe LOG_FOLDER zone=N X Y [X Y ...]            (metres)
// The process log goes to LOG_FOLDER/probe.log. THREADS threads start
// together, before anything has loaded the grid, and each converts every
// point both ways. Prints "threads agree" or "threads differ", the grid
// status, then per point the Tokyo -> JGD2000 and JGD2000 -> Tokyo results.
// With zone=N the points are plane coordinates of that zone, converted by
// Kelo::CTmTkyJgd on the calling thread.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "datum/tky_jgd.h"
#include "kernel/foundation/syslog.h"

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

struct Result {
  Kelo::latlon forward;
  Kelo::latlon inverse;
};

bool same(const std::vector<Result>& a, const std::vector<Result>& b) {
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].forward != b[i].forward || a[i].inverse != b[i].inverse) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 == 0) {
    std::fprintf(stderr, "usage: %s LOG_FOLDER THREADS LAT LON [LAT LON ...]\n", argv[0]);
    return 2;
  }
  if (!Kelo::KeloGetSysLog().init_path(Kelo::pathname(Kelo::from_utf8(argv[1])),
                                       Kelo::syslog::quiet | Kelo::syslog::keep_single_file, u"probe", u".log")) {
    std::fprintf(stderr, "cannot set the log folder %s\n", argv[1]);
    return 2;
  }
  if (std::strncmp(argv[2], "zone=", 5) == 0) {
    const Kelo::CTmTkyJgd tm(static_cast<unsigned>(std::atoi(argv[2] + 5)));
    for (int i = 3; i + 1 < argc; i += 2) {
      const Kelo::point_2<double> p{std::atof(argv[i]), std::atof(argv[i + 1])};
      Kelo::point_2<double> forward, inverse;
      tm.tky2jgd(p, forward, false);
      tm.jgd2tky(p, inverse, false);
      std::printf("%.17g %.17g %.17g %.17g\n", forward.x, forward.y, inverse.x, inverse.y);
    }
    return 0;
  }
  const int threads = std::atoi(argv[2]);
  std::vector<Kelo::latlon> points;
  for (int i = 3; i + 1 < argc; i += 2) points.emplace_back(std::atof(argv[i]) * kDeg, std::atof(argv[i + 1]) * kDeg);

  std::vector<std::vector<Result>> results(std::max(threads, 1), std::vector<Result>(points.size()));
  std::atomic<int> waiting{threads};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      for (std::size_t i = 0; i < points.size(); ++i) {
        Kelo::tky2jgd(points[i], results[t][i].forward, false);
        Kelo::jgd2tky(points[i], results[t][i].inverse, false);
      }
    });
  for (std::thread& th : pool) th.join();
  bool agree = true;
  for (int t = 1; t < threads; ++t) agree = agree && same(results[0], results[t]);
  std::printf("threads %s\n", agree ? "agree" : "differ");

  std::string error;
  const bool usable = Kelo::datum_grid_status(error);
  std::printf("grid %d %s\n", usable ? 1 : 0, error.c_str());
  for (const Result& r : results[0])
    std::printf("%.17g %.17g %.17g %.17g\n", r.forward.lat / kDeg, r.forward.lon / kDeg, r.inverse.lat / kDeg,
                r.inverse.lon / kDeg);
  return 0;
}
