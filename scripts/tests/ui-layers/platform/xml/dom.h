#include "kernel/foundation/kelo_string.h"
