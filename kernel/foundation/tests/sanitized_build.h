#pragma once
// Whether this test program is built with a sanitizer (make asan, make tsan,
// make fuzz). Such programs run several times slower and fault memory in of
// their own, so time budgets and memory measurements depend on it.
namespace kelo_test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool k_sanitized_build = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
inline constexpr bool k_sanitized_build = true;
#else
inline constexpr bool k_sanitized_build = false;
#endif
#else
inline constexpr bool k_sanitized_build = false;
#endif

// How many times slower such a program runs: the build's one figure
// (KELO_SANITIZER_SLOWDOWN in CMakeLists.txt), by which the tests' time
// limits stretch too. Time budgets and waits in tests stretch by it; 1 in
// other builds.
#ifndef KELO_SANITIZER_SLOWDOWN
#error "KELO_SANITIZER_SLOWDOWN comes from the build (kelo_tune_test_programs)"
#endif
inline constexpr int k_sanitizer_slowdown = k_sanitized_build ? KELO_SANITIZER_SLOWDOWN : 1;

}  // namespace kelo_test
