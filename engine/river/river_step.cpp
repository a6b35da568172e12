// The river's sub-step: a staggered explicit finite-volume scheme with area
// at cells and discharge at faces, run as parallel phases over the units
// with the halo exchanges and the boundary conditions in between.

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "core/callbacks.h"
#include "core/parallel_grain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

#include "river_bcond.h"
#include "river_sim.h"

namespace RiverOne {

using Flowcore::kErrBelowMinimumDt;
using Flowcore::kErrNotFinite;
using Flowcore::kFloatMax;

namespace {

constexpr uint8_t kCodeOverLevees = 4 | 8;
constexpr int kCodeReject = 3;
constexpr int kCodeMayDouble = 4;

int CombineCodes(int a, int b) {
  if (((a | b) & 3) == 3) return kCodeReject;
  if (a & b & 4) return kCodeMayDouble;
  return 0;
}

}  // namespace

template <class F>
void CRiverOneSim::ForUnits(F&& f) {
  // A river of a few units is stepped sooner by the calling thread.
  if (units.size() <= Flowcore::kRiverUnitsPerTask) {
    for (const auto& unit : units) f(*unit);
    return;
  }
  const auto chunk = [&](const tbb::blocked_range<size_t>& r) {
    for (size_t k = r.begin(); k != r.end(); ++k) f(*units[k]);
  };
  Flowcore::ForkParallelTasks();
  tbb::parallel_for(tbb::blocked_range<size_t>(0, units.size(), Flowcore::kRiverUnitsPerTask),
                    Flowcore::ParallelBody(chunk), partition_);
  Flowcore::JoinParallelTasks();
}

void CRiverOneSim::Advance() {
  // An unconfigured river has no time step to run with.
  if (!configured_) throw kErrBelowMinimumDt;
  if (dtRequest < dt && !(dtRequest < dtMin)) SetDt(dtRequest);
  advanceStart_ = currentTime;
  while (targetTime > currentTime) {
    while (!SubStep()) {
    }
  }
}

void CRiverOneSim::FinishStep() {
  for (auto& u : units) std::fill(std::begin(u->exchange), std::end(u->exchange), 0.0f);
}

// The river steps ahead of the controller and, while it waits for the
// controller to catch up, the connections keep handing over an exchange
// that its steps took only as the rate they started with. Over the part of
// the controller's interval that the river had already run through, the
// difference is owed to the cell and taken in by its next sub-step; a river
// that stepped now assumes the exchange it stepped with.
void CRiverOneSim::SetStepEndTime(double t) {
  const double since = exchangeSince_;
  exchangeSince_ = t;
  const bool stepped = currentTime > advanceStart_;
  const double overlap = std::min(advanceStart_, t) - since;
  if (!(overlap > 0.0) && !stepped) return;
  bool held = exchangeHeld_;
  for (auto& up : units) {
    CRiverOneSimUnit& u = *up;
    for (int i = 1; i <= kUnitCells; ++i) {
      const float e = u.exchange[i];
      if (overlap > 0.0 && e != u.exchangeAssumed[i]) {
        u.exchangeHeld[i] += static_cast<float>(static_cast<double>(e - u.exchangeAssumed[i]) * overlap);
        held = true;
      }
      if (stepped) u.exchangeAssumed[i] = e;
    }
  }
  exchangeHeld_ = held;
}

void CRiverOneSim::HaloSync1() {
  for (size_t k = 1; k < units.size(); ++k) {
    CRiverOneSimUnit& u = *units[k];
    CRiverOneSimUnit& p = *units[k - 1];
    for (auto [to, tj, from, fj] : {std::tuple{&u, 0, &p, kUnitCells},
                                    std::tuple{&p, kUnitSlots - 1, &u, 1}}) {
      to->depthCode[tj] = from->depthCode[fj];
      to->overflow[tj] = from->overflow[fj];
      to->nxt->A[tj] = from->nxt->A[fj];
      to->nxt->h[tj] = from->nxt->h[fj];
      to->nxt->H[tj] = from->nxt->H[fj];
      to->nxt->K[tj] = from->nxt->K[fj];
      to->nxt->W[tj] = from->nxt->W[fj];
    }
  }
}

void CRiverOneSim::HaloSync2() {
  for (size_t k = 1; k < units.size(); ++k) {
    CRiverOneSimUnit& u = *units[k];
    CRiverOneSimUnit& p = *units[k - 1];
    for (auto [to, tj, from, fj] : {std::tuple{&u, 0, &p, kUnitCells},
                                    std::tuple{&p, kUnitSlots - 1, &u, 1}}) {
      to->depthCode[tj] = from->depthCode[fj];
      to->overflow[tj] = from->overflow[fj];
      to->nxt->U[tj] = from->nxt->U[fj];
      to->nxt->Q[tj] = from->nxt->Q[fj];
      to->nxt->h[tj] = from->nxt->h[fj];
      to->nxt->H[tj] = from->nxt->H[fj];
      to->nxt->K[tj] = from->nxt->K[fj];
      to->nxt->W[tj] = from->nxt->W[fj];
    }
  }
}

namespace {

// The halo slots of one unit from its neighbours' end cells: slot 0 mirrors
// the previous unit's last cell, slot 127 the next unit's first. A unit
// writes only its own halo and reads only real cells of its neighbours, so
// every unit can do this in the same parallel pass.
template <class Copy>
void PullHalo(CRiverOneSimUnit& u, Copy copy) {
  if (u.prev) copy(u, 0, *u.prev, kUnitCells);
  if (u.next) copy(u, kUnitSlots - 1, *u.next, 1);
}

void PullHalo1(CRiverOneSimUnit& u) {
  PullHalo(u, [](CRiverOneSimUnit& to, int tj, const CRiverOneSimUnit& from, int fj) {
    to.depthCode[tj] = from.depthCode[fj];
    to.overflow[tj] = from.overflow[fj];
    to.nxt->A[tj] = from.nxt->A[fj];
    to.nxt->h[tj] = from.nxt->h[fj];
    to.nxt->H[tj] = from.nxt->H[fj];
    to.nxt->K[tj] = from.nxt->K[fj];
    to.nxt->W[tj] = from.nxt->W[fj];
  });
}

void PullHalo2(CRiverOneSimUnit& u) {
  PullHalo(u, [](CRiverOneSimUnit& to, int tj, const CRiverOneSimUnit& from, int fj) {
    to.depthCode[tj] = from.depthCode[fj];
    to.overflow[tj] = from.overflow[fj];
    to.nxt->U[tj] = from.nxt->U[fj];
    to.nxt->Q[tj] = from.nxt->Q[fj];
    to.nxt->h[tj] = from.nxt->h[fj];
    to.nxt->H[tj] = from.nxt->H[fj];
    to.nxt->K[tj] = from.nxt->K[fj];
    to.nxt->W[tj] = from.nxt->W[fj];
  });
}

bool NewStateFinite(const CRiverOneSimUnit& u) {
  for (int j = 0; j < kUnitSlots; ++j)
    if (!std::isfinite(u.nxt->Q[j]) || !std::isfinite(u.nxt->A[j])) return false;
  return true;
}

}  // namespace

void CRiverOneSim::PhaseContinuity(CRiverOneSimUnit& u) const {
  const RiverStateSet& c = *u.cur;
  RiverStateSet& n = *u.nxt;
  const float dt = u.dt;
  const float invDt = 1.0f / dt;
  const bool outflowVariant = lateralOutflow != 0;
  for (int i = 1; i <= kUnitCells; ++i) {
    // A held exchange volume enters as a rate over this sub-step.
    const float L = u.lateral[i], E = u.exchange[i] + u.exchangeHeld[i] * invDt;
    float a = 0.0f;
    if (u.realCell[i]) {
      if (outflowVariant && L < 0.0f) {
        a = c.A[i] + (c.Q[i] - c.Q[i + 1] + E) * dt * u.invCellLength[i];
        if (a > 0.0f) a -= std::min(-(dt * u.invCellLength[i] * L), a);
      } else {
        a = c.A[i] + (c.Q[i] - c.Q[i + 1] + L + E) * dt * u.invCellLength[i];
      }
    }
    // A cell that is not wet and gets nothing keeps the film it holds
    // (water below the valid minima, or what drained into it while dry);
    // it is set dry once nothing is left.
    const bool dry = !u.realCell[i] || (c.W[i] == 0 && c.Q[i] <= 0.0f && c.Q[i + 1] >= 0.0f && L <= 0.0f &&
                                        E <= 0.0f && !(a > 0.0f));
    if (dry) {
      u.depthCode[i] = 1;
      n.A[i] = 0.0f;
      n.h[i] = 0.0f;
      n.H[i] = u.bed[i];
      n.K[i] = 0.0f;
      n.W[i] = 0;
      u.overflow[i] = 0;
      if (u.alt) {
        u.alt->code[i] = 1;
        u.alt->depth[i] = 0.0f;
        u.alt->level[i] = u.bed[i];
        u.alt->overflow[i] = 0;
      }
      continue;
    }
    if (c.W[i] == 0 && a == c.A[i]) {
      // A film that nothing reaches or leaves stays as it is.
      n.A[i] = a;
      n.h[i] = c.h[i];
      n.H[i] = c.H[i];
      n.K[i] = c.K[i];
      n.W[i] = 0;
      continue;
    }
    if (!std::isfinite(a)) throw kErrNotFinite;
    CRiverTraverse& s = *u.sections[i];
    const uint8_t code = s.SetArea(a);
    u.depthCode[i] = code;
    n.A[i] = a;
    n.h[i] = s.GetDepth();
    n.H[i] = s.GetWaterLevel();
    n.K[i] = s.GetFrictionCoef();
    n.W[i] = u.Wet(n.h[i], a) ? 1 : 0;
    u.overflow[i] = outflowVariant ? ((code & kCodeAboveTable) ? 1 : 0)
                                   : ((code & kCodeOverLevees) ? 1 : 0);
  }
}

namespace {

// X = U^2 times the upwind new area of the face at local i of unit u.
float MomentumFlux(const CRiverOneSimUnit& u, int i) {
  const RiverStateSet& c = *u.cur;
  const RiverStateSet& n = *u.nxt;
  return c.U[i] * c.U[i] * (c.Q[i] < 0.0f ? n.A[i] : n.A[i - 1]);
}

}  // namespace

void CRiverOneSim::PhaseFlux(CRiverOneSimUnit& u) {
  for (int i = 1; i <= kUnitCells; ++i) u.momentumFlux[i] = MomentumFlux(u, i);
  if (u.prev) u.momentumFlux[0] = MomentumFlux(*u.prev, kUnitCells);
  if (u.next) {
    // The next unit's first face; the cell behind it is this unit's last,
    // which the next unit's halo slot 0 mirrors (and is being filled from).
    const RiverStateSet& c = *u.next->cur;
    const RiverStateSet& n = *u.next->nxt;
    u.momentumFlux[kUnitSlots - 1] = c.U[1] * c.U[1] * (c.Q[1] < 0.0f ? n.A[1] : u.nxt->A[kUnitCells]);
  }
}

void CRiverOneSim::PhaseMomentum(CRiverOneSimUnit& u) {
  const RiverStateSet& c = *u.cur;
  RiverStateSet& n = *u.nxt;
  const float dt = u.dt;
  const float* X = u.momentumFlux;
  for (int i = 1; i <= kUnitCells; ++i) {
    if (!u.faceFlag[i] || (!n.W[i - 1] && !n.W[i])) {
      n.Q[i] = 0.0f;
      n.U[i] = 0.0f;
      continue;
    }
    const float S = (n.H[i] - n.H[i - 1]) * u.invFaceLength[i];
    float P = 0.0f;
    if (n.W[i - 1] && n.H[i] < n.H[i - 1])
      P = kGravity * n.A[i - 1] * S;
    else if (n.W[i] && n.H[i] > n.H[i - 1])
      P = kGravity * n.A[i] * S;
    const float q = c.Q[i];
    float M = 0.0f, F = 0.0f;
    if (q > 0.0f || (q == 0.0f && P < 0.0f)) {
      M = (X[i] - X[i - 1]) * u.invFaceLength[i];
      F = std::fabs(c.U[i]) * dt * c.K[i - 1];
    } else if (q < 0.0f || (q == 0.0f && P > 0.0f)) {
      M = (X[i + 1] - X[i]) * u.invFaceLength[i + 1];
      F = std::fabs(c.U[i]) * dt * c.K[i];
    }
    const float T = u.lateral[i] + u.exchange[i];
    const float R = T < 0.0f ? 2.0f * c.U[i] * T * u.invCellLength[i] : 0.0f;
    float qn = (q + (R - (M + P)) * dt) / (1.0f + F);
    float un = 0.0f;
    if (qn > 0.0f) {
      if (n.W[i - 1])
        un = qn / n.A[i - 1];
      else
        qn = 0.0f;
    } else if (qn < 0.0f) {
      if (n.W[i])
        un = qn / n.A[i];
      else
        qn = 0.0f;
    }
    if (!std::isfinite(qn)) throw kErrNotFinite;
    n.Q[i] = qn;
    n.U[i] = un;
  }
}

void RunAltOutputs(CRiverOneSimUnit& u, bool backward) {
  const RiverStateSet& n = *u.nxt;
  if (!u.alt) {
    uint8_t any = 0;
    for (int i = 1; i <= kUnitCells; ++i) any |= u.overflow[i];
    u.anyOverflow = any;
    return;
  }
  RiverAltOutputs& a = *u.alt;
  uint8_t any = 0;
  for (int i = 1; i <= kUnitCells; ++i) {
    if (!u.faceFlag[i]) {
      any |= a.overflow[i];
      continue;
    }
    const float q = backward ? n.Q[i] : (std::fabs(n.Q[i]) + std::fabs(n.Q[i + 1])) * 0.5f;
    // Ghost cells share their section with the end cell, which another
    // task may be setting at the same time: only real cells consult it.
    CRiverTraverse* s = u.sections[i];
    if (n.W[i] && u.realCell[i] && s->ApplyHqTable(q)) {
      a.code[i] = s->GetDepthCode();
      a.depth[i] = s->GetDepth();
      a.level[i] = s->GetWaterLevel();
      a.overflow[i] = (a.code[i] & kCodeAboveTable) ? 1 : 0;
    } else {
      a.code[i] = u.depthCode[i];
      a.depth[i] = n.h[i];
      a.level[i] = n.H[i];
      a.overflow[i] = u.overflow[i];
    }
    any |= a.overflow[i];
  }
  u.anyOverflow = any;
}

void CRiverOneSim::PhaseAltOutputs(CRiverOneSimUnit& u, bool backward) const {
  RunAltOutputs(u, backward);
}

int CRiverOneSim::PhaseStability(const CRiverOneSimUnit& u) const {
  const RiverStateSet& c = *u.cur;
  const RiverStateSet& n = *u.nxt;
  bool unstable = false, blocks = false;
  for (int i = 1; i <= kUnitCells; ++i) {
    if (!u.realCell[i]) continue;
    const CRiverTraverse& s = *u.sections[i];
    const float c2 = s.GetCelerity2();
    const float D = s.GetHydraulicDepth();
    const float un = std::fabs(n.U[i]);
    const float sp = n.U[i] * n.U[i] + c2 + 6.2631f * un * std::sqrt(D);
    const float E = u.exchange[i];
    const float ts = E >= 0.0f ? kFloatMax : -(c.A[i] * u.cellLength[i]) / (E * u.dt);
    if ((u.faceFlag[i] && sp > u.criticalSpeed2[i]) || ts < cflMinSteps) unstable = true;
    if (sp > u.doublingSpeed2[i] || ts < cflMinSteps2) blocks = true;
  }
  if (unstable) return kCodeReject;
  return blocks ? 0 : kCodeMayDouble;
}

bool CRiverOneSim::SubStep() {
  for (auto& u : units) std::fill(std::begin(u->lateral), std::end(u->lateral), 0.0f);
  if (haloResync) {
    // A connection wrote cell values directly: mirror the current set.
    for (auto& u : units) std::swap(u->cur, u->nxt);
    HaloSync1();
    HaloSync2();
    for (auto& u : units) std::swap(u->cur, u->nxt);
    haloResync = 0;
  }
  for (auto& b : bconds) {
    if (b->HasTimeSeries()) b->series.Update(static_cast<float>(currentTime));
    b->outVolumeStep = 0.0;
    b->Apply(0);
  }
  ForUnits([this](CRiverOneSimUnit& u) { PhaseContinuity(u); });
  for (auto& b : bconds) b->Apply(1);
  // An end that no condition holds still lets water out through its far face.
  freeEndStep_ = 0.0;
  if (std::none_of(bconds.begin(), bconds.end(),
                   [this](const auto& b) { return b->cell == n_ - 1 && b->GetKind() != kBcLateral; })) {
    const CellRef r = Cell(n_);
    if (r.unit) freeEndStep_ = static_cast<double>(r.unit->cur->Q[r.j]) * r.unit->dt;
  }
  // Each unit takes its halo, then the momentum flux and the momentum, in
  // one task: the flux halos are computed from the neighbours' arrays,
  // which none of these write, so they equal what the neighbours compute
  // for themselves.
  ForUnits([](CRiverOneSimUnit& u) {
    PullHalo1(u);
    PhaseFlux(u);
    PhaseMomentum(u);
  });
  for (auto& b : bconds) b->Apply(2);
  // The alternate outputs and the stability check of a unit read and write
  // only that unit, so one task takes its halo and runs both.
  const bool backward = backwardHq != 0;
  unitCodes_.resize(units.size());
  unitFinite_.resize(units.size());
  ForUnits([this, backward](CRiverOneSimUnit& u) {
    PullHalo2(u);
    PhaseAltOutputs(u, backward);
    unitCodes_[u.index] = PhaseStability(u);
    unitFinite_[u.index] = NewStateFinite(u) ? 1 : 0;
  });
  int code = kCodeMayDouble;
  for (int c : unitCodes_) code = CombineCodes(code, c);

  if (code == kCodeReject) {
    SetDt(dt * 0.5f);
    // A step that shrank to nothing would never advance the time. Say which
    // river gave up: the caller only learns that the step failed.
    if (dtMin > dt || !(dt > 0.0f)) {
      Flowcore::Log("River time step below its minimum, riverId=%d, t=%lf, dt=%f, dtMin=%f\n", riverId,
                    currentTime, double(dt), double(dtMin));
      throw kErrBelowMinimumDt;
    }
    return false;
  }
  for (uint8_t finite : unitFinite_)
    if (!finite) throw kErrNotFinite;
  uint8_t any = 0;
  for (auto& up : units) {
    CRiverOneSimUnit& u = *up;
    std::swap(u.cur, u.nxt);
    any |= u.anyOverflow;
    if (exchangeHeld_) std::fill(std::begin(u.exchangeHeld), std::end(u.exchangeHeld), 0.0f);
  }
  exchangeHeld_ = false;
  for (auto& b : bconds) b->outVolume += b->outVolumeStep;
  freeEndVolume_ += freeEndStep_;
  anyOverflow = any;
  currentTime += dt;
  if (code == kCodeMayDouble && !(2.0f * dt > dtMax)) SetDt(2.0f * dt);
  return true;
}

}  // namespace RiverOne
