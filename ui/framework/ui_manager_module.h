#pragma once
// The built-in UI manager module "uimgr": always the first module, so its
// module id is 1. Here it is the least the manager needs.
#include "ui/framework/module.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloUIManager : public CKeloModule {
 public:
  explicit CKeloUIManager(CKeloModuleMgr& mgr);
};

}  // namespace Kelo
