#pragma once
// The tile loader that all datasets of a manager share: four worker threads
// take queued tiles oldest first, read each tile's file through its metadata
// block's data source, undo the compression and let the tile parse the bytes.
//
// Lock order: the queue lock, then a worker's lock; a worker lock is never
// held while waiting, and workers never take a dataset's lock.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "kernel/data/datum.h"
#include "kernel/foundation/event.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

class KELOBASE_API data_loader {
 public:
  enum dequeue_status { dequeued = 0, not_held = 1, still_loading = 2 };
  virtual ~data_loader();
  virtual bool request(datum* tile) = 0;
  virtual int dequeue(datum* tile, bool no_wait) = 0;
  virtual bool load_now(datum* tile) = 0;
  virtual bool is_busy() = 0;
  virtual uint64_t pending_count() = 0;
};

class KELOBASE_API loader : public data_loader {
 public:
  static constexpr int worker_count = 4;

  loader();
  loader(const loader&) = delete;
  loader& operator=(const loader&) = delete;
  ~loader() override;

  // Starts the workers that have no thread yet; false when none runs.
  bool start();
  // Ends every worker; queued tiles stay queued.
  bool stop();

  bool request(datum* tile) override;
  int dequeue(datum* tile, bool no_wait) override;
  bool load_now(datum* tile) override;
  bool is_busy() override;
  uint64_t pending_count() override;

  // Reads, inflates and parses one tile on the calling thread.
  static bool load(datum* tile);

  // Callers blocked until a worker finishes their tile (in dequeue or
  // load_now): lets a test open a gate only once its waiter is really waiting.
  uint32_t waiting_count() const noexcept { return m_waiting.load(); }

 private:
  struct worker {
    std::thread thread;
    platform::event wake{platform::event::auto_reset};
    platform::event done{platform::event::auto_reset};
    loader* owner = nullptr;
    datum* current = nullptr;  // under `lock`
    std::mutex lock;
    std::atomic<bool> quit{false};
  };

  void worker_entry(worker& w);
  int dequeue(datum* tile, bool no_wait, bool& at_worker);
  datum* pop_front();  // under the queue lock
  void unlink(datum* tile);

  datum* m_head = nullptr;  // oldest
  datum* m_tail = nullptr;  // newest
  uint64_t m_length = 0;
  std::atomic<uint32_t> m_waiting{0};
  std::mutex m_queue_lock;
  worker m_workers[worker_count];
};

}  // namespace Kelo
