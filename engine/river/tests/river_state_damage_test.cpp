// River state records that end early: a cut at any record boundary gives a
// failed load and leaves the river exactly as it was. Also the fuzz seeds:
// states of the fuzz target's river, saved here.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "river/tests/fuzz/river_state_model.h"
#include "river_test_util.h"

namespace RiverOne::test {

namespace river_state_damage_test {
namespace {

struct CtrlHolder {
  Flowcore::CCtrl* ctrl = FcCtrl_Create();
  ~CtrlHolder() { FcCtrl_Destroy(ctrl); }
};

bool Load(CRiverOneSim* river, const std::vector<uint8_t>& bytes) {
  ByteSink sink{bytes, 0};
  FlowcoreStream* s = FlowcoreStream_Connect(&sink, &ByteSink::Read, nullptr);
  const bool ok = river->LoadVar(*s);
  FlowcoreStream_Disconnect(s);
  return ok;
}

std::vector<uint8_t> RunAndSave(Flowcore::CCtrl* ctrl, CRiverOneSim* river, double until) {
  if (until > 0.0) FcCtrl_AdvanceTime(ctrl, until);
  return SaveBytes(river);
}

TEST(RiverStateDamage, CutAtAnyRecordBoundaryLeavesTheRiverUnchanged) {
  CtrlHolder a, b;
  const std::vector<uint8_t> saved = RunAndSave(a.ctrl, MakeStateRiver(a.ctrl), 600.0);
  CRiverOneSim* river = MakeStateRiver(b.ctrl);
  const std::vector<uint8_t> before = RunAndSave(b.ctrl, river, 60.0);
  ASSERT_NE(saved, before);

  const size_t unit = 1 + 4 + 6 * 512 + 128 + 2 * 512;
  const size_t units = 1 + 8 + 4 + 2 * unit;
  const size_t structure = 4 * 36;
  // Head, both units, then the bconds: inlet (nothing), estuary (5 bytes),
  // weir, sluice, intake and movable weir.
  std::vector<size_t> boundaries = {0, 13, 13 + unit, units, units + 5};
  for (int k = 1; k <= 3; ++k) boundaries.push_back(units + 5 + k * structure);
  ASSERT_EQ(saved.size(), units + 5 + 4 * structure);
  boundaries.push_back(saved.size() - 1);
  for (size_t cut : boundaries) {
    const std::vector<uint8_t> part(saved.begin(), saved.begin() + cut);
    EXPECT_FALSE(Load(river, part)) << "cut at " << cut;
    EXPECT_EQ(SaveBytes(river), before) << "cut at " << cut;
  }
  EXPECT_TRUE(Load(river, saved));
  EXPECT_EQ(river->GetCurrentTime(), 0.0);
}

// The fuzz target's seeds are states of its river after set-up and after a
// run. FLOWCORE_WRITE_STATE_SEEDS=1 writes them again; otherwise every
// committed seed must still load into that river.
TEST(RiverStateDamage, FuzzSeedsAreStatesOfTheFuzzTargetsRiver) {
  const std::filesystem::path dir =
      std::filesystem::path(KELO_TEST_DATA_DIR).parent_path() / "fuzz" / "corpus" / "river_state";
  if (std::getenv("FLOWCORE_WRITE_STATE_SEEDS")) {
    for (double t : {0.0, 300.0, 1200.0}) {
      CtrlHolder h;
      const std::vector<uint8_t> bytes = RunAndSave(h.ctrl, MakeStateRiver(h.ctrl), t);
      std::ofstream out(dir / ("after_" + std::to_string(static_cast<int>(t)) + "s"), std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
  }
  CtrlHolder h;
  CRiverOneSim* river = MakeStateRiver(h.ctrl);
  int seeds = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(e.path(), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(Load(river, bytes)) << e.path();
    ++seeds;
  }
  EXPECT_GE(seeds, 1);
}

}  // namespace
}  // namespace river_state_damage_test

}  // namespace RiverOne::test
