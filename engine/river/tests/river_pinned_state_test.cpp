// Pins the exact state of a river of several units after a flood wave, on
// one thread and on four, so any change to the order or rounding of the
// sub-step (phases joined, halos taken another way) is caught.

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <cinttypes>
#include <cstdio>

#include "river_test_util.h"

namespace RiverOne::test {

namespace river_pinned_state_test {
namespace {

// FNV-1a over every slot of both state sets of every unit (halos included),
// the depth codes, then the time and the time step.
uint64_t StateHash(const CRiverOneSim& river) {
  uint64_t h = 14695981039346656037ull;
  auto mix = [&h](const void* data, size_t n) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (size_t k = 0; k < n; ++k) {
      h ^= b[k];
      h *= 1099511628211ull;
    }
  };
  for (const auto& u : river.units) {
    for (const RiverStateSet* s : {u->cur, u->nxt}) mix(s, sizeof *s);
    mix(u->depthCode, sizeof u->depthCode);
    mix(u->overflow, sizeof u->overflow);
  }
  mix(&river.currentTime, sizeof river.currentTime);
  mix(&river.dt, sizeof river.dt);
  return h;
}

// 700 cells (six units) of a channel that narrows and widens, a rising
// inflow overtopping the banks further down, and a fixed level at the end.
uint64_t RunFloodWave(int threads) {
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
  Flowcore::CCtrl* ctrl = FcCtrl_Create();
  CRiverOneSim* river = FcRiver_Create(ctrl);
  constexpr int kCells = 700;
  constexpr double kDx = 40.0;
  FcRiver_SetDtRange(river, 4.0f, 0.01f);
  FcRiver_AddLg(river, 0.0, 0.0, 0.0);
  FcRiver_AddLg(river, (kCells - 1) * kDx, (kCells - 1) * kDx, 0.0);
  for (int i = 0; i < kCells; ++i) {
    const float z = 50.0f - 0.0004f * static_cast<float>(i * kDx) + 0.05f * static_cast<float>(i % 7);
    const float w = 12.0f + 6.0f * static_cast<float>((i / 50) % 3);
    const float bank = i > 400 ? 1.5f : 4.0f;
    const float pts[] = {0.0f, z + bank, 1.5f, z, w - 1.5f, z, w, z + bank};
    FcRiver_AddTr(river, i * kDx, 0.035f, pts, 8, 0.02f);
  }
  FcRiver_FinishLgTr(river);
  const float inflow[] = {0.0f, 10.0f, 300.0f, 90.0f, 900.0f, 140.0f};
  const float level[] = {0.0f, 50.0f - 0.0004f * static_cast<float>((kCells - 1) * kDx) + 1.2f};
  FcRiver_AddBCondInletQTs(river, 0, inflow, 3);
  FcRiver_AddBCondEstuary(river, kCells - 1, level, 1);
  EXPECT_EQ(FcRiver_Configurate(river), 1);
  river->InitInletBoundaryValues();
  river->InitConfluenceBoundaryValues();
  river->SolveSteadyFlow();
  river->SetTargetTime(900.0);
  river->Advance();
  const uint64_t h = StateHash(*river);
  FcCtrl_Destroy(ctrl);
  return h;
}

TEST(RiverPinnedState, AFloodWaveKeepsItsExactResultOnAnyThreadCount) {
  // The hash of the state as the sub-step computed it when it was taken.
  constexpr uint64_t kPinned = 0x81eb19ba9489fd6bull;
  const uint64_t one = RunFloodWave(1);
  const uint64_t four = RunFloodWave(4);
  EXPECT_EQ(one, four);
  EXPECT_EQ(one, kPinned) << "0x" << std::hex << one;
}

}  // namespace
}  // namespace river_pinned_state_test

}  // namespace RiverOne::test
