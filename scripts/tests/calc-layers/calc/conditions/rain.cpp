// Crosses: a condition reaching the rivers; the model is allowed.
#include "calc/run/model/sim.h"
#include "calc/run/rivers/river.h"
