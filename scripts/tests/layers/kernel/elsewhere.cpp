#include "kernel/foundation/startup.h"
