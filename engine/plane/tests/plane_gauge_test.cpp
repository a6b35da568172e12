// The plane's water-level gauge.
#include <gtest/gtest.h>

#include <cmath>

#include "plane/plane_gauge.h"
#include "plane/tests/plane_test_support.h"

namespace PlaneTwo {

namespace plane_gauge_test {
namespace {

using test::CellData;
using test::TestPlane;

test::TerrainFn Flat(float z)
{
    return [z](int32_t, int32_t, CellData &d) { d.glev = z; };
}

TEST(PlaneGauge, ReadsTheCell)
{
    struct Case {
        const char *name;
        float depth;
        double t; // the gauge starts at 0
        float level, outflow;
    } cases[] = {
        // 5 m x 4 m cell, 0.5 m over 2 s: at most 5 m3/s can leave.
        {"wet", 0.5f, 2.0, 3.5f, -5.0f},
        // A slightly negative depth reads as it is, over the bare ground.
        {"negative depth", -0.01f, 2.0, 3.0f, 0.0f},
        {"no step", 0.5f, 0.0, 3.0f, 0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestPlane p(5, 4, 1.0f, 0.01f, 2, Flat(3.0f));
        CPlaneTwoWaterLevelGauge *g = CreateWaterLevelGauge(*p, 7, 8);
        ASSERT_EQ(p->gauges.size(), 1u);
        EXPECT_EQ(g->groundLevel, 3.0f);
        EXPECT_EQ(g->inflowLimit, kFloatMax);
        EXPECT_EQ(g->cellArea, 20.0f);
        p.Dep(7, 8) = c.depth;
        g->AdvanceTo(c.t);
        EXPECT_FLOAT_EQ(g->depth, c.t > 0 ? c.depth : 0.0f);
        EXPECT_FLOAT_EQ(g->waterLevel, c.level);
        EXPECT_FLOAT_EQ(g->outflowLimit, c.outflow);
    }
}

TEST(PlaneGauge, SecondAdvanceToTheSameTimeChangesNothing)
{
    TestPlane p(5, 5, 1.0f, 0.01f, 2, Flat(0.0f));
    CPlaneTwoWaterLevelGauge *g = CreateWaterLevelGauge(*p, 2, 2);
    p.Dep(2, 2) = 0.4f;
    CPlaneTwoSimUnit *u = p.Unit(2, 2);
    const int32_t c = PlaneTwoCellIndexInUnit(2, 2);
    u->curU[c] = 1.0f, u->curU[c + 1] = 1.0f, u->curV[c] = 0.5f, u->curV[c + 32] = -0.5f;
    u->wetFlag[c] = 1;
    g->AdvanceTo(1.0);
    EXPECT_FLOAT_EQ(g->modelValue, std::sqrt(0.5f * 4.0f));
    EXPECT_EQ(g->wet, 1);
    p.Dep(2, 2) = 0.9f;
    g->AdvanceTo(1.0);
    EXPECT_FLOAT_EQ(g->depth, 0.4f);
    EXPECT_FLOAT_EQ(g->outflowLimit, -0.4f * 25.0f);
}

TEST(PlaneGauge, SingleCellDischargeAndCellValues)
{
    TestPlane p(5, 5, 1.0f, 0.01f, 2, Flat(0.0f));
    CPlaneTwoWaterLevelGauge *g = CreateWaterLevelGauge(*p, 2, 2);
    CPlaneTwoSimUnit *u = p.Unit(2, 2);
    const int32_t c = PlaneTwoCellIndexInUnit(2, 2);
    u->countdown = 3, u->activity = kActivityIdle;
    g->SetDischarge(2.0f);
    EXPECT_EQ(u->cellDischarge[c], 2.0f);
    EXPECT_EQ(u->countdown, 5);
    EXPECT_EQ(u->activity, kActivityComputed);

    // Three listed cells, one of them dry; the multi-cell gauge hands no
    // discharge to its own cell.
    const int32_t cells[3][2] = {{40, 3}, {3, 3}, {4, 3}};
    for (auto [i, j] : cells) {
        CPlaneTwoSimUnit *cu = p->GetOrCreateUnit(PlaneTwoUnitUid(i, j));
        g->cells.push_back({cu->uid, PlaneTwoCellIndexInUnit(i, j)});
        cu->wetFlag[PlaneTwoCellIndexInUnit(i, j)] = i != 4;
    }
    g->multiCell = true;
    g->UpdateWaterLevel(); // sorts the cells by unit
    EXPECT_EQ(g->cells.front().uid, PlaneTwoUnitUid(3, 3));
    EXPECT_FALSE(p->qaEnvMinus);
    g->SetCellsValue(-0.1f);
    EXPECT_TRUE(p->qaEnvMinus);
    const float want[3] = {-0.1f, -0.1f, 0.0f};
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(p.Unit(cells[k][0], cells[k][1])->cellsValue[PlaneTwoCellIndexInUnit(cells[k][0], cells[k][1])],
                  want[k]);
    g->SetDischarge(1.0f);
    EXPECT_EQ(u->cellDischarge[c], 2.0f);
}

TEST(PlaneGauge, UnitsRemovedUnderAnAttachedGauge)
{
    // Unit (1, 0) holds no valid cell: touching cannot keep it, so it goes
    // after five dry steps while the gauge still lists its cells.
    TestPlane p(5, 5, 1.0f, 0.01f, 2, [](int32_t i, int32_t j, CellData &d) {
        d.glev = 1.0f;
        d.valid = i < 30;
        (void)j;
    });
    CPlaneTwoWaterLevelGauge *g = CreateWaterLevelGauge(*p, 35, 4);
    for (int32_t i : {35, 36})
        g->cells.push_back({PlaneTwoUnitUid(i, 4), PlaneTwoCellIndexInUnit(i, 4)});
    g->multiCell = true;
    ASSERT_NE(p.Unit(35, 4), nullptr);
    p.Steps(8);
    ASSERT_EQ(p.Unit(35, 4), nullptr);
    EXPECT_EQ(g->depth, 0.0f);
    EXPECT_EQ(g->waterLevel, 1.0f);
    g->SetCellsValue(-0.3f); // nothing to write, nothing followed

    // A new unit in the same place is the one the gauge now reaches.
    p->SetDepth(35, 4, 0.2f);
    CPlaneTwoSimUnit *fresh = p.Unit(35, 4);
    ASSERT_NE(fresh, nullptr);
    const int32_t c = PlaneTwoCellIndexInUnit(35, 4);
    fresh->wetFlag[c] = 1;
    g->SetCellsValue(-0.2f);
    EXPECT_EQ(fresh->cellsValue[c], -0.2f);
    EXPECT_EQ(fresh->cellsValue[c + 1], 0.0f); // dry
    g->AdvanceTo(p->time + 1.0);
    EXPECT_FLOAT_EQ(g->depth, 0.2f);
}

TEST(PlaneGauge, PlaneAdvancesItsGauges)
{
    TestPlane p(5, 5, 1.0f, 0.01f, 2, Flat(0.0f));
    CPlaneTwoWaterLevelGauge *g = CreateWaterLevelGauge(*p, 2, 2);
    p->SetDepth(2, 2, 0.3f);
    p.Steps(2);
    EXPECT_EQ(g->time, p->time);
    EXPECT_GT(g->depth, 0.0f);
}

} // namespace
}  // namespace plane_gauge_test

} // namespace PlaneTwo
