#include "kernel/xml/configuration.h"
#include "kernel/foundation/kelo_string.h"
