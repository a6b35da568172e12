#pragma once
// Kelo::CKeloCustomToolBarItem: one entry of a tool bar as the configuration
// loader reads it: a command button (with an optional drop-down menu), a
// command shown as a hosted control, or a separator (a blank gap when its
// width is above 0).
#include <memory>
#include <utility>

#include "ui/controls/custom_cmd_item.h"
#include "ui/framework/menu_tree.h"

namespace Kelo {

struct KeloCommandInfo;

struct CKeloCustomToolBarItem {
  CKeloCustomToolBarItem(const KeloCommandInfo* command, menu_tree menu, std::shared_ptr<CKeloCustomCmdItem> control)
      : command(command), menu(std::move(menu)), control(std::move(control)) {}
  explicit CKeloCustomToolBarItem(int separatorWidth) : separatorWidth(separatorWidth) {}

  bool is_separator() const { return command == nullptr; }

  const KeloCommandInfo* command = nullptr;  // null for a separator
  menu_tree menu;                            // the drop-down; empty for none
  // The hosted control; the tool bar that shows it keeps it alive.
  std::shared_ptr<CKeloCustomCmdItem> control;
  int separatorWidth = 0;
};

}  // namespace Kelo
