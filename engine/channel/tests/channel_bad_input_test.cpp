// Drain ranges from the caller that name drains the network does not have.

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "runoff_test_support.h"

namespace channel_bad_input_test {

namespace {

using namespace runoff_test;

// What the drain-range calls can change: channel parameters, sump discharge
// and the catchment cells' rates.
struct Snapshot {
    std::vector<float> channelN, sump, cellRate;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const CChannelNetSim& sim)
{
    Snapshot s;
    for (const auto& ch : sim.channels)
        s.channelN.push_back(ch->n);
    for (const auto& c : sim.catchments) {
        s.sump.push_back(c->sumpDischarge);
        for (const CatchmentCell& cell : c->cells)
            s.cellRate.push_back(cell.effPrecipRate);
    }
    return s;
}

void ApplyAll(CChannelNetSim* sim, int first, int last)
{
    FcChannelNetSim_SetSumpWater(sim, first, last, 7.0f);
    FcChannelNetSim_SetEffPrecipRate(sim, first, last, 3.0f);
    FcChannelNetSim_SetParametersTachikawa2004ToChannelsFromDrain(sim, first, last, 0.5f, 0.1f, 0.2f, 0.3f, 4.0f);
}

TEST(ChannelBadInput, DrainRangesOutsideTheDrainsChangeNothing)
{
    const double rate = 0.0;
    auto sim = MakeSim(NetShape{}, &rate);
    const int n = FcChannelNetSim_GetDrainNum(sim.get());
    const struct {
        int first, last;
    } ranges[] = {
        {-1, -1},                // before the first drain
        {n, n},                  // one past the last
        {1 << 30, 1 << 30},      // far past
        {INT_MIN, -1},           // wholly negative, wide
        {n, INT_MAX},            // from the end to the largest index
    };
    const Snapshot before = Take(*sim);
    for (const auto& r : ranges) {
        ApplyAll(sim.get(), r.first, r.last);
        EXPECT_EQ(Take(*sim), before) << r.first << ".." << r.last;
    }
}

// A range reaching past the drains acts on the drains inside it, as the exact
// range would.
TEST(ChannelBadInput, OverlongRangeActsOnTheDrainsInside)
{
    const double rate = 0.0;
    auto wide = MakeSim(NetShape{}, &rate);
    auto exact = MakeSim(NetShape{}, &rate);
    const int n = FcChannelNetSim_GetDrainNum(exact.get());
    ApplyAll(wide.get(), -5, n + 5);
    ApplyAll(exact.get(), 0, n - 1);
    EXPECT_EQ(Take(*wide), Take(*exact));
    EXPECT_FLOAT_EQ(exact->channels[0]->n, 0.5f);
}

// A drain whose channel list names channels that do not exist (a damaged
// state file) still updates the channels it does name.
TEST(ChannelBadInput, UnknownChannelIdsInADrainAreSkipped)
{
    const double rate = 0.0;
    auto damaged = MakeSim(NetShape{}, &rate);
    auto sound = MakeSim(NetShape{}, &rate);
    const int count = static_cast<int>(damaged->channels.size());
    for (int32_t id : {-1, count, 1 << 30})
        damaged->drains[0]->channelIds.push_back(id);
    ApplyAll(damaged.get(), 0, 0);
    ApplyAll(sound.get(), 0, 0);
    EXPECT_EQ(Take(*damaged), Take(*sound));
}

}  // namespace

}  // namespace channel_bad_input_test
