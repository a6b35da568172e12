// River reach span: locating a position, covering a range with weights,
// reading level, wetness and volume, spreading an exchange discharge.

#include <gtest/gtest.h>

#include <numeric>

#include "river/river_reach_span.h"
#include "river_test_util.h"

namespace RiverOne::test {

namespace river_reach_span_test {
namespace {

struct SpanFixture : ::testing::Test {
  Flowcore::CCtrl* ctrl = FcCtrl_Create();
  CRiverOneSim* river = nullptr;
  RiverReachSpan* span = nullptr;
  void SetUp() override {
    Channel ch;
    ch.cells = 4;
    ch.dx = 100.0;  // cells at 0, 100, 200, 300
    river = MakeRiver(ctrl, ch, 1.0f);
    FcRiver_AddBCondClose(river, ch.cells - 1);
    ASSERT_EQ(FcRiver_Configurate(river), 1);
    span = river->GetReachSpan(river->CreateReachSpan());
  }
  void TearDown() override { FcCtrl_Destroy(ctrl); }
  void SetCell(int c, float a, float h, uint8_t wet) {
    const CellRef r = river->Cell(c);
    r.unit->cur->A[r.j] = a;
    r.unit->cur->H[r.j] = h;
    r.unit->cur->W[r.j] = wet;
  }
};

TEST_F(SpanFixture, LocateClampsAndFindsTheCellsAround) {
  struct Case {
    double x;
    int lower, upper;
    double fraction, located;
  } cases[] = {
      {150.0, 1, 2, 0.5, 150.0},   // the nearest cell is 2 (ties downstream), 150 lies below it
      {-50.0, 0, 1, 0.0, 0.0},     // clamped to the first cell
      {300.0, 3, 4, 0.0, 300.0},   // the last cell: upper is the ghost beyond it
      {360.0, 3, 4, 0.0, 300.0},   // clamped to the last cell
      {260.0, 2, 3, 0.6, 260.0},
  };
  for (const Case& k : cases) {
    ASSERT_TRUE(span->Locate(k.x));
    EXPECT_EQ(span->lowerCell, k.lower) << k.x;
    EXPECT_EQ(span->upperCell, k.upper) << k.x;
    EXPECT_NEAR(span->fraction, k.fraction, 1e-12) << k.x;
    EXPECT_DOUBLE_EQ(span->locatedDistance, k.located) << k.x;
  }
  EXPECT_EQ(river->GetReachSpan(1), nullptr);
}

TEST_F(SpanFixture, RangeCoversCellsWithLengthWeights) {
  struct Case {
    double from, to, length;
    std::vector<int> cells;
    std::vector<float> weights;
  } cases[] = {
      {120, 180, 60, {1, 2}, {0.5f, 0.5f}},
      {50, 250, 200, {1, 2, 3}, {0.5f, 0.5f, 0.0f}},  // ties at both ends go downstream
      {110, 140, 30, {1}, {1.0f}},                     // inside one cell
      {-100, 400, 500, {0, 1, 2, 3}, {0.1f, 0.2f, 0.2f, 0.1f}},  // clamped; weights relative to the length given
  };
  for (const Case& k : cases) {
    ASSERT_TRUE(span->SetRange(k.from, k.to, k.length)) << k.from;
    EXPECT_EQ(span->cells, k.cells) << k.from;
    ASSERT_EQ(span->weights.size(), k.weights.size());
    for (size_t i = 0; i < k.weights.size(); ++i) EXPECT_NEAR(span->weights[i], k.weights[i], 1e-6) << k.from;
  }
  // Refused ranges leave the last one.
  EXPECT_FALSE(span->SetRange(100, 100, 10));
  EXPECT_FALSE(span->SetRange(100, 200, 0));
  EXPECT_FALSE(span->SetRange(400, 500, 100));  // entirely beyond the river
  EXPECT_EQ(span->cells.size(), 4u);
}

TEST_F(SpanFixture, LevelWetnessVolumeAndSpreadExchange) {
  for (int c = 0; c < 4; ++c) SetCell(c, 10.0f, 100.0f + c, 1);
  ASSERT_TRUE(span->Locate(150.0));
  ASSERT_TRUE(span->SetRange(0, 300, 300));
  EXPECT_FLOAT_EQ(span->GetVolume(), 3000.0f);
  EXPECT_FLOAT_EQ(span->GetWaterLevel(), 101.5f);
  EXPECT_TRUE(span->IsWet());
  SetCell(2, 10.0f, 102.0f, 0);
  EXPECT_FALSE(span->IsWet()) << "both cells around the position must be wet";

  // Linear area between centres: half of [100, 200] with areas 10 and 30.
  SetCell(2, 30.0f, 102.0f, 1);
  ASSERT_TRUE(span->SetRange(100, 150, 50));
  EXPECT_FLOAT_EQ(span->GetVolume(), 15.0f * 50.0f);
  ASSERT_TRUE(span->SetRange(50, 250, 200));
  // [50,100] at A(75)=10, [100,200] at (10+30)/2, [200,250] at A(225)=25.
  EXPECT_FLOAT_EQ(span->GetVolume(), 10.0f * 50 + 20.0f * 100 + 25.0f * 50);

  span->AddExchangeDischarge(-4.0f);
  float sum = 0.0f;
  for (int c = 0; c < 4; ++c) sum += river->Cell(c).unit->exchange[river->Cell(c).j];
  EXPECT_FLOAT_EQ(sum, -4.0f);
  EXPECT_FLOAT_EQ(river->Cell(1).unit->exchange[river->Cell(1).j], -2.0f);
}

}  // namespace
}  // namespace river_reach_span_test

}  // namespace RiverOne::test
