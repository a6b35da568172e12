#pragma once
// Happens-before edges of oneTBB's parallel loops for the thread sanitizer.
// The task library is not built with the sanitizer, so it cannot see the
// hand-over of a loop's tasks to the workers nor their join: it would report
// a task's reads of what the caller wrote before the loop, and the caller's
// reads of what the tasks wrote, as races. The caller calls
// ForkParallelTasks before the loop and JoinParallelTasks after it; each task
// holds a ParallelTask from its first statement on. Tasks of one loop stay
// unordered among themselves, so races between them are still reported.
// Without the sanitizer every call is empty.
//
// The edges go through two fixed addresses: a task must take its edge before
// it reads anything, its own closure (copied by the library) included.

#if defined(__SANITIZE_THREAD__)
#define FLOWCORE_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define FLOWCORE_TSAN 1
#endif
#endif

#ifdef FLOWCORE_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace Flowcore {

#ifdef FLOWCORE_TSAN
namespace parallel_edges {
inline char forkToken;
inline char joinToken;
} // namespace parallel_edges

inline void ForkParallelTasks() { __tsan_release(&parallel_edges::forkToken); }
inline void JoinParallelTasks() { __tsan_acquire(&parallel_edges::joinToken); }

class ParallelTask {
public:
    ParallelTask() { __tsan_acquire(&parallel_edges::forkToken); }
    ~ParallelTask() { __tsan_release(&parallel_edges::joinToken); }
    ParallelTask(const ParallelTask&) = delete;
    ParallelTask& operator=(const ParallelTask&) = delete;
};
#else
inline void ForkParallelTasks() {}
inline void JoinParallelTasks() {}

// Empty, but with a body of its own so that an unused holder is not warned of.
class ParallelTask {
public:
    ParallelTask() {}
    ParallelTask(const ParallelTask&) = delete;
    ParallelTask& operator=(const ParallelTask&) = delete;
};
#endif

} // namespace Flowcore
