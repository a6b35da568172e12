/*
 * Serves a 64-bit millisecond count through one function pointer, g_source. build_tick_source
 * points it at CLOCK_BOOTTIME if that clock answers a probe, else at a fallback that widens 32-bit
 * readings of CLOCK_MONOTONIC. With no source chosen yet, readers take the fallback path too,
 * which reads the monotonic clock directly while no extender exists. The pointers are plain
 * variables, so the startup functions must not run alongside readers.
 */
#include "kernel/foundation/tick_count.h"

#include <dlfcn.h>
#include <time.h>

#include <new>

namespace Kelo {

namespace {

using clock_gettime_fn = int (*)(clockid_t, timespec*);
using tick64_fn = std::uint64_t (*)();

clock_gettime_fn g_clock = nullptr;
tick64_fn g_source = nullptr;

std::uint64_t clock_ms(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return std::uint64_t(ts.tv_sec) * 1000 + std::uint64_t(ts.tv_nsec) / 1000000;
}

// The system's own 64-bit count, suspended time included.
std::uint64_t boot_ticks() {
    timespec ts{};
    g_clock(CLOCK_BOOTTIME, &ts);
    return std::uint64_t(ts.tv_sec) * 1000 + std::uint64_t(ts.tv_nsec) / 1000000;
}

std::uint32_t monotonic_ticks32() { return static_cast<std::uint32_t>(clock_ms(CLOCK_MONOTONIC)); }

// Raw storage, so the extender lives exactly from build_tick_fallback to teardown_tick_fallback.
alignas(tick_extender) unsigned char g_fallback_storage[sizeof(tick_extender)];
tick_extender* g_fallback = nullptr;

std::uint64_t fallback_ticks() {
    return g_fallback ? g_fallback->now() : clock_ms(CLOCK_MONOTONIC);
}

}  // namespace

// The counter is read under the lock, because a smaller value arriving late from another thread
// would count as a wrap. After 0xFFFFFFF0, a reading of 0x10 adds 2^32 and gives 0x100000010.
std::uint64_t tick_extender::now() {
    ex_lock guard(m_lock);
    const std::uint32_t low = m_tick32();
    if (low < m_last) m_high += std::uint64_t(1) << 32;
    m_last = low;
    return m_high | low;
}

std::uint64_t GetTickCount64() { return g_source ? g_source() : fallback_ticks(); }

bool tick_source_is_fallback() { return g_source == &fallback_ticks; }

namespace startup {

void build_tick_fallback() { g_fallback = new (g_fallback_storage) tick_extender(&monotonic_ticks32); }

void teardown_tick_fallback() {
    if (g_fallback) g_fallback->~tick_extender();
    g_fallback = nullptr;
}

// Looks the 64-bit clock up by name; without it the fallback counts.
void build_tick_source() {
    g_clock = reinterpret_cast<clock_gettime_fn>(dlsym(RTLD_DEFAULT, "clock_gettime"));
    timespec probe{};
    if (g_clock && g_clock(CLOCK_BOOTTIME, &probe) == 0)
        g_source = &boot_ticks;
    else
        g_source = &fallback_ticks;
}

}  // namespace startup

}  // namespace Kelo
