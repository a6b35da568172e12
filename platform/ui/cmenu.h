#pragma once
// kwin::CMenu: a popup menu as the modules' menu hooks see it, a view of a
// toolkit menu. The view owns nothing; the framework's shared menu handle
// is a CMenu that also keeps its menu alive.
#include <wx/menu.h>

namespace kwin {

class CMenu {
 public:
  explicit CMenu(wxMenu* menu = nullptr) : m_menu(menu) {}
  wxMenu* GetWxMenu() const { return m_menu; }
  int GetMenuItemCount() const { return m_menu ? static_cast<int>(m_menu->GetMenuItemCount()) : -1; }
  // The toolkit id of the item at the position; -1 when there is none.
  int GetMenuItemID(int position) const {
    if (!m_menu || position < 0 || position >= GetMenuItemCount()) return -1;
    return m_menu->FindItemByPosition(static_cast<size_t>(position))->GetId();
  }

 protected:
  CMenu(const CMenu&) = default;
  CMenu& operator=(const CMenu&) = default;
  // A handle that owns its menu points the view at it.
  void view(wxMenu* menu) { m_menu = menu; }

 private:
  wxMenu* m_menu;
};

}  // namespace kwin
