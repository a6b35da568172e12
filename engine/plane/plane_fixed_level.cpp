// Plane fixed water levels: a cell whose level and lower face flows follow
// values the calculation program keeps sending.
#include "plane/plane_bcond.h"
#include "plane/plane_sim.h"

namespace PlaneTwoBCond {

using namespace PlaneTwo;

void CFixedWaterLevel::Prepare()
{
    reach = ReachOf(cell, diagonal);
    if (modeBits != 0) {
        unit->Touch();
        unit->KeepActive();
    }
}

void CFixedWaterLevel::AddRecord(const Record &r)
{
    if (windowState == 0) {
        older = r;
        windowState = 1;
    } else if (windowState == 1) {
        newer = r;
        windowState = 2;
    } else {
        older = newer;
        newer = r;
    }
}

void CFixedWaterLevel::Interpolate(double time)
{
    if (windowState == 0)
        return;
    if (windowState == 1) {
        // One record so far: it holds until the next arrives.
        level = older.level, depth = older.depth, u = older.u, v = older.v;
        return;
    }
    if (!(older.t <= time && time <= newer.t))
        return;
    if (newer.t == older.t) {
        // Two records at one time: the later one counts.
        level = newer.level, depth = newer.depth, u = newer.u, v = newer.v;
        return;
    }
    const double w = (time - older.t) / (newer.t - older.t);
    auto mix = [w](float a, float b) { return (float)(a + (b - a) * w); };
    level = mix(older.level, newer.level);
    depth = mix(older.depth, newer.depth);
    u = mix(older.u, newer.u);
    v = mix(older.v, newer.v);
}

void CFixedWaterLevel::BeforeStep()
{
    if (modeBits & 2) {
        if (u <= 0.0f && unit->glev[cell - 1] >= level) {
            u = 0.0f;
        } else {
            unit->Rearm();
            SetCell(*unit, cell, Array::CurU, u, reach);
            SetCell(*unit, cell, Array::CurQx, depth * u, reach);
            CountFaceFromOutside(cell - 1, depth * u, plane->dyD, unit->gammaU[cell]);
        }
    }
    if (modeBits & 4) {
        // The south cell's ground, as the U face tests the west cell's: the
        // same case turned by 90 degrees behaves the same.
        if (v <= 0.0f && unit->glev[cell - kUnitSide] >= level) {
            v = 0.0f;
        } else {
            unit->Rearm();
            SetCell(*unit, cell, Array::CurV, v, reach);
            SetCell(*unit, cell, Array::CurQy, depth * v, reach);
            CountFaceFromOutside(cell - kUnitSide, depth * v, plane->dxD, unit->gammaV[cell]);
        }
    }
}

// A discharge imposed on a face whose other cell is outside the plane (a
// domain's edge) brings water from nowhere or takes it out of the plane: it
// is the boundary's as much as the water its level puts in.
void CFixedWaterLevel::CountFaceFromOutside(int32_t other, float q, double width, float gamma)
{
    if (unit->validS[other])
        return;
    const double weighed = plane->KernelTable().porousDepths ? (double)(q * gamma) : (double)q;
    tryVolume += weighed * width * unit->dt;
}

// The depth the step computed for the cell gives way to the imposed one:
// the difference is water the boundary puts in or takes out.
void CFixedWaterLevel::SetDepth(float imposed)
{
    tryVolume += ((double)imposed - unit->nextDep[cell]) * plane->dxD * plane->dyD;
    SetCell(*unit, cell, Array::NextDep, imposed, reach);
}

void CFixedWaterLevel::MidStep()
{
    if (!(modeBits & 1))
        return;
    unit->Rearm();
    SetCell(*unit, cell, Array::Wlev, level, reach);
    SetDepth(depth);
    SetWetFlag(*unit, cell, depth >= unit->depthValidMin ? 1 : 0, reach);
}

void CFixedWaterLevel::ApplyToNewState()
{
    CPlaneTwoSimUnit &un = *unit;
    if (keepValues) {
        if (u != 0.0f && (modeBits & 2)) {
            SetCell(un, cell, Array::NextU, u, reach);
            SetCell(un, cell, Array::NextQx, depth * u, reach);
        }
        if (v != 0.0f && (modeBits & 4)) {
            SetCell(un, cell, Array::NextV, v, reach);
            SetCell(un, cell, Array::NextQy, depth * v, reach);
        }
        if (modeBits & 1) {
            SetCell(un, cell, Array::Wlev, level, reach);
            SetDepth(depth);
            SetWetFlag(un, cell, depth >= un.depthValidMin ? 1 : 0, reach);
        }
        return;
    }
    if (u != 0.0f && (modeBits & 2)) {
        SetCell(un, cell, Array::NextU, 0.0f, reach);
        SetCell(un, cell, Array::NextQx, 0.0f, reach);
    }
    if (v != 0.0f && (modeBits & 4)) {
        SetCell(un, cell, Array::NextV, 0.0f, reach);
        SetCell(un, cell, Array::NextQy, 0.0f, reach);
    }
    if (modeBits & 1) {
        SetCell(un, cell, Array::Wlev, restLevel, reach);
        SetDepth(0.0f);
        SetWetFlag(un, cell, 0, reach);
    }
}

int32_t AddFixedWaterLevel(CPlaneTwoSim &plane, int32_t i, int32_t j, float restLevel, uint8_t modeBits,
                           uint8_t keepValues)
{
    auto bc = std::make_unique<CFixedWaterLevel>();
    bc->i = i;
    bc->j = j;
    bc->restLevel = restLevel;
    bc->modeBits = modeBits;
    bc->keepValues = keepValues != 0;
    bc->diagonal = plane.LinksDiagonals();
    CFixedWaterLevel *raw = bc.get();
    const int32_t index = plane.RegisterBCond(std::move(bc));
    plane.TouchEdgeNeighbours(raw->unit->uid, PlaneTwoEdgeFlags(raw->cell));
    return index;
}

void UpdateFixedWaterLevel(CPlaneTwoSim &plane, int32_t index, double t, float level, float depth, float u,
                           float v)
{
    // The index is trusted, but a wrong one must not write into another kind.
    if (index < 0 || index >= (int32_t)plane.bconds.size() ||
        plane.bconds[index]->GetKind() != kFixedWaterLevel)
        return;
    static_cast<CFixedWaterLevel &>(*plane.bconds[index]).AddRecord({t, level, depth, u, v});
}

} // namespace PlaneTwoBCond
