// The run's river adapter factory (see river_adapter_access.h).
#include "calc/conditions/river_adapter_access.h"

#include "calc/conditions/condition.h"
#include "calc/run/model/simulation.h"
#include "calc/run/services/calc_log.h"

// Hands out the run's river adapter factory and logs an error naming the river when there is none,
// so callers must test for null before building.
IVelRiverAdapterFactory* RiverAdapterFactory(CVelSimulation& sim, const CVelCondition& river) {
  if (!sim.rivers.factory)
    PrintLog(Kelo::syslog_error, u"The river \"%s\" cannot be built: this program has no river model.\n",
             river.m_name.value.GetString());
  return sim.rivers.factory;
}
