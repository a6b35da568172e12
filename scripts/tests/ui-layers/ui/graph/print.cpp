#include "../map/print_layout.h"
#include "ui/controls/pane.h"
