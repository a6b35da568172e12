#pragma once
// The run's river adapter factory as the river conditions reach it.
#include "calc/run/model/river_adapters.h"

class CVelCondition;

// The factory of the context; null, with a message naming the river, when
// the run installed none.
IVelRiverAdapterFactory* RiverAdapterFactory(CVelSimulation& sim, const CVelCondition& river);
