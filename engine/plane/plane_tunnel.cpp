// Plane tunnels and pumps: water moved between two distant cells.
#include <algorithm>
#include <cmath>

#include "core/callbacks.h"
#include "core/hydraulic_structure.h"
#include "plane/mesh_crossing.h"
#include "plane/plane_bcond.h"
#include "plane/plane_sim.h"

namespace PlaneTwoBCond {

using namespace PlaneTwo;

// Takes back the last transfer before adding the new one, so a steady q does not pile up in
// cellDischarge from call to call. The undo uses the remembered units and cells, not the
// arguments. A negative q moves water from to into from. With q = 0 only the undo happens.
void CTwoCellExchange::Move(CPlaneTwoSimUnit &from, int32_t cf, CPlaneTwoSimUnit &to, int32_t ct, float q)
{
    if (moved != 0.0f) {
        fromUnit->MarkDischargeWritten();
        toUnit->MarkDischargeWritten();
        fromUnit->cellDischarge[fromCell] += moved;
        toUnit->cellDischarge[toCell] -= moved;
    }
    moved = 0.0f;
    if (q == 0.0f)
        return;
    from.MarkDischargeWritten();
    to.MarkDischargeWritten();
    from.cellDischarge[cf] -= q;
    to.cellDischarge[ct] += q;
    moved = q;
    fromUnit = &from, toUnit = &to;
    fromCell = cf, toCell = ct;
}

namespace {

void DrawEnd(const CPlaneTwoSim &plane, int32_t i, int32_t j)
{
    Flowcore::DrawRect((i + 0.05) * plane.dxD, (j + 0.05) * plane.dyD, (i + 0.95) * plane.dxD,
                       (j + 0.95) * plane.dyD, 0x800080);
}

// Reads a.unit without a test, so a must already have its unit; b may still lack one, which counts
// as not valid.
bool StartUpValid(const CBCond &a, const CBCond &b)
{
    return a.unit->validS[a.cell] && b.unit && b.unit->validS[b.cell];
}

// Floors rather than truncates, so negative coordinates land in the right cell: -0.5 cells gives
// -1, where a plain cast would give 0.
int32_t CellOf(double v, double inv) { return (int32_t)std::floor(v * inv); }

} // namespace

// ---------------------------------------------------------------------------
// Tunnel

void CTunnel::Prepare()
{
    // Touched before the partner test, so this unit is marked as used even when the other end has
    // no unit.
    unit->Touch();
    if (!partner->unit)
        return;
    unit->Rearm();
    partner->unit->Rearm();
    cellCopy = cell;
    partner->cellCopy = partner->cell;
    // Water must clear the higher of the two beds: beds at 2.0 and 3.5 give crest 3.5. Both ends
    // get the same value, so it does not matter which is prepared last.
    crest = std::max(unit->glev[cell], partner->unit->glev[partner->cell]);
    partner->crest = crest;
}

// Either end tests both cells, but each disables only itself.
void CTunnel::CheckCells()
{
    if (!StartUpValid(*this, *partner))
        enabled = false;
}

// Rate through the tunnel, positive from this end to the partner and negative the other way.
float CTunnel::Discharge() const
{
    const CPlaneTwoSimUnit &ua = *unit, &ub = *partner->unit;
    const int32_t ca = cell, cb = partner->cell;
    const float etaA = ua.wlev[ca], etaB = ub.wlev[cb];
    const bool wetA = ua.wetFlag[ca] != 0, wetB = ub.wetFlag[cb] != 0;
    if (equationMode == kSluice) {
        BldgZero::FlowResult r = BldgZero::SluiceFormula(crest, crest + height, etaA, wetA, etaB, wetB, 1.55f,
                                                         3.3204f, 2.2579f, 3.4975f);
        return width * r.q;
    }
    const CPlaneTwoSimUnit *src;
    int32_t cs;
    float sign;
    // Only a wet cell with the strictly higher level can give water. Equal levels, or a higher
    // cell that is dry, end in 0.
    if (wetA && etaA > etaB)
        src = &ua, cs = ca, sign = 1.0f;
    else if (wetB && etaB > etaA)
        src = &ub, cs = cb, sign = -1.0f;
    else
        return 0.0f;
    const float dEta = std::fabs(etaA - etaB);
    const float h = src->curDep[cs];
    float q;
    switch (equationMode) {
    case kWeir: {
        // The head is the level difference, but never more than the water standing in the source.
        // Width 2, h 0.5 and dEta 0.25 give 2 * 1.55 * 0.25 * 0.5 = 0.3875.
        const float m = std::min(h, dEta);
        q = width * 1.55f * (m * std::sqrt(m));
        break;
    }
    case kOrifice: q = width * height * 3.54f * std::sqrt(h); break;
    // Both siphon modes end here and differ only in the coefficient that SetTunnelSiphon worked
    // out.
    default: q = width * height * std::sqrt(siphonCoefficient * std::min(dEta, h)); break;
    }
    // A rate against the volume that can leave the cell within the step;
    // a cell at or below the valid depth gives nothing, and never takes.
    const float cap = std::max(h - src->depthValidMin, 0.0f) * src->dx * src->dy / src->dt;
    // For example, 0.101 deep with a valid depth of 0.001, on a 10 x 10 cell with dt 2, can give
    // at most 0.1 * 100 / 2 = 5.
    q = std::min(q, cap);
    // Written as a negated comparison so that a NaN is dropped too.
    if (!(q > 0.0f))
        return 0.0f;
    return sign * q;
}

// Both ends get this call, but the exchange must happen once per step. Whichever end comes first
// does it and sets the partner's skip; the partner then only clears that mark, ready for the next
// step.
void CTunnel::BeforeStep()
{
    if (skip) {
        skip = false;
        return;
    }
    const float q = Discharge();
    // Units are woken only when water moves, so a tunnel at rest does not keep them from idling.
    if (q != 0.0f) {
        unit->Rearm();
        partner->unit->Rearm();
    }
    // Called even for q = 0, since Move must still take back the previous transfer.
    exchange.Move(*unit, cell, *partner->unit, partner->cell, q);
    skip = false;
    partner->skip = true;
}

int32_t AddTunnel(CPlaneTwoSim &plane, double x0, double y0, double x1, double y1, float width, float height)
{
    std::vector<CPoint2<double>> line = {{x0, y0}, {x1, y1}}, pts;
    std::vector<CCoordMesh2::tagCrossFlg> flags;
    // No crossing means both ends lie in one cell; nothing is registered then.
    if (plane.Mesh().CrossPolyline(line, pts, flags, 0.0) == 0)
        return -1;
    auto a = std::make_unique<CTunnel>();
    auto b = std::make_unique<CTunnel>();
    a->i = CellOf(x0, plane.invDxD), a->j = CellOf(y0, plane.invDyD);
    b->i = CellOf(x1, plane.invDxD), b->j = CellOf(y1, plane.invDyD);
    for (CTunnel *t : {a.get(), b.get()}) {
        t->width = width;
        t->height = height;
        t->equationMode = CTunnel::kSluice;
    }
    // Raw links stay good after the moves below, which hand over ownership but leave the objects
    // where they are.
    a->partner = b.get();
    b->partner = a.get();
    // Copied now because a and b are empty once registered.
    const int32_t ai = a->i, aj = a->j, bi = b->i, bj = b->j;
    const int32_t first = plane.RegisterBCond(std::move(a));
    plane.RegisterBCond(std::move(b));
    DrawEnd(plane, ai, aj);
    DrawEnd(plane, bi, bj);
    return first;
}

namespace {

// Null for an index out of range or a condition of another kind; the kind test is what makes the
// static_cast valid.
CTunnel *TunnelAt(CPlaneTwoSim &plane, int32_t index)
{
    if (index < 0 || index >= (int32_t)plane.bconds.size())
        return nullptr;
    CBCond *bc = plane.bconds[index].get();
    return bc->GetKind() == kTunnel ? static_cast<CTunnel *>(bc) : nullptr;
}

} // namespace

bool SetTunnelEquationMode(CPlaneTwoSim &plane, int32_t index, int32_t mode)
{
    CTunnel *t = TunnelAt(plane, index);
    if (mode < 1 || mode > 5 || !t)
        return false;
    t->equationMode = mode;
    return true;
}

bool SetTunnelSiphon(CPlaneTwoSim &plane, int32_t index, float length, bool circular, float diameter,
                     float roughness, float loss)
{
    CTunnel *t = TunnelAt(plane, index);
    if (!t)
        return false;
    t->equationMode = circular ? CTunnel::kCircularSiphon : CTunnel::kBoxSiphon;
    // Hydraulic radius, flow area over wetted perimeter: a quarter of the diameter for a full
    // pipe, w * h / (2 * (w + h)) for a full box. A 2 x 1 box gives 1/3.
    const float r = circular ? diameter / 4.0f : 0.5f * t->width * t->height / (t->width + t->height);
    // Twice gravity over the sum of velocity head, local loss and Manning wall friction, so that
    // Discharge gets the speed as sqrt(coefficient * head). With length 0 and loss 1 it is 19.6133
    // / 2, about 9.81.
    t->siphonCoefficient =
        19.6133f / (1.0f + loss + 78.4532f * (roughness * roughness) * length * std::pow(r, -1.0f / 3.0f) *
                                     (0.25f / r));
    return true;
}

// ---------------------------------------------------------------------------
// Pump

void CPump::Prepare()
{
    unit->Touch();
    // Only the source end holds a series. Its points come in the caller's order, so they are
    // sorted before the rewind.
    if (isSource && !series.points.empty()) {
        series.Sort();
        series.Rewind();
    }
}

void CPump::CheckCells()
{
    if (!StartUpValid(*this, *partner))
        enabled = false;
}

// The source end does all the work; the other end returns at once.
void CPump::BeforeStep()
{
    if (!isSource || !unit->IsActiveForExchange())
        return;
    // The rate that would empty the cell within one step: 0.2 deep on 10 x 10 with dt 4 gives 5.
    const float available = std::max(unit->curDep[cell], 0.0f) * dx * dy / unit->dt;
    float q = series.points.empty() ? constantDischarge : series.value;
    // A negative rate becomes 0, so a pump never runs backwards.
    q = std::min(std::max(q, 0.0f), available);
    // Only the receiver needs waking; the source unit has passed the activity test above.
    if (q > 0.0f)
        partner->unit->Rearm();
    exchange.Move(*unit, cell, *partner->unit, partner->cell, q > 0.0f ? q : 0.0f);
}

int32_t AddPumpTs(CPlaneTwoSim &plane, double x0, double y0, double x1, double y1, const float *pairs,
                  int32_t count)
{
    auto a = std::make_unique<CPump>();
    auto b = std::make_unique<CPump>();
    a->i = CellOf(x0, plane.invDxD), a->j = CellOf(y0, plane.invDyD);
    b->i = CellOf(x1, plane.invDxD), b->j = CellOf(y1, plane.invDyD);
    a->isSource = true;
    b->isSource = false;
    // Null pairs leave the series empty, and BeforeStep then uses constantDischarge.
    for (int32_t k = 0; pairs && k < count; ++k)
        a->series.Append(pairs[2 * k], pairs[2 * k + 1]);
    a->partner = b.get();
    b->partner = a.get();
    const int32_t ai = a->i, aj = a->j, bi = b->i, bj = b->j;
    const int32_t first = plane.RegisterBCond(std::move(a));
    plane.RegisterBCond(std::move(b));
    DrawEnd(plane, ai, aj);
    DrawEnd(plane, bi, bj);
    return first;
}

} // namespace PlaneTwoBCond
