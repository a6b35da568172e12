#pragma once
// Command ids of the registry start at 40000, above the toolkit's range of
// ids (menu items and windows take ids below 32767). Menus, tool-bar buttons
// and hosted controls therefore carry a command shifted into the toolkit's
// range, and events (wxEVT_MENU, wxEVT_TOOL, wxEVT_UPDATE_UI) arrive with
// that id: translate with command_of_toolkit_id before asking the modules.
// Other ids pass unchanged both ways.
namespace Kelo {

inline constexpr unsigned toolkit_command_first = 40000;
inline constexpr int toolkit_command_base = 0x2000;
// Up to the first pane id (0x6000).
inline constexpr int toolkit_command_count = 0x4000;

constexpr int toolkit_id_of_command(unsigned command) {
  return command >= toolkit_command_first && command - toolkit_command_first < unsigned(toolkit_command_count)
             ? toolkit_command_base + int(command - toolkit_command_first)
             : int(command);
}

constexpr unsigned command_of_toolkit_id(int id) {
  return id >= toolkit_command_base && id < toolkit_command_base + toolkit_command_count
             ? toolkit_command_first + unsigned(id - toolkit_command_base)
             : unsigned(id);
}

}  // namespace Kelo
