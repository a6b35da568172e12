#include "ui/graph/print.h"
#include "ui/map/handler_mgr.h"
