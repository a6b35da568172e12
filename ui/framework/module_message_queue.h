#pragma once
// The queue through which other threads reach a module: posting appends
// under a lock and asks for one wake-up when the queue turns non-empty; the
// UI thread drains it, calling each module with the lock released so a
// module may post again from its handler.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "ui/keloview_export.h"

namespace Kelo {

class CKeloModule;
class CKeloModuleMgr;

class KELOVIEW_API module_message_queue {
 public:
  explicit module_message_queue(CKeloModuleMgr& mgr);
  ~module_message_queue();
  module_message_queue(const module_message_queue&) = delete;
  module_message_queue& operator=(const module_message_queue&) = delete;

  bool post(CKeloModule* module, unsigned msg, std::uint64_t wParam, std::int64_t lParam);
  void drain();
  // Drops the entries of a module that goes away.
  void forget(CKeloModule* module);
  std::uint64_t wake_ups() const;
  // The wake-up; by default a toolkit event whose handler drains the queue
  // on the UI thread. Tests put their own in.
  void set_wake(std::function<void()> wake);
  std::function<void()> wake() const;

 private:
  struct entry {
    CKeloModule* module;
    unsigned msg;
    std::uint64_t wParam;
    std::int64_t lParam;
  };
  class waker;

  mutable std::mutex m_lock;
  std::deque<entry> m_entries;
  std::uint64_t m_wakeUps = 0;
  std::function<void()> m_wake;
  std::unique_ptr<waker> m_waker;
};

}  // namespace Kelo
