#include "kernel/foundation/value_types.h"
#include "../xml/handler.h"
