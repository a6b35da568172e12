// The configuration dialog the module manager opens: every module's pages.
#include <wx/frame.h>

#include "kernel/xml/handler_manager.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/property_sheet.h"

namespace Kelo {

void CKeloModuleMgr::open_config_dialog() {
  if (m_handlers && !m_handlers->terminate_handler()) return;
  CKeloFrameWnd* f = GetMainFrame();
  CKeloPropertySheet sheet(f ? static_cast<wxWindow*>(f->frame_window()) : nullptr, *this);
  sheet.DoModal();
}

}  // namespace Kelo
