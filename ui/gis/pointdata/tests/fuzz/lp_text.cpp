// A point data text file: the bytes are the file, read with settings that
// take the position from columns 0 and 1, the elevation from column 2 and,
// when the first byte is odd, the colour from columns 3 to 5; the preview
// of the import dialog reads the same bytes.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ui/gis/pointdata/lp_data.h"

// The scratch folder goes when the program ends.
struct scratch_folder {
  std::string path;
  ~scratch_folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const scratch_folder scratch{[] {
    char pattern[] = "/tmp/fuzz_lp_text_XXXXXX";
    return std::string(mkdtemp(pattern));
  }()};
  const std::string& dir = scratch.path;
  const Kelo::pathname text(Kelo::from_utf8(dir + "/p.txt"));
  FILE* f = std::fopen((dir + "/p.txt").c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  Kelo::LPData::Conf conf;
  conf.cs = Kelo::CoordinateSystem(size && (data[0] & 2) ? Kelo::cs_proj_jpr_jgd : Kelo::cs_geog_grs, 9);
  if (conf.cs.type == Kelo::cs_geog_grs) conf.cs.zone = 0;
  for (int i = 0; i < 3; ++i) conf.indices[i] = i;
  if (size && (data[0] & 1))
    for (int i = 3; i < 6; ++i) conf.indices[i] = i;
  // The settings file changes only with the variant.
  static int written = -1;
  const int variant = size ? data[0] & 3 : 0;
  if (variant != written) {
    Kelo::LPData::save_defs(Kelo::pathname(Kelo::from_utf8(dir + "/p.def")), conf);
    written = variant;
  }
  Kelo::LPData points;
  Kelo::LPData::CLoadState state;
  points.load(text, state, nullptr);
  if (size) {
    FILE* m = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    std::vector<std::vector<CKeloString>> rows;
    if (m) {
      Kelo::LPData::init_preview_data(m, rows);
      std::fclose(m);
    }
  }
  return 0;
}
