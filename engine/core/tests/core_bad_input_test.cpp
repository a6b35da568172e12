// Storage and structure exports called with indexes and counts that name
// nothing.
#include <gtest/gtest.h>

#include <climits>

#include "Flowcore.h"
#include "core/bldgzero_sim.h"
#include "core/ctrl.h"
#include "core/drainage_pump.h"
#include "core/hydraulic_structure.h"

namespace core_bad_input_test {

namespace {

TEST(CoreBadInput, StorageGaugeIndexesOutsideTheGauges)
{
    Flowcore::CCtrl ctrl;
    BldgZero::CBldgZeroSim *storage = FcBldgZero_CreateSim(&ctrl);
    // Adding returns the index of the new gauge, so 0 is the one valid index from here on.
    ASSERT_EQ(FcBldgZeroSim_AddWaterLevelGauge(storage), 0);
    // The values are the nearest misses on both sides of index 0 and two extremes. 1 << 30 times
    // an 8-byte pointer size no longer fits in 32 bits, and INT_MIN has no positive counterpart in
    // an int.
    for (int k : {-1, 1, 1 << 30, INT_MIN})
        EXPECT_EQ(FcBldgZeroSim_GetWaterLevelGauge(storage, k), nullptr) << k;
    // A failed lookup must not create a gauge either.
    EXPECT_EQ(FcBldgZeroSim_GetWaterLevelGaugeNum(storage), 1);
}

// A count that holds nothing (or no array behind it) leaves tables and series
// as they were.
TEST(CoreBadInput, TablesAndSeriesWithoutDataAreIgnored)
{
    Flowcore::CCtrl ctrl;
    BldgZero::CBldgZeroSim *storage = FcBldgZero_CreateSim(&ctrl);
    BldgZero::CBldgZeroWaterLevelGauge *gauge =
        FcBldgZeroSim_GetWaterLevelGauge(storage, FcBldgZeroSim_AddWaterLevelGauge(storage));
    BldgZero::CIntake intake;
    BldgZero::CDrainagePump pump;
    // The pump setters take a single array of pairs, so a count of 2 would read four floats and
    // run past these two. The cases that pass real arrays therefore have counts of zero or less.
    const float keys[] = {0.0f, 1.0f}, values[] = {0.0f, 2.0f};
    const struct {
        const float *keys, *values;
        int count;
    } cases[] = {
        {keys, values, 0},
        {keys, values, -1},
        {keys, values, INT_MIN},
        {nullptr, nullptr, 2},        // a count with no arrays behind it
        {nullptr, nullptr, 1 << 30},
    };
    // The same gauge, intake and pump go through all the cases, starting without tables or series.
    for (const auto &c : cases) {
        FcBldgZeroWaterLevelGauge_SetVolumeWaterLevelTable(gauge, c.keys, c.values, c.count);
        FcBldgZeroIntake_SetFunctionOfUpperDischarge(&intake, c.keys, c.values, c.count);
        FcBldgZeroIntake_SetFunctionOfTime(&intake, c.keys, c.values, c.count);
        FcBldgZeroDrainagePump_SetPumpDischargeTimeseries(&pump, c.keys, c.count);
        FcBldgZeroDrainagePump_SetSluiceOpenRateTimeseries(&pump, c.keys, c.count);
        EXPECT_EQ(gauge->table, nullptr) << c.count;
        EXPECT_EQ(intake.table, nullptr) << c.count;
        // A rejected call must not select a rule either, since that rule would have no table to
        // read.
        EXPECT_EQ(intake.rule, BldgZero::CIntake::kRuleNone) << c.count;
        EXPECT_EQ(pump.pumpDischargeSeries, nullptr) << c.count;
        EXPECT_EQ(pump.sluiceOpenRateSeries, nullptr) << c.count;
    }
}

} // namespace

}  // namespace core_bad_input_test
