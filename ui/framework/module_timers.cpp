// Module timers run on the frame window: each id (the smallest free one
// from 100) belongs to one module, and WM_TIMER reaches that module alone.
#include "platform/ui/timer.h"
#include "ui/framework/module_mgr.h"

namespace Kelo {

std::uint64_t CKeloModuleMgr::allocate_timer(CKeloModule* module) {
  std::uint64_t id = first_timer_id;
  while (m_timers.count(id)) ++id;
  m_timers[id] = module;
  return id;
}

std::uint64_t CKeloModuleMgr::set_timer(CKeloModule* module, unsigned interval_ms) {
  const std::uint64_t id = allocate_timer(module);
  if (kwin::SetTimer(frame_window(), id, interval_ms) == 0) {
    kill_timer(module, id);
    return 0;
  }
  return id;
}

bool CKeloModuleMgr::find_timer(CKeloModule* module, std::uint64_t id) const {
  const auto it = m_timers.find(id);
  return it != m_timers.end() && it->second == module;
}

bool CKeloModuleMgr::pause_timer(CKeloModule* module, std::uint64_t id) {
  return find_timer(module, id) && kwin::KillTimer(frame_window(), id);
}

bool CKeloModuleMgr::restart_timer(CKeloModule* module, std::uint64_t id, unsigned interval_ms) {
  return find_timer(module, id) && kwin::SetTimer(frame_window(), id, interval_ms) != 0;
}

bool CKeloModuleMgr::kill_timer(CKeloModule* module, std::uint64_t id) {
  if (!find_timer(module, id)) return false;
  const bool killed = frame_alive() && kwin::KillTimer(frame_window(), id);
  m_timers.erase(id);
  return killed;
}

void CKeloModuleMgr::kill_all_timers(CKeloModule* module) {
  if (!frame_alive()) {
    // No window to stop them on: nobody's ids mean anything any more.
    m_timers.clear();
    return;
  }
  for (auto it = m_timers.begin(); it != m_timers.end();) {
    if (it->second == module) {
      kwin::KillTimer(frame_window(), it->first);
      it = m_timers.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace Kelo
