#include "ui/base/texts.h"
#include "ui/gis/document.h"
#include "ui/map/tools.h"
