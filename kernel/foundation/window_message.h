#pragma once
// Process-wide numbers for named window messages. Every library of the
// process that registers the same name (letter case aside) gets the same
// number, so messages posted by one are recognised by another.
#include "kernel/kelobase_export.h"

#include <cstdint>

namespace Kelo {

// First number handed out; numbers below it belong to the fixed messages.
constexpr std::uint32_t first_registered_message = 0xC000;

// The number of the message called name, registering it on first use.
// Returns 0 for a null or empty name, a name over 255 characters, or when
// the table is full.
KELOBASE_API std::uint32_t register_window_message(const char16_t* name);

}  // namespace Kelo
