// Crosses: the model reaching the time loop.
#include "calc/run/model/sim.h"

#include "calc/run/loop/step.h"
#include "calc/run/services/log.h"
