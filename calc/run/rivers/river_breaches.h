#pragma once
// Levee breaches of a diffusional river: one levee model per bank that has
// breaches, each breach with its opening series and flags, attached to the
// river's plane-river connection.
#include <cstdint>
#include <vector>

#include "calc/conditions/diffusional_river.h"
#include "Flowcore.h"

struct BreachRecord {
  LeveeOne::CBreach* breach = nullptr;
  double distance = 0;
  uint8_t side = 0;  // the breach's direction: 0 left bank, 1 right bank
};

// Adds the valid breaches of the list to the connection's river; nothing
// without a connection. Each bank's model is made when its first breach
// comes, and configured and attached once all are added, left bank first.
std::vector<BreachRecord> AddBreaches(Flowcore::CCtrl* ctrl, Flowcore::CPRConn* planeRiver,
                                      const CVelRiverBreachList& breaches);
