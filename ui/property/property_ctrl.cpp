#include "ui/property/property_ctrl.h"

#include "platform/ui/window_class.h"

namespace Kelo {

CKeloPropertyCtrl::CKeloPropertyCtrl() = default;
CKeloPropertyCtrl::~CKeloPropertyCtrl() = default;

kwin::RECT CKeloPropertyCtrl::get_item_rect() const { return {}; }

void CKeloPropertyCtrl::button_clicked(const CKeloPropertyExchange& px) {
  if (m_item) m_item->OnPropClicked(px);
}

void CKeloPropertyCtrl::invalidate(const kwin::RECT* rect, bool erase) {
  if (GetSafeHwnd()) kwin::InvalidateRect(GetSafeHwnd(), rect, erase);
}

}  // namespace Kelo
