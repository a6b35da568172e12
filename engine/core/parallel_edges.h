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
// it reads anything. A loop's body is handed over as a ParallelBody: the
// library copies the body into each task it splits off, on whichever worker
// splits it and in memory its allocator reuses from loop to loop, after the
// fork and unseen by the sanitizer, so no fork edge can order a task's read
// of its own copy.

#if defined(__SANITIZE_THREAD__)
#define FLOWCORE_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define FLOWCORE_TSAN 1
#endif
#endif

#ifdef FLOWCORE_TSAN
#include <sanitizer/tsan_interface.h>
// In the runtime, but not declared by GCC's header.
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#endif

namespace Flowcore {

#ifdef FLOWCORE_TSAN
namespace parallel_edges {
inline char forkToken;
inline char joinToken;
} // namespace parallel_edges

inline void ForkParallelTasks() { __tsan_release(&parallel_edges::forkToken); }

// A read the sanitizer does not check (see ParallelBody).
template <class T>
T UncheckedRead(const T *p)
{
    __tsan_ignore_thread_begin();
    T value = *p;
    __tsan_ignore_thread_end();
    return value;
}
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

template <class T>
T UncheckedRead(const T *p)
{
    return *p;
}

// Empty, but with a body of its own so that an unused holder is not warned of.
class ParallelTask {
public:
    ParallelTask() {}
    ParallelTask(const ParallelTask&) = delete;
    ParallelTask& operator=(const ParallelTask&) = delete;
};
#endif

// The body tbb::parallel_for copies into its tasks: one pointer to the
// caller's function, which is built before the fork. A task takes its edge,
// then reads the pointer from its copy unchecked; all that the function reads
// after that is checked.
template <class F>
class ParallelBody {
public:
    explicit ParallelBody(const F &f) : f_(&f) {}
    template <class Range>
    void operator()(const Range &r) const
    {
        ParallelTask task;
        (*UncheckedRead(&f_))(r);
    }

private:
    const F *f_;
};

} // namespace Flowcore
