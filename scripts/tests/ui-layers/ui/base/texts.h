#include "platform/ui/window.h"
#include "ui/controls/edit_ctrl.h"
