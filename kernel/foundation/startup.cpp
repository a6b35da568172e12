/*
 * Builds a table of process-wide objects in order, tears them down in reverse, and keeps a trace
 * of the names now standing. It also asks the dynamic loader where this library is loaded and from
 * which file.
 */
#include "kernel/foundation/startup.h"

#include <dlfcn.h>

#include <vector>

namespace Kelo {

namespace {

// Plain storage: the trace is read while the library loads and unloads.
constexpr std::size_t max_steps = 64;
const char* g_built[max_steps];
std::size_t g_built_count = 0;
teardown_observer g_observer = nullptr;

}  // namespace

startup_sequence::startup_sequence(const startup_step* steps, std::size_t count) : m_steps(steps) {
    for (std::size_t i = 0; i < count; ++i) {
        if (steps[i].build) steps[i].build();  // null: an object that needs no code (constant-initialised)
        // Counted after the build has returned, so the count covers finished steps.
        m_built = i + 1;
        if (g_built_count < max_steps) g_built[g_built_count++] = steps[i].name;
    }
}

startup_sequence::~startup_sequence() {
    while (m_built > 0) {
        // The index drops before the teardown runs: with three steps built, the order is 2, 1, 0.
        const startup_step& step = m_steps[--m_built];
        if (step.teardown) step.teardown();
        if (g_built_count > 0) --g_built_count;
        if (g_observer) g_observer(step.name);
    }
}

std::size_t startup_steps_built(const char** names, std::size_t capacity) {
    // The result may exceed capacity, so a caller can detect a cut list.
    for (std::size_t i = 0; i < g_built_count && i < capacity; ++i) names[i] = g_built[i];
    return g_built_count;
}

teardown_observer set_teardown_observer(teardown_observer observer) {
    teardown_observer previous = g_observer;
    g_observer = observer;
    return previous;
}

namespace {

Dl_info self_info() {
    Dl_info info{};
    // Looks up an address inside this library, so the answer describes the library and not the
    // host program.
    dladdr(reinterpret_cast<const void*>(&kelobase_module), &info);
    return info;
}

}  // namespace

const void* kelobase_module() {
    // Looked up on the first call and kept, since the load address does not change while the
    // library is loaded.
    static const void* base = self_info().dli_fbase;
    return base;
}

std::string kelobase_module_path() {
    const Dl_info info = self_info();
    return info.dli_fname ? info.dli_fname : "";
}

}  // namespace Kelo
