// URL-cache body files against their records, as another process or a
// damaged disk may leave them: the input's first eight bytes are the size the
// record claims, the rest is the body file. A body loads only when it has
// exactly that size, and the claim alone allocates nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "kernel/data/url_cache.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/syslog.h"
#include "kernel/foundation/tests/fuzz/fuzz_input_file.h"

namespace {

constexpr char16_t urlcache_body_url[] = u"http://example.invalid/fuzzed";

// The record and body files of the one entry, made by a real store.
struct urlcache_body_files {
  std::string record, body;
};

const urlcache_body_files& entry_files() {
  static const urlcache_body_files files = [] {
    Kelo::KeloGetSysLog().set_disable_output(true);
    const std::string folder = kelo_fuzz::scratch_folder() + "/urlcache/";
    Kelo::urlcache_set_folder(Kelo::pathname(Kelo::from_utf8(folder)));
    Kelo::xbuffer seed;
    seed.append("seed", 4);
    if (!Kelo::urlcache_store(urlcache_body_url, seed, 0, 0, false)) std::abort();
    urlcache_body_files out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      if (e.path().extension() == ".rec") out.record = e.path();
      if (e.path().extension() == ".body") out.body = e.path();
    }
    if (out.record.empty() || out.body.empty()) std::abort();
    return out;
  }();
  return files;
}

void replace_file(const std::string& path, const void* data, size_t size) {
  const std::string temp = path + ".new";
  std::ofstream(temp, std::ios::binary | std::ios::trunc).write(static_cast<const char*>(data), std::streamsize(size));
  std::filesystem::rename(temp, path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Kelo;
  const urlcache_body_files& files = entry_files();
  if (size < 8) return 0;
  urlcache_record record;
  record.key = to_utf8(CKeloString(urlcache_body_url));
  std::memcpy(&record.size, data, 8);
  const std::string encoded = encode_urlcache_record(record);
  replace_file(files.record, encoded.data(), encoded.size());
  replace_file(files.body, data + 8, size - 8);
  urlcache_entry entry = urlcache_lookup(urlcache_body_url);
  xbuffer body;
  const bool loaded = entry.found() && entry.load_body(body);
  if (loaded && (body.size() != size - 8 || (body.size() && std::memcmp(body.cdata(), data + 8, size - 8) != 0)))
    std::abort();
  return 0;
}
