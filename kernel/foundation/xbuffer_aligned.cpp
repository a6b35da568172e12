// Page-aligned buffers and the process-wide pool of their freed small blocks.
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/xbuffer.h"

namespace Kelo {

namespace {

// Blocks are handled as whole spans of pages, header included. A span holds
// xaligned_buffer::header bytes more than the block's capacity.
constexpr uint64_t k_page = xaligned_buffer::page;
constexpr int k_pool_lists = 128;                     // spans of 1 to 128 pages
// Spans are multiples of 4096, so at most 5119 pages (20967424 bytes) can be pooled under this
// limit.
constexpr uint64_t k_pool_limit = 20971519;           // pooled bytes stay at or below this
constexpr uint64_t k_max_span = 2147483648ull;        // 2 GiB
// Growth doubles the capacity up to 16 MiB, and beyond that adds 16 MiB at a time.
constexpr uint64_t k_growth_cap = 16777216;

// All zero, so the shared empty block reports size, capacity and reference count 0. It is never
// counted, pooled or unmapped.
alignas(detail::xbuffer_rep) unsigned char g_aligned_empty_storage[sizeof(detail::xbuffer_rep) + 8] = {};

struct pool_state {
  std::mutex lock;
  // Entry i heads a singly linked list of free spans of i + 1 pages. The link to the next block
  // lies in the first bytes of the free block itself.
  void* lists[k_pool_lists] = {};
  uint64_t bytes = 0;
};
pool_state g_pool;

uint64_t span_of(const detail::xaligned_buffer_rep* rep) { return rep->capacity + xaligned_buffer::header; }

void* take_from_pool(uint64_t pages) {
  if (pages == 0 || pages > k_pool_lists) return nullptr;
  std::lock_guard<std::mutex> guard(g_pool.lock);
  void*& head = g_pool.lists[pages - 1];
  void* block = head;
  if (!block) return nullptr;
  std::memcpy(&head, block, sizeof(void*));
  g_pool.bytes -= pages * k_page;
  return block;
}

// Gives a block to the pool when it fits there; false when it must go back to the system.
bool give_to_pool(void* block, uint64_t span) {
  uint64_t pages = span / k_page;
  if (pages == 0 || pages > k_pool_lists) return false;
  std::lock_guard<std::mutex> guard(g_pool.lock);
  if (g_pool.bytes + span > k_pool_limit) return false;
  void*& head = g_pool.lists[pages - 1];
  std::memcpy(block, &head, sizeof(void*));
  head = block;
  g_pool.bytes += span;
  return true;
}

// Returns a block with a count of 0, so the caller must add the first reference. For base 0 and
// needed 5000, 5032 bytes round up to two pages: span 8192, capacity 8160. A block from the pool
// still carries its old bytes.
detail::xaligned_buffer_rep* allocate_aligned(uint64_t base, uint64_t needed) {
  uint64_t span = (std::max(base, needed) + xaligned_buffer::header + k_page - 1) / k_page * k_page;
  if (span >= k_max_span) no_memory_noreturn();
  void* block = take_from_pool(span / k_page);
  if (!block) {
    block = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) no_memory_noreturn();
  }
  auto* rep = static_cast<detail::xaligned_buffer_rep*>(block);
  new (&rep->refs) std::atomic<int32_t>(0);
  rep->capacity = span - xaligned_buffer::header;
  rep->size = needed;
  return rep;
}

bool is_aligned_empty(const detail::xaligned_buffer_rep* rep) { return rep == detail::xaligned_empty_rep(); }

void add_aligned_ref(detail::xaligned_buffer_rep* rep) {
  if (!is_aligned_empty(rep)) rep->refs.fetch_add(1, std::memory_order_relaxed);
}

void drop_aligned_ref(detail::xaligned_buffer_rep* rep) {
  if (is_aligned_empty(rep)) return;
  // The last owner must see the writes other owners made before they let go, hence acquire and
  // release here, while adding a reference can be relaxed.
  if (rep->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  uint64_t span = span_of(rep);
  if (!give_to_pool(rep, span)) ::munmap(rep, span);
}

}  // namespace

namespace detail {
xaligned_buffer_rep* xaligned_empty_rep() noexcept {
  return reinterpret_cast<xaligned_buffer_rep*>(g_aligned_empty_storage);
}
}  // namespace detail

xaligned_buffer::xaligned_buffer(uint64_t size) : m_rep(detail::xaligned_empty_rep()) { resize(size); }

xaligned_buffer::xaligned_buffer(const xaligned_buffer& other) noexcept : m_rep(other.m_rep) { add_aligned_ref(m_rep); }

xaligned_buffer& xaligned_buffer::operator=(const xaligned_buffer& other) noexcept {
  if (m_rep == other.m_rep) return *this;
  add_aligned_ref(other.m_rep);
  drop_aligned_ref(m_rep);
  m_rep = other.m_rep;
  return *this;
}

// The bytes are copied, because a heap block cannot be adopted as a mapped one. Clearing first
// means resize has no old content to carry over.
xaligned_buffer& xaligned_buffer::operator=(const xbuffer& other) {
  xbuffer keep(other);
  clear();
  if (keep.size()) std::memcpy(resize(keep.size()), keep.cdata(), keep.size());
  return *this;
}

void xaligned_buffer::clear() noexcept {
  drop_aligned_ref(m_rep);
  m_rep = detail::xaligned_empty_rep();
}

// Works in place only for a sole owner. A shared or too small block is left to its other owners
// and the kept bytes move to a new one: from capacity 4064 to size 5000 the base is 8128, giving
// capacity 8160. Added bytes are not cleared.
unsigned char* xaligned_buffer::resize(uint64_t n, uint64_t) {
  if (refcount() == 1 && capacity() >= n) {
    m_rep->size = n;
    return data();
  }
  if (n == 0) {
    clear();
    return data();
  }
  detail::xaligned_buffer_rep* rep = allocate_aligned(capacity() + std::min(capacity(), k_growth_cap), n);
  uint64_t keep = std::min(n, size());
  if (keep) std::memcpy(rep->data(), data(), keep);
  add_aligned_ref(rep);
  drop_aligned_ref(m_rep);
  m_rep = rep;
  return data();
}

// Leaves the size alone and allocates only the pages needed, without doubling. A block that is
// large enough is returned even while shared.
unsigned char* xaligned_buffer::reserve(uint64_t n, uint64_t) {
  if (capacity() >= n) return data();
  uint64_t old_size = size();
  detail::xaligned_buffer_rep* rep = allocate_aligned(std::max(capacity(), n), old_size);
  if (old_size) std::memcpy(rep->data(), data(), old_size);
  add_aligned_ref(rep);
  drop_aligned_ref(m_rep);
  m_rep = rep;
  return data();
}

xaligned_buffer& xaligned_buffer::append(const void* bytes, uint64_t length) {
  if (length == 0) return *this;
  const auto* src = static_cast<const unsigned char*>(bytes);
  uint64_t old = size();
  // The source may lie in this very block, which resize can release. Its offset is kept and the
  // bytes are taken from the resized block instead.
  if (!is_aligned_empty(m_rep) && src >= data() && src < data() + old) {
    uint64_t offset = static_cast<uint64_t>(src - data());
    unsigned char* p = resize(old + length);
    std::memmove(p + old, p + offset, length);
    return *this;
  }
  std::memcpy(resize(old + length) + old, src, length);
  return *this;
}

namespace aligned_pool {

void build() {
  std::lock_guard<std::mutex> guard(g_pool.lock);
  std::fill(std::begin(g_pool.lists), std::end(g_pool.lists), nullptr);
  g_pool.bytes = 0;
}

void teardown() {
  std::lock_guard<std::mutex> guard(g_pool.lock);
  for (int i = 0; i < k_pool_lists; ++i) {
    void* block = g_pool.lists[i];
    while (block) {
      void* next;
      // The link is inside the block, so it must be read before the unmapping.
      std::memcpy(&next, block, sizeof(void*));
      ::munmap(block, static_cast<size_t>(i + 1) * k_page);
      block = next;
    }
    g_pool.lists[i] = nullptr;
  }
  g_pool.bytes = 0;
}

uint64_t pooled_bytes() {
  std::lock_guard<std::mutex> guard(g_pool.lock);
  return g_pool.bytes;
}

}  // namespace aligned_pool

}  // namespace Kelo
