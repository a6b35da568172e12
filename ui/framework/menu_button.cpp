#include "ui/framework/menu_button.h"

#include "ui/framework/menu_check_item.h"

namespace Kelo {

CKeloMenuButton::CKeloMenuButton(wxWindow* parent, int id, const wxString& label, const wxPoint& pos,
                                 const wxSize& size)
    : wxButton(parent, id, label, pos, size) {
  Bind(wxEVT_BUTTON, &CKeloMenuButton::on_click, this, GetId());
  Bind(wxEVT_MENU, &CKeloMenuButton::on_menu, this);
}

CKeloMenuButton::~CKeloMenuButton() = default;

void CKeloMenuButton::UpdateMenuItems(wxMenu& menu) {
  for (size_t pos = 0; pos < menu.GetMenuItemCount(); ++pos) {
    wxMenuItem* item = menu.FindItemByPosition(pos);
    if (item->IsSeparator()) continue;
    wxMenuItem* target = item;
    // (The toolkit has no system commands among menu ids.)
    bool mayDisable = true;
    if (wxMenu* sub = item->GetSubMenu()) {
      // A sub-menu takes the state of its first item, never disabled here.
      if (sub->GetMenuItemCount() == 0) continue;
      target = sub->FindItemByPosition(0);
      mayDisable = false;
    }
    wxUpdateUIEvent event(target->GetId());
    event.SetEventObject(this);
    if (ProcessWindowEvent(event)) {
      if (event.GetSetEnabled()) item->Enable(event.GetEnabled());
      // A plain item that its handler checks becomes one that shows it.
      if (event.GetSetChecked() && !item->GetSubMenu()) {
        item = make_item_checkable(menu, pos);
        show_item_check(*item, event.GetChecked());
      }
      if (event.GetSetText() && !item->GetSubMenu()) item->SetItemLabel(event.GetText());
    } else if (mayDisable) {
      item->Enable(false);
    }
  }
}

void CKeloMenuButton::on_click(wxCommandEvent& event) {
  wxMenu* menu = m_menu.hMenu();
  if (!menu) {
    event.Skip();
    return;
  }
  UpdateMenuItems(*menu);
  // Held while shown, whatever the handlers do with the button's menu.
  const CKeloMenu hold = m_menu;
  PopupMenu(menu, 0, GetSize().y);
}

void CKeloMenuButton::on_menu(wxCommandEvent& event) {
  m_result = event.GetId();
  // The command goes on to the parent.
  event.Skip();
}

}  // namespace Kelo
