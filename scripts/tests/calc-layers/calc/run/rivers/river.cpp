// Crosses: a river reaching the inputs by a relative path.
#include "../inputs/radar.h"
#include "calc/run/model/sim.h"
