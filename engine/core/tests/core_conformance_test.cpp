// Exact cases of the controller loop with the real storage model, and the
// byte layout of the 36-byte structure side record.

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Flowcore.h"
#include "core/bldgzero_sim.h"
#include "core/ctrl.h"
#include "core/kinds.h"
#include "core/stream.h"
#include "core/structure_side_state.h"

namespace core_conformance_test {

namespace {

using Flowcore::CBaseSim;
using Flowcore::CCtrl;

// A plane stand-in: one step of its dt per Advance, like the real plane.
class StepPlane : public CBaseSim {
public:
    explicit StepPlane(double dt) : dt(dt) {}
    int GetId() const override { return id; }
    void SetId(int v) override { id = v; }
    void SetTargetTime(double t) override { target = t; }
    void Advance() override { now += dt; }
    double GetCurrentTime() const override { return now; }
    double GetStableDt() const override { return dt; }
    void FinishStep() override {}
    uint8_t GetKind() const override { return Flowcore::kKindPlaneSim; }
    void SetDt(float v) override { dt = v; }

    int id = -1;
    double dt;
    double target = 0.0;
    double now = 0.0;
};

// A storage with step 1.0 beside a plane with step 0.5: the storage jumps
// to 1.0 at once and then waits while the controller follows the plane.
TEST(ControllerWithStorage, StorageOvershootsAndWaitsForTheSlowestModel)
{
    CCtrl* ctrl = FcCtrl_Create();
    BldgZero::CBldgZeroSim* storage = FcBldgZero_CreateSim(ctrl);
    FcBldgZeroSim_SetDt(storage, 1.0f);
    FcBldgZeroSim_Configurate(storage);
    StepPlane* plane = ctrl->RegisterSim(std::make_unique<StepPlane>(0.5));

    EXPECT_EQ(FcCtrl_GetDt(ctrl), 0.5);
    struct Step {
        double target, reached, storageTime, planeTime;
    } steps[] = {
        {0.5, 0.5, 1.0, 0.5},  // storage took its whole step of 1.0
        {1.0, 1.0, 1.0, 1.0},  // storage already there: does nothing
        {1.2, 1.5, 2.0, 1.5},  // last step not shortened to the target
    };
    for (const Step& s : steps) {
        EXPECT_EQ(FcCtrl_AdvanceTime(ctrl, s.target), s.reached) << s.target;
        EXPECT_EQ(storage->GetCurrentTime(), s.storageTime) << s.target;
        EXPECT_EQ(plane->GetCurrentTime(), s.planeTime) << s.target;
    }
    EXPECT_EQ(storage->GetId(), 0);
    EXPECT_EQ(plane->GetId(), 1);
    FcCtrl_Destroy(ctrl);
}

// Every field of the side record at its fixed offset, little-endian.
TEST(StructureSideRecord, FieldsAtTheirOffsets)
{
    Flowcore::StructureSideState s;
    s.waterLevel = 1.25f;
    s.depth = -2.5f;
    s.groundLevel = 3.0f;
    s.coefficient = 4.5f;
    s.discharge = -5.75f;
    s.sideDischarge = 6.0f;
    s.sideVolume = 7.5f;
    s.reserved = 9.0f;  // never written
    s.wet = 1;
    s.bits = 0x0187;
    uint8_t buf[36];
    std::memset(buf, 0xAB, sizeof buf);
    s.Encode(buf);

    struct Field {
        size_t offset;
        float value;
        const char* name;
    } fields[] = {
        {0, 1.25f, "water level"},  {4, -2.5f, "depth or head"},   {8, 3.0f, "ground level"},
        {12, 4.5f, "coefficient"},  {16, -5.75f, "discharge"},     {20, 0.0f, "reserved"},
        {24, 6.0f, "side discharge"}, {28, 7.5f, "side volume"},
    };
    for (const Field& f : fields) {
        uint32_t bits;
        std::memcpy(&bits, &f.value, 4);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(buf[f.offset + k], static_cast<uint8_t>(bits >> (8 * k))) << f.name << " byte " << k;
    }
    EXPECT_EQ(buf[32], 1) << "wet";
    EXPECT_EQ(buf[33], 0) << "padding";
    EXPECT_EQ(buf[34], 0x87) << "capability bits, low byte first";
    EXPECT_EQ(buf[35], 0x01);

    Flowcore::StructureSideState back;
    back.Decode(buf);
    EXPECT_EQ(back.waterLevel, s.waterLevel);
    EXPECT_EQ(back.discharge, s.discharge);
    EXPECT_EQ(back.sideVolume, s.sideVolume);
    EXPECT_EQ(back.bits, s.bits);
}

}  // namespace

}  // namespace core_conformance_test
