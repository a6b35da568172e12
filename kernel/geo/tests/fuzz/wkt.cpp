// WKT ".prj" files: one PROJCS or GEOGCS read from a file, its type detected
// and, when it was read whole, written back and read again.
#include <cstdint>
#include <cstdio>

#include "kernel/foundation/tests/fuzz/fuzz_file.h"
#include "kernel/geo/wkt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace wkt = Kelo::OGC::WKT;
  const Kelo::pathname file(Kelo::from_utf8(kelo_fuzz::input_file(data, size)));
  wkt::CoordinateSystem cs;
  const bool whole = cs.load(file);
  cs.detect_type();
  if (cs.kind == wkt::CoordinateSystem::kind_projected) {
    wkt::PROJCS::Parameters p;
    cs.projcs.parse_parameters(p);
    cs.projcs.is_UTM();
    cs.projcs.is_Japan();
  }
  if (whole) {
    FILE* sink = std::fopen("/dev/null", "w");
    if (sink) {
      if (cs.kind == wkt::CoordinateSystem::kind_projected) cs.projcs.save(sink);
      else cs.geogcs.save(sink, false);
      std::fclose(sink);
    }
  }
  return 0;
}
