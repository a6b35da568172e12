// URL-cache records as found on disk, whoever wrote them: a record decodes
// only when it is whole, and what decodes encodes to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/data/url_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Kelo::urlcache_record record;
  if (Kelo::decode_urlcache_record(data, size, record)) {
    std::string again = Kelo::encode_urlcache_record(record);
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0) std::abort();
  }
  return 0;
}
