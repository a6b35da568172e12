// The engine library's translation unit for process-wide objects.
#include "Flowcore.h"
