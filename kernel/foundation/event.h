#pragma once
// An event object for threads: manual reset (stays signalled until reset) or
// auto reset (one successful wait consumes the signal), with waits on one or
// on several events. Header-only, so that the engine (which links no kernel)
// and the kernel share the one class.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <initializer_list>
#include <mutex>
#include <vector>

namespace platform {

class event {
 public:
  enum reset_mode { auto_reset, manual_reset };
  static constexpr long infinite = -1;
  static constexpr int timeout = -1;

  explicit event(reset_mode mode = auto_reset, bool initially_signalled = false)
      : m_manual(mode == manual_reset), m_signalled(initially_signalled) {}
  event(const event&) = delete;
  event& operator=(const event&) = delete;

  void set() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signalled = true;
    // Under the event's lock, so that a waiter that has unregistered is never touched.
    for (several_waiter* w : m_waiters) w->wake();
    if (m_manual)
      m_cv.notify_all();
    else
      m_cv.notify_one();
  }

  void reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signalled = false;
  }

  // Waits up to milliseconds (infinite: no limit; 0: only tests); true when
  // signalled. An auto-reset event is reset by the wait that sees it.
  bool wait(long milliseconds = infinite) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto ready = [this] { return m_signalled; };
    if (milliseconds < 0)
      m_cv.wait(lock, ready);
    else if (!m_cv.wait_for(lock, std::chrono::milliseconds(milliseconds), ready))
      return false;
    if (!m_manual) m_signalled = false;
    return true;
  }

  bool is_signalled() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_signalled;
  }

  // Waits until any of the events is signalled; returns its index (the first
  // one in list order when several are), or `timeout`.
  static int wait_any(std::initializer_list<event*> events, long milliseconds = infinite) {
    return wait_any(std::vector<event*>(events), milliseconds);
  }
  static int wait_any(const std::vector<event*>& events, long milliseconds = infinite) {
    several_waiter waiter;
    for (event* e : events) e->add_waiter(&waiter);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0L));
    int found = timeout;
    for (;;) {
      for (size_t i = 0; i < events.size() && found == timeout; ++i)
        if (events[i]->wait(0)) found = int(i);
      if (found != timeout) break;
      if (!waiter.sleep(milliseconds < 0, deadline)) break;
    }
    for (event* e : events) e->remove_waiter(&waiter);
    return found;
  }

 private:
  // A thread waiting on several events: each event's set wakes it, and it
  // then tests the events itself.
  class several_waiter {
   public:
    void wake() {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_woken = true;
      m_cv.notify_one();
    }
    // False when the deadline passed without a wake.
    bool sleep(bool forever, std::chrono::steady_clock::time_point deadline) {
      std::unique_lock<std::mutex> lock(m_mutex);
      if (forever)
        m_cv.wait(lock, [this] { return m_woken; });
      else if (!m_cv.wait_until(lock, deadline, [this] { return m_woken; }))
        return false;
      m_woken = false;
      return true;
    }

   private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_woken = false;
  };

  void add_waiter(several_waiter* w) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waiters.push_back(w);
  }
  void remove_waiter(several_waiter* w) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waiters.erase(std::remove(m_waiters.begin(), m_waiters.end(), w), m_waiters.end());
  }

  std::mutex m_mutex;
  std::condition_variable m_cv;
  const bool m_manual;
  bool m_signalled;
  std::vector<several_waiter*> m_waiters;
};

}  // namespace platform
