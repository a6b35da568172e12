#pragma once
// Cooperative fibers of one thread on ucontext. A thread becomes a fiber by
// convert_thread; further fibers run a start routine on a stack of their own
// and give control back only by switching to another fiber explicitly.
// No exception may leave a start routine: catch it on the fiber itself.
#include "kernel/kelobase_export.h"

#include <cstddef>
#include <memory>

namespace Kelo {

class KELOBASE_API fiber {
public:
    using start_routine = void (*)(void* parameter);

    // The calling thread's fiber: the current one when the thread already
    // runs fibers, else the thread itself made into one (kept for the
    // thread's life).
    static fiber* convert_thread();
    // The fiber running on this thread, null before convert_thread.
    static fiber* current();
    // A new fiber with a stack of stack_size bytes (rounded up to whole
    // pages, plus a guard page); null when the stack cannot be had. It does
    // not run until switched to.
    static std::unique_ptr<fiber> create(std::size_t stack_size, start_routine start, void* parameter);

    // Suspends the current fiber and resumes target. Returns when some fiber
    // switches back to this one. Call from a fiber of the same thread only.
    static void switch_to(fiber& target);
    // As switch_to, for a fiber whose routine has finished and which will
    // never be resumed: its stack may be freed once this has switched away.
    [[noreturn]] static void finish_and_switch_to(fiber& target);

    ~fiber();
    fiber(const fiber&) = delete;
    fiber& operator=(const fiber&) = delete;

    std::size_t stack_size() const;

    struct state;

private:
    fiber(state* s, bool owned);
    state* m_state;
    bool m_owned;  // false for a thread's own fiber, which lives in the thread's storage
};

}  // namespace Kelo
