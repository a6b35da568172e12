#pragma once
// Kelo::menu_tree: a menu as the configuration loader reads it, before any
// window-system menu exists: command items with their ids and final texts
// (mnemonic ampersands included), separators and sub-menus. The toolkit's
// menus, the menu bar and the tool bars' drop-downs are built from it, so
// the loader's rules are testable without a display.
#include <vector>

#include "kernel/foundation/kelo_string.h"

namespace Kelo {

struct menu_entry {
  enum kind_t { separator, command, popup };
  kind_t kind = separator;
  unsigned id = 0;     // command items only
  CKeloString text;    // command items and sub-menus
  std::vector<menu_entry> children;  // sub-menus only
};

struct menu_tree {
  // Whether the menu was created (it has a handle), and as a popup menu.
  bool created = false;
  bool popup = false;
  std::vector<menu_entry> items;

  bool empty() const { return items.empty(); }
  void clear() {
    created = false;
    popup = false;
    items.clear();
  }
};

}  // namespace Kelo
