#include "ui/framework/module.h"
#include "ui/map/view.h"
