// River boundary conditions: inlet, critical outlet, closed end, lateral
// inflow, confluence and estuary.

#include "river_bcond.h"

#include <algorithm>
#include <cmath>

#include "core/stream.h"

namespace RiverOne {

namespace {

RiverStateSet& Cur(const CellRef& r) { return *r.unit->cur; }
RiverStateSet& New(const CellRef& r) { return *r.unit->nxt; }
CRiverTraverse& Sec(const CellRef& r) { return *r.unit->sections[r.j]; }

// Both helpers go through AtSlot, so a face shared by two units holds the same discharge and
// velocity in each of them.
void SetCurFace(const CellRef& r, float q, float u) {
  AtSlot(r, [q, u](CRiverOneSimUnit& v, int m) {
    v.cur->Q[m] = q;
    v.cur->U[m] = u;
  });
}

void SetNewFace(const CellRef& r, float q, float u) {
  AtSlot(r, [q, u](CRiverOneSimUnit& v, int m) {
    v.nxt->Q[m] = q;
    v.nxt->U[m] = u;
  });
}

}  // namespace

// The sign follows outVolume: an area lowered from 12 to 10 on a 50 m cell counts as +100 m3 taken
// out. A missing unit or a ghost cell counts nothing.
void CBCond::CountImposedArea(const CellRef& r, float before) {
  if (!r.unit || !r.unit->realCell[r.j]) return;
  outVolumeStep += (static_cast<double>(before) - New(r).A[r.j]) * r.unit->cellLength[r.j];
}

// Only a condition on the last cell counts here, so one placed inside the river does not book a
// face that merely joins two cells.
void CBCond::CountOutletFace() {
  if (cell != river->CellCount() - 1 || !next.unit) return;
  outVolumeStep += static_cast<double>(Cur(next).Q[next.j]) * next.unit->dt;
}

// Inflow is subtracted because outVolumeStep is positive for water leaving.
void CBCond::CountInletFace() {
  if (cell != 0 || !at.unit) return;
  outVolumeStep -= static_cast<double>(Cur(at).Q[at.j]) * at.unit->dt;
}

void CBCond::Prepare(int) {
  at = river->Cell(cell);
  previous = river->Cell(cell - 1);
  next = river->Cell(cell + 1);
  afterNext = river->Cell(cell + 2);
}

// ---- inlet

void CInletQTs::Prepare(int unused) {
  CBCond::Prepare(unused);
  PrepareSeries();
}

// Phase 0 imposes the current face, phase 1 the ghost cell's new area, and the last phase the new
// face.
void CInletQTs::Apply(int phase) {
  switch (phase) {
    case 0: {
      const float q = series.Value();
      // Critical values are recomputed only when q moves by more than 0.01 %, such as 0.01 at q =
      // 100. Smaller drifts keep the old appliedQ, so discharge and critical values stay a
      // matching set.
      if (std::fabs(q - appliedQ) > q * 0.0001f) {
        appliedQ = q;
        criticalDepth = Sec(at).GetCriticalDepth(q, alpha);
        criticalArea = Sec(at).GetAreaAtDepth(criticalDepth);
        criticalVelocity = criticalArea > 1e-6f ? q / criticalArea : 0.0f;
      }
      const RiverStateSet& c = Cur(at);
      const float u = c.W[at.j] ? appliedQ / c.A[at.j] : 0.0f;
      // The velocity is capped at the critical one: q = 10 through an area of 4 gives 2.5, but a
      // critical velocity of 2 wins. A dry cell gets 0, which also avoids dividing by its area.
      SetCurFace(at, appliedQ, std::min(criticalVelocity, u));
      break;
    }
    case 1: {
      const RiverStateSet& n = New(at);
      // The ghost cell upstream takes the deeper of the critical state and the first cell's new
      // state.
      previous.unit->SetCellByArea(previous.j,
                                   criticalDepth > n.h[at.j] ? criticalArea : n.A[at.j]);
      CountInletFace();
      break;
    }
    default: {
      const RiverStateSet& n = New(at);
      const float u = n.W[at.j] ? appliedQ / n.A[at.j] : 0.0f;
      SetNewFace(at, appliedQ, std::min(criticalVelocity, u));
      break;
    }
  }
}

// ---- critical-depth outlet

void CSemiperU::Apply(int phase) {
  switch (phase) {
    case 0: {
      const float q = Cur(at).Q[at.j];
      if (std::fabs(q - appliedQ) > q * 0.0001f) {
        appliedQ = q;
        // Reverse flow is treated as zero discharge, while appliedQ keeps the signed value for the
        // change test.
        criticalDepth = Sec(at).GetCriticalDepth(std::max(q, 0.0f), alpha);
        criticalArea = Sec(at).GetAreaAtDepth(criticalDepth);
      }
      break;
    }
    case 1: {
      // The outlet's depth follows the water upstream or stands at the
      // critical depth: what that adds to or takes from the cell leaves
      // through the outlet, with the flow through its far face.
      const RiverStateSet& p = New(previous);
      // Must be read before SetCellByArea overwrites the area, or the imposed change could not be
      // counted.
      const float before = New(at).A[at.j];
      // Takes the shallower of the upstream cell's state and the critical state.
      at.unit->SetCellByArea(at.j, criticalDepth > p.h[previous.j] ? p.A[previous.j] : criticalArea);
      CountImposedArea(at, before);
      CountOutletFace();
      break;
    }
    default: {
      const RiverStateSet& n = New(at);
      // The cell's new discharge and velocity are carried unchanged through the far face.
      SetNewFace(next, n.Q[at.j], n.U[at.j]);
      break;
    }
  }
}

// ---- closed end

void CClosed::Apply(int phase) {
  // The wall is set in both state sets; phase 1 needs nothing, as no area is imposed.
  if (phase == 0) SetCurFace(next, 0.0f, 0.0f);
  if (phase == 2) SetNewFace(next, 0.0f, 0.0f);
}

// ---- lateral inflow

void CInletQaTs::Prepare(int unused) {
  CBCond::Prepare(unused);
  PrepareSeries();
}

void CInletQaTs::Apply(int phase) {
  // The series is added in one phase only, otherwise the inflow would enter several times per
  // sub-step. Adding rather than assigning lets several conditions share a cell.
  if (phase != 0) return;
  const float q = series.Value();
  AtSlot(at, [q](CRiverOneSimUnit& u, int m) { u.lateral[m] += q; });
}

// ---- confluence

void CConfluence::Prepare(int unused) {
  // The base call binds `at`, so it has to come before the bed is read.
  CBCond::Prepare(unused);
  bedElevation = at.unit->bed[at.j];
}

// The mode is chosen in phase 0 and steers the two later phases: 0 is a free outfall at critical
// depth, 1 holds the receiving level, 2 is closed and 3 is forced discharge. With a wet cell and
// its bed at 2, a level of 1.5 gives mode 0. A level of 3 gives mode 1 if the cell stands at 3.4;
// at 2.8 it gives mode 1 only if the receiving side is wet, otherwise mode 2.
void CConfluence::Apply(int phase) {
  const float WL = targetLevel;
  const float zb = bedElevation;
  if (phase == 0) {
    const RiverStateSet& c = Cur(at);
    const float H = c.H[at.j];
    if (type == 3) {
      mode = 3;
    } else if (c.W[at.j] && zb > WL) {
      mode = 0;
    } else if (c.W[at.j] && H >= WL) {
      mode = 1;
    } else {
      mode = receivingWet && H < WL ? 1 : 2;
    }
    switch (mode) {
      case 0:
      case 1: {
        const float q = c.Q[at.j];
        forcedQ = q;
        criticalDepth = Sec(at).GetCriticalDepth(std::max(q, 0.0f), alpha);
        criticalArea = Sec(at).GetAreaAtDepth(criticalDepth);
        SetCurFace(next, q, c.U[at.j]);
        break;
      }
      case 2: SetCurFace(next, 0.0f, 0.0f); break;
      default: SetCurFace(next, forcedQ, forcedU); break;
    }
    return;
  }
  if (phase == 1) {
    // The receiving water's level held on the cell gives it, or takes from
    // it, what the continuity phase did not: that crosses this end too.
    const float before = New(at).A[at.j], nextBefore = next.unit ? New(next).A[next.j] : 0.0f;
    switch (mode) {
      case 0: {
        const RiverStateSet& p = New(previous);
        at.unit->SetCellByArea(at.j,
                               criticalDepth > p.h[previous.j] ? p.A[previous.j] : criticalArea);
        break;
      }
      case 1: {
        // The depth is measured from this cell's bed and given to the neighbour too, so both hold
        // the same depth. A level below the bed becomes depth 0.
        const float d = std::max(WL - zb, 0.0f);
        at.unit->SetCellByDepth(at.j, d, false);
        next.unit->SetCellByDepth(next.j, d, false);
        break;
      }
      case 3: {
        // With no forced discharge the neighbour follows the cell's own new level instead of the
        // receiving one.
        const float level = forcedQ == 0.0f ? New(at).H[at.j] : WL;
        next.unit->SetCellByDepth(next.j, std::max(level - zb, 0.0f), false);
        break;
      }
      default: break;
    }
    // In mode 2 nothing was imposed, so both area counts come to zero.
    CountImposedArea(at, before);
    CountImposedArea(next, nextBefore);
    CountOutletFace();
    return;
  }
  switch (mode) {
    case 0:
    case 1: {
      const RiverStateSet& n = New(at);
      deliveredQ = n.Q[at.j];
      float bound = deliveredQ;
      // With qMax = 5, a discharge of 8 through an area of 4 is delivered as 5 at velocity 1.25.
      if (bound > qMax)
        bound = qMax;
      else if (bound < qMin)
        bound = qMin;
      if (bound != deliveredQ) {
        // The velocity follows the clamped discharge, so the next step's
        // momentum flux matches what was delivered.
        deliveredQ = bound;
        const float a = n.A[at.j];
        SetNewFace(at, bound, a > 0.0f ? bound / a : bound);
      }
      break;
    }
    case 3: deliveredQ = forcedQ; break;
    default: deliveredQ = 0.0f; break;
  }
}

void CConfluence::SaveVar(FlowcoreStream& s) {
  Flowcore::StreamWriter w(s);
  w.U8(receivingWet);
  w.F32(targetLevel);
}

// Reads in the order SaveVar writes. deliveredQ is not stored and stays zero until the next final
// phase sets it.
void CConfluence::LoadVar(FlowcoreStream& s) {
  Flowcore::StreamReader r(s);
  receivingWet = r.U8();
  targetLevel = r.F32();
  deliveredQ = 0.0f;
}

// ---- estuary

void CEstuary::Prepare(int unused) {
  CConfluence::Prepare(unused);
  PrepareSeries();
  // The series must be sorted and rewound before its first value is taken. An empty series leaves
  // targetLevel as it was set.
  if (!series.points.empty()) targetLevel = series.Value();
}

void CEstuary::Apply(int phase) {
  // The level is refreshed before the base class uses it, so a targetLevel set elsewhere lasts
  // only while the series is empty.
  if (!series.points.empty()) targetLevel = series.Value();
  CConfluence::Apply(phase);
}

}  // namespace RiverOne
