#pragma once
// The 64-bit millisecond tick count: time since the system started.
#include "kernel/foundation/ex_lock.h"
#include "kernel/kelobase_export.h"

#include <cstdint>

namespace Kelo {

KELOBASE_API std::uint64_t GetTickCount64();
// True when start-up found no 64-bit clock and chose the fallback.
KELOBASE_API bool tick_source_is_fallback();

// Widens a wrapping 32-bit millisecond counter to 64 bits by counting its
// wrap-arounds; it must be read at least once per wrap period (49.7 days).
class KELOBASE_API tick_extender {
public:
    using tick32_fn = std::uint32_t (*)();
    explicit tick_extender(tick32_fn tick32) : m_tick32(tick32) {}
    std::uint64_t now();

private:
    tick32_fn m_tick32;
    ex_lock::object m_lock;
    std::uint32_t m_last = 0;
    std::uint64_t m_high = 0;
};

namespace startup {
void build_tick_fallback();
void teardown_tick_fallback();
void build_tick_source();
}  // namespace startup

}  // namespace Kelo
