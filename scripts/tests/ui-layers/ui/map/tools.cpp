#include "ui/framework/view.h"
#include "ui/gis/kml.h"
