// Fuzz entry of the telemeter reader: the bytes of one station's file,
// matched with station "S1" against gauges of points P1 and P2.
#include <cstddef>
#include <cstdint>

#include "calc/run/inputs/telemeter.h"
#include "calc/run/tests/fuzz/calc_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static calc_fuzz::observed_gauge p1, p2;
  static CVelGaugeMap gauges;
  static TelemeterQuery query;
  static const bool ready = [] {
    calc_fuzz::quiet_logs();
    p1.point = u"P1";
    p2.point = u"P2";
    gauges[{u"S1", u"P1"}] = {nullptr, &p1};
    gauges[{u"S1", u"P2"}] = {nullptr, &p2};
    CollectTelemeterFiles(query, Kelo::pathname(u"fuzz/"), gauges);
    return true;
  }();
  (void)ready;
  p1.observed.clear();
  p2.observed.clear();
  LoadTelemeterBytes(query, data, size, Kelo::pathname(u"fuzz.xml"), CKeloString(u"S1"), 600);
  return 0;
}
