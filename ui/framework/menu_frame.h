#pragma once
// What the main frame calls to get its menus from the menu configuration.
//
//   CKeloMenuBar* bar = load_menu_bar(mgr, app.menuConfig(), app.globalRes());
//   if (bar) frame->SetMenuBar(bar);            // null: no "menuBar", or empty
//
//   CKeloMenu menu = load_popup_menu(mgr, module, resources, app.menuConfig(),
//                                    app.globalRes(), u"mapContext");
//   show_popup_menu(*frame, menu, x, y, false);
//
// Menu items carry the commands of the registry shifted into the toolkit's
// id range (menu_ids.h): a chosen item arrives at the frame as wxEVT_MENU
// with toolkit_id_of_command(command); command_of_toolkit_id gives the
// command back. Item states go through the toolkit's update-UI events
// (wxEVT_UPDATE_UI with the same id), which the frame routes to the modules.
// The toolkit leaves an item alone when no handler answers its update, so
// the frame answers Enable(true) for a command that no module disables;
// apply_command_inhibition is the frame's share of that: a command some
// module inhibits is disabled on every menu item, tool-bar button and
// hosted control showing it.
#include "kernel/xml/configuration.h"
#include "ui/framework/menu_handle.h"
#include "ui/keloview_export.h"

class wxUpdateUIEvent;
class wxWindow;

namespace Kelo {

class CKeloModule;
class CKeloModuleMgr;
class resource_mgr;

// The element `name` under the root of the menu configuration as the menu
// bar; null when there is no such element or it yields no menu.
KELOVIEW_API CKeloMenuBar* load_menu_bar(CKeloModuleMgr& mgr, const xml::CConfiguration& menus,
                                         const xml::CConfiguration& captions, const char16_t* name = u"menuBar");

// A popup menu "popupMenus"/popup[@id=id]: from the module's resource
// document when given, else from the menu configuration. Items that name no
// module belong to `module`. Empty when neither holds one that loads.
KELOVIEW_API menu_tree load_popup_menu_tree(CKeloModuleMgr& mgr, const CKeloModule* module,
                                            const resource_mgr* resources, const xml::CConfiguration& menus,
                                            const xml::CConfiguration& captions, const char16_t* id);
KELOVIEW_API CKeloMenu load_popup_menu(CKeloModuleMgr& mgr, const CKeloModule* module, const resource_mgr* resources,
                                       const xml::CConfiguration& menus, const xml::CConfiguration& captions,
                                       const char16_t* id);

// Shows the menu at a screen point (its right edge there when rightAlign);
// the chosen command goes to the owner as a menu event and from there up to
// the frame. False for an empty menu.
KELOVIEW_API bool show_popup_menu(wxWindow& owner, const CKeloMenu& menu, int x, int y, bool rightAlign);

// Disables the event's command when a module inhibits it; true when it did.
KELOVIEW_API bool apply_command_inhibition(const CKeloModuleMgr& mgr, wxUpdateUIEvent& event);

}  // namespace Kelo
