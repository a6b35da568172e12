#pragma once
// Kelo::xml::CConfigMenuLoader turns elements of a menu configuration into
// menus and tool-bar entries. Menus name commands by module and command
// name; ids and captions come from the module manager's command registry.
//
//   <menuBar>                           (under the document's root)
//     <popup caption="File" mnemonic="F">   or id="..." looked up below
//       <item module="project" command="Open" mnemonic="O"/>
//       <separator/>  <separator strong="true"/>
//     </popup>
//   </menuBar>
//   <popupMenus><popup id="..."> ... </popup></popupMenus>
//   <toolBars><toolBar caption="..." align="top|topLeft|bottom|bottomLeft">
//     <item module="..." command="..." menuId="popup id"/>
//     <separator space="8"/>
//   </toolBar></toolBars>
//   <menuCaptions><string id="...">text</string></menuCaptions>
//   (and "toolBarCaptions" for tool bars)
//
// Separators never lead a menu and runs of them fold into one; a "strong"
// separator is kept where it stands once the menu has an item. Items whose
// command is not registered, and sub-menus that end up empty, are left out
// (with a warning in the log naming the element). Sub-menus nest at most
// five levels below the loaded element.
#include <vector>

#include "kernel/dom/dom.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/xml/configuration.h"
#include "ui/framework/menu_tree.h"
#include "ui/framework/toolbar_item.h"
#include "ui/keloview_export.h"

namespace Kelo {
class CKeloModule;
class CKeloModuleMgr;
}  // namespace Kelo

namespace Kelo::xml {

class KELOVIEW_API CConfigMenuLoader {
 public:
  static constexpr int level_limit = 5;

  // menus: the document holding the menu elements; captions: the fallback
  // document of caption strings; module: the module of items that name none.
  CConfigMenuLoader(CKeloModuleMgr& mgr, const CConfiguration& menus, const CConfiguration& captions,
                    const CKeloModule* module = nullptr);

  // The element `section` under the document's root, as a top-level menu.
  bool LoadMenuBar(menu_tree& menu, const char16_t* section);
  // "/root/section/popup[@id=id]" as a popup menu.
  bool LoadPopupMenu(menu_tree& menu, const char16_t* section, const char16_t* id);
  // Loads the children of an element; true when the menu got an item.
  bool LoadMenu(const dom::node& element, menu_tree& menu, bool popup, int level, int limit);

  // "caption", else the string "id" of `section` (the module's resources,
  // this document, the caption document), else the id itself.
  CKeloString LoadCaption(const dom::attribute_map& attributes, const char16_t* section) const;
  // Doubles the caption's ampersands, then marks the mnemonic: the first
  // letter matching it in either case, or "(&X)" appended (before a trailing
  // "...") when the caption lacks it or the mnemonic is written "*X".
  static CKeloString InitMnemonic(const CKeloString& caption, const CKeloString& mnemonic);

  // One "toolBar" element; true when it yields an entry.
  bool LoadToolBar(const dom::node& element, std::vector<CKeloCustomToolBarItem>& items);

  const CConfiguration& menus() const { return m_menus; }

 private:
  const CKeloModule* item_module(const dom::attribute_map& attributes, const dom::node& element) const;
  CKeloString query_caption(const CConfiguration& doc, const char16_t* section, const CKeloString& id) const;

  CKeloModuleMgr& m_mgr;
  const CConfiguration& m_menus;
  const CConfiguration& m_captions;
  const CKeloModule* m_module;
};

// The element as a short text for log lines: <item module="a" command="b">.
KELOVIEW_API CKeloString describe_element(const dom::node& element);

}  // namespace Kelo::xml
