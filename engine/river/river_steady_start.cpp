/*
 * Builds a steady start for joined rivers in two sweeps over one sorted list. Unless the
 * confluences form a cycle, the ordering gives a river more weight than any of its tributaries, so
 * walking up the list carries discharge downstream as temporary lateral inlets on the receiving
 * rivers. Walking back down it solves the rivers, and a solved river passes its level on through
 * the apply callbacks before its tributaries are solved. The temporary inlets are then set to
 * zero. The exported function at the end gathers both inputs from a controller.
 */
#include "river_steady_start.h"

#include <algorithm>
#include <map>

#include "Flowcore.h"
#include "core/callbacks.h"
#include "conn/river_river_conn.h"
#include "core/ctrl.h"
#include "river_bcond.h"
#include "river_sim.h"

namespace RiverOne {

// A river hands on its weight once no active confluence still feeds it, so the weight it passes is
// already complete. With A joining B and B joining C, the weights become 1, 2 and 3.
std::vector<CRiverOneSim*> OrderRiversForSteadyFlow(const std::vector<CRiverOneSim*>& rivers,
                                                    const std::vector<SteadyConfluence>& confluences,
                                                    std::vector<int>* weightsOut) {
  std::map<const CRiverOneSim*, int> weight;
  for (const CRiverOneSim* r : rivers) weight[r] = 1;
  std::vector<bool> active(confluences.size(), true);
  auto anyActive = [&] { return std::find(active.begin(), active.end(), true) != active.end(); };
  while (anyActive()) {
    bool changed = false;
    // Weights and flags change within the pass: a chain listed from its top down settles in one
    // pass, while the reverse order needs one pass per link.
    for (const CRiverOneSim* o : rivers) {
      bool waits = false;
      for (size_t c = 0; c < confluences.size(); ++c)
        if (active[c] && confluences[c].main == o) waits = true;
      if (waits) continue;
      for (size_t c = 0; c < confluences.size(); ++c) {
        if (!active[c] || confluences[c].tributary != o) continue;
        weight[confluences[c].main] += weight[o];
        active[c] = false;
        changed = true;
      }
    }
    if (!changed) {
      // Rivers that are, through confluences, their own tributaries: the
      // weighting would never end. Drop the remaining links.
      Flowcore::Log("Steady flow: confluences form a cycle; %d of them are left out of the order\n",
                    static_cast<int>(std::count(active.begin(), active.end(), true)));
      break;
    }
  }
  std::vector<CRiverOneSim*> order = rivers;
  // Stable, so rivers of equal weight keep their input order.
  std::stable_sort(order.begin(), order.end(),
                   [&](const CRiverOneSim* a, const CRiverOneSim* b) { return weight[a] < weight[b]; });
  if (weightsOut) {
    weightsOut->clear();
    for (const CRiverOneSim* r : rivers) weightsOut->push_back(weight[r]);
  }
  return order;
}

void InitByRiverSteadyFlow(const std::vector<CRiverOneSim*>& rivers,
                           const std::vector<SteadyConfluence>& confluences) {
  std::vector<CRiverOneSim*> order = OrderRiversForSteadyFlow(rivers, confluences);
  std::vector<CBCond*> feeds;
  for (CRiverOneSim* o : order) {
    // Feeds from rivers earlier in the order are already attached here, so they are in place
    // before this river's own outflow is read.
    o->InitInletBoundaryValues();
    const CellRef last = o->Cell(o->CellCount() - 1);
    const float q = last.unit->cur->Q[last.j];
    const auto c = std::find_if(confluences.begin(), confluences.end(),
                                [o](const SteadyConfluence& s) { return s.tributary == o; });
    if (c == confluences.end()) continue;
    const float pair[] = {0.0f, q};
    const int id = c->main->AddBCondInlet(c->mainCell, kBcLateral, pair, 1);
    // Points at the condition object, not at its place in bconds, which may still grow as further
    // tributaries are added.
    if (id >= 0) feeds.push_back(c->main->bconds[static_cast<size_t>(id)].get());
  }
  std::reverse(order.begin(), order.end());
  for (CRiverOneSim* o : order) {
    o->InitConfluenceBoundaryValues();
    o->SolveSteadyFlow();
    for (const SteadyConfluence& c : confluences)
      if (c.main == o && c.apply) c.apply();
  }
  // A tributary's discharge stands in for its confluence only while the
  // start is solved; kept, the main river would get that water a second
  // time at every step, beside what the confluence hands over.
  for (CBCond* b : feeds) {
    b->series.points.assign(1, {0.0f, 0.0f});
    b->series.Rewind();
  }
}

}  // namespace RiverOne

// Null entries and simulators of other kinds are skipped; the kind test is what makes the downcast
// valid.
FLOWCORE_API void FcCtrl_InitByRiverSteadyFlow(Flowcore::CCtrl* ctrl) {
  std::vector<RiverOne::CRiverOneSim*> rivers;
  for (Flowcore::CBaseSim* s : ctrl->sims)
    if (s && s->GetKind() == Flowcore::kKindRiverSim) rivers.push_back(static_cast<RiverOne::CRiverOneSim*>(s));
  RiverOne::InitByRiverSteadyFlow(rivers, Flowcore::CollectSteadyConfluences(ctrl));
}
