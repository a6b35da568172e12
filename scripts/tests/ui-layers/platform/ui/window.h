#include "kernel/foundation/kelo_string.h"
#include "ui/controls/edit_ctrl.h"
