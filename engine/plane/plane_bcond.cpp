// Plane boundary conditions: cell setters, registration, edge neighbours and
// the angled border.
#include "plane/plane_bcond.h"

#include "plane/plane_sim.h"

namespace PlaneTwoBCond {

using namespace PlaneTwo;

namespace {

// Writes boundary values into the 32 by 32 unit arrays and registers the conditions that do so.
// SetCell and SetWetFlag store a value in its own unit and then in the halo copies that HaloCopies
// lists for the requested reach. RegisterBCond ties a condition to its unit and cell, and
// AddAngledBorder builds on it, keeping one border per cell and creating the neighbours that hold
// copies. During a step, BeforeStep takes the border flow out of the current arrays and MidStep
// puts it back.
float *ArrayOf(CPlaneTwoSimUnit &u, Array a)
{
    switch (a) {
    case Array::Wlev: return u.wlev;
    case Array::CurU: return u.curU;
    case Array::CurQx: return u.curQx;
    case Array::CurV: return u.curV;
    case Array::CurQy: return u.curQy;
    case Array::NextDep: return u.nextDep;
    case Array::NextU: return u.nextU;
    case Array::NextQx: return u.nextQx;
    case Array::NextV: return u.nextV;
    case Array::NextQy: return u.nextQy;
    }
    return u.wlev;
}

struct HaloCopy {
    int neighbour;
    int32_t cell;
};

// The halo copies of interior cell c in the neighbouring units.
int HaloCopies(int32_t c, Reach reach, HaloCopy out[3])
{
    int n = 0;
    if (reach == Reach::Own)
        return 0;
    // Interior rows and columns run from 1 to 30, and 0 and 31 are halo. Row 30 appears as row 0
    // of the north unit, hence c - 960, and column 1 as column 31 of the west unit, hence c + 30.
    // A corner cell has at most three copies, which is what out can hold.
    const int32_t row = c / 32, col = c % 32;
    if (row == 30)
        out[n++] = {kNbN, c - 960};
    else if (row == 1)
        out[n++] = {kNbS, c + 960};
    if (col == 30)
        out[n++] = {kNbE, c - 30};
    else if (col == 1)
        out[n++] = {kNbW, c + 30};
    if (reach == Reach::Corners) {
        if (c == 990)
            out[n++] = {kNbNE, 0};
        else if (c == 961)
            out[n++] = {kNbNW, 31};
        else if (c == 62)
            out[n++] = {kNbSE, 992};
        else if (c == 33)
            out[n++] = {kNbSW, 1023};
    }
    return n;
}

bool IsCornerCell(int32_t c) { return c == 33 || c == 62 || c == 961 || c == 990; }

} // namespace

void SetCell(CPlaneTwoSimUnit &u, int32_t c, Array a, float value, Reach reach)
{
    ArrayOf(u, a)[c] = value;
    HaloCopy copies[3];
    const int n = HaloCopies(c, reach, copies);
    // Neighbours that do not exist are skipped, so they must be created beforehand if they are to
    // receive the value.
    for (int k = 0; k < n; ++k)
        if (CPlaneTwoSimUnit *nb = u.neighbours[copies[k].neighbour])
            ArrayOf(*nb, a)[copies[k].cell] = value;
}

void SetWetFlag(CPlaneTwoSimUnit &u, int32_t c, uint8_t value, Reach reach)
{
    u.wetFlag[c] = value;
    HaloCopy copies[3];
    const int n = HaloCopies(c, reach, copies);
    for (int k = 0; k < n; ++k)
        if (CPlaneTwoSimUnit *nb = u.neighbours[copies[k].neighbour])
            nb->wetFlag[copies[k].cell] = value;
}

Reach ReachOf(int32_t c, bool corners)
{
    // Tested first because corner cells would also pass the edge test below.
    if (IsCornerCell(c))
        return corners ? Reach::Corners : Reach::Edges;
    const int32_t row = c / 32, col = c % 32;
    return (row == 1 || row == 30 || col == 1 || col == 30) ? Reach::Edges : Reach::Own;
}

uint8_t PlaneTwoEdgeFlags(int32_t c)
{
    const int32_t col = c % 32;
    uint8_t f = 0;
    // The bounds shut out halo cells in the same column, such as 30 and 1022. Cell 62 collects 1,
    // 0x40 and 0x80, that is 0xC1.
    if (col == 30 && c >= 62 && c <= 990)
        f |= 1;
    else if (col == 1 && c >= 33 && c <= 961)
        f |= 0x10;
    if (c >= 961 && c <= 990)
        f |= 4;
    else if (c >= 33 && c <= 62)
        f |= 0x40;
    if (c == 33)
        f |= 0x20;
    else if (c == 62)
        f |= 0x80;
    else if (c == 961)
        f |= 8;
    else if (c == 990)
        f |= 2;
    return f;
}

// ---------------------------------------------------------------------------
// Angled border

void CAngledBorder::Prepare()
{
    reachU = ReachOf(cell, diagonal);
    reachV = ReachOf(cell, true);
}

void CAngledBorder::BeforeStep()
{
    // The depth update sees no flow through the border faces; the connection
    // moves that water through cellDischarge.
    if (uBorder != 0.0f && (faces & 2)) {
        unit->Rearm();
        SetCell(*unit, cell, Array::CurU, 0.0f, reachU);
        SetCell(*unit, cell, Array::CurQx, 0.0f, reachU);
    }
    if (vBorder != 0.0f && (faces & 4)) {
        unit->Rearm();
        SetCell(*unit, cell, Array::CurV, 0.0f, reachV);
        SetCell(*unit, cell, Array::CurQy, 0.0f, reachV);
    }
}

// Uses the same conditions as BeforeStep, so what was zeroed there is restored here, provided the
// border values stay unchanged in between. The velocity decides for the discharge too: with
// uBorder at 0, qxBorder is not written.
void CAngledBorder::MidStep()
{
    if (uBorder != 0.0f && (faces & 2)) {
        SetCell(*unit, cell, Array::CurU, uBorder, reachU);
        SetCell(*unit, cell, Array::CurQx, qxBorder, reachU);
    }
    if (vBorder != 0.0f && (faces & 4)) {
        SetCell(*unit, cell, Array::CurV, vBorder, reachV);
        SetCell(*unit, cell, Array::CurQy, qyBorder, reachV);
    }
}

} // namespace PlaneTwoBCond

namespace PlaneTwo {

using PlaneTwoBCond::CAngledBorder;
using PlaneTwoBCond::CBCond;

int32_t CPlaneTwoSim::RegisterBCond(std::unique_ptr<CBCond> bc)
{
    bc->plane = this;
    bc->id = (int32_t)bconds.size();
    CPlaneTwoSimUnit *u = GetOrCreateUnit(PlaneTwoUnitUid(bc->i, bc->j));
    bc->unit = u;
    bc->cell = PlaneTwoCellIndexInUnit(bc->i, bc->j);
    u->Touch();
    ++u->pins;
    bc->dx = dx;
    bc->dy = dy;
    // Prepare may read the unit, cell and cell sizes, so it has to come after these are set.
    bc->Prepare();
    bconds.push_back(std::move(bc));
    // The id was taken as the list size before the push, so it equals the condition's index; bc
    // itself is empty after the move.
    return bconds.back()->id;
}

void CPlaneTwoSim::TouchEdgeNeighbours(uint64_t uid, uint8_t flags)
{
    const int32_t iu = UnitUidI(uid), ju = UnitUidJ(uid);
    auto touch = [&](int32_t a, int32_t b) { GetOrCreateUnit(MakeUnitUid(a, b))->Touch(); };
    if (flags & 0x10)
        touch(iu - 1, ju);
    else if (flags & 1)
        touch(iu + 1, ju);
    if (flags & 0x40)
        touch(iu, ju - 1);
    else if (flags & 4)
        touch(iu, ju + 1);
    // Diagonal units matter only when corner copies are in use. Flags 0xC1 touch the units at +1
    // in i and -1 in j, and with corners also the one diagonal to both.
    if (!Corners())
        return;
    if (flags & 0x20)
        touch(iu - 1, ju - 1);
    else if (flags & 0x80)
        touch(iu + 1, ju - 1);
    else if (flags & 8)
        touch(iu - 1, ju + 1);
    else if (flags & 2)
        touch(iu + 1, ju + 1);
}

int32_t CPlaneTwoSim::AddAngledBorder(int32_t i, int32_t j, uint8_t faces)
{
    // Casting j through uint32_t keeps a negative index from spreading its sign over the half that
    // holds i.
    const uint64_t key = ((uint64_t)(uint32_t)i << 32) | (uint32_t)j;
    auto it = angledBorders.find(key);
    if (it != angledBorders.end()) {
        // A second call for the same cell merges its faces into the existing border and returns
        // the old id.
        it->second->faces |= faces;
        it->second->Prepare();
        return it->second->id;
    }
    auto bc = std::make_unique<CAngledBorder>();
    bc->i = i;
    bc->j = j;
    bc->faces = faces;
    bc->diagonal = Corners();
    // Taken before the move. The list owns the object on the heap, so this pointer stays valid
    // when the list grows.
    CAngledBorder *raw = bc.get();
    const int32_t index = RegisterBCond(std::move(bc));
    angledBorders[key] = raw;
    TouchEdgeNeighbours(raw->unit->uid, PlaneTwoBCond::PlaneTwoEdgeFlags(raw->cell));
    return index;
}

CAngledBorder *CPlaneTwoSim::FindAngledBorder(int32_t i, int32_t j, uint8_t faces) const
{
    auto it = angledBorders.find(((uint64_t)(uint32_t)i << 32) | (uint32_t)j);
    // One shared face bit is enough: a border with faces 2 is found when asked for 6, but not for
    // 4.
    if (it == angledBorders.end() || !(it->second->faces & faces))
        return nullptr;
    return it->second;
}

} // namespace PlaneTwo
