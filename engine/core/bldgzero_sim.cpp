// The zero-dimensional storage model and its water-level gauges.

#include "core/bldgzero_sim.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Flowcore.h"
#include "core/ctrl.h"
#include "core/kinds.h"

namespace BldgZero {

using Flowcore::kFloatMax;

// ---- gauge

void CBldgZeroWaterLevelGauge::UpdateWaterLevel()
{
    // Level goes back to the ground whatever volume is stored, and volume and depth stay as they
    // were, so the volume must be set again afterwards to restore the level.
    waterLevel = groundLevel;
    // Prismatic capacity is derived here and replaces a maximum set earlier; ground 90, top 95 and
    // 1000 m2 give 5000 m3. Other modes keep the value they were given.
    if (mode == kModePrismatic)
        maxVolume = (groundLevelTop - groundLevel) * bottomArea;
}

void CBldgZeroWaterLevelGauge::AdvanceTo(double t)
{
    // A repeated call for the same time must leave the limits alone: dt would become 0 and with it
    // inverseDt and the outflow limit.
    if (t == time)
        return;
    previousTime = time;
    time = t;
    dt = t - previousTime;
    inverseDt = dt > 0.0 ? static_cast<float>(1.0 / dt) : 0.0f;
    wet = waterLevel > groundLevel;
    depth = waterLevel - groundLevel;
    // The largest inflow that just fills the remaining room within dt: 4950 of 5000 m3 over 10 s
    // leaves 5 m3/s. An overfull storage gets 0.
    inflowLimit = hasCeiling ? inverseDt * std::max(maxVolume - volume, 0.0f) : kFloatMax;
    // Outflow is negative, so this is a lower bound: 100 m3 over 10 s allows down to -10 m3/s.
    outflowLimit = -(inverseDt * std::max(volume, 0.0f));
}

void CBldgZeroWaterLevelGauge::ClearDischarge()
{
    exchangeDischarge = 0.0f;
    inflowPart = 0.0f;
    outflowPart = 0.0f;
}

// Positive q flows into the storage. The gauge keeps only the latest q, while the owner's sums
// grow with each call until FinishStep clears them.
void CBldgZeroWaterLevelGauge::SetDischarge(float q)
{
    exchangeDischarge = q;
    inflowPart = q > 0.0f ? q : 0.0f;
    outflowPart = q < 0.0f ? q : 0.0f;
    ApplyDischarge();
}

void CBldgZeroWaterLevelGauge::ApplyDischarge()
{
    owner->exchangeRate += exchangeDischarge;
    owner->inflowAccumulator += inflowPart;
    owner->outflowAccumulator += outflowPart;
}

void CBldgZeroWaterLevelGauge::SetGroundLevel(float z)
{
    groundLevel = z;
    // Uses the depth from the last AdvanceTo, so the water surface moves with the ground.
    waterLevel = z + depth;
}

void CBldgZeroWaterLevelGauge::SetBottomArea(float area)
{
    bottomArea = std::max(area, 0.0f);
    // With an inverse of 0 for an area of 0 or less, the level stays at the ground for any volume.
    inverseBottomArea = area > 0.0f ? 1.0f / area : 0.0f;
    mode = kModePrismatic;
}

void CBldgZeroWaterLevelGauge::SetVolumeWaterLevelTable(const float* volumes, const float* levels, int n)
{
    if (!volumes || !levels || n <= 0)
        return;
    mode = kModeTable;
    if (!table)
        table = std::make_unique<Flowcore::CTsRecordExtrap>();
    table->Load(volumes, levels, static_cast<size_t>(n));
    table->Update(0.0f);
    // The ground is the table's level at volume 0, which keeps depth consistent with the table.
    groundLevel = table->value;
}

void CBldgZeroWaterLevelGauge::SetVolume(float v)
{
    // The raw volume is kept even when negative; only the level calculation clamps it. With 1000
    // m2 above ground 90, 5000 m3 gives level 95.
    volume = v;
    const float w = std::max(v, 0.0f);
    if (mode == kModePrismatic) {
        waterLevel = w * inverseBottomArea + groundLevel;
    } else if (mode == kModeTable && table) {
        table->Update(w);
        waterLevel = table->value;
    }
}

// ---- storage

uint8_t CBldgZeroSim::GetKind() const
{
    return Flowcore::kKindBldgZeroSim;
}

void CBldgZeroSim::SetWaterVolume(double v)
{
    // Each gauge receives the whole volume, not a share, since all of them describe the same
    // water.
    for (auto& g : gauges)
        g->SetVolume(static_cast<float>(v));
    waterVolume = v;
}

void CBldgZeroSim::Advance()
{
    // A step of its own dt carries the storage past the controller's target
    // on the assumption that the exchange it stepped with holds on. Where
    // the connections' exchange over the controller's interval differs, the
    // difference is kept and added to the volume at the next step, so no
    // water handed over while the storage waits is lost.
    const double intervalStart = lastTargetTime;
    lastTargetTime = targetTime;
    // The part of the controller's interval already covered by an earlier own step. With the
    // storage at 4 s, an interval from 1 to 2 s, an assumed 2 m3/s and an actual 3 m3/s, 1 m3 is
    // held.
    const double assumedUntil = std::min(currentTime, targetTime);
    if (assumedUntil > intervalStart)
        heldVolume += static_cast<double>(exchangeRate - steppedExchangeRate) * (assumedUntil - intervalStart);
    if (currentTime >= targetTime)
        return;
    // Taken before the pending rate is mixed in, because only the connections' exchange is assumed
    // to continue.
    steppedExchangeRate = exchangeRate;
    if (heldVolume != 0.0) {
        cumulativeChange += static_cast<float>(heldVolume);
        waterVolume += heldVolume;
        heldVolume = 0.0;
    }
    const float pendingRate = pendingVolume / dt;
    pendingVolume = 0.0f;
    const float rate = pendingRate + exchangeRate;
    exchangeRate = rate;
    inflowAccumulator += std::max(pendingRate, 0.0f);
    outflowAccumulator += std::min(pendingRate, 0.0f);

    const float dV = rate * dt;
    // Whole steps of dt are taken, so the time may pass the target: dt 4 with target 1 ends at 4.
    do {
        const double before = currentTime;
        cumulativeChange += dV;
        waterVolume += dV;
        currentTime += dt;
        // A step too small to move the time would never reach the target.
        if (!(currentTime > before))
            throw Flowcore::kErrBelowMinimumDt;
    } while (currentTime < targetTime);

    // Levels must follow the new volume before the gauges derive wetness, depth and limits from
    // them below.
    SetWaterVolume(waterVolume);
    // The swap leaves the old report in the accumulator, so FinishStep has to clear it before
    // connections add new discharges.
    std::swap(reportedInflow, inflowAccumulator);
    std::swap(reportedOutflow, outflowAccumulator);
    for (auto& g : gauges)
        g->AdvanceTo(currentTime);
    if (!std::isfinite(cumulativeChange))
        throw Flowcore::kErrNotFinite;
}

void CBldgZeroSim::FinishStep()
{
    // Gauge values and the owner's sums are cleared together; the reported flows and heldVolume
    // survive for later use.
    for (auto& g : gauges)
        g->ClearDischarge();
    exchangeRate = 0.0f;
    inflowAccumulator = 0.0f;
    outflowAccumulator = 0.0f;
}

int CBldgZeroSim::AddWaterLevelGauge()
{
    gauges.push_back(std::make_unique<CBldgZeroWaterLevelGauge>(this));
    return static_cast<int>(gauges.size()) - 1;
}

CBldgZeroWaterLevelGauge* CBldgZeroSim::GetWaterLevelGauge(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= gauges.size())
        return nullptr;
    return gauges[static_cast<size_t>(index)].get();
}

void CBldgZeroSim::Configurate()
{
    for (auto& g : gauges) {
        // Gauges hold their own copy of the ceiling flag, so a later change on the storage reaches
        // them only through another Configurate.
        g->hasCeiling = hasCeiling;
        g->UpdateWaterLevel();
    }
}

}  // namespace BldgZero

using BldgZero::CBldgZeroSim;
using BldgZero::CBldgZeroWaterLevelGauge;

FLOWCORE_API CBldgZeroSim* FcBldgZero_CreateSim(Flowcore::CCtrl* ctrl)
{
    return ctrl->RegisterSim(std::make_unique<CBldgZeroSim>());
}

FLOWCORE_API void FcBldgZeroSim_SetDt(CBldgZeroSim* sim, float dt)
{
    sim->dt = dt;
}

FLOWCORE_API void FcBldgZeroSim_SetHasCeil(CBldgZeroSim* sim, int hasCeil)
{
    sim->hasCeiling = static_cast<uint8_t>(hasCeil);
}

FLOWCORE_API int FcBldgZeroSim_AddWaterLevelGauge(CBldgZeroSim* sim)
{
    return sim->AddWaterLevelGauge();
}

FLOWCORE_API CBldgZeroWaterLevelGauge* FcBldgZeroSim_GetWaterLevelGauge(CBldgZeroSim* sim, int index)
{
    return sim->GetWaterLevelGauge(index);
}

FLOWCORE_API int FcBldgZeroSim_GetWaterLevelGaugeNum(CBldgZeroSim* sim)
{
    return static_cast<int>(sim->gauges.size());
}

FLOWCORE_API void FcBldgZeroSim_Configurate(CBldgZeroSim* sim)
{
    sim->Configurate();
}

FLOWCORE_API void FcBldgZeroSim_SetWaterVolume(CBldgZeroSim* sim, float volume)
{
    sim->SetWaterVolume(static_cast<double>(volume));
}

FLOWCORE_API float FcBldgZeroSim_GetWaterVolume(CBldgZeroSim* sim)
{
    return static_cast<float>(sim->waterVolume);
}

FLOWCORE_API float FcBldgZeroSim_GetConnQa(CBldgZeroSim* sim)
{
    // Reads 0 after FinishStep until a discharge is applied again.
    return sim->exchangeRate;
}

FLOWCORE_API float FcBldgZeroSim_GetDischargeIn(CBldgZeroSim* sim)
{
    return sim->reportedInflow;
}

FLOWCORE_API float FcBldgZeroSim_GetDischargeOut(CBldgZeroSim* sim)
{
    return sim->reportedOutflow;
}

FLOWCORE_API void FcBldgZeroWaterLevelGauge_SetGroundLevel(CBldgZeroWaterLevelGauge* gauge, float z)
{
    gauge->SetGroundLevel(z);
}

FLOWCORE_API void FcBldgZeroWaterLevelGauge_SetGroundLevelTop(CBldgZeroWaterLevelGauge* gauge, float z)
{
    gauge->groundLevelTop = z;
}

FLOWCORE_API void FcBldgZeroWaterLevelGauge_SetBottomArea(CBldgZeroWaterLevelGauge* gauge, float area)
{
    gauge->SetBottomArea(area);
}

FLOWCORE_API void FcBldgZeroWaterLevelGauge_SetMaxWaterVolume(CBldgZeroWaterLevelGauge* gauge, float volume)
{
    gauge->maxVolume = volume;
}

FLOWCORE_API void FcBldgZeroWaterLevelGauge_SetVolumeWaterLevelTable(CBldgZeroWaterLevelGauge* gauge,
                                                                     const float* volumes, const float* levels,
                                                                     int count)
{
    gauge->SetVolumeWaterLevelTable(volumes, levels, count);
}

FLOWCORE_API void FcBldgZeroWaterLevelGauge_Invalidate(CBldgZeroWaterLevelGauge* gauge)
{
    // Later volumes no longer move the level, until a bottom area or a valid table selects a mode
    // again.
    gauge->mode = CBldgZeroWaterLevelGauge::kModeNone;
}

FLOWCORE_API float FcBldgZeroWaterLevelGauge_GetWaterLevel(CBldgZeroWaterLevelGauge* gauge)
{
    return gauge->waterLevel;
}

FLOWCORE_API float FcBldgZeroWaterLevelGauge_GetWaterDepth(CBldgZeroWaterLevelGauge* gauge)
{
    // Depth is refreshed by AdvanceTo, so it can lag behind the level after a volume is set
    // directly.
    return gauge->depth;
}
