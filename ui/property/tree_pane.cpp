#include "ui/property/tree_pane.h"

#include <wx/window.h>

#include "platform/ui/window_class.h"
#include "ui/base/control_ids.h"
#include "ui/base/ui_config.h"

using namespace kwin;

namespace Kelo {

CKeloTreePane_Base::CKeloTreePane_Base(CKeloModule& module, CKeloTreeCtrl& tree)
    : CKeloDockablePane(module), m_tree(tree) {}

CKeloTreePane_Base::~CKeloTreePane_Base() = default;

bool CKeloTreePane_Base::Create(const std::u16string& caption, const RECT& rect, UINT treeId, DWORD style,
                                DWORD extraStyle, bool hasGripper, DWORD tabbedStyle, DWORD controlBarStyle) {
  m_treeId = treeId;
  return CKeloDockablePane::Create(caption, rect, style, extraStyle, hasGripper, tabbedStyle, controlBarStyle);
}

bool CKeloTreePane_Base::OnCreate() {
  // Module control ids lie above the toolkit's window ids: shifted there.
  if (!m_tree.Create(m_treeStyle, RECT{}, GetSafeHwnd(), static_cast<UINT>(toolkit_id_of_control(m_treeId))))
    return false;
  m_tree.ModifyStyleEx(WS_EX_CLIENTEDGE, 0);
  m_tree.SetExtendedStyle(TVS_EX_DOUBLEBUFFER, TVS_EX_DOUBLEBUFFER);
  m_tree.SetFont(uiConfig().UIFont().LogFont(), true);
  return true;
}

void CKeloTreePane_Base::OnSize(const SIZE& size) {
  if (wxWindow* w = m_tree.GetWxWindow()) w->SetSize(0, 0, size.cx, size.cy);
}

void CKeloTreePane_Base::SetImageList(CImageList* normal, CImageList* state, UINT openFolderIndex,
                                      UINT closeFolderIndex) {
  if (normal) m_tree.SetImageList(normal, TVSIL_NORMAL);
  if (state) m_tree.SetImageList(state, TVSIL_STATE);
  m_tree.SetFolderImage(static_cast<int>(openFolderIndex), static_cast<int>(closeFolderIndex));
}

void CKeloTreePane_Base::OnPaneActivate() {
  NMHDR hdr;
  hdr.hwndFrom = m_tree.GetSafeHwnd();
  hdr.idFrom = m_treeId;
  hdr.code = KELO_TREE_PANE_ACTIVATE;
  kwin::SendMessage(GetSafeHwnd(), WM_NOTIFY, m_treeId, reinterpret_cast<LPARAM>(&hdr));
}

}  // namespace Kelo
