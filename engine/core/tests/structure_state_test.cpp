// The structure record: two 36-byte side states. A stream that runs short
// leaves both as they were; the fuzz seeds are records saved here.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Flowcore.h"
#include "core/hydraulic_structure.h"
#include "core/stream.h"

namespace structure_state_test {

namespace {

using BldgZero::CWeir;
using Flowcore::StructureSideState;

// Collects the record by letting the stream append each chunk to a local vector, whose address is
// the callback's user pointer. The stream is disconnected before the vector leaves the function,
// so no callback can reach it afterwards.
std::vector<uint8_t> Save(BldgZero::CBaseHydraulicStructure& s)
{
    std::vector<uint8_t> bytes;
    FlowcoreStream* w = FlowcoreStream_Connect(
        &bytes,
        [](void* user, void* buf, uint64_t n) -> int64_t {
            auto* b = static_cast<std::vector<uint8_t>*>(user);
            b->insert(b->end(), static_cast<uint8_t*>(buf), static_cast<uint8_t*>(buf) + n);
            return static_cast<int64_t>(n);
        },
        nullptr);
    s.SaveVar(*w);
    FlowcoreStream_Disconnect(w);
    return bytes;
}

bool Load(BldgZero::CBaseHydraulicStructure& s, const std::vector<uint8_t>& bytes)
{
    Flowcore::MemoryStream m(bytes.data(), bytes.size());
    return s.LoadVar(m.Stream());
}

// A weir that has computed a submerged flow: every field of its records set.
std::unique_ptr<CWeir> FlowingWeir(float upper, float lower)
{
    auto w = std::make_unique<CWeir>();
    FcBldgZeroWeir_SetWidth(w.get(), 3.0f);
    FcBldgZeroWeir_SetGroundLevel(w.get(), 0.0f);
    StructureSideState up, lo;
    up.waterLevel = upper;
    lo.waterLevel = lower;
    up.groundLevel = lo.groundLevel = -1.0f;
    up.wet = lo.wet = 1;
    up.bits = lo.bits = 0x1FF;
    w->SetUpperInput(&up);
    w->SetLowerInput(&lo);
    w->Calc();
    // The weir reads its inputs through these pointers, and up and lo die with this function, so
    // both are cleared before the weir is handed out. The results of Calc stay in the weir's own
    // side states.
    w->SetUpperInput(nullptr);
    w->SetLowerInput(nullptr);
    return w;
}

TEST(StructureState, ShortRecordLeavesTheStructureUnchanged)
{
    const std::vector<uint8_t> saved = Save(*FlowingWeir(1.0f, 0.7f));
    ASSERT_EQ(saved.size(), 72u);
    // Other levels than the saved weir, so the two records differ and a load that took over even
    // one side would show in the comparison.
    auto target = FlowingWeir(2.0f, 0.5f);
    const std::vector<uint8_t> before = Save(*target);
    // No data, one byte short of the first side, the first side alone, and one byte short of the
    // second. At 36 and 71 the upper side is complete, yet it must not be taken over without the
    // lower one.
    for (size_t cut : {size_t{0}, size_t{35}, size_t{36}, size_t{71}}) {
        EXPECT_FALSE(Load(*target, {saved.begin(), saved.begin() + cut})) << cut;
        EXPECT_EQ(Save(*target), before) << cut;
    }
    EXPECT_TRUE(Load(*target, saved));
    EXPECT_EQ(Save(*target), saved);
}

// FLOWCORE_WRITE_STATE_SEEDS=1 writes the fuzz seeds again; otherwise each
// committed seed must load.
TEST(StructureState, FuzzSeedsAreSavedStructureRecords)
{
    const std::filesystem::path dir =
        std::filesystem::path(KELO_TEST_DATA_DIR).parent_path() / "fuzz" / "corpus" / "structure_state";
    if (std::getenv("FLOWCORE_WRITE_STATE_SEEDS")) {
        // All three lie above a crest of 0: 1.0 against 0.7 flows down, 0.6 against 1.0 flows
        // back, and equal levels give no flow.
        const struct {
            const char* name;
            float upper, lower;
        } seeds[] = {{"weir_submerged", 1.0f, 0.7f}, {"weir_reversed", 0.6f, 1.0f}, {"weir_still", 0.5f, 0.5f}};
        for (const auto& s : seeds) {
            const std::vector<uint8_t> bytes = Save(*FlowingWeir(s.upper, s.lower));
            std::ofstream out(dir / s.name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
    }
    // Counted because an empty directory would otherwise pass without a single load.
    int seeds = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        CWeir w;
        EXPECT_TRUE(Load(w, bytes)) << e.path();
        ++seeds;
    }
    EXPECT_GE(seeds, 1);
}

}  // namespace

}  // namespace structure_state_test
