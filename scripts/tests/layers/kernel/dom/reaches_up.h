#include "kernel/foundation/kelo_string.h"
#include "kernel/geo/latlon.h"
