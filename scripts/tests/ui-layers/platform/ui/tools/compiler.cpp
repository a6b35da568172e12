#include "platform/ui/dialog_template.h"
