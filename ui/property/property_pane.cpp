/*
 * Hosts a property grid as the one child that fills a dockable pane. Create keeps the control id,
 * OnCreate makes the grid with it, and OnSize stretches the grid over the pane.
 */
#include "ui/property/property_pane.h"

#include <wx/window.h>

#include "platform/ui/window_class.h"
#include "ui/base/control_ids.h"

using namespace kwin;

namespace Kelo {

CKeloPropertyPane::CKeloPropertyPane(CKeloModule& module) : CKeloDockablePane(module) {}

CKeloPropertyPane::~CKeloPropertyPane() = default;

bool CKeloPropertyPane::Create(const std::u16string& caption, const RECT& rect, int ctrlId, DWORD style,
                               DWORD extraStyle, bool hasGripper, DWORD tabbedStyle, DWORD controlBarStyle) {
  // Stored before the base call, so that OnCreate finds the id even when it runs inside that call.
  m_ctrlId = ctrlId;
  return CKeloDockablePane::Create(caption, rect, style, extraStyle, hasGripper, tabbedStyle, controlBarStyle);
}

bool CKeloPropertyPane::OnCreate() {
  // The empty rectangle is enough because OnSize sets the real size.
  if (!m_grid.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{}, GetSafeHwnd(),
                     static_cast<UINT>(toolkit_id_of_control(static_cast<unsigned>(m_ctrlId)))))
    return false;
  // The grid is made without a client edge and draws in the UI font.
  return true;
}

void CKeloPropertyPane::OnSize(const SIZE& size) {
  if (wxWindow* w = m_grid.GetWxWindow()) w->SetSize(0, 0, size.cx, size.cy);
}

}  // namespace Kelo
