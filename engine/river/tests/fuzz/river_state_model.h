#pragma once
// The river whose state the river-record fuzz target loads: two units with
// an inflow, an estuary and one structure of every kind, so the record holds
// unit arrays, a confluence record and structure records. The seeds in
// corpus/river_state are states of this river saved by the river tests.

#include "Flowcore.h"
#include "river/river_sim.h"
#include "river/tests/river_test_util.h"

namespace RiverOne::test {

inline CRiverOneSim* MakeStateRiver(Flowcore::CCtrl* ctrl) {
  Channel ch;
  ch.cells = 126;  // two units
  CRiverOneSim* river = MakeRiver(ctrl, ch, 2.0f);
  const float inflow[] = {0.0f, 8.0f, 600.0f, 20.0f};
  const float level[] = {0.0f, BedAt(ch, ch.cells - 1) + 1.0f};
  FcRiver_AddBCondInletQTs(river, 0, inflow, 2);
  FcRiver_AddBCondEstuary(river, ch.cells - 1, level, 1);
  CBCond* weir = nullptr;
  CBCond* movable = nullptr;
  FcRiver_AddBcondWeir(river, 30, &weir);
  FcRiver_AddBcondSluice(river, 50, nullptr);
  FcRiver_AddBcondIntake(river, 70, nullptr);
  FcRiver_AddBcondMovableWeir(river, 90, &movable);
  FcRiver_Configurate(river);
  FcRiverBCondMovableWeir_SetUsualHeight(movable, 0.5f);
  FcRiverBCondMovableWeir_SetWidth(movable, 10.0f);
  return river;
}

}  // namespace RiverOne::test
