/*
 * Links a river to the cells of a plane, along its banks and at its two ends, and prepares those
 * links before a run. SetSims and the choice of river line come first; Configurate then builds the
 * end cells and the bank units, applies the overflow sections and draws the result. The units are
 * stored with the right bank first, and the bank lists made from them, ordered by distance along
 * the river, serve both overflow sections and levee breaches. A levee can therefore be configured
 * only after Configurate has built the units of its bank.
 */
#include "conn/pr_conn.h"

#include <algorithm>
#include <cmath>

#include "core/callbacks.h"
#include "core/kinds.h"
#include "levee/levee_sim.h"
#include "plane/plane_bcond.h"
#include "plane/plane_sim.h"
#include "plane/plane_unit.h"
#include "river/river_sim.h"

namespace Flowcore {

using PlaneTwo::CPlaneTwoSimUnit;

namespace {

// Returns the plane unit that holds cell (i, j), creating it when needed, and puts the cell's
// index within that unit into cell.
CPlaneTwoSimUnit *UnitOf(PlaneTwo::CPlaneTwoSim &plane, int32_t i, int32_t j, int32_t &cell)
{
    CPlaneTwoSimUnit *u = plane.GetOrCreateUnit(PlaneTwo::PlaneTwoUnitUid(i, j));
    cell = PlaneTwo::PlaneTwoCellIndexInUnit(i, j);
    return u;
}

// Marks a unit as in use by clearing its untouched flag, unless the unit has no valid cell.
void TouchUnit(CPlaneTwoSimUnit *u)
{
    if (!(u->flags & PlaneTwo::kUnitNoValidCell))
        u->flags &= (uint8_t)~PlaneTwo::kUnitUntouched;
}

} // namespace

CPRConn::CPRConn() = default;
CPRConn::~CPRConn() = default;

uint8_t CPRConn::GetKind() const { return kKindPRConn; }
int CPRConn::GetSim0Id() const { return river ? river->GetId() : -1; }
int CPRConn::GetSim1Id() const { return plane ? plane->GetId() : -1; }

// A simulation of the wrong kind, or null, is stored as null and gives false. Configurate then
// does nothing, and the id getters return -1 for that side.
bool CPRConn::SetSims(CBaseSim *sim0, CBaseSim *sim1)
{
    river = sim0 && sim0->GetKind() == kKindRiverSim ? static_cast<RiverOne::CRiverOneSim *>(sim0) : nullptr;
    plane = sim1 && sim1->GetKind() == kKindPlaneSim ? static_cast<PlaneTwo::CPlaneTwoSim *>(sim1) : nullptr;
    return river != nullptr && plane != nullptr;
}

// Value 0 gives the river a width with units on both banks. Value 1 uses the centre line as a
// single set of units stored as the right side. Other values leave the three switches as they
// were, and Configurate builds their units by faces.
void CPRConn::SetExpressionOfRiverLine(int32_t e)
{
    expressionOfRiverLine = e;
    if (e == 0) {
        enableRiverWidth = 1;
        lateralRight = 1;
        lateralLeft = 1;
    } else if (e == 1) {
        enableRiverWidth = 0;
        lateralRight = 1;
        lateralLeft = 0;
    }
}

// Finds the unit once and keeps the answer, including a null one, until the plane or its
// unitGeneration changes. Code that adds or removes plane units must therefore change
// unitGeneration, or a stale pointer is returned.
PlaneTwo::CPlaneTwoSimUnit *CPRConnUnit::PlaneUnit() const
{
    if (!plane)
        return nullptr;
    if (planeUnitSeenOn != plane || planeUnitSeenGeneration != plane->unitGeneration) {
        planeUnitSeen = plane->FindUnit(PlaneTwo::PlaneTwoUnitUid(planeI, planeJ));
        planeUnitSeenOn = plane;
        planeUnitSeenGeneration = plane->unitGeneration;
    }
    return planeUnitSeen;
}

// Closes a cell and its four faces. The far faces are stored as the U face of cell (i + 1, j) and
// the V face of cell (i, j + 1), which may lie in other units, so each is looked up separately.
void CPRConn::CloseCell(int32_t i, int32_t j)
{
    int32_t c;
    CPlaneTwoSimUnit *u = UnitOf(*plane, i, j, c);
    u->validS[c] = 0;
    u->validU[c] = 0;
    u->validV[c] = 0;
    TouchUnit(u);
    u = UnitOf(*plane, i + 1, j, c);
    u->validU[c] = 0;
    TouchUnit(u);
    u = UnitOf(*plane, i, j + 1, c);
    u->validV[c] = 0;
    TouchUnit(u);
    plane->cellsChanged = true;
}

// Fills one bank unit between a river cell and a plane cell. With a non-zero offset it also closes
// the plane cell under the bank point, so building a unit changes the plane.
void CPRConnUnit::Construct(CPRConn &conn, int32_t k, int32_t cellNo, uint8_t right, double start, int32_t i,
                            int32_t j, float len, int32_t offI, int32_t offJ, CPoint2<double> bank,
                            CPoint2<double> corner)
{
    key = k;
    river = conn.river;
    riverCell = cellNo;
    isRight = right;
    startDistance = start;
    plane = conn.plane;
    planeI = i;
    planeJ = j;
    length = len;
    offsetI = (int8_t)-offI;
    offsetJ = (int8_t)-offJ;
    bankPoint = bank;
    cellCorner = corner;
    openLength = len;
    overflowCoef = 1.0f;
    discharge = 0;
    sumQa = 0;
    breachRate = 0;
    borderX = borderY = nullptr;
    enabled = 1;
    active = 0;
    oneway = 1;
    overflowSectionMode = 0;
    breachForced = 0;

    CPlaneTwoSimUnit *u = UnitOf(*plane, i, j, planeCell);
    planeGlev = u->glev[planeCell];
    const RiverOne::CellRef ref = river->Cell(riverCell);
    riverBed = ref.unit ? ref.unit->bed[ref.j] : river->Section(riverCell)->GetBedElevation();
    inDomain = (u->cellCode[planeCell] & 8) == 0;
    oneway = inDomain ? 0 : 1;
    if (inDomain && (offI != 0 || offJ != 0)) {
        TouchUnit(u);
        // Floor turns the bank point into a cell index: x = 25 on 10 m cells is cell 2.
        conn.CloseCell((int32_t)std::floor(bank.x * plane->invDxD), (int32_t)std::floor(bank.y * plane->invDyD));
    }
    const RiverOne::CRiverTraverse *sec = river->Section(riverCell);
    leveeLevel = riverBed + (isRight ? sec->GetLeveeHeight2() : sec->GetLeveeHeight1());
    overflowCoef = sec->GetSideOverFlowCoef();
    sideBit = isRight ? 8 : 4;
    // Water must pass the higher of levee top and ground. A bed of 10 with a levee height of 4
    // gives 14, but a ground level of 15 raises the crest to 15.
    crestLevel = std::max(leveeLevel, planeGlev);
    // The cell may have been closed just now: read it again.
    u = UnitOf(*plane, i, j, planeCell);
    if (inDomain && u->validS[planeCell] == 0)
        enabled = 0;
    if (length < 0.01f)
        enabled = 0;
}

// Sets up the link at one river end. For the last cell of a 100-cell river, cell 99, the
// neighbours are 100 beyond and 98 and 97 inside, with sign +1; at cell 0 they are -1, 1 and 2,
// with sign -1.
void CPRConnUnitTerminalCell::Construct(CPRConn &conn, int32_t cellNo, int32_t i, int32_t j, uint8_t axis)
{
    river = conn.river;
    plane = conn.plane;
    riverCell = cellNo;
    const int32_t n = river->CellCount();
    const bool atStart = cellNo == 0;
    beyondCell = atStart ? -1 : n;
    innerCell = atStart ? 1 : n - 2;
    secondInnerCell = atStart ? 2 : n - 3;
    const RiverOne::CellRef end = river->Cell(cellNo);
    riverBed = end.unit ? end.unit->bed[end.j] : river->Section(cellNo)->GetBedElevation();
    // The +1 moves the beyond cell -1 to position 0, so the cast to an unsigned type never sees a
    // negative number.
    auto unitOf = [&](int32_t c) { return (size_t)((c + 1) / RiverOne::kUnitCells); };
    const size_t home = unitOf(cellNo);
    crossesUnits = (unitOf(beyondCell) != home || unitOf(innerCell) != home || unitOf(secondInnerCell) != home)
                       ? 1
                       : 0;
    sign = atStart ? -1.0f : 1.0f;
    planeI = i;
    planeJ = j;
    faceWidth = axis ? plane->dx : plane->dy;
    int32_t c;
    CPlaneTwoSimUnit *u = UnitOf(*plane, i, j, c);
    planeGlev = u->glev[c];
    crestLevel = std::max(planeGlev, riverBed);
    enabled = 1;
}

void CPRConn::CreateTerminalCell(uint8_t end, int32_t i, int32_t j, uint8_t axis)
{
    // There is room for two terminals, so further requests are ignored.
    if (terminalCount >= 2)
        return;
    const int32_t cellNo = end == 1 ? 0 : river->CellCount() - 1;
    auto t = std::make_unique<CPRConnUnitTerminalCell>();
    t->Construct(*this, cellNo, i, j, axis);
    const RiverOne::MapPoint p = river->centres[(size_t)cellNo];
    DrawLine(p.x, p.y, (i + 0.5) * plane->dxD, (j + 0.5) * plane->dyD, 0xffff);
    terminals[terminalCount++] = std::move(t);
}

// Lists one bank's units by rising start distance. The right bank is read from the front of units
// and the left bank from the back, each stopping at the first unit of the other bank, so the left
// units must be stored in falling distance. The entries point into units and become invalid when
// those units are destroyed. Null means that no units exist at all.
std::unique_ptr<PRSideUnitList> CPRConn::GetSideUnits(uint8_t side) const
{
    if (units.empty())
        return nullptr;
    auto list = std::make_unique<PRSideUnitList>();
    if (side == 1) {
        for (const auto &u : units) {
            if (u->isRight != 1)
                break;
            list->push_back({u->startDistance, u.get(), u->key});
        }
    } else {
        for (auto it = units.rbegin(); it != units.rend(); ++it) {
            if ((*it)->isRight != 0)
                break;
            list->push_back({(*it)->startDistance, it->get(), (*it)->key});
        }
    }
    const double last = list->empty() ? 0.0 : list->back().start;
    // The closing entry has no unit and gives the last unit an end: starts 0, 12 and 30 get 40
    // added. A bank without units yields this entry alone, which is why callers test for a size
    // below 2.
    list->push_back({last + 10.0, nullptr, -1});
    return list;
}

// Walks from the hint to the last entry that starts at or before distance. With starts 0, 12, 30
// and 40, distance 15 gives 1, while 45 gives 3, the closing entry without a unit. A distance
// before the first start gives -1. Callers must clamp the result before using its unit.
int CPRConn::FindSideUnit(const PRSideUnitList *list, double distance, int hint)
{
    if (!list || list->empty())
        return -1;
    const int count = (int)list->size();
    int k = std::clamp(hint, 0, std::max(count - 2, 0));
    while (k + 1 < count && (*list)[(size_t)k + 1].start <= distance)
        ++k;
    while (k >= 0 && (*list)[(size_t)k].start > distance)
        --k;
    return k;
}

// Takes the stretch from..to out of the open length of the bank's units. With starts 0, 12, 30 and
// 40, a section from 5 to 35 takes 7 from the first unit and 5 from the third, and closes the
// second completely. Mode 3 also disables units left with no open length; other modes leave them
// enabled.
void CPRConn::ApplyOverflowSection(const PRSideUnitList *list, double from, double to, uint8_t mode)
{
    if (!list || list->size() < 2)
        return;
    // Leaves out the closing entry, so the unit is not null and entry k + 1 exists.
    const int hi = (int)list->size() - 2;
    const int a = std::clamp(FindSideUnit(list, from, 0), 0, hi);
    const int b = std::clamp(FindSideUnit(list, to, a), 0, hi);
    auto cut = [&](int k) {
        CPRConnUnit *u = (*list)[(size_t)k].unit;
        const double s0 = (*list)[(size_t)k].start, s1 = (*list)[(size_t)k + 1].start;
        const double overlap = std::max(0.0, std::min(to, s1) - std::max(from, s0));
        u->openLength -= (float)overlap;
        if (u->openLength < 0.1f) {
            u->openLength = 0;
            if (mode == 3)
                u->enabled = 0;
        }
        u->overflowSectionMode = mode;
    };
    // When the section lies within one unit, it must be cut only once or the overlap would be
    // subtracted twice.
    cut(a);
    if (b != a)
        cut(b);
    for (int k = std::min(a, b) + 1; k < std::max(a, b); ++k) {
        CPRConnUnit *u = (*list)[(size_t)k].unit;
        u->openLength = 0;
        u->overflowSectionMode = mode;
        if (mode == 3)
            u->enabled = 0;
    }
}

// Builds the whole connection in a fixed order: ends, banks, one-way flags, overflow sections,
// drawing. An end without a terminal cell is closed only when the river has a width.
void CPRConn::Configurate()
{
    if (!river || !plane || river->CellCount() < 1)
        return;
    const int32_t n = river->CellCount();
    if (terminalFirst.enabled)
        CreateTerminalCell(1, terminalFirst.i, terminalFirst.j, terminalFirst.axis);
    else if (enableRiverWidth)
        CloseRiverEnd(1);
    if (terminalLast.enabled)
        CreateTerminalCell(0, terminalLast.i, terminalLast.j, terminalLast.axis);
    else if (enableRiverWidth)
        CloseRiverEnd(0);

    // Builds the units of one bank, or of the centre line when the width is off. The lookup table
    // is used only in mode 1 and only if it has rows.
    auto buildSide = [&](uint8_t side) {
        const RiverOne::MapPoint *pts = side == 1 ? (enableRiverWidth ? river->GetCellPoints(1) : river->centres.data())
                                        : river->GetCellPoints(2);
        std::vector<CPoint2<double>> line;
        for (int32_t c = 0; c < n; ++c)
            line.push_back({pts[c].x, pts[c].y});
        std::vector<CCoordMesh2::RiverLineRecord> grid;
        const LookupTable3 &table = side == 1 ? (enableRiverWidth ? river->sideLine2 : river->mainLine)
                                              : river->sideLine1;
        const bool useGrid = riverConnectionMode == 1 && !table.rows.empty();
        if (useGrid)
            for (const LookupRow &r : table.rows)
                grid.push_back({0, r.key, r.a, r.b});
        const auto rl = BuildRiverLine(line, useGrid ? &grid : nullptr, riverConnectionMode == 0);
        if (expressionOfRiverLine == 0)
            BuildUnitsByBankLine(rl, side);
        else
            BuildUnitsByFaces(rl);
    };
    // The right bank must be built before the left, because GetSideUnits expects that order in
    // units.
    if (lateralRight)
        buildSide(1);
    if (lateralLeft)
        buildSide(0);

    // Units outside the domain keep the one-way setting given by Construct.
    for (auto &u : units)
        if (u->inDomain)
            u->oneway = onewayRToP;

    // Runs after both banks are complete, since the lists need all units of a side. Each section
    // lowers openLength further.
    for (uint8_t side : {(uint8_t)1, (uint8_t)0}) {
        for (const RiverOne::OverflowSection &os : river->overflowSections) {
            if (os.flagA != side)
                continue;
            const auto list = GetSideUnits(side);
            ApplyOverflowSection(list.get(), os.from, os.to, river->reverseOverflow != 1 ? 3 : 2);
        }
    }

    FillRiverArea();

    for (auto &u : units) {
        const bool plain = u->enabled && u->overflowSectionMode == 0 && u->inDomain;
        const int32_t colour = plain ? (u->isRight ? 0xc08000 : 0xc04000) : (u->isRight ? 0xc08080 : 0xc04080);
        // The different insets keep the rectangles of both banks visible when they share a plane
        // cell.
        const double f = u->isRight ? 0.05 : 0.10;
        const double x0 = u->planeI * plane->dxD, y0 = u->planeJ * plane->dyD;
        DrawRect(x0 + f * plane->dxD, y0 + f * plane->dyD, x0 + (1 - f) * plane->dxD, y0 + (1 - f) * plane->dyD,
                 colour);
        DrawLine(u->bankPoint.x, u->bankPoint.y, x0 + 0.5 * plane->dxD, y0 + 0.5 * plane->dyD, colour);
    }
}

// Only notes the levee for its bank, replacing an earlier one there. The breaches are linked in
// ConfigurateWithLeveeOneSim.
bool CPRConn::AddLeveeOneSim(CBaseSim *model)
{
    if (!model || model->GetKind() != kKindLeveeSim)
        return false;
    auto *levee = static_cast<LeveeOne::CLeveeOneSim *>(model);
    (levee->IsRight() ? leveeRight : leveeLeft).levee = levee;
    return true;
}

// Ties each breach to the bank unit at its distance. It returns false, leaving the attachment as
// it was, when there are no breaches or no units on that bank. A repeated call replaces the list
// and links.
bool CPRConn::ConfigurateWithLeveeOneSim(LeveeOne::CLeveeOneSim *levee)
{
    if (!levee || levee->breaches.empty())
        return false;
    PRLeveeAttachment &a = levee->binding.right == 1 ? leveeRight : leveeLeft;
    auto side = GetSideUnits(levee->binding.right == 1 ? 1 : 0);
    // The breach links point at side-unit entries: a bank without units
    // cannot carry breaches.
    if (!side || side->size() < 2)
        return false;
    a.levee = levee;
    // The attachment keeps the list because the breach links store indices into it.
    a.sideUnits = std::move(side);
    a.links = std::make_unique<std::vector<PRBreachLink>>();
    const int hi = (int)a.sideUnits->size() - 2;
    int idx = 0;
    for (auto &bp : levee->breaches) {
        LeveeOne::CBreach *b = bp.get();
        // The previous index serves as the hint, which shortens the walk when breaches come in
        // order of distance. Clamping ties a breach beyond either end to the nearest end unit.
        idx = std::clamp(FindSideUnit(a.sideUnits.get(), b->distance, idx), 0, hi);
        PRBreachLink link;
        link.breach = b;
        link.breachUnit = (*a.sideUnits)[(size_t)idx].unit;
        link.breachUnitIndex = idx;
        a.links->push_back(link);
        CPRConnUnit *u = link.breachUnit;
        // A ground level already set on the breach is kept; otherwise it is read from the plane
        // cell.
        if (!b->planeGlevSet) {
            int32_t c;
            CPlaneTwoSimUnit *pu = UnitOf(*plane, u->planeI, u->planeJ, c);
            b->planeGlev = pu->glev[c];
            b->planeGlevSet = 1;
        }
        const double x0 = u->planeI * plane->dxD, y0 = u->planeJ * plane->dyD;
        DrawRect(x0 + 0.1 * plane->dxD, y0 + 0.1 * plane->dyD, x0 + 0.9 * plane->dxD, y0 + 0.9 * plane->dyD, 0x8080);
        Log("Set breach point, riverId=%d, riverSCenter=%lf, isRight=%d, riverSeq=%d, planeX=%lf, planeY=%lf, "
            "planeI=%d, planeJ=%d, planeGlev=%f, breachGlev=%f\n",
            river->riverId, b->distance, (int)u->isRight, u->riverCell, u->planeI * plane->dxD,
            u->planeJ * plane->dyD, u->planeI, u->planeJ, (double)u->planeGlev, (double)b->planeGlev);
    }
    return true;
}

} // namespace Flowcore
