// The display-attribute file ".atr" of a small set with the fields NAME and
// VAL: the bytes are the file; the layer loads it, builds its legend and
// converts its records with the styles it gives.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ui/gis/shp/shp_shape.h"

namespace {

void put(std::string& b, uint32_t v, int n, bool big) {
  for (int i = 0; i < n; ++i) b.push_back(char(big ? v >> (8 * (n - 1 - i)) : v >> (8 * i)));
}

std::string make_set() {
  char pattern[] = "/tmp/fuzz_shp_atr_XXXXXX";
  const std::string dir = mkdtemp(pattern);
  // Two points.
  std::string shp;
  put(shp, 9994, 4, true);
  for (int i = 0; i < 5; ++i) put(shp, 0, 4, true);
  put(shp, (100 + 2 * 28) / 2, 4, true);
  put(shp, 1000, 4, false);
  put(shp, 1, 4, false);
  shp.append(64, '\0');
  for (int r = 0; r < 2; ++r) {
    put(shp, uint32_t(r + 1), 4, true);
    put(shp, 10, 4, true);
    put(shp, 1, 4, false);
    shp.append(16, char(r));
  }
  std::string dbf;
  dbf += char(3);
  dbf.append("\x7e\x01\x01", 3);
  put(dbf, 2, 4, false);
  put(dbf, 32 + 64 + 1, 2, false);
  put(dbf, 1 + 4 + 4, 2, false);
  dbf.append(20, '\0');
  for (const char* name : {"NAME", "VAL"}) {
    std::string d(32, '\0');
    d.replace(0, std::char_traits<char>::length(name), name);
    d[11] = 'C';
    d[16] = 4;
    dbf += d;
  }
  dbf += char(0x0D);
  dbf += " a   1    b   2   ";
  for (const auto& [name, bytes] : {std::pair{"/s.shp", &shp}, std::pair{"/s.dbf", &dbf}}) {
    FILE* f = std::fopen((dir + name).c_str(), "wb");
    std::fwrite(bytes->data(), 1, bytes->size(), f);
    std::fclose(f);
  }
  return dir;
}

}  // namespace

// The scratch folder goes when the program ends.
struct scratch_folder {
  std::string path;
  ~scratch_folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const scratch_folder scratch{make_set()};
  const std::string& dir = scratch.path;
  FILE* f = std::fopen((dir + "/s.atr").c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  Kelo::SHP::Shape layer;
  if (layer.load(Kelo::pathname(Kelo::from_utf8(dir + "/s.shp")), nullptr)) {
    layer.init_legend();
    layer.convert_objects();
  }
  return 0;
}
