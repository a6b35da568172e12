// The ".def" settings of a point file: the bytes are the settings file; a
// small data file is loaded with whatever they choose (no dialog: a choice
// that is not valid cancels).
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
    char pattern[] = "/tmp/fuzz_lp_def_XXXXXX";
    const std::string d = mkdtemp(pattern);
    FILE* f = std::fopen((d + "/p.txt").c_str(), "wb");
    std::fputs("35.5,139.5,127,1,2,3,4,5\n-1e300,1e300,9000,300,-300,7\n", f);
    std::fclose(f);
    return d;
  }()};
  const std::string& dir = scratch.path;
  FILE* f = std::fopen((dir + "/p.def").c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  Kelo::LPData points;
  Kelo::LPData::CLoadState state;
  points.load(Kelo::pathname(Kelo::from_utf8(dir + "/p.txt")), state, nullptr);
  return 0;
}
