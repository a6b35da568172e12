// Does not cross: tests are not checked.
#include "calc/run/shell/app.h"
