/*
 * Builds toolkit menus from menu trees and manages their shared ownership. make_menu and
 * make_menu_bar fill menus through the recursive append_menu_items, and make_shared_menu wraps the
 * result in a CKeloMenu. Assigning a raw menu looks up its CKeloMenuImpl in the shared table or
 * adds one, so a menu has a single counted owner, whose destructor removes the entry and deletes
 * the menu.
 */
#include "ui/framework/menu_handle.h"

#include <map>

#include "kernel/foundation/syslog.h"
#include "platform/ui/menu_item_picture.h"
#include "ui/base/menu_ids.h"
#include "ui/framework/toolbar_images.h"

namespace Kelo {

namespace {

// Holds plain pointers that do not count as references, so an entry does not keep its menu alive.
std::map<wxMenu*, CKeloMenuImpl*>& shared_menus() {
  static std::map<wxMenu*, CKeloMenuImpl*> table;
  return table;
}

wxString wx_text(const CKeloString& text) { return wxString::FromUTF8(to_utf8(text)); }

}  // namespace

CKeloMenuImpl::~CKeloMenuImpl() {
  shared_menus().erase(m_menu);
  delete m_menu;
}

CKeloMenu& CKeloMenu::operator=(CKeloMenu&& other) noexcept {
  // Without this test a self-move would end by clearing its own view.
  if (this != &other) {
    CMenu::operator=(other);
    m_impl = std::move(other.m_impl);
    other.view(nullptr);
  }
  return *this;
}

// The last holder deletes the menu, so it must not also belong to a menu bar or a parent menu.
// Null lets go of the current one.
CKeloMenu& CKeloMenu::operator=(wxMenu* menu) {
  if (!menu) {
    m_impl = nullptr;
  } else {
    auto& table = shared_menus();
    const auto it = table.find(menu);
    if (it != table.end()) {
      m_impl = it->second;
    } else {
      auto* impl = new CKeloMenuImpl(menu);
      table[menu] = impl;
      m_impl = impl;
    }
  }
  view(menu);
  return *this;
}

std::size_t shared_menu_count() { return shared_menus().size(); }

void append_menu_items(wxMenu& menu, const std::vector<menu_entry>& items) {
  for (const menu_entry& entry : items) {
    switch (entry.kind) {
      case menu_entry::separator:
        menu.AppendSeparator();
        break;
      case menu_entry::command: {
        auto* item = new wxMenuItem(&menu, toolkit_id_of_command(entry.id), wx_text(entry.text));
        const wxBitmap image = command_images().get(entry.id);
        if (image.IsOk()) item->SetBitmap(image);
        menu.Append(item);
        kwin::show_menu_item_picture(*item);
        break;
      }
      case menu_entry::popup: {
        auto* sub = new wxMenu;
        // The new sub-menu is filled first, to any depth, and then handed to the parent menu,
        // which owns it from there on.
        append_menu_items(*sub, entry.children);
        menu.AppendSubMenu(sub, wx_text(entry.text));
        break;
      }
    }
  }
}

wxMenu* make_menu(const menu_tree& tree) {
  if (tree.empty()) return nullptr;
  auto* menu = new wxMenu;
  append_menu_items(*menu, tree.items);
  return menu;
}

CKeloMenu make_shared_menu(const menu_tree& tree) { return CKeloMenu(make_menu(tree)); }

CKeloMenuBar::~CKeloMenuBar() = default;

CKeloMenuBar* make_menu_bar(const menu_tree& tree) {
  auto* bar = new CKeloMenuBar;
  for (const menu_entry& entry : tree.items) {
    if (entry.kind == menu_entry::popup) {
      auto* menu = new wxMenu;
      append_menu_items(*menu, entry.children);
      bar->Append(menu, wx_text(entry.text));
    } else if (entry.kind == menu_entry::command) {
      KeloSysLog(syslog_warning, u"menu bar: the command \"%s\" is not inside a menu, left out\n",
                 entry.text.GetString());
    }
  }
  // A tree of only commands and separators ends here, so the caller gets null rather than an empty
  // bar.
  if (bar->GetMenuCount() == 0) {
    delete bar;
    return nullptr;
  }
  return bar;
}

}  // namespace Kelo
