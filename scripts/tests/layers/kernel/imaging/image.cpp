#include "kernel/xml/configuration.h"
#include "kernel/data/dataset.h"
