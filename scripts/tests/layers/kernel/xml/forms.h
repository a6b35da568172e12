#include "kernel/geo/latlon.h"
#include "kernel/data/dataset.h"
