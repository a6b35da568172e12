// Crosses: nothing lies directly in calc/run/ to reach into the floors.
#include "calc/run/sets/log_writer.h"
