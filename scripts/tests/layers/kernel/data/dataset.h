#include "kernel/imaging/image.h"
#include "kernel/xml/configuration.h"
