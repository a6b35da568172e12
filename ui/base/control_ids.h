#pragma once
// Control ids of the module manager start at 35000, above the toolkit's
// range of window ids (below 32767). A window made for such a control
// carries its id shifted to 0x7000 and up; translate back with
// control_of_toolkit_id. Other ids pass unchanged both ways.
namespace Kelo {

inline constexpr unsigned toolkit_control_first = 35000;
inline constexpr int toolkit_control_base = 0x7000;
inline constexpr int toolkit_control_count = 0x0FFF;

constexpr int toolkit_id_of_control(unsigned id) {
  return id >= toolkit_control_first && id - toolkit_control_first < unsigned(toolkit_control_count)
             ? toolkit_control_base + int(id - toolkit_control_first)
             : int(id);
}

constexpr unsigned control_of_toolkit_id(int id) {
  return id >= toolkit_control_base && id < toolkit_control_base + toolkit_control_count
             ? toolkit_control_first + unsigned(id - toolkit_control_base)
             : unsigned(id);
}

}  // namespace Kelo
