#include "kernel/xml/fiber.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>

#if defined(__SANITIZE_ADDRESS__)
#define KELO_FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELO_FIBER_ASAN 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define KELO_FIBER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KELO_FIBER_TSAN 1
#endif
#endif

#ifdef KELO_FIBER_ASAN
extern "C" {
void __sanitizer_start_switch_fiber(void** fake_stack_save, const void* bottom, std::size_t size);
void __sanitizer_finish_switch_fiber(void* fake_stack_save, const void** bottom_old, std::size_t* size_old);
}
#endif

// The thread sanitizer keeps a call stack per thread; switched under its
// feet, a fiber that finishes leaves its frames there and some thousands of
// commands overrun it. Each fiber gets a sanitizer fiber of its own.
#ifdef KELO_FIBER_TSAN
extern "C" {
void* __tsan_get_current_fiber();
void* __tsan_create_fiber(unsigned flags);
void __tsan_destroy_fiber(void* fiber);
void __tsan_switch_to_fiber(void* fiber, unsigned flags);
}
#endif

// The C++ runtime keeps the exceptions being handled per thread. A fiber that
// switches away inside a catch block must find its own list again when it is
// resumed, and must not see another fiber's, so the list travels with the fiber.
namespace __cxxabiv1 {
struct __cxa_eh_globals;
extern "C" __cxa_eh_globals* __cxa_get_globals() noexcept;
}  // namespace __cxxabiv1

namespace Kelo {

namespace {

std::size_t page_size() {
    static const std::size_t size = std::size_t(sysconf(_SC_PAGESIZE));
    return size;
}

}  // namespace

struct fiber::state {  // trivially destructible: a thread's own lives in thread storage
    struct eh_globals {
        void* caught_exceptions;
        unsigned int uncaught_exceptions;
    };
    static eh_globals* thread_eh_globals() {
        return reinterpret_cast<eh_globals*>(__cxxabiv1::__cxa_get_globals());
    }

    ucontext_t context{};
    void* mapping = nullptr;  // guard page and stack; null for a thread's own fiber
    std::size_t mapping_size = 0;
    std::size_t stack_size = 0;
    start_routine start = nullptr;
    void* parameter = nullptr;
    eh_globals exceptions{};
    fiber* self = nullptr;
#ifdef KELO_FIBER_ASAN
    void* fake_stack = nullptr;
    const void* stack_bottom = nullptr;
    std::size_t asan_stack_size = 0;
#endif
#ifdef KELO_FIBER_TSAN
    void* tsan_fiber = nullptr;
#endif
};

static_assert(std::is_trivially_destructible_v<fiber::state>);

namespace {

thread_local fiber* t_current = nullptr;
// A thread's own fiber: plain storage that needs no destructor at thread
// exit (one would keep the library from unloading while the thread lives).
thread_local fiber::state t_thread_state;
alignas(fiber) thread_local unsigned char t_thread_fiber[sizeof(fiber)];
#ifdef KELO_FIBER_ASAN
thread_local fiber::state* t_switch_from = nullptr;
#endif

void after_switch([[maybe_unused]] fiber::state& arrived) {
#ifdef KELO_FIBER_ASAN
    const void* bottom = nullptr;
    std::size_t size = 0;
    __sanitizer_finish_switch_fiber(arrived.fake_stack, &bottom, &size);
    // The first switch away from a thread's own fiber tells its stack.
    if (t_switch_from && !t_switch_from->mapping) {
        t_switch_from->stack_bottom = bottom;
        t_switch_from->asan_stack_size = size;
    }
#endif
}

}  // namespace

fiber::fiber(state* s, bool owned) : m_state(s), m_owned(owned) { m_state->self = this; }

fiber::~fiber() {
    if (!m_owned) return;
#ifdef KELO_FIBER_TSAN
    if (m_state->tsan_fiber) __tsan_destroy_fiber(m_state->tsan_fiber);
#endif
    if (m_state->mapping) munmap(m_state->mapping, m_state->mapping_size);
    delete m_state;
}

std::size_t fiber::stack_size() const { return m_state->stack_size; }

fiber* fiber::current() { return t_current; }

fiber* fiber::convert_thread() {
    if (t_current) return t_current;
#ifdef KELO_FIBER_TSAN
    t_thread_state.tsan_fiber = __tsan_get_current_fiber();
#endif
    t_current = new (t_thread_fiber) fiber(&t_thread_state, false);
    return t_current;
}

namespace {

void fiber_entry(unsigned int high, unsigned int low) {
    auto* s = reinterpret_cast<fiber::state*>((std::uintptr_t(high) << 32) | std::uintptr_t(low));
    after_switch(*s);
    s->start(s->parameter);
    // A start routine must switch away for good; returning would end the thread.
    std::abort();
}

}  // namespace

std::unique_ptr<fiber> fiber::create(std::size_t stack_size, start_routine start, void* parameter) {
    if (!start || stack_size == 0) return nullptr;
    const std::size_t page = page_size();
    const std::size_t stack = (stack_size + page - 1) / page * page;
    const std::size_t total = stack + page;
    void* mapping = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED) return nullptr;
    // The lowest page stays inaccessible: an overflow faults instead of
    // writing over whatever lies below.
    if (mprotect(mapping, page, PROT_NONE) != 0) {
        munmap(mapping, total);
        return nullptr;
    }
    auto s = std::make_unique<state>();
    s->mapping = mapping;
    s->mapping_size = total;
    s->stack_size = stack;
    s->start = start;
    s->parameter = parameter;
#ifdef KELO_FIBER_ASAN
    s->stack_bottom = static_cast<char*>(mapping) + page;
    s->asan_stack_size = stack;
#endif
    if (getcontext(&s->context) != 0) {
        munmap(mapping, total);
        return nullptr;
    }
    s->context.uc_stack.ss_sp = static_cast<char*>(mapping) + page;
    s->context.uc_stack.ss_size = stack;
    s->context.uc_link = nullptr;
    const auto bits = reinterpret_cast<std::uintptr_t>(s.get());
    makecontext(&s->context, reinterpret_cast<void (*)()>(&fiber_entry), 2, unsigned(bits >> 32),
                unsigned(bits & 0xFFFFFFFFu));
#ifdef KELO_FIBER_TSAN
    s->tsan_fiber = __tsan_create_fiber(0);
#endif
    return std::unique_ptr<fiber>(new fiber(s.release(), true));
}

void fiber::switch_to(fiber& target) {
    fiber* from = t_current;
    if (!from || from == &target) return;
    state& f = *from->m_state;
    state& t = *target.m_state;
    state::eh_globals* eh = state::thread_eh_globals();
    f.exceptions = *eh;
    *eh = t.exceptions;
    t_current = &target;
#ifdef KELO_FIBER_ASAN
    t_switch_from = &f;
    __sanitizer_start_switch_fiber(&f.fake_stack, t.stack_bottom, t.asan_stack_size);
#endif
#ifdef KELO_FIBER_TSAN
    __tsan_switch_to_fiber(t.tsan_fiber, 0);
#endif
    swapcontext(&f.context, &t.context);
    after_switch(f);
}

void fiber::finish_and_switch_to(fiber& target) {
    fiber* from = t_current;
    state& t = *target.m_state;
    state::eh_globals* eh = state::thread_eh_globals();
    *eh = t.exceptions;
    t_current = &target;
#ifdef KELO_FIBER_ASAN
    t_switch_from = from ? from->m_state : nullptr;
    // Null: this stack is left for good and its fake frames may go.
    __sanitizer_start_switch_fiber(nullptr, t.stack_bottom, t.asan_stack_size);
#endif
#ifdef KELO_FIBER_TSAN
    __tsan_switch_to_fiber(t.tsan_fiber, 0);
#endif
    if (from)
        swapcontext(&from->m_state->context, &t.context);
    else
        setcontext(&t.context);
    std::abort();  // never resumed
}

}  // namespace Kelo
