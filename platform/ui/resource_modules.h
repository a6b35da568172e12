#pragma once
// Modules that carry dialog templates and other embedded resources, in the
// order a resource id is searched: the latest registered module first (the
// program registers after the libraries it loads), as a resource handle is
// found in the running module before the libraries.
#include <cstdint>

#include "platform/ui/kwin_export.h"

namespace kwin {

KWIN_API void add_resource_module(const void* module);
KWIN_API void remove_resource_module(const void* module);
// The first module holding resource id of type; null when none does.
KWIN_API const void* find_resource_module(unsigned id, const char* type);

}  // namespace kwin
