// Steady-flow start: discharges from the inflows, levels from the downstream
// condition, then depths by the standard step method (a subcritical sweep
// upstream by the energy equation and a supercritical sweep downstream with
// a hydraulic-jump test).

#include <cmath>
#include <memory>

#include "river/sections/root_solvers.h"
#include "river_bcond.h"
#include "river_sim.h"

namespace RiverOne {

using Flowcore::kFloatMax;

namespace {

// The marks say how a cell's depth was settled and steer the sweeps: a fixed cell is left alone by
// both, and a balanced one has met the energy equation.
enum SteadyMark : uint8_t {
  kMarkNone = 0,
  kMarkFixed = 1,
  kMarkCritical = 2,
  kMarkUnconnected = 3,
  kMarkBalanced = 4,
  kMarkBelowBracket = 5,
};

uint8_t& Mark(const CellRef& r) { return r.unit->steadyMarks[r.j]; }

// A new array starts zeroed, which is kMarkNone. Existing marks are kept, so those set from the
// boundary conditions are still there when SolveSteadyFlow calls this again.
void EnsureMarks(CRiverOneSimUnit& u) {
  if (!u.steadyMarks) u.steadyMarks = std::make_unique<uint8_t[]>(kUnitSlots);
}

float SeriesAtZero(CBCond& b) {
  b.series.Update(0.0f);
  return b.series.Value();
}

}  // namespace

void CRiverOneSim::InitInletBoundaryValues() {
  for (auto& b : bconds) {
    if (b->GetKind() != kBcInletQ) continue;
    const float v = b->series.points.empty() ? kFloatMax : SeriesAtZero(*b);
    // Assigns where the lateral inflows below add, so the inlet has to come first or it would wipe
    // them out. Only the first inlet in the list counts.
    AtSlot(b->at, [v](CRiverOneSimUnit& u, int m) { u.lateral[m] = v; });
    break;
  }
  for (auto& b : bconds) {
    if (b->GetKind() != kBcLateral) continue;
    const float v = SeriesAtZero(*b);
    AtSlot(b->at, [v](CRiverOneSimUnit& u, int m) { u.lateral[m] += v; });
  }
  for (auto& up : units) {
    CRiverOneSimUnit& u = *up;
    EnsureMarks(u);
    for (int j = 1; j <= kUnitCells; ++j) {
      if (!u.realCell[j]) continue;
      // A running sum down the river: an inlet of 10 at cell 0 and a lateral inflow of 2 at cell 3
      // give 10, 10, 10, 12. It crosses units through halo slot 0, so the units must be visited in
      // order.
      const float q = u.cur->Q[j - 1] + u.lateral[j];
      AtSlot(CellRef{&u, j}, [q](CRiverOneSimUnit& v, int m) { v.cur->Q[m] = q; });
    }
  }
}

bool CRiverOneSim::InitConfluenceBoundaryValues() {
  for (auto& up : units) EnsureMarks(*up);
  for (auto& b : bconds) {
    if (b->GetKind() != kBcConfluence) continue;
    auto& c = static_cast<CConfluence&>(*b);
    if (c.receivingDepth == kFloatMax) {
      Mark(c.at) = kMarkUnconnected;
      return false;
    }
    // A level of 12.5 over a bed at 10 gives depth 2.5; a level below the bed, or a dry receiver,
    // gives 0. The discharges must be set beforehand, as the velocity follows from them.
    const float depth = c.receivingWet ? std::max(c.targetLevel - c.bedElevation, 0.0f) : 0.0f;
    c.at.unit->SetCellDepthAndVelocity(c.at.j, depth);
    Mark(c.at) = kMarkFixed;
    break;
  }
  for (auto& b : bconds) {
    if (b->GetKind() != kBcEstuary) continue;
    auto& e = static_cast<CEstuary&>(*b);
    const float level = e.series.points.empty() ? kFloatMax : SeriesAtZero(e);
    e.at.unit->SetCellDepthAndVelocity(e.at.j, std::max(level - e.bedElevation, 0.0f));
    Mark(e.at) = kMarkFixed;
    break;
  }
  for (auto& b : bconds) {
    if (b->GetKind() != kBcCriticalOutlet) continue;
    // Only marked here; the depth waits until SolveSteadyFlow has worked out the critical depth.
    Mark(b->at) = kMarkCritical;
    break;
  }
  return true;
}

// Friction loss between two neighbouring cells: the exact integral of
// K Q^2 / (g A^2) when K and A vary linearly between them, or the mean of
// the friction slopes where that form degenerates.
float CRiverOneSim::FrictionLoss(float q, const CellRef& c1, const CellRef& c2, float lf) const {
  const RiverStateSet& s1 = *c1.unit->cur;
  const RiverStateSet& s2 = *c2.unit->cur;
  const float a1 = s1.A[c1.j], a2 = s2.A[c2.j];
  const float k1 = s1.K[c1.j], k2 = s2.K[c2.j];
  const float u1 = s1.U[c1.j], u2 = s2.U[c2.j];
  const float sf1 = k1 * u1 * u1 / kGravity, sf2 = k2 * u2 * u2 / kGravity;
  // The exact form divides by the area change and takes a logarithm, so nearly equal or tiny
  // values fall back to the mean: slopes of 0.001 and 0.003 over 100 m lose 0.2 m.
  if (std::fabs(q) <= 1e-6f || std::fabs(k1 - k2) <= 1e-6f || std::fabs(a1 - a2) <= 1e-6f ||
      std::fabs(a1) <= 1e-6f || std::fabs(a2) <= 1e-6f)
    return (sf1 + sf2) / 2 * lf;
  const float m = (a2 - a1) / lf;
  return q * q / kGravity *
         ((std::log(a2 / a1) + a1 / a2 - 1.0f) * (k2 - k1) / (lf * m * m) +
          (a2 - a1) / (a1 * a2) * k1 / m);
}

void CRiverOneSim::SolveSteadyFlow() {
  const int N = n_;
  const float alpha = steadyAlpha;
  auto energy = [alpha](const CellRef& r) {
    const RiverStateSet& s = *r.unit->cur;
    return alpha * s.U[r.j] * s.U[r.j] / (2.0f * kGravity) + s.H[r.j];
  };
  auto depthOf = [](const CellRef& r) {
    return r.unit->alt ? r.unit->alt->depth[r.j] : r.unit->cur->h[r.j];
  };
  // Critical depths are parked in the new set's depth array until the final loop overwrites it.
  auto hc = [](const CellRef& r) -> float& { return r.unit->nxt->h[r.j]; };
  auto faceQ = [](const CellRef& r) { return r.unit->cur->Q[r.j]; };
  auto setDepth = [](const CellRef& r, float y) { r.unit->SetCellDepthAndVelocity(r.j, y); };

  for (auto& up : units) EnsureMarks(*up);
  for (int c = 0; c < N; ++c) {
    const CellRef r = Cell(c);
    CRiverTraverse& s = *r.unit->sections[r.j];
    const float q = faceQ(r);
    hc(r) = s.GetCriticalDepth(q, alpha);
    if (q > 0.0f && s.ApplyHqTable(q)) {
      setDepth(r, s.GetDepth());
      Mark(r) = kMarkFixed;
    }
  }

  const CellRef outlet = Cell(N - 1);
  // A fixed outlet depth below critical is raised to it: 0.4 against a critical 0.9 becomes 0.9.
  if (Mark(outlet) == kMarkFixed && depthOf(outlet) < hc(outlet)) Mark(outlet) = kMarkCritical;
  if (Mark(outlet) == kMarkCritical) setDepth(outlet, hc(outlet));

  CellRef d = outlet;
  for (int c = N - 2; c >= 0; --c) {
    const CellRef r = Cell(c);
    if (Mark(r) != kMarkFixed && d.unit->cur->W[d.j]) {
      const float lf = d.unit->faceLength[d.j];
      const float q = faceQ(r);
      // Each trial writes the cell's state, so the chosen depth has to be stored again after the
      // search.
      auto f = [&](float y) {
        setDepth(r, y);
        return energy(r) - energy(d) - FrictionLoss(q, d, r, lf);
      };
      const RootResult res = Bracket(f, hc(r), 0.1f, 0.0001f);
      Mark(r) = res.status == 0 ? kMarkBalanced : res.status == -1 ? kMarkBelowBracket : kMarkNone;
      setDepth(r, res.value);
    }
    d = r;
  }

  CellRef u = Cell(0);
  float carried = u.unit->cur->h[u.j];
  for (int c = 1; c < N; ++c) {
    const CellRef r = Cell(c);
    // The depth from the upstream sweep stands if the cell is fixed, if it balanced and the
    // carried depth is not below critical at u, or if u is dry.
    const bool skip = Mark(r) == kMarkFixed ||
                      (Mark(r) == kMarkBalanced && carried >= hc(u)) || !u.unit->cur->W[u.j];
    if (!skip) {
      const float before = r.unit->cur->h[r.j];
      const float lf = r.unit->faceLength[r.j];
      const float q = faceQ(u);
      auto f = [&](float y) {
        setDepth(r, y);
        return energy(u) - energy(r) - FrictionLoss(q, r, u, lf);
      };
      const RootResult res = Bisect(f, 0.001f, hc(r), 0.0001f);
      if (res.status == 0) {
        const CRiverTraverse& s = *r.unit->sections[r.j];
        // The jump test: the supercritical root holds only if its conjugate depth exceeds the
        // depth from the first sweep. A conjugate of 1.8 against 1.5 keeps the root, while 1.2
        // puts 1.5 back.
        const float yj = s.GetConjugateDepth(res.value, faceQ(r), alpha, steadyBeta);
        if (yj > before) {
          setDepth(r, res.value);
          Mark(r) = kMarkBalanced;
          carried = res.value;
        } else {
          setDepth(r, before);
          carried = before;
        }
      } else {
        setDepth(r, before);
      }
    }
    u = r;
  }

  for (int c = 0; c < N; ++c) {
    const CellRef r = Cell(c);
    if (!std::isfinite(depthOf(r))) throw Flowcore::kErrNotFinite;
    // Gives the new set the same depths and discharges as the current one, replacing the parked
    // critical depths.
    r.unit->SetCellByDepth(r.j, r.unit->cur->h[r.j], false);
    const float q = faceQ(r);
    AtSlot(r, [q](CRiverOneSimUnit& v, int m) { v.nxt->Q[m] = q; });
  }
  for (auto& up : units) RunAltOutputs(*up, true);
}

}  // namespace RiverOne
