#pragma once
// The application's name (captions of the library's message dialogs) and
// its shared small icon list, owned by the application and drawn in lists.
#include <string>

#include "platform/ui/image_list.h"
#include "ui/keloview_export.h"

namespace Kelo {

// Images of the shared small icon list the log message dialog shows.
enum : int { app_icon_log_error = 114, app_icon_log_info = 115 };

// The application object's name (its caption setting, else "Tarvel").
KELOVIEW_API const std::u16string& KeloAppName();
KELOVIEW_API void SetKeloAppName(const std::u16string& name);
// 16 x 16 pictures; the library fills the log images on first use.
KELOVIEW_API kwin::CImageList& KeloAppSmallIcons();

}  // namespace Kelo
