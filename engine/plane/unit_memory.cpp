// Memory for plane units (see unit_memory.h).
#include "plane/unit_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include "core/parallel_grain.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PLANE_UNITS_FROM_THE_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PLANE_UNITS_FROM_THE_HEAP 1
#endif
#endif

namespace PlaneTwo {

#ifdef PLANE_UNITS_FROM_THE_HEAP

// Under the sanitizers each unit is a heap block of its own, so that they
// watch its bounds and its lifetime.
void *AllocateUnitMemory(size_t size, size_t align)
{
    if (align > 64)
        throw std::bad_alloc();
    return ::operator new(size, std::align_val_t(64));
}
void FreeUnitMemory(void *p) { ::operator delete(p, std::align_val_t(64)); }

#else

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kBlock = 16 * kHugePage;
constexpr size_t kSlotAlign = 64;

struct UnitPool {
    std::mutex lock;
    size_t slot = 0;
    char *next = nullptr, *end = nullptr;
    std::vector<void *> freed;
};

UnitPool &Pool()
{
    // Never destroyed: units may outlive static destruction order.
    static UnitPool *pool = new UnitPool;
    return *pool;
}

// A fresh block, its start on a huge page boundary; nullptr when none is
// to be had. Its pages are touched at once, page by page in parallel: the
// kernel clears each page as it is first touched, a cost that a plane's
// first units would otherwise pay one after the other on the thread that
// makes them.
char *MapBlock()
{
    void *m = ::mmap(nullptr, kBlock + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                     -1, 0);
    if (m == MAP_FAILED)
        return nullptr;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(m) + kHugePage - 1) & ~(kHugePage - 1);
    char *block = reinterpret_cast<char *>(start);
    ::madvise(block, kBlock, MADV_HUGEPAGE);
    constexpr size_t kSmallPage = 4096;
    Flowcore::ForChunks(kBlock / kHugePage, 1, [block](size_t first, size_t last) {
        for (size_t at = first * kHugePage; at != last * kHugePage; at += kSmallPage)
            reinterpret_cast<volatile char *>(block)[at] = 0;
    });
    return block;
}

} // namespace

void *AllocateUnitMemory(size_t size, size_t align)
{
    if (align > kSlotAlign)
        throw std::bad_alloc();
    UnitPool &pool = Pool();
    const size_t slot = (size + kSlotAlign - 1) / kSlotAlign * kSlotAlign;
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(pool.lock);
            if (pool.slot == 0)
                pool.slot = slot;
            if (slot != pool.slot)
                throw std::bad_alloc();
            if (!pool.freed.empty()) {
                void *p = pool.freed.back();
                pool.freed.pop_back();
                return p;
            }
            if (pool.next && size_t(pool.end - pool.next) >= slot) {
                void *p = pool.next;
                pool.next += slot;
                return p;
            }
        }
        // A new block, mapped and touched outside the lock (its tasks must
        // not wait on it); what is left of the current one, if another
        // thread got there first, goes unused.
        char *block = MapBlock();
        if (!block)
            throw std::bad_alloc();
        std::lock_guard<std::mutex> hold(pool.lock);
        pool.next = block;
        pool.end = block + kBlock;
    }
}

void FreeUnitMemory(void *p)
{
    if (!p)
        return;
    UnitPool &pool = Pool();
    std::lock_guard<std::mutex> hold(pool.lock);
    pool.freed.push_back(p);
}

#endif

} // namespace PlaneTwo
