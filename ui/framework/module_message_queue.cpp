/*
 * Carries messages from any thread to a module on the UI thread. A post stores an entry under the
 * lock and, if the queue was empty, queues a wx event to the waker; its handler calls the
 * manager's OnModuleMessage, which drains the queue. Entries hold plain module pointers, so a
 * module must be forgotten before it is deleted.
 */
#include "ui/framework/module_message_queue.h"

#include <new>

#include <wx/app.h>
#include <wx/event.h>

#include "ui/framework/module_mgr.h"

namespace Kelo {

namespace {
wxDEFINE_EVENT(EVT_KELO_MODULE_MESSAGE, wxThreadEvent);
}

// Lives on the UI thread; events queued to it from any thread are handled
// there in the toolkit's loop.
class module_message_queue::waker : public wxEvtHandler {
 public:
  explicit waker(CKeloModuleMgr& mgr) {
    Bind(EVT_KELO_MODULE_MESSAGE, [&mgr](wxThreadEvent&) { mgr.OnModuleMessage(); });
  }
};

module_message_queue::module_message_queue(CKeloModuleMgr& mgr)
    : m_waker(std::make_unique<waker>(mgr)) {
  waker* target = m_waker.get();
  // wxQueueEvent may be called from any thread and takes over the event. The captured waker
  // belongs to this queue and lives as long as it does.
  m_wake = [target] {
    wxQueueEvent(target, new wxThreadEvent(EVT_KELO_MODULE_MESSAGE, int(CKeloModuleMgr::WM_MODULE_MESSAGE)));
  };
}

module_message_queue::~module_message_queue() = default;

void module_message_queue::set_wake(std::function<void()> wake) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_wake = std::move(wake);
}

std::function<void()> module_message_queue::wake() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_wake;
}

bool module_message_queue::post(CKeloModule* module, unsigned msg, std::uint64_t wParam, std::int64_t lParam) {
  if (!module) return false;
  std::lock_guard<std::mutex> guard(m_lock);
  try {
    // Only the step from empty to non-empty wakes the UI thread, as one drain takes everything:
    // three posts before a drain cause one wake-up. m_wake runs with the lock held, so a wake-up
    // put in by set_wake must not call back into the queue, or it would deadlock.
    const bool was_empty = m_entries.empty();
    m_entries.push_back({module, msg, wParam, lParam});
    if (was_empty) {
      ++m_wakeUps;
      if (m_wake) m_wake();
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Takes one entry at a time, so messages a handler posts are handled in this same drain, and
// entries dropped by forget meanwhile are not delivered. A wake-up that finds the queue already
// emptied simply returns.
void module_message_queue::drain() {
  for (;;) {
    entry e;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      if (m_entries.empty()) return;
      e = m_entries.front();
      m_entries.pop_front();
    }
    e.module->OnModuleMessage(e.msg, e.wParam, e.lParam);
  }
}

void module_message_queue::forget(CKeloModule* module) {
  std::lock_guard<std::mutex> guard(m_lock);
  std::erase_if(m_entries, [module](const entry& e) { return e.module == module; });
}

std::uint64_t module_message_queue::wake_ups() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_wakeUps;
}

bool CKeloModuleMgr::PostModuleMessage(CKeloModule* module, unsigned msg, std::uint64_t wParam,
                                       std::int64_t lParam) {
  return m_queue && m_queue->post(module, msg, wParam, lParam);
}

void CKeloModuleMgr::OnModuleMessage() {
  if (m_queue) m_queue->drain();
}

std::uint64_t CKeloModuleMgr::wake_ups() const { return m_queue ? m_queue->wake_ups() : 0; }

}  // namespace Kelo
