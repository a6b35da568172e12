/*
 * Hands out message numbers as first_registered_message plus the name's index in a fixed table,
 * which is searched from the start under one lock. Entries are never removed or moved, so a number
 * holds for the life of the process.
 */
#include "kernel/foundation/window_message.h"

#include <mutex>
#include "kernel/foundation/text_utils.h"

namespace Kelo {

namespace {

constexpr std::size_t max_name = 255;
constexpr std::size_t max_messages = 256;

struct message_name {
    char16_t text[max_name + 1];
    std::size_t length;
};

// Constant-initialised so that it exists before any start-up step runs.
struct message_table {
    std::mutex lock;
    message_name names[max_messages];
    std::size_t count;
};
constinit message_table g_table{};

bool same_name(const message_name& entry, const char16_t* name, std::size_t length) {
    if (entry.length != length) return false;
    for (std::size_t i = 0; i < length; ++i)
        if (ascii_fold(entry.text[i]) != ascii_fold(name[i])) return false;
    return true;
}

}  // namespace

std::uint32_t register_window_message(const char16_t* name) {
    if (!name) return 0;
    // Counting stops at 256, enough to refuse a long name without reading on to its end.
    std::size_t length = 0;
    while (name[length] && length <= max_name) ++length;
    if (length == 0 || length > max_name) return 0;

    std::lock_guard<std::mutex> hold(g_table.lock);
    for (std::size_t i = 0; i < g_table.count; ++i)
        if (same_name(g_table.names[i], name, length)) return first_registered_message + std::uint32_t(i);
    // Tested after the search, so known names still get their number from a full table. The last
    // slot, index 255, gives 0xC0FF.
    if (g_table.count == max_messages) return 0;
    message_name& entry = g_table.names[g_table.count];
    for (std::size_t i = 0; i < length; ++i) entry.text[i] = name[i];
    entry.text[length] = 0;
    entry.length = length;
    return first_registered_message + std::uint32_t(g_table.count++);
}

}  // namespace Kelo
