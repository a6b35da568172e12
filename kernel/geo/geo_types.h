#pragma once
// The plain value types moved to the foundation; this name stays for code
// written before the move. New code includes the foundation header.
#include "kernel/foundation/value_types.h"
