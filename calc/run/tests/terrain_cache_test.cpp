// The set-up digest, the terrain cache and its file name: the stream's layout
// against md5sum, cache hits and misses, damaged caches, and saves that fail.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "calc/run/model/engine_callbacks.h"
#include "calc/run/model/terrain_cache.h"
#include "calc/run/rivers/river_drains.h"
#include "calc/run/sets/log_bytes.h"
#include "calc/run/tests/cache_fixture.h"
#include "calc/run/tests/run_fixture.h"

namespace terrain_cache_test {

namespace {

using cache_test::LogToFile;
using cache_test::MakeCacheContext;
using cache_test::MakeValleyTerrain;
using cache_test::TileSources;
using calc_test::ReadFile;
using calc_test::ScratchFolder;

// Collects the bytes written to it.
struct ByteSink : CCacheUpdater {
  // Keeps the stream itself, which otherwise goes into a digest or a file, so that a test can
  // check single offsets. Bytes are appended in the order of the calls.
  std::string bytes;
  void Write(const void* data, uint64_t n) override { bytes.append(static_cast<const char*>(data), size_t(n)); }
};

// A rain source over a triangle.
struct AreaRain : IVelPrecipHandler {
  // The coordinates are exact binary fractions, so the test can compare the doubles read back from
  // the stream with plain equality.
  Kelo::latlon area[3] = {{0.25, 0.5}, {0.25, 0.75}, {0.5, 0.5}};
  int32_t Contains(const Kelo::latlon&) const override { return 0; }
  float GetRate(int32_t) const override { return 10; }
  bool IsActive() const override { return true; }
  // The second argument is a size in bytes, 48 for the three points, and not a number of points.
  void EnumerateArea(IVelAreaSink& sink) const override { sink.OnArea(area, sizeof area); }
};

// Makes a layer whose col1 and row1 lie one past the last cell. Layer(3, 4, 5, 6, 7) covers
// columns 3 to 7 and rows 4 to 9, and its 30 values run from -1000 to -797 in steps of the seed.
// Different seeds thus give different digests. Resize takes the rows first, the parameters here
// the columns.
VelGridLayerRef Layer(int32_t col0, int32_t row0, int32_t cols, int32_t rows, int32_t seed) {
  VelGridLayerRef layer(new CVelGridLayer);
  layer->col0 = col0;
  layer->row0 = row0;
  layer->col1 = col0 + cols;
  layer->row1 = row0 + rows;
  layer->grid.Resize(rows, cols, 0);
  for (size_t k = 0; k < layer->grid.values.size(); ++k) layer->grid.values[k] = int32_t(k) * seed - 1000;
  return layer;
}

// A context with every kind of item of the set-up stream.
struct FullSetup {
  // The simulation is given the address of `rain`, so a FullSetup has to stay where it was built;
  // pass it by reference.
  std::unique_ptr<CVelSimulation> sim = MakeCacheContext("/nonexistent");
  AreaRain rain;
  FullSetup() {
    sim->terrainResolX = 100;
    sim->terrainResolY = 50;
    sim->truncateByDrainGlev = true;
    sim->maxCatchmentSize = 62500;
    sim->AddPrecipHandler(&rain);
    // Only the polygon's three points reach the stream, 16 bytes each; the four numbers before
    // them do not add to its length.
    sim->watershedAreas.push_back({0, 0, 1, 1, {{1.5, 2.5}, {3.5, 4.5}, {5.5, 6.5}}});
    sim->terrainLayers[kLayerGroundLevel].push_back(Layer(3, 4, 5, 6, 7));
    sim->terrainLayers[kLayerGroundLevel].push_back(Layer(10, 11, 2, 3, 13));
    sim->terrainLayers[kLayerRoughness].push_back(Layer(0, 0, 2, 2, 5));  // not part of the key
    sim->terrainLayers[kLayerLanduseRow].push_back(Layer(-2, -3, 4, 4, 17));
  }
};

// Returns the 32 lower-case hex digits at the start of md5sum's line, or an empty string when the
// command prints nothing. The path is put in single quotes and must not contain one.
std::string Md5sumOf(const std::string& path) {
  std::string out;
  if (FILE* p = popen(("md5sum '" + path + "'").c_str(), "r")) {
    char buffer[128];
    while (fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
  }
  return out.substr(0, 32);
}

TEST(SetupDigest, StreamLayoutAndCacheNameAgreeWithMd5sum) {
  FullSetup f;
  ByteSink sink;
  f.sim->HashSetup(sink);
  const std::string& b = sink.bytes;
  // 45 fixed bytes, the rain's three points, three watershed points, three
  // grids of the two keyed layers.
  ASSERT_EQ(b.size(), 45u + 3 * 16 + 3 * 16 + 3 * 32);
  const auto* p = reinterpret_cast<const uint8_t*>(b.data());
  EXPECT_EQ(VelBytes::GetI32(p), 14);
  EXPECT_EQ(VelBytes::GetI32(p + 4), f.sim->Proj().GetType());
  EXPECT_EQ(VelBytes::GetF64(p + 8), f.sim->Proj().GetOrigin().lat);
  EXPECT_EQ(VelBytes::GetF64(p + 24), 100.0);
  EXPECT_EQ(VelBytes::GetF64(p + 32), 50.0);
  EXPECT_EQ(p[40], 1);
  EXPECT_EQ(VelBytes::GetI32(p + 41), 62500);
  EXPECT_EQ(VelBytes::GetF64(p + 45), 0.25);
  // Offset 40 is the second double of the third point, 2 * 16 + 8, here its longitude.
  EXPECT_EQ(VelBytes::GetF64(p + 45 + 40), 0.5);
  EXPECT_EQ(VelBytes::GetF64(p + 93), 1.5);
  EXPECT_EQ(VelBytes::GetF64(p + 93 + 40), 6.5);
  // The bounds are stored row before column, the other way round from the arguments of Layer, so a
  // swapped pair would show up here.
  const uint8_t* grid = p + 93 + 48;
  EXPECT_EQ(VelBytes::GetI32(grid), 4);       // row0
  EXPECT_EQ(VelBytes::GetI32(grid + 4), 3);   // col0
  EXPECT_EQ(VelBytes::GetI32(grid + 8), 10);  // row1
  EXPECT_EQ(VelBytes::GetI32(grid + 12), 8);  // col1
  // Two records of 32 bytes precede it, the two ground grids. Its row0 of -3 also shows that
  // bounds are stored with their sign.
  EXPECT_EQ(VelBytes::GetI32(grid + 64), -3);  // the land-use grid last

  // The grid's digest is md5sum of its values as little-endian int32.
  ScratchFolder scratch;
  const CVelGridLayer& first = *f.sim->terrainLayers[kLayerGroundLevel][0];
  std::string values(first.grid.values.size() * 4, '\0');
  for (size_t k = 0; k < first.grid.values.size(); ++k)
    VelBytes::PutI32(reinterpret_cast<uint8_t*>(&values[4 * k]), first.grid.values[k]);
  const std::string valuesPath = scratch.write("values.bin", values);
  char hex[33];
  Kelo::MD5ToAscii(grid + 16, hex);
  std::string lower(hex);
  // md5sum prints lower-case digits, so the text is lowered before comparing. The cache name below
  // is compared as it stands and must already be in lower case.
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(lower, Md5sumOf(valuesPath));

  // The cache name is md5sum of the stream written to a file.
  const std::string streamPath = scratch.path("setup.bin");
  FILE* file = fopen(streamPath.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  CWriteCache writer(file);
  ASSERT_TRUE(f.sim->HashAll(writer));
  // The file has to be closed before md5sum reads it, or bytes still in the stdio buffer would be
  // missing from the sum.
  fclose(file);
  CTerrainFactory factory;
  f.sim->HashSetup(factory);
  unsigned char digest[16];
  // Closes the digest, so everything that belongs to the key must have gone into the factory by
  // now.
  Kelo::MD5Final(digest, &factory.md5);
  const std::string name = calc_test::N(TerrainCachePath(u"/tc/", digest).string());
  EXPECT_EQ(name, "/tc/" + Md5sumOf(streamPath) + ".xtrc");
}

// Each name is computed from a fresh FullSetup, so the changes do not add up and each is compared
// with the base alone.
TEST(SetupDigest, EveryKeyedValueChangesTheName) {
  const auto nameOf = [](const std::function<void(FullSetup&)>& change) {
    FullSetup f;
    change(f);
    CTerrainFactory factory;
    f.sim->HashSetup(factory);
    unsigned char digest[16];
    Kelo::MD5Final(digest, &factory.md5);
    return calc_test::N(TerrainCachePath(u"", digest).string());
  };
  const std::string base = nameOf([](FullSetup&) {});
  // Two separately built set-ups must agree: nothing that differs between them, such as an address
  // in memory, may enter the key. The roughness layer is left out of the key, so the change on the
  // next line must not show either.
  EXPECT_EQ(base, nameOf([](FullSetup&) {}));
  EXPECT_EQ(base, nameOf([](FullSetup& f) { f.sim->terrainLayers[kLayerRoughness][0]->grid.values[0] = 99; }));
  // The extent case alters col1 and leaves the values alone, which shows that the bounds count
  // beside the digest of the values.
  const std::pair<const char*, std::function<void(FullSetup&)>> changes[] = {
      {"maxCatchmentSize", [](FullSetup& f) { f.sim->maxCatchmentSize = 62501; }},
      {"truncateByDrainGlev", [](FullSetup& f) { f.sim->truncateByDrainGlev = false; }},
      {"terrainResolY", [](FullSetup& f) { f.sim->terrainResolY = 51; }},
      {"rain area", [](FullSetup& f) { f.rain.area[2].lon = 0.625; }},
      {"watershed point", [](FullSetup& f) { f.sim->watershedAreas[0].polygon[2].y = 6.25; }},
      {"ground value", [](FullSetup& f) { f.sim->terrainLayers[kLayerGroundLevel][1]->grid.values[5] += 1; }},
      {"ground extent", [](FullSetup& f) { f.sim->terrainLayers[kLayerGroundLevel][1]->col1 += 1; }},
      {"land-use value", [](FullSetup& f) { f.sim->terrainLayers[kLayerLanduseRow][0]->grid.values[0] = 0; }},
      {"grid order", [](FullSetup& f) {
         auto& l = f.sim->terrainLayers[kLayerGroundLevel];
         // Both grids stay in the set-up unchanged; only their order differs. The key depends on
         // it because the records are hashed one after the other.
         std::swap(l[0], l[1]);
       }},
  };
  for (const auto& [what, change] : changes) EXPECT_NE(base, nameOf(change)) << what;
}

// The first run of a set-up analyses and saves; the second loads the same
// network and leaves the file as it was.
class TerrainCache : public ::testing::Test {
 protected:
  ScratchFolder scratch;
  // Initialised from `scratch`, so it must stay declared after it.
  LogToFile log{scratch.root()};

  // One run's channel-network set-up; the network's channel count, or -1.
  int Run(const std::function<void(CVelSimulation&)>& change = {}, bool* ok = nullptr) {
    auto sim = MakeCacheContext(scratch.root());
    // The change is applied before the set-up is hashed, so a changed keyed value leads to another
    // cache file.
    if (change) change(*sim);
    CTerrainFactory factory;
    sim->HashSetup(factory);
    MakeValleyTerrain(*sim, factory);
    const bool done = LoadOrBuildTerrainCache(*sim, factory);
    if (ok) *ok = done;
    // -1 stands both for a failed set-up and for one that succeeded without a network; `ok` tells
    // the two apart.
    if (!done || !sim->channelNet) return -1;
    return FcChannelNetSim_GetChannelNum(sim->channelNet);
  }
  // Lists everything in the folder except the logs, so a temporary file left behind by a save
  // would be counted too. The names are sorted because directory iteration has no fixed order.
  std::vector<std::string> CacheFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(scratch.root()))
      if (e.path().extension() != ".log") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Gives an empty string unless there is exactly one file, so callers that assert on the path
  // also assert on the count.
  std::string OnlyCache() const {
    const auto files = CacheFiles();
    return files.size() == 1 ? scratch.path(files[0]) : std::string();
  }
};

TEST_F(TerrainCache, SecondRunLoadsWhatTheFirstSaved) {
  const int channels = Run();
  ASSERT_GE(channels, 1);
  const std::string path = OnlyCache();
  ASSERT_FALSE(path.empty());
  EXPECT_NE(log.Text().find("Save " + path), std::string::npos) << log.Text();
  const std::string bytes = ReadFile(path);
  struct stat before {};
  stat(path.c_str(), &before);

  // Without this the first run's "Save" line would still be in the log and break the check that
  // the second run saves nothing.
  log.Clear();
  EXPECT_EQ(Run(), channels);
  EXPECT_NE(log.Text().find("Load " + path), std::string::npos) << log.Text();
  EXPECT_EQ(log.Text().find("Save"), std::string::npos);
  struct stat after {};
  stat(path.c_str(), &after);
  EXPECT_EQ(ReadFile(path), bytes);
  // Equal bytes alone would not show a rewrite. Writing in place would change the modification
  // time, and replacing the file by another would change the inode.
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(TerrainCache, AnotherSetupWritesAnotherFileAndLeavesTheOldOne) {
  ASSERT_GE(Run(), 1);
  const std::string first = OnlyCache();
  const std::string bytes = ReadFile(first);
  ASSERT_GE(Run([](CVelSimulation& s) { s.maxCatchmentSize = 1000; }), 1);
  const auto files = CacheFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(ReadFile(first), bytes);
}

// No terrain is added to the factory here. That counts as success with no network, not as a
// failure, and nothing is written.
TEST_F(TerrainCache, NoTerrainNoFile) {
  auto sim = MakeCacheContext(scratch.root());
  CTerrainFactory factory;
  sim->HashSetup(factory);
  EXPECT_TRUE(LoadOrBuildTerrainCache(*sim, factory));
  EXPECT_EQ(sim->channelNet, nullptr);
  EXPECT_TRUE(CacheFiles().empty());
}

// Damaged caches are rebuilt and rewritten whole; a changed head is logged.
TEST_F(TerrainCache, DamagedFilesAreRebuilt) {
  const int channels = Run();
  ASSERT_GE(channels, 1);
  const std::string path = OnlyCache();
  const std::string good = ReadFile(path);
  ByteSink head;
  // The head is the set-up stream at the start of the file. It is measured on the same context as
  // Run uses, so the cuts below fall inside the head, at its end or in the body as intended.
  MakeCacheContext(scratch.root())->HashSetup(head);
  const size_t headSize = head.bytes.size();
  ASSERT_GT(good.size(), headSize + 8);

  struct Case {
    const char* what;
    std::string bytes;
    // Whether a "Load ... failed" line is expected. It is for a head that differs or is cut short;
    // damage after the head leads to a rebuild without that line.
    bool warned;
  };
  std::string otherHead = good;
  // The stream starts with the little-endian int32 14, so changing its first byte to 15 spoils the
  // head and leaves the length as it was.
  otherHead[0] = 15;  // another set-up format
  std::string random(good.size(), '\0');
  // The bytes come from a fixed formula, so each test run sees the same ones. The first is 0 and
  // not 14, so the head already differs there.
  for (size_t k = 0; k < random.size(); ++k) random[k] = char((k * 2654435761u) >> 13);
  const Case cases[] = {
      {"another head", otherHead, true},
      {"truncated head", good.substr(0, headSize - 3), true},
      {"empty", "", true},
      {"truncated body", good.substr(0, good.size() - 5), false},
      {"head only", good.substr(0, headSize), false},
      {"one byte too many", good + "x", false},
      {"random bytes", random, true},
  };
  for (const Case& c : cases) {
    // The unnamed stream is closed at the end of the statement, so the damaged bytes are in the
    // file before Run opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    log.Clear();
    EXPECT_EQ(Run(), channels) << c.what;
    const std::string text = log.Text();
    EXPECT_EQ(text.find("Load " + path + " failed") != std::string::npos, c.warned) << c.what << text;
    EXPECT_NE(text.find("Save " + path), std::string::npos) << c.what << text;
    // The rebuilt file must match the first one byte for byte, so the analysis and the writing
    // have to give the same output for the same set-up.
    EXPECT_EQ(ReadFile(path), good) << c.what;
    EXPECT_EQ(CacheFiles().size(), 1u) << c.what;
  }
}

// In an empty folder the attempt to load fails and is logged, and then the new cache is saved.
TEST_F(TerrainCache, MissingFileIsLoggedAndBuilt) {
  ASSERT_GE(Run(), 1);
  const std::string text = log.Text();
  EXPECT_NE(text.find(" failed: "), std::string::npos) << text;
  EXPECT_NE(text.find("Save "), std::string::npos) << text;
}

// A save that cannot be made is logged and the run goes on; an old file of
// that name is never cut short by it.
TEST_F(TerrainCache, FailedSaveKeepsTheOldFileAndTheRun) {
  ASSERT_GE(Run(), 1);
  const std::string path = OnlyCache();
  std::string other = ReadFile(path);
  // The file must be larger than the limit of 2000 set below, or the save would fit and not fail.
  ASSERT_GT(other.size(), 2000u);
  other[0] = 15;  // another set-up: rebuilt and saved again
  std::ofstream(path, std::ios::binary | std::ios::trunc) << other;
  log.Clear();
  bool ok = false;
  int channels = -1;
  {
    // The inner block confines the limit to this one run; it is gone before the checks.
    cache_test::FileSizeLimit full(2000);
    channels = Run({}, &ok);
  }
  EXPECT_TRUE(ok);
  EXPECT_GE(channels, 1);
  EXPECT_NE(log.Text().find("Save " + path + " failed: "), std::string::npos) << log.Text();
  // The old file still has its altered first byte, so it was neither cut short nor replaced. The
  // count after it shows that no partly written file stays beside it.
  EXPECT_EQ(ReadFile(path), other);
  EXPECT_EQ(CacheFiles().size(), 1u);
}

TEST_F(TerrainCache, MissingFolderIsLoggedAndTheRunGoesOn) {
  bool ok = false;
  // The folder is never created. Loading and saving both fail, yet the network built in memory is
  // returned.
  EXPECT_GE(Run([&](CVelSimulation& s) { s.terrainCacheFolder = Kelo::pathname(calc_test::W(scratch.path("absent"))); }, &ok), 1);
  EXPECT_TRUE(ok);
  EXPECT_NE(log.Text().find("Save " + scratch.path("absent/")), std::string::npos) << log.Text();
  EXPECT_NE(log.Text().find(" failed: "), std::string::npos);
}

TEST_F(TerrainCache, StoppedAnalysisFailsTheSetUp) {
  bool ok = true;
  // The simulation is stopped before the analysis starts. Unlike a failed save, this fails the
  // set-up, and no unfinished network may reach the folder.
  EXPECT_EQ(Run([](CVelSimulation& s) { s.running = false; }, &ok), -1);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(CacheFiles().empty());
}

// The cache keeps the account of the tiles its analysis read: a later run
// takes it only while each of them answers as it did, whatever the tiles
// that were not read.
TEST_F(TerrainCache, TheTilesReadKeyTheCache) {
  using Tiles = std::map<uint32_t, std::string>;
  // The key is the first number in the messages: 8254 appears there as tile 8254_5572.
  const Tiles two = {{8253, "tile a"}, {8254, "tile b"}};
  struct Case {
    const char* what;
    std::optional<Tiles> then;  // none: sources that keep no account
    Tiles now;
    const char* said;  // the reason the cache is not used; null: loaded
  };
  const Case cases[] = {
      {"the same tiles", two, two, nullptr},
      {"a tile not read changed", Tiles{{8253, "tile a"}, {8254, "tile b"}, {8255, "c"}},
       Tiles{{8253, "tile a"}, {8254, "tile b"}, {8255, "C"}}, nullptr},
      {"a tile's bytes changed", two, Tiles{{8253, "tile a"}, {8254, "tile B"}},
       "the DEM tile 8254_5572 of level 11 it was made from has changed"},
      {"a tile missing then is there now", Tiles{{8253, "tile a"}}, two,
       "the DEM tile 8254_5572 of level 11 was missing when it was made and is there now"},
      {"a tile there then is missing now", two, Tiles{{8254, "tile b"}},
       "the DEM tile 8253_5572 of level 11 it was made from is missing now"},
      {"no account then", std::nullopt, two, "failed: "},
  };
  for (const Case& c : cases) {
    // The tiles are not part of the file name, so the cache of the case before would have the same
    // path and could be loaded in place of a new one.
    for (const std::string& name : CacheFiles()) std::filesystem::remove(scratch.path(name));
    // Declared outside the lambda because the simulation keeps a pointer to it that is used after
    // the lambda has returned.
    std::optional<TileSources> then;
    if (c.then) then.emplace(*c.then);
    const int channels = Run([&](CVelSimulation& sim) {
      if (!then) return;
      // Puts exactly these two tiles on the account. 8255 is not asked for, so its change goes
      // unnoticed, while 8254 is recorded as missing in the case that lacks it.
      then->Ask({8253, 8254});
      sim.groundSources = &*then;
    });
    ASSERT_GE(channels, 1) << c.what;
    const std::string path = OnlyCache();
    TileSources now(c.now);
    log.Clear();
    EXPECT_EQ(Run([&](CVelSimulation& sim) { sim.groundSources = &now; }), channels) << c.what;
    const std::string text = log.Text();
    if (!c.said) {
      // The newline right after the path tells a successful load from the line that goes on with
      // "failed".
      EXPECT_NE(text.find("Load " + path + "\n"), std::string::npos) << c.what << text;
      EXPECT_EQ(text.find("Save "), std::string::npos) << c.what << text;
    } else {
      EXPECT_NE(text.find(c.said), std::string::npos) << c.what << text;
      EXPECT_NE(text.find("Save " + path), std::string::npos) << c.what << text;
    }
  }
}

// -35 lies midway between -40 and -30 and gives 0, while -34 is nearer to -30 and gives 1. Values
// beyond the ends take the first or last index: -50 gives 0 and 5 gives 3.
TEST(NearestIndex, TiesTakeTheLowerIndex) {
  const double s[] = {-40, -30, -20, -10};
  const struct {
    double x;
    int32_t want;
  } cases[] = {{-50, 0}, {-40, 0}, {-35, 0}, {-34, 1}, {-25, 1}, {-11, 3}, {-10, 3}, {5, 3}};
  for (const auto& c : cases) EXPECT_EQ(NearestIndex(s, 4, c.x), c.want) << c.x;
  // An empty table also gives 0, so a caller must check the count before using the result as an
  // index.
  EXPECT_EQ(NearestIndex(s, 0, 1.0), 0);
}

}  // namespace

namespace {

// A river joined to the analysed valley at its one drain.
TEST_F(TerrainCache, RiverDrainsJoinTheChannelNetwork) {
  auto sim = MakeCacheContext(scratch.root());
  cache_test::TestRiver river(sim->ctrl);
  VelRiverDrains drains;
  drains.river = river.river;
  drains.drains.push_back({0, 7, 240.0, true, nullptr});
  drains.initialPrecip = 3.6;
  EXPECT_EQ(ConnectRiverDrains(*sim, drains), nullptr);  // no channel network yet

  CTerrainFactory factory;
  sim->HashSetup(factory);
  MakeValleyTerrain(*sim, factory);
  ASSERT_TRUE(LoadOrBuildTerrainCache(*sim, factory));
  // The same call that returned null above now succeeds, because the channel network exists; the
  // order is cache first, drains second. One drain gives one unit.
  Flowcore::CDRConn* conn = ConnectRiverDrains(*sim, drains);
  ASSERT_NE(conn, nullptr);
  EXPECT_EQ(FcDRConn_GetUnitNum(conn), 1);
  // A river without drains gives no connection even when the network is there, so callers have to
  // accept null.
  drains.drains.clear();
  EXPECT_EQ(ConnectRiverDrains(*sim, drains), nullptr);
}

}  // namespace

}  // namespace terrain_cache_test
