#pragma once
// Kelo::CKeloMakeMovieThreadAdapter: hands frame requests from a streaming
// thread to the UI thread, which serves them between messages. One request
// at a time; the state is guarded by a mutex, and a request that timed out
// or was aborted is withdrawn under the lock, so the UI thread never copies
// into a buffer its requester has given up.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <utility>
#include <mutex>

#include "ui/keloview_export.h"

namespace Kelo {

class IKeloMovieImageSupplier;

class KELOVIEW_API CKeloMakeMovieThreadAdapter {
 public:
  static constexpr std::chrono::milliseconds default_timeout{60000};
  // One wait of the streaming thread for its frame: true when the time-out
  // passed. Tests replace it to time out without waiting.
  using wait_function = std::function<bool(std::condition_variable&, std::unique_lock<std::mutex>&)>;

  explicit CKeloMakeMovieThreadAdapter(IKeloMovieImageSupplier* supplier);
  CKeloMakeMovieThreadAdapter(const CKeloMakeMovieThreadAdapter&) = delete;
  CKeloMakeMovieThreadAdapter& operator=(const CKeloMakeMovieThreadAdapter&) = delete;
  ~CKeloMakeMovieThreadAdapter();

  // Streaming thread: asks for a frame and waits for it (at most the time-out).
  // False when aborted, timed out or refused by the supplier.
  bool RenderRequest(unsigned char* data, long length, long outputTime);
  // UI thread: serves a pending request, if any.
  void Update();
  // Any thread: refuses the waiting request and every later one.
  void Abort();

  bool IsPending() const;
  bool IsAborted() const;
  // UI thread: waits until a request is pending, the adapter is aborted or
  // the time-out passed; true when a request is pending.
  bool WaitForRequest(std::chrono::milliseconds timeout);
  void SetWaitForTesting(wait_function wait) { m_wait = std::move(wait); }

 private:
  IKeloMovieImageSupplier* m_supplier;
  mutable std::mutex m_mutex;
  std::condition_variable m_served;
  std::condition_variable m_requested;
  // The pending request: set by the streaming thread, taken by the UI thread.
  bool m_pending = false;
  bool m_taken = false;
  bool m_done = false;
  unsigned char* m_data = nullptr;
  long m_length = 0;
  long m_outputTime = 0;
  bool m_result = false;
  bool m_aborted = false;
  wait_function m_wait;
};

}  // namespace Kelo
