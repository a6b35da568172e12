#pragma once
// The framework's answers to what the layers below it ask (ui/base/app_services.h):
// the application object, the module manager and the main frame.
#include "ui/base/app_services.h"
#include "ui/keloview_export.h"

namespace Kelo {

KELOVIEW_API IKeloAppServices& FrameworkAppServices();

}  // namespace Kelo
