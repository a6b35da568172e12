/*
 * Hosts a ratio field and a labelled date-and-time field as tool-bar items. InitItem keeps the
 * command's caption and has to run before ItemSize, which measures the width with that caption and
 * takes over the height offered. CreateItem then makes the windows inside the given parent and
 * labels them. Later calls to Enable and SetRect act on those windows.
 */
#include "ui/framework/toolbar_cmd_items.h"

#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include <wx/window.h>

namespace Kelo {

bool CKeloRatioCmdItem::InitItem(const command_info& info, const dom::attribute_map&) {
  m_caption = info.caption;
  return true;
}

kwin::SIZE CKeloRatioCmdItem::ItemSize(const kwin::SIZE& available) {
  return kwin::SIZE{CKeloRatioCtrl::CalcWidth(m_caption), available.cy};
}

bool CKeloRatioCmdItem::CreateItem(const kwin::RECT& rect, kwin::HWND parent, kwin::UINT id) {
  if (!m_ctrl.Create(rect, parent, id)) return false;
  m_ctrl.SetLabel(m_caption);
  kwin::InvalidateRect(m_ctrl.GetSafeHwnd(), nullptr, true);
  return true;
}

void CKeloRatioCmdItem::Enable(bool enable) {
  // The tool bar keeps an item whose CreateItem failed, so this can be called without a window.
  if (!m_ctrl.GetSafeHwnd()) return;
  kwin::EnableWindow(m_ctrl.GetSafeHwnd(), enable);
  kwin::InvalidateRect(m_ctrl.GetSafeHwnd(), nullptr, false);
}

void CKeloRatioCmdItem::SetRect(const kwin::RECT& rect) { MoveHostedWindow(m_ctrl.GetSafeHwnd(), rect); }

bool CKeloDateTimeCmdItem::InitItem(const command_info& info, const dom::attribute_map&) {
  m_caption = info.caption;
  return true;
}

kwin::SIZE CKeloDateTimeCmdItem::ItemSize(const kwin::SIZE& available) {
  return kwin::SIZE{CKeloDateTimeCtrl::calc_width(CKeloDateTimeCtrl::format(1), true, false, m_caption), available.cy};
}

bool CKeloDateTimeCmdItem::CreateItem(const kwin::RECT& rect, kwin::HWND parent, kwin::UINT id) {
  if (!m_ctrl.create(rect, parent, id)) return false;
  // SetRect measures the next move from here.
  m_rect = rect;
  m_ctrl.set_label(m_caption);
  return true;
}

void CKeloDateTimeCmdItem::Enable(bool enable) {
  if (!m_ctrl.GetSafeHwnd()) return;
  m_ctrl.EnableWindow(enable);
  kwin::InvalidateRect(m_ctrl.GetSafeHwnd(), nullptr, true);
}

void CKeloDateTimeCmdItem::SetRect(const kwin::RECT& rect) {
  // The label and the field keep their places within the item.
  const int dx = rect.left - m_rect.left, dy = rect.top - m_rect.top;
  m_rect = rect;
  // A change of size alone moves nothing. When the item goes from left 0 to 5, a label at x 2
  // lands at 7 and keeps its width.
  if (dx == 0 && dy == 0) return;
  for (const kwin::HWND hwnd : {m_ctrl.label().GetSafeHwnd(), m_ctrl.GetSafeHwnd()}) {
    wxWindow* w = kwin::window_of(hwnd);
    if (!w) continue;
    const wxRect r = w->GetRect();
    MoveHostedWindow(hwnd, kwin::RECT{r.x + dx, r.y + dy, r.x + dx + r.width, r.y + dy + r.height});
  }
}

KELO_REGISTER_CMD_ITEM(CKeloRatioCmdItem)
KELO_REGISTER_CMD_ITEM(CKeloDateTimeCmdItem)

}  // namespace Kelo
