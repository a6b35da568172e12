/*
 * Queues tiles in a linked list threaded through the tiles themselves and has worker threads load
 * them. A request appends a tile and wakes the workers; a worker moves the oldest tile from the
 * queue to its own current slot, loads it without holding a lock, then clears the slot and signals
 * that it is done. That move happens under the queue lock, so anyone holding this lock finds a
 * pending tile either queued or at a worker. Callers can take a tile back, wait for it, or load it
 * on their own thread.
 */
#include "kernel/data/loader.h"

#include <unistd.h>

#include <exception>
#include <mutex>
#include <set>
#include <string>
#include <tuple>

#include "kernel/data/dataset.h"
#include "kernel/foundation/syslog.h"

namespace Kelo {

namespace {
unsigned thread_number() { return unsigned(gettid()); }

// A tile that is not there is asked for again whenever the view passes
// over it: each one is reported once.
void log_load(const datum* tile, const char* what) {
  const datum_id& id = tile->id();
  const metadata_impl* md = tile->metadata().get();
  const std::u16string location = md ? std::u16string(md->location().c_str()) : std::u16string();
  {
    static std::mutex lock;
    static std::set<std::tuple<std::u16string, std::string, int, uint32_t, uint32_t>> reported;
    std::lock_guard<std::mutex> hold(lock);
    // Emptying the set bounds its memory; the price is that tiles reported earlier can be reported
    // once more.
    if (reported.size() >= 100000) reported.clear();
    // The message is part of the key, so one tile can be logged both for a failed load and for an
    // exception.
    if (!reported.emplace(location, what, int(id.level()), uint32_t(id.x()), uint32_t(id.y())).second) return;
  }
  KeloSysLog(syslog_info, "%u: %s: %s: %S: %d %d %d\n", thread_number(), "Kelo::loader::load", what,
             location.c_str(), int(id.level()), int(id.x()), int(id.y()));
}
}  // namespace

data_loader::~data_loader() = default;

loader::loader() = default;

// The workers must end first, as they take tiles from the same list. Unlinking the rest clears
// their queue pointers, so no tile keeps pointing to a loader that is gone; the tiles themselves
// are not deleted.
loader::~loader() {
  stop();
  std::lock_guard<std::mutex> queue(m_queue_lock);
  while (m_head) unlink(m_head);
}

// Can be called again: running workers are left alone. If a thread cannot be created its worker is
// skipped, and one running worker is enough for true.
bool loader::start() {
  bool any = false;
  for (worker& w : m_workers) {
    if (!w.thread.joinable()) {
      w.owner = this;
      // A previous stop leaves the flag set, and the new thread would return at once.
      w.quit.store(false);
      try {
        w.thread = std::thread(&loader::worker_entry, this, std::ref(w));
      } catch (const std::exception&) {
        continue;
      }
    }
    any = true;
  }
  return any;
}

bool loader::stop() {
  for (worker& w : m_workers) {
    if (!w.thread.joinable()) continue;
    // The flag has to be set before the wake, or the worker could find it clear and go back to
    // waiting. A worker in the middle of a tile finishes that tile first.
    w.quit.store(true);
    w.wake.set();
    w.thread.join();
  }
  return true;
}

// The tile must be in this list, and other threads must be kept out by the queue lock. A null
// m_queue afterwards is what marks the tile as not queued.
void loader::unlink(datum* tile) {
  if (tile->m_previous)
    tile->m_previous->m_next = tile->m_next;
  else
    m_head = tile->m_next;
  if (tile->m_next)
    tile->m_next->m_previous = tile->m_previous;
  else
    m_tail = tile->m_previous;
  tile->m_next = tile->m_previous = nullptr;
  tile->m_queue = nullptr;
  --m_length;
}

datum* loader::pop_front() {
  datum* tile = m_head;
  if (tile) unlink(tile);
  return tile;
}

// A tile that is already queued or being loaded is not added twice, and the answer is still true.
bool loader::request(datum* tile) {
  std::lock_guard<std::mutex> queue(m_queue_lock);
  for (worker& w : m_workers) {
    std::lock_guard<std::mutex> lock(w.lock);
    if (w.current == tile) return true;
  }
  if (tile->m_queue == this) return true;
  tile->m_previous = m_tail;
  tile->m_next = nullptr;
  if (m_tail)
    m_tail->m_next = tile;
  else
    m_head = tile;
  m_tail = tile;
  tile->m_queue = this;
  ++m_length;
  // All workers are woken, as any of them may be idle; those that find the queue empty wait again.
  for (worker& w : m_workers) w.wake.set();
  return true;
}

int loader::dequeue(datum* tile, bool no_wait) {
  bool at_worker;
  return dequeue(tile, no_wait, at_worker);
}

// Waits with the queue lock held. The worker can still finish, because completion takes only its
// own lock, and it cannot pick up another tile meanwhile, so the signal received is for this tile.
// New requests are held up until then.
int loader::dequeue(datum* tile, bool no_wait, bool& at_worker) {
  at_worker = false;
  std::lock_guard<std::mutex> queue(m_queue_lock);
  for (worker& w : m_workers) {
    {
      std::lock_guard<std::mutex> lock(w.lock);
      if (w.current != tile) continue;
      // Reset while the tile is known to be this worker's: the next signal is its completion.
      w.done.reset();
    }
    at_worker = true;
    if (no_wait) {
      std::this_thread::yield();
      return w.done.wait(0) ? dequeued : still_loading;
    }
    ++m_waiting;
    w.done.wait();
    --m_waiting;
    return dequeued;
  }
  if (tile->m_queue == this) {
    unlink(tile);
    return dequeued;
  }
  return not_held;
}

// Both a tile taken off the queue and one that a worker finished give the status dequeued, so
// at_worker tells them apart: only the former may still need loading here.
bool loader::load_now(datum* tile) {
  bool at_worker;
  dequeue(tile, false, at_worker);
  if (at_worker || tile->is_initialized()) return true;
  return load(tile);
}

bool loader::is_busy() {
  std::lock_guard<std::mutex> queue(m_queue_lock);
  if (m_length) return true;
  for (worker& w : m_workers) {
    std::lock_guard<std::mutex> lock(w.lock);
    if (w.current) return true;
  }
  return false;
}

// Five queued tiles and two at workers give 7. A tile on its way from queue to worker is neither
// missed nor counted twice, since that step needs the queue lock held here.
uint64_t loader::pending_count() {
  std::lock_guard<std::mutex> queue(m_queue_lock);
  uint64_t n = m_length;
  for (worker& w : m_workers) {
    std::lock_guard<std::mutex> lock(w.lock);
    if (w.current) ++n;
  }
  return n;
}

void loader::worker_entry(worker& w) {
  try {
    for (;;) {
      w.wake.wait();
      // One wake drains the queue, so several requests may share a single signal.
      for (;;) {
        if (w.quit.load()) return;
        datum* tile;
        {
          std::lock_guard<std::mutex> queue(m_queue_lock);
          std::lock_guard<std::mutex> lock(w.lock);
          tile = pop_front();
          w.current = tile;
        }
        if (!tile) break;
        // No lock is held during the load, so requests and other workers go on.
        load(tile);
        // Clearing the slot and signalling under one lock pairs with the reset in dequeue: a
        // caller either sees the tile before its signal or no longer finds it here.
        std::lock_guard<std::mutex> lock(w.lock);
        w.current = nullptr;
        w.done.set();
      }
    }
  } catch (...) {
    KeloSysLog(syslog_info, "%u: %s: %s\n", thread_number(), "Kelo::loader::worker::thread_entry", "exception");
    // A waiter for this worker's tile must not block for ever.
    std::lock_guard<std::mutex> lock(w.lock);
    w.current = nullptr;
    w.done.set();
  }
}

// A missing metadata block or data source, a failed read, a failed decompression and a rejected
// parse all end in the same log entry and false. Exceptions are caught here, so one bad tile does
// not end the worker's thread.
bool loader::load(datum* tile) {
  try {
    const metadata_impl* md = tile->metadata().get();
    data_source_ptr source = md ? md->data_source() : data_source_ptr();
    if (source) {
      const CKeloString name = tile_file_name(tile->id(), md->dirdiv(), md->extension().GetString());
      xbuffer bytes;
      if (source->read(name.GetString(), bytes, data_source_interface::read_use_cache, nullptr)) {
        xbuffer plain;
        if (md->inflate(bytes, plain) && tile->load(plain)) return true;
      }
    }
    log_load(tile, "load failed");
  } catch (...) {
    log_load(tile, "exception");
  }
  return false;
}

}  // namespace Kelo
