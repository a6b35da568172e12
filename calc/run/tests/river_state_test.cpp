// River-state files: a saved state comes back into the same river; files of
// another set-up, another traverse parameter or another length are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "calc/run/rivers/river_state.h"
#include "calc/run/sets/log_bytes.h"
#include "calc/run/tests/cache_fixture.h"
#include "calc/run/tests/run_fixture.h"

namespace river_state_test {

namespace {

using cache_test::LogToFile;
using cache_test::MakeCacheContext;
using cache_test::TestRiver;
using calc_test::ReadFile;
using calc_test::ScratchFolder;

// Copies the engine's depths cell by cell, so a snapshot taken before a load can still be compared
// with one taken after it on the same river.
std::vector<float> Depths(RiverOne::CRiverOneSim* river) {
  const int n = FcRiver_GetCellNum(river);
  const float* d = FcRiver_GetDep(river);
  return std::vector<float>(d, d + n);
}

// scratch must stay declared first, because log and path are initialised from it. savedDepths
// links the two helpers: SaveOne fills it and LoadOne compares against it, so it is empty until a
// test has saved.
class RiverState : public ::testing::Test {
 protected:
  ScratchFolder scratch;
  LogToFile log{scratch.root()};
  std::string path = scratch.path("river7.xfsenv");
  std::vector<float> savedDepths;

  // A run that computes the initial state: the river flows 20 minutes.
  std::string SaveOne() {
    auto sim = MakeCacheContext(scratch.root());
    sim->saveRiverState = true;
    TestRiver river(sim->ctrl);
    sim->cachedRivers.push_back(&river);
    // Letting the river flow first gives the saved depths something to differ in from the newly
    // built river in LoadOne.
    FcCtrl_AdvanceTime(sim->ctrl, 1200.0);
    savedDepths = Depths(river.river);
    EXPECT_TRUE(SaveRiverState(*sim));
    return ReadFile(path);
  }

  // A later run: true when the river took the file.
  bool LoadOne(const std::function<void(CVelSimulation&, TestRiver&)>& change = {}) {
    auto sim = MakeCacheContext(scratch.root());
    sim->usesWatershedDelineation = true;
    TestRiver river(sim->ctrl);
    sim->cachedRivers.push_back(&river);
    // Runs after the defaults are set and before the load, so a case can alter the context or the
    // river that the file is checked against.
    if (change) change(*sim, river);
    const std::vector<float> before = Depths(river.river);
    // Expected to be true for refused and absent files too: neither is an error of the run.
    // Whether the file was taken therefore shows only in the depths.
    EXPECT_TRUE(LoadRiverState(*sim));
    const std::vector<float> after = Depths(river.river);
    if (after == savedDepths) return true;
    EXPECT_EQ(after, before) << "a refused file changed the river";
    return false;
  }
};

TEST_F(RiverState, SavedStateComesBack) {
  const std::string bytes = SaveOne();
  // Stops the test here if the file is too short for the header reads below.
  ASSERT_GT(bytes.size(), kRiverStateHeadSize);
  EXPECT_EQ(bytes.substr(0, 4), "FENV");
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  EXPECT_EQ(VelBytes::GetU32(p + 4), 3u);
  // With 11 cells this comes to 4 + 264 + 8 + 4 = 280 bytes.
  EXPECT_EQ(VelBytes::GetU64(p + 8), 4 + 24 * 11u + 8 + 4);  // the river's bytes and traverseParam
  EXPECT_NE(log.Text().find("Save " + path), std::string::npos);
  ASSERT_GT(*std::max_element(savedDepths.begin(), savedDepths.end()), 0.0f);
  EXPECT_TRUE(LoadOne());
  EXPECT_NE(log.Text().find("Load " + path + "\n"), std::string::npos) << log.Text();
}

TEST_F(RiverState, MismatchedFilesAreRefused) {
  const std::string good = SaveOne();
  struct Case {
    const char* what;
    std::string bytes;
    std::function<void(CVelSimulation&, TestRiver&)> change;
  };
  std::string otherVersion = good;
  // Byte 4 is the first byte of the 32-bit field at offset 4, which a good file holds as 3.
  otherVersion[4] = 2;
  std::string otherTag = good;
  otherTag[kRiverStateHeadSize] ^= 0x40;  // the record's first tag
  std::string random(good.size(), '\0');
  // A fixed sequence of the good file's length, the same on every run; byte 1, for example, is
  // 2654435761 >> 11 cut to its low 8 bits, 239.
  for (size_t k = 0; k < random.size(); ++k) random[k] = char((k * 2654435761u) >> 11);
  const Case cases[] = {
      {"another traverseParam", good, [](CVelSimulation& s, TestRiver&) { s.traverseParam = 0.2f; }},
      {"another river set-up", good, [](CVelSimulation&, TestRiver& r) { r.extra = 1; }},
      {"one byte too many", good + "x", {}},
      {"truncated body", good.substr(0, good.size() - 1), {}},
      {"head only", good.substr(0, kRiverStateHeadSize), {}},
      {"truncated head", good.substr(0, 20), {}},
      {"another version", otherVersion, {}},
      {"another tag", otherTag, {}},
      {"random bytes", random, {}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // LoadOne reads them.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    // Otherwise a message from an earlier case could satisfy the search below.
    log.Clear();
    EXPECT_FALSE(LoadOne(c.change)) << c.what;
    EXPECT_NE(log.Text().find("Load " + path + " failed: attributes changed"), std::string::npos)
        << c.what << log.Text();
  }
}

TEST_F(RiverState, NoFileNoRunWithoutDelineation) {
  // Nothing has been saved yet, so savedDepths is empty and cannot equal the river's depths.
  EXPECT_FALSE(LoadOne());
  EXPECT_NE(log.Text().find("Load " + path + " failed: "), std::string::npos) << log.Text();

  SaveOne();
  log.Clear();
  // Without delineation, or while computing the initial state, nothing is read.
  EXPECT_FALSE(LoadOne([](CVelSimulation& s, TestRiver&) { s.usesWatershedDelineation = false; }));
  // Delineation stays on here, so saveRiverState alone has to prevent the read.
  EXPECT_FALSE(LoadOne([](CVelSimulation& s, TestRiver&) { s.saveRiverState = true; }));
  // An empty log tells a load that was not attempted from one that was refused, which would leave
  // a message.
  EXPECT_EQ(log.Text(), "");
}

TEST_F(RiverState, NothingSavedUnlessComputingTheInitialState) {
  auto sim = MakeCacheContext(scratch.root());
  TestRiver river(sim->ctrl);
  sim->cachedRivers.push_back(&river);
  // Having nothing to save counts as success.
  EXPECT_TRUE(SaveRiverState(*sim));
  EXPECT_FALSE(std::filesystem::exists(path));
}

// A save that fails is an error and leaves the last good state in place.
TEST_F(RiverState, FailedSaveKeepsTheLastState) {
  const std::string good = SaveOne();
  // The good file has to be larger than the 2000-byte limit below, or the second save would fit
  // and not fail.
  ASSERT_GT(good.size(), 2000u);
  auto sim = MakeCacheContext(scratch.root());
  sim->saveRiverState = true;
  TestRiver river(sim->ctrl);
  sim->cachedRivers.push_back(&river);
  log.Clear();
  bool saved = true;
  {
    // The inner scope ends the limit before the log and the folder are checked.
    cache_test::FileSizeLimit full(2000);
    saved = SaveRiverState(*sim);
  }
  EXPECT_FALSE(saved);
  EXPECT_NE(log.Text().find("Save " + path + " failed: "), std::string::npos) << log.Text();
  EXPECT_EQ(ReadFile(path), good);
  // A third entry would mean the failed save had left a partial file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.root()), {}), 2);  // the file and the log
}

}  // namespace

}  // namespace river_state_test
