#include "kernel/dom/dom.h"
#include "platform/ui/window.h"
