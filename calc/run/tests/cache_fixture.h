#pragma once
// Pieces shared by the tests and the fuzz target of the terrain cache and the
// river-state files: a small valley served to the channel-network terrain, a
// river adapter stand-in over a real engine river, and the program's log
// turned to a file.
#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "calc/run/model/cached_river.h"
#include "calc/run/model/simulation.h"
#include "calc/run/services/calc_log.h"
#include "kernel/foundation/kelo_string.h"

namespace cache_test {

// A 12 x 24 cell valley falling to the south and to its middle column, with
// a drain at its foot; every cell outside is invalid.
constexpr int kValleyCols = 12, kValleyRows = 24;

inline float ValleyLevel(int i, int j) { return float(j) * 0.5f + float(std::abs(i - kValleyCols / 2)) * 0.3f; }

inline void ServeValley(uint64_t user, double x0, double y0, TerrainGroundData* out) {
  const double dx = *reinterpret_cast<const double*>(user);
  const int i0 = int(std::lround(x0 / dx)), j0 = int(std::lround(y0 / dx));
  for (int row = 0; row < 32; ++row)
    for (int col = 0; col < 32; ++col) {
      const int p = row * 32 + col, i = i0 + col, j = j0 + row;
      const bool valid = i >= 0 && j >= 0 && i < kValleyCols && j < kValleyRows;
      out->valid[p] = valid ? 1 : 0;
      out->glev[p] = valid ? ValleyLevel(i, j) : 0.0f;
      out->ebot[p] = 0.7f;
      out->isSoil[p] = 1;
      out->effPrecipRate[p] = 1.0f;
      out->precipId[p] = 0;
    }
}

// Gives the factory the terrain a river adapter would make, with one drain.
inline void MakeValleyTerrain(CVelSimulation& sim, CTerrainFactory& factory) {
  factory.terrain = FcChannelNetTerrain_Create();
  FcChannelNetTerrain_SetResol(factory.terrain, sim.terrainDx);
  FcChannelNetTerrain_SetMaxCatchmentCellNum(factory.terrain, 40);
  FcChannelNetTerrain_SetAnimationMode(factory.terrain, 0);
  FcChannelNetTerrain_SetCallbackUserData(factory.terrain, reinterpret_cast<uint64_t>(&sim.terrainDx));
  FcChannelNetTerrain_SetCallbackGetGroundData(factory.terrain, &ServeValley);
  FcChannelNetSim_SetDrain(factory.terrain, (kValleyCols / 2 + 0.5) * sim.terrainDx, 0.5 * sim.terrainDx, true);
}

// Ground sources over a row of tiles of their own bytes that keep the
// account of the tiles asked for, as the dataset's sources do.
struct TileSources : IVelGroundSources {
  std::map<uint32_t, std::string> tiles;  // by x; a missing x has no tile
  CVelTilesRead read;
  explicit TileSources(std::map<uint32_t, std::string> t = {}) : tiles(std::move(t)) {}
  VelPitchInfo GetPitchInfo(float) const override { return {}; }
  bool DemNearest(const Kelo::latlon&, int32_t, int32_t, double&, bool*) const override { return false; }
  bool Landuse(const Kelo::latlon&, int32_t, int32_t, uint8_t&, int32_t&) const override { return false; }
  const CVelTilesRead* TilesRead() const override { return &read; }
  VelTileRead AskAgain(const VelTileRead& asked) const override { return Answer(asked.x); }
  VelTileRead Answer(uint32_t x) const {
    VelTileRead r;
    r.level = 11;
    r.x = x;
    r.y = 5572;
    if (const auto it = tiles.find(x); it != tiles.end()) {
      r.present = true;
      VelTileDigest(11, x, 5572, {{it->second.data(), it->second.size()}}, r.digest);
    }
    return r;
  }
  void Ask(const std::vector<uint32_t>& xs) {
    for (uint32_t x : xs) read.Note(Answer(x));
  }
};

// A context whose set-up digest is fixed, with an engine controller.
inline std::unique_ptr<CVelSimulation> MakeCacheContext(const std::string& folder) {
  auto sim = std::make_unique<CVelSimulation>();
  sim->terrainDx = sim->terrainDy = 1.0;
  sim->terrainResolX = sim->terrainResolY = 1.0;
  sim->terrainCacheFolder = Kelo::pathname(Kelo::from_utf8(folder));
  sim->running = true;
  sim->ctrl = FcCtrl_Create();
  // The engine's drawing goes to whatever context set the handlers last,
  // which an earlier test may have destroyed.
  FcCtrl_SetDrawHandlers(nullptr);
  return sim;
}

// A river 500 m long with cells every 50 m, fed 5 m3/s at its head and
// closed at its foot. `extra` stands for any other set-up value of the river.
struct TestRiver : IVelCachedRiver {
  RiverOne::CRiverOneSim* river = nullptr;
  int32_t id = 7;
  double extra = 0;
  explicit TestRiver(Flowcore::CCtrl* ctrl, float inflow = 5.0f) {
    river = FcRiver_Create(ctrl);
    FcRiver_SetRiverId(river, id);
    FcRiver_SetDtRange(river, 1.0f, 1e-3f);
    FcRiver_AddLg(river, 0.0, 0.0, 0.0);
    FcRiver_AddLg(river, 500.0, 0.0, -500.0);
    const float pts[] = {-15, 5.0f, -10, 3.0f, -10, 0.0f, 10, 0.0f, 10, 3.0f, 15, 5.0f};
    const float rough[] = {0.03f, 0.03f, 0.03f, 0.03f, 0.03f, 0.03f};
    for (int c = 0; c <= 10; ++c) FcRiver_AddTrDistributedRoughness(river, c * 50.0, pts, rough, 12, 1, 4, 0.02f);
    FcRiver_FinishLgTr(river);
    const float q[] = {0.0f, inflow};
    FcRiver_AddBCondInletQTs(river, 0, q, 1);
    FcRiver_AddBCondClose(river, FcRiver_GetCellNum(river) - 1);
    FcRiver_Configurate(river);
  }
  int32_t StateRiverId() const override { return id; }
  RiverOne::CRiverOneSim* EngineRiver() const override { return river; }
  uint64_t HashSetup(Kelo::MD5_CTX& md5) override {
    const int32_t n = FcRiver_GetCellNum(river);
    Kelo::MD5Update(&md5, &n, 4);
    Kelo::MD5Update(&md5, FcRiver_GetOg(river), uint64_t(n) * 16);
    Kelo::MD5Update(&md5, FcRiver_GetOgs(river), uint64_t(n) * 8);
    Kelo::MD5Update(&md5, &extra, 8);
    return 4 + 24 * uint64_t(n) + 8;
  }
  void HashWatershedInputs(CCacheUpdater&) override {}
  void ConnectChannelNetwork(CVelSimulation&) override {}
};

// The program's log written to <folder>/cache.log while it lives.
class LogToFile {
 public:
  explicit LogToFile(const std::string& folder) : m_path(folder + "/cache.log") {
    m_log.init_path(Kelo::pathname(Kelo::from_utf8(folder)), 0, u"cache", u".log");
    m_log.set_priority(Kelo::syslog_debug);
    m_log.set_quiet_mode(true);
    SetCalcLog(&m_log);
  }
  ~LogToFile() { SetCalcLog(nullptr); }
  LogToFile(const LogToFile&) = delete;
  LogToFile& operator=(const LogToFile&) = delete;
  std::string Text() const {
    std::ifstream in(m_path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  void Clear() const { std::ofstream(m_path, std::ios::trunc); }

 private:
  std::string m_path;
  Kelo::syslog m_log;
};

// While it lives, writes that would take any file of this process past
// `bytes` fail (EFBIG), for root as well: a disk that fills up.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    m_handler = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit limit = m_old;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    signal(SIGXFSZ, m_handler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit m_old{};
  sighandler_t m_handler;
};

}  // namespace cache_test
