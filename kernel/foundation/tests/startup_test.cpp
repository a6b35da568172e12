/*
 * Checks what the kernel library sets up when it loads, and the millisecond clock that rests on
 * it. The first two tests ask the loaded library for its list of built steps and its own place in
 * memory. The other two feed the wrap-around counter from a scripted source and compare the real
 * clock with the system's boot-time clock.
 */
#include "kernel/foundation/startup.h"
#include "kernel/foundation/tick_count.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

namespace startup_test {

namespace {

TEST(Startup, StepsWereBuiltInTableOrder) {
    const char* names[64];
    const std::size_t n = Kelo::startup_steps_built(names, 64);
    ASSERT_GE(n, 2u);
    const std::vector<std::string> built(names, names + n);
    // A missing name gives n. The last check proves "tick source" is present, and the two before
    // it then prove the same for the other names, since their positions are smaller.
    auto at = [&](const char* name) { return std::find(built.begin(), built.end(), name) - built.begin(); };
    EXPECT_LT(at("time-zone bias"), at("tick source"));
    EXPECT_LT(at("tick fallback lock"), at("tick source"));
    EXPECT_LT(at("tick source"), static_cast<long>(n));
}

TEST(Startup, ModuleIsTheKernelLibrary) {
    const std::string path = Kelo::kelobase_module_path();
    EXPECT_NE(path.find("libkelobase.so"), std::string::npos) << path;
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<const void*>(&Kelo::startup_steps_built), &info), 0);
    EXPECT_EQ(Kelo::kelobase_module(), info.dli_fbase);
}

// A 32-bit counter under the test's control.
std::uint32_t g_fake_ticks = 0;
std::uint32_t fake_ticks32() { return g_fake_ticks; }

// A reading below the one before adds 2^32: 0xFFFFFFFF then 5 gives 0x100000005. An equal reading
// adds nothing, and the drop from 0x80000000 to 3 is the second wrap, giving 0x200000003.
TEST(TickCount, FallbackCountsWrapArounds) {
    Kelo::tick_extender ext(&fake_ticks32);
    const std::uint32_t sequence[] = {0xFFFFFF00u, 0xFFFFFFFFu, 5u, 5u, 0x80000000u, 3u};
    const std::uint64_t expected[] = {0xFFFFFF00ull, 0xFFFFFFFFull, 0x100000005ull,
                                      0x100000005ull, 0x180000000ull, 0x200000003ull};
    for (std::size_t i = 0; i < std::size(sequence); ++i) {
        g_fake_ticks = sequence[i];
        EXPECT_EQ(ext.now(), expected[i]) << i;
    }
}

TEST(TickCount, MillisecondsSinceBoot) {
    timespec ts{};
    // Read before the tested clock, so that one can only be equal or later; a second is allowed
    // for a slow machine.
    clock_gettime(CLOCK_BOOTTIME, &ts);
    const std::uint64_t boot = std::uint64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    const std::uint64_t t = Kelo::GetTickCount64();
    EXPECT_GE(t, boot);
    EXPECT_LT(t, boot + 1000);
    EXPECT_FALSE(Kelo::tick_source_is_fallback());
}

}  // namespace

}  // namespace startup_test
