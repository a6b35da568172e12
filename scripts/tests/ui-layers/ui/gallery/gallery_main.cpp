#include "ui/uimanager/impl.h"
