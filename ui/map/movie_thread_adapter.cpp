/*
 * Passes one frame request at a time from a streaming thread to the UI thread. RenderRequest posts
 * its buffer and sleeps; WaitForRequest wakes the UI thread, and Update has the supplier fill the
 * buffer and reports back. The pending, taken and done flags, guarded by one mutex, tell which
 * side may touch the buffer.
 */
#include "ui/map/movie_thread_adapter.h"

#include "ui/map/movie_image_supplier.h"

namespace Kelo {

CKeloMakeMovieThreadAdapter::CKeloMakeMovieThreadAdapter(IKeloMovieImageSupplier* supplier) : m_supplier(supplier) {}

CKeloMakeMovieThreadAdapter::~CKeloMakeMovieThreadAdapter() = default;

bool CKeloMakeMovieThreadAdapter::RenderRequest(unsigned char* data, long length, long outputTime) {
  std::unique_lock lock(m_mutex);
  if (m_aborted) return false;
  m_data = data;
  m_length = length;
  m_outputTime = outputTime;
  m_result = false;
  m_done = false;
  m_taken = false;
  m_pending = true;
  m_requested.notify_all();
  // The deadline is fixed once, so spurious wake-ups cannot stretch the wait.
  const auto deadline = std::chrono::steady_clock::now() + default_timeout;
  bool timedOut = false;
  while (!m_done && !m_aborted && !timedOut) {
    if (m_wait)
      timedOut = m_wait(m_served, lock);
    else
      timedOut = m_served.wait_until(lock, deadline) == std::cv_status::timeout;
  }
  // A frame being copied into the buffer is finished first: the buffer must
  // not be given up under the UI thread.
  while (m_taken && !m_done) m_served.wait(lock);
  m_pending = false;
  // A frame that was finished just as the time ran out still counts, but an abort discards it.
  const bool result = m_done && m_result && !m_aborted;
  m_data = nullptr;
  m_done = false;
  return result;
}

void CKeloMakeMovieThreadAdapter::Update() {
  std::unique_lock lock(m_mutex);
  if (!m_pending || m_taken) return;
  m_pending = false;
  m_taken = true;
  unsigned char* data = m_data;
  const long length = m_length;
  const long outputTime = m_outputTime;
  // Rendering runs unlocked, so Abort and the state queries need not wait for a slow frame.
  lock.unlock();
  // The requester waits while the request is taken, so its buffer stays valid.
  const bool result = m_supplier && m_supplier->SupplyFrame(data, length, outputTime);
  lock.lock();
  m_result = result;
  m_taken = false;
  m_done = true;
  m_served.notify_all();
}

void CKeloMakeMovieThreadAdapter::Abort() {
  std::lock_guard lock(m_mutex);
  m_aborted = true;
  m_served.notify_all();
  m_requested.notify_all();
}

bool CKeloMakeMovieThreadAdapter::WaitForRequest(std::chrono::milliseconds timeout) {
  std::unique_lock lock(m_mutex);
  // An aborted adapter returns at once, so a caller looping here must also check IsAborted.
  m_requested.wait_for(lock, timeout, [this] { return (m_pending && !m_taken) || m_aborted; });
  return m_pending && !m_taken;
}

bool CKeloMakeMovieThreadAdapter::IsAborted() const {
  std::lock_guard lock(m_mutex);
  return m_aborted;
}

bool CKeloMakeMovieThreadAdapter::IsPending() const {
  std::lock_guard lock(m_mutex);
  return m_pending;
}

}  // namespace Kelo
