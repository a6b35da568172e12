#pragma once
// The base of every cached tile: its id in the grid, the metadata block it
// belongs to, when it was last handed out, its state bits, and the links by
// which the loader queues it without allocating.
#include <atomic>
#include <cstdint>

#include "kernel/data/metadata.h"
#include "kernel/data/tile_grid.h"
#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/systime.h"
#include "kernel/foundation/xbuffer.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

class dataset_interface;
class loader;

class KELOBASE_API datum : public reference_counter_impl<datum> {
 public:
  enum flag : uint32_t { flag_initialized = 1, flag_modified = 2, flag_nopurge = 4 };

  datum(const datum_id& id, const metadata_ptr& metadata) : m_id(id), m_metadata(metadata) {}
  datum(const datum&) = delete;
  datum& operator=(const datum&) = delete;
  virtual ~datum();

  virtual intrusive_ptr<dataset_interface> dataset() const = 0;
  // Fills the tile from the bytes of its file; a kind sets the initialized
  // bit when it succeeds.
  virtual bool load(xbuffer& bytes) = 0;

  const datum_id& id() const { return m_id; }
  const metadata_ptr& metadata() const { return m_metadata; }
  systime referred_timestamp() const { return systime(m_referred.load(std::memory_order_relaxed)); }
  void update_referred_timestamp(systime t) { m_referred.store(t.value(), std::memory_order_relaxed); }
  uint32_t flags() const { return m_flags.load(std::memory_order_acquire); }
  bool is_initialized() const { return flags() & flag_initialized; }
  bool is_modified() const { return flags() & flag_modified; }
  bool is_purgable() const { return !(flags() & (flag_modified | flag_nopurge)); }
  void initialized(bool on) { update_flags(flag_initialized, on); }
  void modify(bool on) { update_flags(flag_modified, on); }
  void nopurge(bool on) { update_flags(flag_nopurge, on); }
  void update_flags(uint32_t bits, bool on) {
    if (on)
      m_flags.fetch_or(bits, std::memory_order_acq_rel);
    else
      m_flags.fetch_and(~bits, std::memory_order_acq_rel);
  }

 private:
  friend class loader;
  // Next to the count: what every lookup touches shares its cache line.
  std::atomic<int64_t> m_referred{0};
  std::atomic<uint32_t> m_flags{0};
  // Queue links, touched only under the loader's queue lock.
  datum* m_next = nullptr;
  datum* m_previous = nullptr;
  const void* m_queue = nullptr;

  datum_id m_id;
  metadata_ptr m_metadata;
};

using datum_ptr = intrusive_ptr<datum>;

}  // namespace Kelo
