#pragma once
// Kelo::CKeloProjectItemToModule: the module an item's edits run under, the
// module of the project the item belongs to; null for an item outside
// every project.
#include "ui/framework/project_item.h"

namespace Kelo {

struct CKeloProjectItemToModule {
  CKeloModule* operator()(const CKeloProjectItemImpl* item) const { return item ? item->Module() : nullptr; }
};

}  // namespace Kelo
