// The plane's water-level gauge.
#include "plane/plane_gauge.h"

#include <algorithm>
#include <cmath>

#include "core/callbacks.h"
#include "plane/plane_sim.h"

namespace PlaneTwo {

// Must run before the first AdvanceTo, which relies on the ground level and cell area set here,
// and again when the ground changes. The level starts at the ground, as for a dry cell.
void CPlaneTwoWaterLevelGauge::UpdateWaterLevel()
{
    CPlaneTwoSimUnit *u = plane->GetOrCreateUnit(PlaneTwoUnitUid(i, j));
    groundLevel = waterLevel = u->glev[PlaneTwoCellIndexInUnit(i, j)];
    inflowLimit = kFloatMax;
    cellArea = (float)(plane->dxD * plane->dyD);
    // Grouping the entries by unit lets SetCellsValue look each present unit up once per run of
    // cells.
    std::sort(cells.begin(), cells.end(), [](const CellEntry &a, const CellEntry &b) {
        return a.uid != b.uid ? a.uid < b.uid : a.index < b.index;
    });
    Flowcore::DrawRect((i + 0.05) * plane->dxD, (j + 0.05) * plane->dyD, (i + 0.95) * plane->dxD,
                       (j + 0.95) * plane->dyD, 0x800080);
}

void CPlaneTwoWaterLevelGauge::AdvanceTo(double t)
{
    // A repeated call for the same time must keep the step length; going on would make dt zero and
    // wipe out the outflow limit.
    if (t == time)
        return;
    previousTime = time;
    time = t;
    dt = t - previousTime;
    inverseDt = dt > 0 ? (float)(1.0 / dt) : 0.0f;
    const float h = plane->GetCellDepth(i, j);
    depth = h;
    waterLevel = std::max(h, 0.0f) + groundLevel;
    const float su = plane->GetCellU(i, j) + plane->GetCellU(i + 1, j);
    const float sv = plane->GetCellV(i, j) + plane->GetCellV(i, j + 1);
    modelValue = std::sqrt(0.5f * (su * su + sv * sv));
    wet = plane->GetCellFlag(i, j);
    // The discharge that would empty the cell within the step, negative because it leaves: depth
    // 0.5, area 100 and dt 2 give -25. A negative depth gives zero.
    outflowLimit = -(std::max(h, 0.0f) * cellArea * inverseDt);
}

void CPlaneTwoWaterLevelGauge::ApplyDischarge()
{
    // Gauges over several cells hand their exchange over through SetCellsValue instead.
    if (!multiCell)
        plane->AddCellDischarge(i, j, exchangeDischarge);
}

void CPlaneTwoWaterLevelGauge::SetCellsValue(float x)
{
    lastCellsValue = x;
    // Only the depth update with losses applies cell values.
    if (!plane->qaEnvMinus)
        plane->EnableQaEnvMinus(true);
    CPlaneTwoSimUnit *u = nullptr;
    uint64_t uid = 0;
    for (const CellEntry &e : cells) {
        if (!u || e.uid != uid) {
            uid = e.uid;
            u = plane->FindUnit(uid);
            if (!u) {
                // Removed since the cell was added: nothing to set there.
                u = nullptr;
                continue;
            }
        }
        // Dry cells are set to zero rather than skipped, so a rate from when they were wet does
        // not linger.
        u->cellsValue[e.index] = u->wetFlag[e.index] ? x : 0.0f;
    }
}

CPlaneTwoWaterLevelGauge *CreateWaterLevelGauge(CPlaneTwoSim &plane, int32_t i, int32_t j)
{
    // The plane owns the gauge through a unique_ptr, so the returned pointer stays valid when the
    // vector grows.
    plane.gauges.push_back(std::make_unique<CPlaneTwoWaterLevelGauge>(&plane, i, j));
    CPlaneTwoWaterLevelGauge *g = plane.gauges.back().get();
    g->UpdateWaterLevel();
    return g;
}

} // namespace PlaneTwo
