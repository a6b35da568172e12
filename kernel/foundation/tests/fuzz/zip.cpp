// Zip archives from memory: every entry listed, looked up by name and
// extracted into a buffer (with and without a password) and to a file.
#include <cstdint>

#include "kernel/foundation/archive_limits.h"
#include "kernel/foundation/zip_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Kelo::CUnzip unzip;
  if (!unzip.open(data, size)) return 0;
  // Small limits keep each input fast; the limits themselves are under test.
  unzip.set_limits({uint64_t(64) << 20, 0});
  Kelo::UnzipEntry e;
  int n = 0;
  for (bool ok = unzip.get_first_item(e); ok && n < 64; ok = unzip.get_next_item(e), ++n) {
    Kelo::is_safe_entry_name(e.name);
    Kelo::xbuffer b;
    unzip.extract(e, b, nullptr);
    unzip.extract(e, b, "password");
    unzip.extract(e, Kelo::pathname(u"/dev/null"), nullptr);
    Kelo::UnzipEntry found;
    unzip.find_item(e.name, found, true);
  }
  return 0;
}
