// Loads the kernel library with dlopen into a process that does not link it,
// and watches its start-up order and its teardown at dlclose.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace load_probe_tests {

namespace {

std::vector<std::string> g_torn_down;

void record_teardown(const char* step) { g_torn_down.emplace_back(step); }

template <class F>
F symbol(void* library, const char* mangled) {
    void* p = dlsym(library, mangled);
    EXPECT_NE(p, nullptr) << mangled;
    return reinterpret_cast<F>(p);
}

// Steps known to exist, in their relative order; others may sit between them.
const std::vector<std::string> known_order = {
    "resource module list", "process log", "kernel resource texts", "runtime library locale",
    "terminate-controller message", "post-start-controller message", "configuration and language folders",
    "offered languages", "spheroid constants", "time-zone bias", "out-of-memory prototype",
    "component-notice list", "tick fallback lock", "tick source",
};

TEST(KernelLoad, BuildsInOrderAndTearsDownInReverse) {
    setenv("TZ", "JST-9", 1);  // nine hours east of Greenwich
    void* library = dlopen(KELOBASE_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();

    using steps_fn = std::size_t (*)(const char**, std::size_t);
    auto steps_built = symbol<steps_fn>(library, "_ZN4Kelo19startup_steps_builtEPPKcm");
    ASSERT_NE(steps_built, nullptr);
    const char* names[64];
    const std::size_t n = steps_built(names, 64);
    ASSERT_LE(n, 64u);
    const std::vector<std::string> built(names, names + n);
    std::vector<std::string> known;
    for (const auto& name : built)
        if (std::find(known_order.begin(), known_order.end(), name) != known_order.end()) known.push_back(name);
    EXPECT_EQ(known, known_order);

    // The bias is read once at start-up: -540 minutes in milliseconds.
    auto* bias = symbol<std::int64_t*>(library, "_ZN4Kelo7systime10g_timezoneE");
    ASSERT_NE(bias, nullptr);
    EXPECT_EQ(*bias, -540LL * 60000);

    auto is_fallback = symbol<bool (*)()>(library, "_ZN4Kelo23tick_source_is_fallbackEv");
    auto ticks = symbol<std::uint64_t (*)()>(library, "_ZN4Kelo14GetTickCount64Ev");
    ASSERT_TRUE(is_fallback && ticks);
    EXPECT_FALSE(is_fallback());
    const std::uint64_t t0 = ticks();
    EXPECT_GE(ticks(), t0);

    // The controller messages are registered at start-up; any library that
    // registers the same name later gets the same number.
    auto* terminate_msg = symbol<std::uint32_t*>(library, "_ZN4Kelo24g_msgTerminateControllerE");
    auto* post_start_msg = symbol<std::uint32_t*>(library, "_ZN4Kelo24g_msgPostStartControllerE");
    auto register_msg = symbol<std::uint32_t (*)(const char16_t*)>(library, "_ZN4Kelo23register_window_messageEPKDs");
    ASSERT_TRUE(terminate_msg && post_start_msg && register_msg);
    EXPECT_NE(*terminate_msg, 0u);
    EXPECT_NE(*terminate_msg, *post_start_msg);
    EXPECT_EQ(register_msg(u"Kelo::TerminateController"), *terminate_msg);
    EXPECT_EQ(register_msg(u"Kelo::PostStartController"), *post_start_msg);

    // A thread that ran fibers must not keep the library loaded.
    auto convert_thread = symbol<void* (*)()>(library, "_ZN4Kelo5fiber14convert_threadEv");
    ASSERT_NE(convert_thread, nullptr);
    EXPECT_NE(convert_thread(), nullptr);

    using observer_fn = void (*)(const char*);
    auto set_observer = symbol<observer_fn (*)(observer_fn)>(library, "_ZN4Kelo21set_teardown_observerEPFvPKcE");
    ASSERT_NE(set_observer, nullptr);
    set_observer(&record_teardown);

    ASSERT_EQ(dlclose(library), 0);
    // The library really left the process, so its teardown has run.
    EXPECT_EQ(dlopen(KELOBASE_FILE, RTLD_NOW | RTLD_NOLOAD), nullptr);
    const std::vector<std::string> reversed(built.rbegin(), built.rend());
    EXPECT_EQ(g_torn_down, reversed);
}

}  // namespace

}  // namespace load_probe_tests
