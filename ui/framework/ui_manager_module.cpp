#include "ui/framework/ui_manager_module.h"

#include "ui/framework/keloview_resources.h"

namespace Kelo {

CKeloUIManager::CKeloUIManager(CKeloModuleMgr& mgr) : CKeloModule(u"uimgr", mgr, keloview_module()) {}

}  // namespace Kelo
