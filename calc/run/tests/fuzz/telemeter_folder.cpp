// The telemeter files of a product folder, found by name: the input's first
// line is the station code, the rest the file that the folder holds under the
// name made from the template, the slot time and that code. A code that
// would lead out of the folder is never read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "calc/run/inputs/telemeter.h"
#include "calc/run/tests/fuzz/calc_fuzz_support.h"
#include "kernel/foundation/tests/fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static calc_fuzz::observed_gauge gauge;
  static CVelGaugeMap gauges;
  static TelemeterQuery query;
  static const std::string folder = kelo_fuzz::scratch_folder() + "/product/";
  static const bool ready = [] {
    calc_fuzz::quiet_logs();
    std::filesystem::create_directories(folder);
    gauge.point = u"P1";
    gauges[{u"S1", u"P1"}] = {nullptr, &gauge};
    CollectTelemeterFiles(query, Kelo::pathname(Kelo::from_utf8(folder)), gauges);
    return true;
  }();
  (void)ready;
  size_t cut = 0;
  while (cut < size && data[cut] != '\n') ++cut;
  const CKeloString code = Kelo::from_utf8(std::string(reinterpret_cast<const char*>(data), cut));
  const size_t body = cut < size ? cut + 1 : size;
  // 2026-12-15 00:10 as a kernel time.
  const int64_t t = Kelo::systime(2026, 12, 15, 0, 10).value();
  const Kelo::pathname path(VelExpandTelemeterPath(query.pathTemplate, Kelo::systime(t).universal_time(), code));
  bool written = false;
  if (code.Find(u'/') < 0 && code.Find(u'\\') < 0 && code.GetLength() > 0) {
    std::ofstream out(path.native(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + body), std::streamsize(size - body));
    written = bool(out);
  }
  gauge.observed.clear();
  LoadTelemeterWaterLevels(query, t, 600, code);
  if (written) std::remove(path.native().c_str());
  return 0;
}
