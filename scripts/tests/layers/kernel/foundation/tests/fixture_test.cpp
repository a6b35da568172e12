#include "kernel/xml/configuration.h"
