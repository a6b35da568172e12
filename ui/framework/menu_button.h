#pragma once
// Kelo::CKeloMenuButton: a push button that drops down a menu below itself.
// Before the menu shows, every item's state is asked of the window chain
// through update-UI events, as a frame does for its menus: an item nobody
// answers for is disabled; a sub-menu follows its first item but is never
// disabled this way. A chosen item is kept as the button's result and its
// menu event goes on to the parent (and up to the frame).
#include <wx/button.h>

#include "ui/framework/menu_handle.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloMenuButton : public wxButton {
 public:
  CKeloMenuButton(wxWindow* parent, int id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize);
  ~CKeloMenuButton() override;

  void SetMenu(const CKeloMenu& menu) { m_menu = menu; }
  const CKeloMenu& GetMenu() const { return m_menu; }
  // The toolkit id of the item chosen last; 0 before any.
  int menu_result() const { return m_result; }

  // Asks the window chain for the items' states (done before each drop-down).
  void UpdateMenuItems(wxMenu& menu);

 private:
  void on_click(wxCommandEvent& event);
  void on_menu(wxCommandEvent& event);

  CKeloMenu m_menu;
  int m_result = 0;
};

}  // namespace Kelo
