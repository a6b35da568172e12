// The run-time exchange of the plane-river connection.
#include <algorithm>
#include <cmath>
#include <map>

#include "conn/pr_conn.h"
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

struct RiverCellState {
    float level = 0, depth = 0, q = 0, bed = 0;
    uint8_t wet = 0, code = 0;
};

// A cell without a unit reads as all zeros: dry and with no overflow bits. Where the unit has alt
// values, level, depth and code come from them, while discharge, wetness and bed do not.
RiverCellState ReadRiver(const RiverOne::CRiverOneSim &river, int32_t c)
{
    RiverCellState s;
    const RiverOne::CellRef r = river.Cell(c);
    if (!r.unit)
        return s;
    const RiverOne::RiverStateSet &cur = *r.unit->cur;
    s.level = cur.H[r.j];
    s.depth = cur.h[r.j];
    s.q = cur.Q[r.j];
    s.wet = cur.W[r.j];
    s.bed = r.unit->bed[r.j];
    s.code = r.unit->depthCode[r.j];
    if (r.unit->alt) {
        s.level = r.unit->alt->level[r.j];
        s.depth = r.unit->alt->depth[r.j];
        s.code = r.unit->alt->code[r.j];
    }
    return s;
}

} // namespace

// Sorts the sides into source and receiver and lets the factors' sign carry the direction. With
// crest 1 and hr = 3, hp = 1.5 gives h1 = 2 and h2 = 0.5, so free flow with c = 1.55 * 1.414 =
// 2.19 and h = 2; hp = 2.75 gives h2 = 1.75, so submerged flow with c = 4.03 * 0.5 = 2.02 and h =
// 1.75.
void PRWeir(float hr, float hp, bool riverWet, bool planeWet, float crest, float &c, float &h)
{
    c = 0;
    h = 0;
    bool srcWet, rcvWet;
    float cf, cs;
    if (hr > hp) {
        srcWet = riverWet;
        rcvWet = planeWet;
        cf = 1.55f;
        cs = 4.03f;
    } else {
        srcWet = planeWet;
        rcvWet = riverWet;
        cf = -1.55f;
        cs = -4.03f;
    }
    const float hi = std::max(hr, hp), lo = std::min(hr, hp);
    if (crest >= hi || !srcWet || hi == lo)
        return;
    const float h1 = hi - crest;
    // The level of a dry receiver is not a water level, so it must not drown the weir.
    const float h2 = rcvWet ? lo - crest : 0.0f;
    // The formulas meet where h2 is two thirds of h1: for h1 = 1 both give about 1.55, so the flow
    // does not jump between them.
    if (1.5f * h2 < h1) {
        c = cf * std::sqrt(h1);
        h = h1;
    } else {
        c = cs * std::sqrt(h1 - h2);
        h = h2;
    }
}

// One-way units pour from the river over leveeLevel; two-way units let PRWeir choose the direction
// over crestLevel. Q is positive towards the plane, and the river gets it with the opposite sign.
void CPRConnUnit::Exchange()
{
    const RiverCellState rs = ReadRiver(*river, riverCell);
    const float hr = rs.level;
    const bool over = (rs.code & sideBit) != 0;
    // Called this way, a forced unit has a draw list to itself. Apply calls ExchangeBreach
    // directly instead, so that units on one plane cell share its water. The test comes before
    // enabled, so a disabled unit can still carry breach flow.
    if (breachForced) {
        PRPlaneDraws draws;
        ExchangeBreach(draws);
        return;
    }
    if (!enabled)
        return;
    discharge = 0;
    if (oneway) {
        const float d = hr - leveeLevel;
        if (!(over && d > 0))
            return;
        const float c = 1.55f * overflowCoef * std::sqrt(d);
        const float Q = c * d * openLength;
        discharge = Q;
        river->AddExchangeDischarge(riverCell, -Q);
        // Outside the domain the water still leaves the river, but no plane cell receives it.
        if (inDomain) {
            plane->AddCellDischarge(planeI, planeJ, Q);
            if (Q > 0) {
                // c times head times length is a discharge, so c itself is a velocity and can feed
                // the border velocities. passFraction weights the unit's part.
                const float w = passFraction;
                if (borderX) {
                    borderX->qxBorder += w * dirX * dirX * Q;
                    borderX->uBorder += w * dirX * c;
                }
                if (borderY) {
                    borderY->qyBorder += w * dirY * dirY * Q;
                    borderY->vBorder += w * dirY * c;
                }
            }
        }
        return;
    }
    CPlaneTwoSimUnit *u = PlaneUnit();
    if (!u)
        return;
    const float hp = u->wlev[planeCell];
    const bool wet = u->wetFlag[planeCell] != 0;
    if (!over && !wet)
        return;
    // The river is passed as wet whatever its state, because its overflow bit is checked once the
    // direction is known: flow out of the river needs it, flow back does not.
    float c, h;
    PRWeir(hr, hp, true, wet, crestLevel, c, h);
    if (c == 0)
        return;
    float q = c * h;
    if (q > 0 && !over)
        return;
    if (c > 0) {
        c *= overflowCoef;
        q *= overflowCoef;
    }
    // Bit 2 of the mode holds outflow to openLength and bit 1 does so for return flow; mode 1 thus
    // leaves outflow the full length.
    const float L = ((q > 0 && (overflowSectionMode & 2)) || (q <= 0 && (overflowSectionMode & 1))) ? openLength
                                                                                                     : length;
    const float Q = L * q;
    discharge = Q;
    river->AddExchangeDischarge(riverCell, -Q);
    plane->AddCellDischarge(planeI, planeJ, Q);
    if (Q > 0 && borderX) {
        borderX->qxBorder += passFraction * dirX * Q;
        borderX->uBorder += passFraction * dirX * c;
    }
}

// The pointer goes into the vector, so it is void once another entry is pushed.
float *PRPlaneDraws::Find(int32_t i, int32_t j)
{
    for (Left &e : left)
        if (e.i == i && e.j == j)
            return &e.rate;
    return nullptr;
}

// A depth of 0.5 on a cell of 10 by 10 with a stable step of 2 s gives 0.5 * 100 / 2 = 25 m3/s.
float CPRConnUnit::PlaneSupplyRate() const
{
    const CPlaneTwoSimUnit *u = PlaneUnit();
    const float dt = plane ? (float)plane->GetStableDt() : 0.0f;
    if (!u || !u->validS[planeCell] || !(dt > 0.0f))
        return 0.0f;
    const double depth = std::max(u->curDep[planeCell], 0.0f);
    return (float)(depth * plane->dxD * plane->dyD / dt);
}

// The first unit to draw on a cell enters its supply, and each later one finds what is left. With
// 25 m3/s, a unit asking for 20 leaves 5, and the next one asking for 10 gets 5. Flow towards the
// plane is not limited.
void CPRConnUnit::ExchangeBreach(PRPlaneDraws &draws)
{
    float Q = breachRate * openLength;
    if (Q < 0.0f) {
        // Water back to the river: no more than the cell holds, or the
        // plane would go below empty and the river gain water made on the
        // way. The step the plane takes next is at most its stable step.
        float *left = draws.Find(planeI, planeJ);
        if (!left) {
            draws.left.push_back({planeI, planeJ, PlaneSupplyRate()});
            left = &draws.left.back().rate;
        }
        Q = std::max(Q, -*left);
        *left += Q;
    }
    discharge = Q;
    river->AddExchangeDischarge(riverCell, -Q);
    plane->AddCellDischarge(planeI, planeJ, Q);
}

// Exchanges through a river end in one of four ways: a free fall onto a lower plane, a free fall
// from a higher plane, a weir between two levels, or nothing. Flow out of the river goes into the
// cell beyond the end as Q and U; flow into it goes through AddExchangeDischarge with the cell
// beyond set to zero.
void CPRConnUnitTerminalCell::Exchange()
{
    discharge = 0;
    if (!enabled)
        return;
    const int32_t n = river->CellCount();
    const RiverCellState rs = ReadRiver(*river, riverCell);
    const uint8_t rw = rs.wet;
    const uint8_t pw = plane->GetCellFlag(planeI, planeJ);
    if (!rw && !pw)
        return;
    const float hp = plane->GetCellDepth(planeI, planeJ) + planeGlev;
    const float hr = rs.level;
    const float bed = riverBed;
    const RiverOne::CellRef end = river->Cell(riverCell);
    // The ghost cells beyond the ends live in the river's units too; when the
    // last unit has no room for it, the slot next to the end cell serves.
    auto cellRef = [&](int32_t c) {
        RiverOne::CellRef r = river->Cell(c);
        if (r.unit || (c >= 0 && c < n))
            return r;
        r = end;
        r.j += c < 0 ? -1 : 1;
        return r;
    };
    const RiverOne::CellRef inner = cellRef(innerCell), second = cellRef(secondInnerCell),
                            beyond = cellRef(beyondCell);
    if (!end.unit || !inner.unit || !beyond.unit)
        return;
    // sign turns the river's own discharge into one that is positive out of the river at this end.
    const float qIn = sign * inner.unit->cur->Q[inner.j];
    const RiverOne::CRiverTraverse *sec = river->Section(riverCell);
    // A halo copy of the cell beyond has to be written as well, or the neighbouring unit would
    // keep the old values.
    auto setBeyond = [&](float q, float v) {
        beyond.unit->cur->Q[beyond.j] = q;
        beyond.unit->cur->U[beyond.j] = v;
        int mirror = 0;
        if (RiverOne::CRiverOneSimUnit *h = beyond.unit->HaloOf(beyond.j, mirror)) {
            h->cur->Q[mirror] = q;
            h->cur->U[mirror] = v;
        }
    };
    if (bed >= hp && rw) {
        // The plane's water is below the river bed and cannot hold the river back, so the end cell
        // is set to critical depth for the arriving flow. If that is deeper than the second inner
        // cell, that cell's area is used instead.
        const float hc = sec->GetCriticalDepth(std::max(qIn, 0.0f), river->steadyAlpha);
        float area = sec->GetAreaAtDepth(hc);
        if (second.unit && hc > second.unit->cur->h[second.j])
            area = second.unit->cur->A[second.j];
        setBeyond(inner.unit->cur->Q[inner.j], inner.unit->cur->U[inner.j]);
        end.unit->SetCellByArea(end.j, area);
        plane->AddCellDischarge(planeI, planeJ, qIn);
        discharge = qIn;
    } else if (planeGlev >= hr && pw) {
        // The plane's ground is at or above the river level, so the fall depends on the plane's
        // depth alone. The flow area is limited by both the face and the river section.
        const float d = plane->GetCellDepth(planeI, planeJ);
        const float q = 1.55f * std::sqrt(std::max(d, 0.0f)) * std::min(faceWidth * d, sec->GetAreaAtDepth(hp - bed));
        river->AddExchangeDischarge(riverCell, q);
        setBeyond(0, 0);
        plane->AddCellDischarge(planeI, planeJ, -q);
        discharge = -q;
    } else if ((rw && hp < hr) || (pw && hr < hp)) {
        float c, h;
        PRWeir(hr, hp, rw != 0, pw != 0, crestLevel, c, h);
        const float q = c * h;
        if (q > 0) {
            const float qb = sec->GetArea() * c;
            setBeyond(sign * qb, sign * c);
            plane->AddCellDischarge(planeI, planeJ, qb);
            discharge = qb;
        } else {
            const float Q = c * std::min(faceWidth * h, sec->GetAreaAtDepth(hp - bed));
            river->AddExchangeDischarge(riverCell, -Q);
            setBeyond(0, 0);
            plane->AddCellDischarge(planeI, planeJ, Q);
            discharge = Q;
        }
    } else {
        setBeyond(0, 0);
    }
    if (crossesUnits)
        river->haloResync = 1;
}

// Groups the enabled units by river cell and, if two-way, by plane cell too, so that
// RebuildActiveUnits tests each cell once. Entries hold offsets into indexStorage, because
// pointers would break as it grows. It must run again whenever enabled or onewayRToP changes.
void CPRConn::BuildUnitIndexes()
{
    for (auto &u : units)
        if (u->inDomain)
            u->oneway = onewayRToP;
    riverCellIndex.clear();
    planeCellIndex.clear();
    // Makes the next rebuild look up the plane units afresh, as planeCellUnits must match
    // planeCellIndex entry for entry.
    planeCellUnitsOn = nullptr;
    indexStorage.clear();
    std::map<int32_t, std::vector<CPRConnUnit *>> byRiver;
    std::map<std::pair<uint64_t, int32_t>, std::vector<CPRConnUnit *>> byPlane;
    for (auto &up : units) {
        CPRConnUnit *u = up.get();
        if (!u->enabled)
            continue;
        byRiver[u->riverCell].push_back(u);
        if (!u->oneway)
            byPlane[{PlaneTwo::PlaneTwoUnitUid(u->planeI, u->planeJ), u->planeCell}].push_back(u);
    }
    for (auto &[cell, list] : byRiver) {
        riverCellIndex.push_back({cell, indexStorage.size(), (int32_t)list.size()});
        indexStorage.insert(indexStorage.end(), list.begin(), list.end());
    }
    for (auto &[key, list] : byPlane) {
        planeCellIndex.push_back(
            {key.first, key.second, list[0]->planeI, list[0]->planeJ, indexStorage.size(), (int32_t)list.size()});
        indexStorage.insert(indexStorage.end(), list.begin(), list.end());
    }
}

// Collects the units that may carry water until the next rebuild: forced ones first, then those on
// overflowing river cells, then two-way ones on wet plane cells. The active mark keeps a unit
// found twice from exchanging twice, so the caller must clear marks and list together beforehand.
void CPRConn::RebuildActiveUnits()
{
    auto activate = [&](CPRConnUnit *u) {
        if (u->active)
            return;
        u->active = 1;
        activeUnits.push_back(u);
    };
    for (auto &u : units)
        u->discharge = 0;
    for (auto &u : units)
        if (u->breachForced && (u->enabled || u->overflowSectionMode != 0))
            activate(u.get());
    if (river->anyOverflow == 1) {
        const uint8_t *codes = river->GetDepthCode();
        for (const PRRiverCellEntry &e : riverCellIndex) {
            const uint8_t code = codes[e.cell];
            if (!(code & 2))
                continue;
            for (int32_t k = 0; k < e.count; ++k) {
                CPRConnUnit *u = indexStorage[e.first + (size_t)k];
                if (code & (u->isRight ? 8 : 4))
                    activate(u);
            }
        }
    }
    if (onewayRToP == 0 && plane->activeUnitCount > 0) {
        if (planeCellUnitsOn != plane || planeCellUnitsGeneration != plane->unitGeneration) {
            planeCellUnits.clear();
            for (const PRPlaneCellEntry &e : planeCellIndex)
                planeCellUnits.push_back(plane->FindUnit(e.unitUid));
            planeCellUnitsOn = plane;
            planeCellUnitsGeneration = plane->unitGeneration;
        }
        for (size_t n = 0; n < planeCellIndex.size(); ++n) {
            const PRPlaneCellEntry &e = planeCellIndex[n];
            CPlaneTwoSimUnit *pu = planeCellUnits[n];
            if (!pu || !pu->IsActiveForExchange() || pu->wetFlag[e.cell] != 1)
                continue;
            for (int32_t k = 0; k < e.count; ++k)
                activate(indexStorage[e.first + (size_t)k]);
        }
    }
}

// Books the volume of the step just done, settles the next step length and renews the active units
// when due. The first call also disables units on plane cells that are no longer valid, before the
// indexes are built, since these leave out disabled units.
void CPRConn::AdvanceTo(double t)
{
    const double prev = time;
    time = t;
    if (!enable || !river || !plane)
        return;
    if (!started) {
        started = 1;
        for (auto &u : units) {
            if (!u->enabled || !u->inDomain)
                continue;
            int32_t c;
            CPlaneTwoSimUnit *pu = plane->GetOrCreateUnit(PlaneTwo::PlaneTwoUnitUid(u->planeI, u->planeJ));
            c = PlaneTwo::PlaneTwoCellIndexInUnit(u->planeI, u->planeJ);
            if (pu->validS[c] == 0) {
                u->enabled = 0;
                const double x0 = u->planeI * plane->dxD, y0 = u->planeJ * plane->dyD;
                DrawRect(x0 + 0.1 * plane->dxD, y0 + 0.1 * plane->dyD, x0 + 0.9 * plane->dxD,
                         y0 + 0.9 * plane->dyD, 0);
                DrawCross(x0 + 0.1 * plane->dxD, y0 + 0.1 * plane->dyD, x0 + 0.9 * plane->dxD,
                          y0 + 0.9 * plane->dyD);
            }
        }
        for (int k = 0; k < terminalCount; ++k) {
            CPRConnUnitTerminalCell &tc = *terminals[k];
            CPlaneTwoSimUnit *pu = plane->GetOrCreateUnit(PlaneTwo::PlaneTwoUnitUid(tc.planeI, tc.planeJ));
            const int32_t c = PlaneTwo::PlaneTwoCellIndexInUnit(tc.planeI, tc.planeJ);
            if (pu->validS[c] == 0 && !(pu->cellCode[c] & 8))
                tc.enabled = 0;
        }
        BuildUnitIndexes();
    }
    // Both models are asked for the smaller of the two stable steps, so 2 s and 5 s give 2 s in
    // each.
    plane->dtRequest = kFloatMax;
    river->dtRequest = kFloatMax;
    const float m = (float)std::min(plane->GetStableDt(), river->GetStableDt());
    river->dtRequest = std::min(m, river->dtRequest);
    plane->dtRequest = std::min(m, plane->dtRequest);
    // An interval of 0 renews the links on each call; with 5 and a last update at 10 the next
    // comes at t = 15.
    const bool update = lastLinkUpdate + linkUpdateInterval <= t;
    for (CPRConnUnit *u : activeUnits) {
        // The discharge of the last Apply is summed before it is cleared for the rebuild.
        u->sumQa += (double)u->discharge * (t - prev);
        if (update) {
            u->discharge = 0;
            u->active = 0;
        }
    }
    // The terminal cells' exchanged volume, summed like the units'.
    for (int k = 0; k < terminalCount; ++k)
        terminals[k]->sumQa += (float)((double)terminals[k]->discharge * (t - prev));
    if (update) {
        activeUnits.clear();
        RebuildActiveUnits();
        lastLinkUpdate = t;
    }
}

// Passes each breach's range and rate on to the side units it covers, then reports river and plane
// conditions back to the breach. Units are only touched when the range, rate or open state
// changes; the report is made on each call.
void CPRConn::ProcessBreaches(PRLeveeAttachment &a)
{
    if (!a.levee || !a.links || !a.sideUnits || a.sideUnits->size() < 2)
        return;
    PRSideUnitList &list = *a.sideUnits;
    // The length of entry k needs the start of entry k + 1, so the last entry only closes the
    // list.
    const int hi = (int)list.size() - 2;
    for (PRBreachLink &link : *a.links) {
        LeveeOne::CBreach &b = *link.breach;
        const double from = b.from, to = b.to;
        const float rate = (float)b.qPerMetre;
        const uint8_t open = (b.breached == 1 || b.qPerMetre != 0) ? 1 : 0;
        if (open != link.lastOpen || from != link.lastFrom || to != link.lastTo || rate != link.lastRate) {
            // A link that was never open has no range to release.
            if (link.lastOpen || link.lastFrom != 0 || link.lastTo != 0 || link.lastRate != 0) {
                for (int k = link.firstIndex; k <= link.lastIndex; ++k) {
                    CPRConnUnit *u = list[(size_t)k].unit;
                    // Units of the old range stay forced with no length and no rate, so they pass
                    // nothing and do not go back to overflow.
                    u->breachForced = 1;
                    u->openLength = 0;
                    u->breachRate = 0;
                }
            }
            if (open) {
                link.firstIndex = std::clamp(FindSideUnit(&list, from, link.firstIndex), 0, hi);
                link.lastIndex = std::clamp(FindSideUnit(&list, to, link.lastIndex), 0, hi);
                const float angle = b.flowAngle;
                for (int k = link.firstIndex; k <= link.lastIndex; ++k) {
                    CPRConnUnit *u = list[(size_t)k].unit;
                    const double s0 = list[(size_t)k].start, s1 = list[(size_t)k + 1].start;
                    double len;
                    // With starts at 0, 10, 20 and 30 and a breach from 5 to 25, the three units
                    // get 5, 10 and 5. The case of a single unit below also cuts off a part that
                    // lies before its start.
                    if (k == link.firstIndex)
                        len = std::min(to, s1) - from;
                    else if (k == link.lastIndex)
                        len = to - std::max(s0, from);
                    else
                        len = s1 - s0;
                    if (k == link.firstIndex && k == link.lastIndex)
                        len = std::min(to, s1) - std::max(from, s0);
                    u->breachRate = rate;
                    u->breachForced = 1;
                    u->openLength = (float)std::max(len, 0.0);
                    // Only angles from 0 to a right angle are taken; otherwise the unit keeps its
                    // direction.
                    if (angle >= 0.0f && angle <= 1.5707964f)
                        u->SetFlowDirection(angle);
                }
            }
            link.lastOpen = open;
            link.lastFrom = from;
            link.lastTo = to;
            link.lastRate = rate;
        }
        const CPRConnUnit &u = *link.breachUnit;
        const RiverCellState rs = ReadRiver(*river, u.riverCell);
        b.riverBed = rs.bed;
        b.riverWlev = rs.level;
        b.riverWet = rs.wet;
        b.riverQ = rs.q;
        if (CPlaneTwoSimUnit *pu = u.PlaneUnit()) {
            b.planeWlev = pu->wlev[u.planeCell];
            b.planeWet = (pu->wetFlag[u.planeCell] == 1 && b.planeWlev > b.planeGlev) ? 1 : 0;
        } else {
            b.planeWlev = u.planeGlev;
            b.planeWet = 0;
        }
    }
}

// Breaches come first so that the units use the current rates. A unit newly forced here joins
// activeUnits only at the next rebuild, unless it is active already. The draw list starts empty on
// each call.
void CPRConn::Apply()
{
    if (!enable || !river || !plane)
        return;
    ProcessBreaches(leveeRight);
    ProcessBreaches(leveeLeft);
    planeDraws.Clear();
    for (CPRConnUnit *u : activeUnits) {
        if (u->breachForced)
            u->ExchangeBreach(planeDraws);
        else
            u->Exchange();
    }
    for (int k = 0; k < terminalCount; ++k)
        terminals[k]->Exchange();
}

// theta is measured from straight out of the river towards downstream. On a right bank running
// along +x (passAngle 0), theta 0 gives -y and a right angle gives +x. The sign changes on the
// left bank, which is walked upstream.
void CPRConnUnit::SetFlowDirection(float theta)
{
    const float angle = passAngle + (isRight ? theta : -theta) - 1.5707964f;
    dirX = std::cos(angle);
    dirY = std::sin(angle);
    const int32_t bi = planeI + offsetI, bj = planeJ + offsetJ;
    // The flow crosses the cell's far face when it heads towards +x and the near one otherwise; y
    // works alike. Each border is added before it is looked up, so that there is one to find.
    const int32_t ix = bi + (dirX > 0 ? 1 : 0);
    plane->AddAngledBorder(ix, bj, 2);
    borderX = plane->FindAngledBorder(ix, bj, 2);
    const int32_t jy = bj + (dirY > 0 ? 1 : 0);
    plane->AddAngledBorder(bi, jy, 4);
    borderY = plane->FindAngledBorder(bi, jy, 4);
}

} // namespace Flowcore
