#pragma once
// The kernel library's start-up: its process-wide objects are built in one
// fixed order when the library is loaded and torn down in reverse order when
// it is unloaded.
#include "kernel/kelobase_export.h"

#include <cstddef>
#include <string>

namespace Kelo {

// One process-wide object of the kernel. build (may be null) runs at load, teardown (may be
// null) at unload; number is the object's place in the start-up order.
struct startup_step {
    int number;
    const char* name;
    void (*build)();
    void (*teardown)();
};

// Runs the steps of a table in order and tears down the ones built in reverse
// order when destroyed (the library's single instance lives for as long as
// the library is loaded).
class startup_sequence {
public:
    startup_sequence(const startup_step* steps, std::size_t count);
    ~startup_sequence();
    startup_sequence(const startup_sequence&) = delete;
    startup_sequence& operator=(const startup_sequence&) = delete;

private:
    const startup_step* m_steps;
    std::size_t m_built = 0;
};

// The names of the steps built so far, in order: copies up to capacity
// pointers (static texts) into names and returns how many were built.
KELOBASE_API std::size_t startup_steps_built(const char** names, std::size_t capacity);
// Called with each step's name as it is torn down (for tests and diagnostics).
using teardown_observer = void (*)(const char* step);
KELOBASE_API teardown_observer set_teardown_observer(teardown_observer observer);

// The kernel library's own module: its load address (the handle under which
// its resources are registered) and its file path.
KELOBASE_API const void* kelobase_module();
KELOBASE_API std::string kelobase_module_path();

}  // namespace Kelo
