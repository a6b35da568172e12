/*
 * Turns menu configuration into toolkit menus and handles their use at run time. The loading
 * functions run a CConfigMenuLoader into a menu_tree, which make_menu_bar or make_shared_menu
 * converts; show_popup_menu displays the result, and apply_command_inhibition answers update
 * events for inhibited commands.
 */
#include "ui/framework/menu_frame.h"

#include <wx/window.h>

#include "kernel/xml/resource_mgr.h"
#include "ui/base/menu_ids.h"
#include "ui/framework/menu_loader.h"
#include "ui/framework/module_mgr.h"

namespace Kelo {

CKeloMenuBar* load_menu_bar(CKeloModuleMgr& mgr, const xml::CConfiguration& menus,
                            const xml::CConfiguration& captions, const char16_t* name) {
  if (!menus || !menus.selectNode(name)) return nullptr;
  xml::CConfigMenuLoader loader(mgr, menus, captions, nullptr);
  menu_tree tree;
  if (!loader.LoadMenuBar(tree, name)) return nullptr;
  return make_menu_bar(tree);
}

// The module's own resources win; the menu configuration is tried only when they are absent or
// their load fails.
menu_tree load_popup_menu_tree(CKeloModuleMgr& mgr, const CKeloModule* module, const resource_mgr* resources,
                               const xml::CConfiguration& menus, const xml::CConfiguration& captions,
                               const char16_t* id) {
  menu_tree tree;
  if (resources && resources->conf()) {
    xml::CConfigMenuLoader loader(mgr, resources->conf(), captions, module);
    if (loader.LoadPopupMenu(tree, u"popupMenus", id)) return tree;
  }
  xml::CConfigMenuLoader loader(mgr, menus, captions, module);
  if (!loader.LoadPopupMenu(tree, u"popupMenus", id)) tree.clear();
  return tree;
}

// An empty tree gives an empty CKeloMenu, for which show_popup_menu answers false.
CKeloMenu load_popup_menu(CKeloModuleMgr& mgr, const CKeloModule* module, const resource_mgr* resources,
                          const xml::CConfiguration& menus, const xml::CConfiguration& captions, const char16_t* id) {
  return make_shared_menu(load_popup_menu_tree(mgr, module, resources, menus, captions, id));
}

bool show_popup_menu(wxWindow& owner, const CKeloMenu& menu, int x, int y, bool rightAlign) {
  wxMenu* m = menu.hMenu();
  if (!m) return false;
  // The toolkit places popups itself (and keeps them on the screen); it has
  // no right-aligned form.
  (void)rightAlign;
  // PopupMenu expects coordinates relative to the owner's client area.
  const wxPoint at = owner.ScreenToClient(wxPoint(x, y));
  // Keeps the menu alive while it is shown, whatever the caller does.
  const CKeloMenu hold = menu;
  owner.PopupMenu(m, at);
  return true;
}

bool apply_command_inhibition(const CKeloModuleMgr& mgr, wxUpdateUIEvent& event) {
  const int id = event.GetId();
  // Ids of 0 or less, such as wxID_ANY, are not commands. On false the event is unchanged, so the
  // caller still has to settle the state.
  if (id <= 0 || !mgr.IsCommandInhibited(command_of_toolkit_id(id))) return false;
  event.Enable(false);
  return true;
}

}  // namespace Kelo
