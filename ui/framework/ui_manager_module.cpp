/*
 * Passes the constructor's arguments on to CKeloModule and defines the defaulted destructor out of
 * line.
 */
#include "ui/framework/ui_manager_module.h"

namespace Kelo {

CKeloUIManager::CKeloUIManager(const CKeloString& name, CKeloModuleMgr& mgr, const void* instance)
    : CKeloModule(name, mgr, instance) {}

CKeloUIManager::~CKeloUIManager() = default;

}  // namespace Kelo
