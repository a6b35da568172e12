// Gzip members from memory (the buffer's inflate) and gzip streams from a
// file (gzip_file), under small limits so that each input stays fast.
#include <cstdint>
#include <vector>

#include "kernel/foundation/archive_limits.h"
#include "kernel/foundation/stdio_file.h"
#include "kernel/foundation/xbuffer.h"
#include "kernel/foundation/tests/fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Kelo::set_archive_limits({uint64_t(64) << 20, 0});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Kelo::xbuffer out;
  out.inflate(data, size);
  Kelo::xbuffer in;
  in.append(data, size);
  in.is_gzipped();

  Kelo::gzip_file f;
  if (f.open(kelo_fuzz::input_file(data, size).c_str(), "rb", false)) {
    std::vector<char> piece(65536);
    while (f.read(piece.data(), uint32_t(piece.size())) > 0) {
    }
    f.getpos();
    f.get_offset();
  }
  return 0;
}
