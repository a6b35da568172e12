#pragma once
// The steady-flow start of every river of a controller, in flow order:
// tributaries pass their outflow to the river they join, and each
// receiving river's solved level then sets the downstream condition of its
// tributaries.

#include <functional>
#include <vector>

namespace RiverOne {

class CRiverOneSim;

// One confluence of a tributary into a main river.
struct SteadyConfluence {
  CRiverOneSim* main = nullptr;
  int mainCell = 0;
  CRiverOneSim* tributary = nullptr;
  // Hands the main river's level at the confluence to the tributary.
  std::function<void()> apply;
};

// Rivers sorted by the number of rivers that drain into them (themselves
// included), ascending; weights receives those numbers in input order.
// A cycle of confluences is broken where it is found (and logged).
std::vector<CRiverOneSim*> OrderRiversForSteadyFlow(const std::vector<CRiverOneSim*>& rivers,
                                                    const std::vector<SteadyConfluence>& confluences,
                                                    std::vector<int>* weights = nullptr);

// Inflow pass in flow order, then the solve pass from the most downstream
// river up. Ints thrown by a river's solve reach the caller.
void InitByRiverSteadyFlow(const std::vector<CRiverOneSim*>& rivers,
                           const std::vector<SteadyConfluence>& confluences);

}  // namespace RiverOne
