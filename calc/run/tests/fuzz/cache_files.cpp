// Fuzz entry of the terrain cache and river-state loaders. The first byte
// picks the loader (bit 0: river state), whether the file starts with the
// head the context expects (bit 1), so that the bodies are reached, and
// whether the context's ground sources keep an account of their tiles
// (bit 2), so that a cache's account is read; the rest of the input follows
// as the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "calc/run/model/terrain_cache.h"
#include "calc/run/rivers/river_state.h"
#include "calc/run/tests/cache_fixture.h"

namespace {

struct Setting {
  std::string folder;
  std::unique_ptr<CVelSimulation> sim;
  std::unique_ptr<cache_test::TestRiver> river;
  cache_test::TileSources tiles{{{8253, "tile a"}}};
  std::string cacheHead;
  uint8_t stateHead[kRiverStateHeadSize];
  Setting() {
    char tmpl[] = "/tmp/cache-fuzz-XXXXXX";
    folder = mkdtemp(tmpl) ? tmpl : "/tmp";
    sim = cache_test::MakeCacheContext(folder);
    river = std::make_unique<cache_test::TestRiver>(sim->ctrl);
    struct Collect : CCacheUpdater {
      std::string* out;
      void Write(const void* data, uint64_t n) override { out->append(static_cast<const char*>(data), size_t(n)); }
    } collect;
    collect.out = &cacheHead;
    sim->HashAll(collect);
    MakeRiverStateHead(*sim, *river, stateHead);
  }
  ~Setting() {
    std::remove((folder + "/input").c_str());
    rmdir(folder.c_str());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setting s;
  if (size < 1) return 0;
  const bool riverState = data[0] & 1, withHead = data[0] & 2;
  s.sim->groundSources = data[0] & 4 ? &s.tiles : nullptr;
  const std::string path = s.folder + "/input";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  if (withHead) {
    if (riverState)
      std::fwrite(s.stateHead, 1, sizeof s.stateHead, file);
    else
      std::fwrite(s.cacheHead.data(), 1, s.cacheHead.size(), file);
  }
  std::fwrite(data + 1, 1, size - 1, file);
  std::fclose(file);

  CKeloString error;
  const Kelo::pathname name = Kelo::from_utf8(path);
  if (riverState) {
    LoadRiverStateFile(*s.sim, *s.river, name, error);
  } else if (LoadTerrainCacheFile(*s.sim, name, error) == VelCacheLoad::loaded) {
    Flowcore::CCtrl* ctrl = FcCtrl_Create();
    FcChannelNetSim_Register(ctrl, s.sim->channelNet);
    FcCtrl_Destroy(ctrl);
    s.sim->channelNet = nullptr;
  }
  return 0;
}
