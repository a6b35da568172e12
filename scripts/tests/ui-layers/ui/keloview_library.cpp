#include "ui/base/texts.h"
#include "ui/uimanager/impl.h"
