// The drainage pump station: status selection and the gravity discharge
// through its sluice or weir. The pumping discharge is moved by the owner.

#include "core/drainage_pump.h"

#include <algorithm>

#include "Flowcore.h"
#include "core/kinds.h"

namespace BldgZero {

namespace {

// With both inputs connected, Calc reads the water levels and wet flags of the two sides, picks a
// state and a status, and turns an open sluice or a flowing weir into one signed discharge stored
// on both side records. Prepare sorts the optional series, Update moves them to the current time,
// and Calc then works with the gate height Update left. State, status and the two broken flags
// carry over between calls, so a result depends on earlier levels as well as present ones.
// Positive discharge runs from the upper to the lower side.
constexpr float kFreeCoef = 1.55f;
constexpr float kSubmergedCoef = 4.03f;

void PrepareSeries(Flowcore::CTsRecord* s)
{
    if (!s)
        return;
    s->Sort();
    s->Rewind();
}

// The input is interleaved and n counts pairs, not floats: n = 3 reads indexes 0 to 5, with times
// at the even and values at the odd ones.
std::unique_ptr<Flowcore::CTsRecord> SeriesFromPairs(const float* pairs, int n)
{
    // No pairs means no series: an empty one would have no value to give.
    if (!pairs || n <= 0)
        return nullptr;
    auto s = std::make_unique<Flowcore::CTsRecord>();
    s->points.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        s->Append(pairs[2 * i], pairs[2 * i + 1]);
    return s;
}

}  // namespace

CDrainagePump::CDrainagePump() : CBaseHydraulicStructure(0x187, 0x011) {}

uint8_t CDrainagePump::GetKind() const
{
    return Flowcore::kKindDrainagePump;
}

void CDrainagePump::SetMode(uint8_t m)
{
    // An unlisted mode is still stored, but state and status stay as they were. The broken flags
    // are not cleared here, so a broken pump returns to kOutOfService at the next SelectStatus.
    mode = m;
    switch (m) {
    case 0: operatingState = kStatePump; status = kPumping; break;
    case 1:
    // Mode 2 starts on the sluice, which matters when the first level lies where the operation
    // rule keeps the current state.
    case 2: operatingState = kStateSluice; status = kSluiceOpen; break;
    case 3: operatingState = kStateWeir; status = kWeirFlowing; break;
    default: break;
    }
}

void CDrainagePump::SetPumpDischargeSeries(const float* pairs, int n)
{
    pumpDischargeSeries = SeriesFromPairs(pairs, n);
}

void CDrainagePump::SetSluiceOpenRateSeries(const float* pairs, int n)
{
    sluiceOpenRateSeries = SeriesFromPairs(pairs, n);
}

float CDrainagePump::PumpingDischarge() const
{
    // Setting an empty series removes it, which brings the fixed maximum back into use.
    return pumpDischargeSeries ? pumpDischargeSeries->value : pumpDischargeMax;
}

void CDrainagePump::Prepare()
{
    PrepareSeries(pumpDischargeSeries.get());
    PrepareSeries(sluiceOpenRateSeries.get());
}

void CDrainagePump::Update(double t)
{
    const float tf = static_cast<float>(t);
    if (pumpDischargeSeries)
        pumpDischargeSeries->Update(tf);
    if (sluiceOpenRateSeries) {
        sluiceOpenRateSeries->Update(tf);
        // Scales the full height, not the previous effective one, so repeated updates do not
        // compound: height 2.0 at rate 0.25 gives 0.5.
        sluiceEffectiveHeight = sluiceHeight * sluiceOpenRateSeries->value;
    }
}

void CDrainagePump::SelectStatus()
{
    const float u = upperInput->waterLevel;
    const float l = lowerInput->waterLevel;
    const bool uw = upperInput->wet != 0;
    const bool lw = lowerInput->wet != 0;

    // Only mode 2 switches between pump and sluice by level; the other modes keep the state
    // SetMode chose.
    if (mode == 2) {
        switch (operationRule) {
        case 0:
            operatingState = u <= l ? kStateSluice : kStatePump;
            break;
        case 1:
            // Between the opening and closing levels neither branch applies and the state is kept,
            // which prevents rapid switching. With opening 2.5 and closing 3.0, a level of 2.8
            // stays on whichever device was running, unless the upper side is below the lower one.
            if (u < l)
                operatingState = kStateSluice;
            else if (u > sluiceClosingLevel)
                operatingState = kStatePump;
            else if (u <= sluiceOpeningLevel)
                operatingState = kStateSluice;
            break;
        case 2:
            // The same band as rule 1, without comparing the two sides.
            if (u > sluiceClosingLevel)
                operatingState = kStatePump;
            else if (u <= sluiceOpeningLevel)
                operatingState = kStateSluice;
            break;
        default:
            break;
        }
    }

    // Both breaking levels are tested in every state, so the pump can break while the sluice is in
    // service. The flags are only ever set here, never cleared.
    if (lw && l >= pumpBreakingLevel)
        pumpBroken = 1;
    if (lw && l >= sluiceBreakingLevel)
        sluiceBroken = 1;

    switch (operatingState) {
    case kStatePump:
        // Flag and status restore each other, so either one is enough to keep the pump out of
        // service after the level has dropped.
        if (status == kOutOfService || pumpBroken) {
            pumpBroken = 1;
            status = kOutOfService;
        } else {
            status = u >= pumpStoppingLevel ? kPumpStopped : kPumping;
        }
        break;
    case kStateSluice:
        if (status == kSluiceBroken || sluiceBroken) {
            sluiceBroken = 1;
            // A one-way sluice lets water pass only from lower to upper, so a higher upper side
            // closes it. The stopping level closes a two-way sluice too.
            status = kSluiceBroken;
        } else if ((u > l && sluiceOneWay == 1) || u >= sluiceStoppingLevel) {
            status = kSluiceClosed;
        } else if (lw) {
            // With a dry lower side, a one-way sluice has nothing to pass unless a non-zero lower
            // bound imposes a discharge; that case and the two-way sluice remain open for
            // CalcDischarge.
            status = kSluiceOpen;
        } else if (sluiceDischargeLowerBound == 0.0f && sluiceOneWay == 1) {
            status = kSluiceOpenNoFlow;
        } else {
            status = kSluiceOpen;
        }
        break;
    case kStateWeir:
        // Tests the weir's own level only. If CalcDischarge raises the crest to a higher ground
        // level and finds no flow, it corrects the status to kWeirNoFlow.
        status = ((uw && u > weirGroundLevel) || (lw && l > weirGroundLevel)) ? kWeirFlowing : kWeirNoFlow;
        break;
    default:
        break;
    }
}

void CDrainagePump::CalcDischarge()
{
    const StructureSideState& up = *upperInput;
    const StructureSideState& lo = *lowerInput;
    auto crestOf = [&](float own) {
        // In mode 0 the crest cannot lie below the ground of either side: own level 2.0 with
        // grounds 2.5 and 1.0 gives 2.5.
        return groundLevelMode ? own : std::max({own, up.groundLevel, lo.groundLevel});
    };
    auto store = [this](float q, float coefficient) {
        for (StructureSideState* s : {&upperState, &lowerState}) {
            s->discharge = q;
            s->coefficient = coefficient;
        }
    };

    if (status == kSluiceOpen) {
        const float crest = crestOf(sluiceGroundLevel);
        // The edge is measured from the sluice's own level even when the crest was raised; a crest
        // at or above the edge leaves no opening and gives zero flow.
        const float edge = sluiceGroundLevel + sluiceEffectiveHeight;
        FlowResult r = SluiceFormula(crest, edge, up.waterLevel, up.wet != 0, lo.waterLevel, lo.wet != 0, kFreeCoef,
                                     kSluiceGateCoef1, kSluiceGateCoef2, kSluiceGateCoef3);
        float q = r.q * sluiceWidth;
        // One-way flow is negative, so the minimum enforces at least the bound in that direction:
        // with bound 2, a result of -1.5 becomes -2.
        if (sluiceOneWay == 1)
            q = std::min(q, -sluiceDischargeLowerBound);
        store(q, r.coefficient);
        if (q == 0.0f)
            status = kSluiceOpenNoFlow;
    } else if (status == kWeirFlowing) {
        const float crest = crestOf(weirGroundLevel);
        FlowResult r = WeirFormula(crest, up.waterLevel, up.wet != 0, lo.waterLevel, lo.wet != 0, kFreeCoef,
                                   kSubmergedCoef);
        const float q = r.q * weirWidth;
        store(q, r.coefficient);
        if (q == 0.0f)
            status = kWeirNoFlow;
    }
}

void CDrainagePump::Calc()
{
    if (!upperInput || !lowerInput)
        return;
    // The status must be chosen first, because CalcDischarge acts only on kSluiceOpen and
    // kWeirFlowing.
    SelectStatus();
    CalcDischarge();
}

}  // namespace BldgZero

using BldgZero::CDrainagePump;

FLOWCORE_API void FcBldgZeroDrainagePump_SetMode(CDrainagePump* pump, int mode)
{
    pump->SetMode(static_cast<uint8_t>(mode));
}

FLOWCORE_API void FcBldgZeroDrainagePump_SetOperationRule(CDrainagePump* pump, int rule)
{
    pump->operationRule = static_cast<uint8_t>(rule);
}

FLOWCORE_API void FcBldgZeroDrainagePump_SetPumpDischargeMax(CDrainagePump* pump, float q)
{
    pump->pumpDischargeMax = q;
}

FLOWCORE_API void FcBldgZeroDrainagePump_SetPumpDischargeTimeseries(CDrainagePump* pump, const float* pairs,
                                                                    int count)
{
    pump->SetPumpDischargeSeries(pairs, count);
}

FLOWCORE_API void FcBldgZeroDrainagePump_SetPumpStoppingWaterLevel(CDrainagePump* pump, float z)
{
    pump->pumpStoppingLevel = z;
}

FLOWCORE_API void FcBldgZeroDrainagePump_SetPumpBreakingWaterLevel(CDrainagePump* pump, float z)
{
    pump->pumpBreakingLevel = z;
}

FLOWCORE_API void FcBldgZeroDrainagePump_SetSluiceOpenRateTimeseries(CDrainagePump* pump, const float* pairs,
                                                                     int count)
{
    pump->SetSluiceOpenRateSeries(pairs, count);
}

FLOWCORE_API void FcBldgZeroDrainagePump_SetSluiceStoppingWaterLevel(CDrainagePump* pump, float z)
{
    pump->sluiceStoppingLevel = z;
}

FLOWCORE_API void FcBldgZeroDrainagePump_SetSluiceClosingWaterLevel(CDrainagePump* pump, float z)
{
    pump->sluiceClosingLevel = z;
}

FLOWCORE_API void FcBldgZeroDrainagePump_SetSluiceOpeningWaterLevel(CDrainagePump* pump, float z)
{
    pump->sluiceOpeningLevel = z;
}

FLOWCORE_API void FcBldgZeroDrainagePump_SetSluiceBreakingWaterLevel(CDrainagePump* pump, float z)
{
    pump->sluiceBreakingLevel = z;
}

FLOWCORE_API void FcBldgZeroDrainagePump_SetSluiceWidth(CDrainagePump* pump, float width)
{
    pump->sluiceWidth = width;
}

FLOWCORE_API void FcBldgZeroDrainagePump_SetSluiceHeight(CDrainagePump* pump, float h)
{
    // Goes through the method because the effective height must be reset along with the full
    // height.
    pump->SetSluiceHeight(h);
}

FLOWCORE_API void FcBldgZeroDrainagePump_SetSluiceGroundLevel(CDrainagePump* pump, float z)
{
    pump->sluiceGroundLevel = z;
}

FLOWCORE_API void FcBldgZeroDrainagePump_SetSluiceDischargeLowerBound(CDrainagePump* pump, float q)
{
    pump->sluiceDischargeLowerBound = q;
}

FLOWCORE_API void FcBldgZeroDrainagePump_SetSluiceEnableOneway(CDrainagePump* pump, int oneWay)
{
    // Only the value 1 makes the sluice one-way; the tests compare with 1, not with non-zero.
    pump->sluiceOneWay = static_cast<uint8_t>(oneWay);
}

FLOWCORE_API void FcBldgZeroDrainagePump_SetWeirWidth(CDrainagePump* pump, float width)
{
    pump->weirWidth = width;
}

FLOWCORE_API void FcBldgZeroDrainagePump_SetWeirGroundLevel(CDrainagePump* pump, float z)
{
    pump->weirGroundLevel = z;
}

FLOWCORE_API void FcBldgZeroDrainagePump_SetWeirGlevMode(CDrainagePump* pump, int mode)
{
    pump->groundLevelMode = static_cast<uint8_t>(mode);
}

FLOWCORE_API int FcBldgZeroDrainagePump_GetStatus(CDrainagePump* pump)
{
    return pump->status;
}
