#pragma once
// The UI library's own resources: its module handle (under which its dialog
// templates are registered) and its resource texts "keloview.res.xml", one
// process-wide manager that maps the library's numeric string ids to keys.
#include "kernel/xml/resource_mgr.h"
#include "ui/keloview_export.h"

namespace Kelo {

// Numeric ids of the library's texts.
namespace keloview_text {
enum : unsigned {
  unknownError = 0,
  querySaveValues = 16,
  queryQuitProcess = 17,
  menuSize = 18,
  labelZScale = 19,
  count = 20
};
}  // namespace keloview_text

KELOVIEW_API const void* keloview_module();
KELOVIEW_API resource_mgr& keloview_resources();

}  // namespace Kelo
