/*
 * Compares the discharge implied by each observed depth with the model's and feeds the difference
 * back into the river. Points are registered first, may then be given a level-discharge table, and
 * finally receive observations. Update recomputes the corrections only when an observation has
 * arrived, and applies the stored ones on each call.
 */
#include "river_assim.h"

#include "river_sim.h"

namespace RiverOne {

CAssim::CAssim(CRiverOneSim* r) : river(r), riverId(r->GetId()) {}

int CAssim::Register(int cell, int tag) {
  if (cell < 0 || cell >= river->CellCount()) return -1;
  AssimPoint p;
  p.cell = cell;
  p.tag = tag;
  p.section = river->Section(cell);
  points.push_back(std::move(p));
  return static_cast<int>(points.size()) - 1;
}

void CAssim::RegisterHqTable(int point, const float* levels, const float* discharges, int count) {
  if (point < 0 || point >= static_cast<int>(points.size()) || count <= 0) return;
  auto t = std::make_unique<Flowcore::CTsRecordExtrap>();
  t->hasLowerLimit = true;
  t->lowerLimit = 0.0f;
  t->Load(levels, discharges, static_cast<size_t>(count));
  points[point].hq = std::move(t);
}

void CAssim::UpdateObservation(int point, float depth) {
  if (point < 0 || point >= static_cast<int>(points.size())) return;
  points[point].observedDepth = depth;
  points[point].observed = 1;
  newObservation = 1;
}

void CAssim::Update(double) {
  if (newObservation) {
    for (AssimPoint& p : points) {
      // A point never observed keeps its zero correction.
      if (!p.observed) continue;
      const CellRef r = river->Cell(p.cell);
      const float qModel = r.unit->cur->Q[r.j];
      float qObs;
      if (p.hq) {
        // The table is looked up by water level, so the bed elevation is added to the depth.
        p.hq->Update(p.section->GetBedElevation() + p.observedDepth);
        qObs = p.hq->Value();
      } else {
        // Without a table, the model's own velocity is used.
        qObs = p.section->GetAreaAtDepth(p.observedDepth) * r.unit->cur->U[r.j];
      }
      p.correction = qObs - qModel;
    }
  }
  for (const AssimPoint& p : points) river->AddExchangeDischarge(p.cell, p.correction);
  newObservation = 0;
}

}  // namespace RiverOne
