/*
 * Keeps a process-wide table of binary blocks, found by module, name and type. Registration and
 * lookup turn names and types into the same normalised keys, so a number, its "#" spelling and
 * differing ASCII case meet in one entry. One mutex guards the table, but only pointers are stored
 * and handed out: the registered bytes must stay valid while an entry or a loaded resource refers
 * to them.
 */
#include "kernel/foundation/binary_resource.h"

#include "kernel/foundation/kelo_string.h"

#include <mutex>
#include <string>
#include <vector>

namespace Kelo {

namespace {

// A resource name or type: a number, or a text kept upper-case (ASCII).
struct resource_key {
    bool numeric = false;
    unsigned id = 0;
    std::u16string text;

    bool operator==(const resource_key&) const = default;
};

// Only the low 16 bits count, so 0x10005 and 5 are the same key.
resource_key numeric_key(unsigned id) { return {true, id & 0xFFFF, {}}; }

// "#101" becomes the number 101, while "#" alone, "#12a" and anything with more than five digits
// stay text. Five digits may exceed 16 bits: "#70000" ends up as 4464.
resource_key text_key(std::u16string text) {
    if (text.size() > 1 && text[0] == u'#') {
        unsigned id = 0;
        bool digits = text.size() <= 6;
        for (std::size_t i = 1; i < text.size() && digits; ++i) {
            digits = text[i] >= u'0' && text[i] <= u'9';
            id = id * 10 + (text[i] - u'0');
        }
        if (digits) return numeric_key(id);
    }
    for (auto& c : text)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return {false, 0, std::move(text)};
}

// Null becomes an empty text key on registration; the load functions turn null away before they
// get here.
resource_key text_key(const char* text) { return text_key(to_u16string(text ? text : "")); }
resource_key text_key(const char16_t* text) { return text_key(std::u16string(text ? text : u"")); }

struct entry {
    const void* module;
    resource_key name;
    resource_key type;
    const std::uint8_t* data;
    std::size_t size;
};

struct registry {
    std::mutex mutex;
    std::vector<entry> entries;
};

// Built on first use, so registering from another file's static initialiser works whatever the
// initialisation order.
registry& resources() {
    static registry r;
    return r;
}

void add(const void* module, resource_key name, resource_key type, const void* data, std::size_t size) {
    registry& r = resources();
    std::lock_guard<std::mutex> guard(r.mutex);
    // Registering the same key again replaces the block in place, which keeps each key to one
    // entry. The search is linear.
    for (auto& e : r.entries)
        if (e.module == module && e.name == name && e.type == type) {
            e.data = static_cast<const std::uint8_t*>(data);
            e.size = size;
            return;
        }
    r.entries.push_back({module, std::move(name), std::move(type), static_cast<const std::uint8_t*>(data), size});
}

bool find(const void* module, const resource_key& name, const resource_key& type, const std::uint8_t*& data,
          std::uint64_t& size) {
    registry& r = resources();
    std::lock_guard<std::mutex> guard(r.mutex);
    // An entry registered with null data counts as not found, and the outputs are then left
    // unchanged.
    for (const auto& e : r.entries)
        if (e.module == module && e.name == name && e.type == type && e.data) {
            data = e.data;
            size = e.size;
            return true;
        }
    return false;
}

}  // namespace

bool binary_resource::load(const void* module, const char* name, const char* type) {
    // Cleared before the search because a failed find does not touch the members, and an earlier
    // result would otherwise remain.
    clear();
    return name && type && find(module, text_key(name), text_key(type), m_data, m_size);
}
bool binary_resource::load(const void* module, const char16_t* name, const char16_t* type) {
    clear();
    return name && type && find(module, text_key(name), text_key(type), m_data, m_size);
}
bool binary_resource::load(const void* module, unsigned id, const char* type) {
    clear();
    return type && find(module, numeric_key(id), text_key(type), m_data, m_size);
}
bool binary_resource::load(const void* module, unsigned id, const char16_t* type) {
    clear();
    return type && find(module, numeric_key(id), text_key(type), m_data, m_size);
}

void register_binary_resource(const void* module, const char* name, const char* type, const void* data,
                              std::size_t size) {
    add(module, text_key(name), text_key(type), data, size);
}
void register_binary_resource(const void* module, unsigned id, const char* type, const void* data,
                              std::size_t size) {
    add(module, numeric_key(id), text_key(type), data, size);
}

// Drops the module's entries under the lock; resources already loaded keep their raw pointers, so
// they must not be read once the module's data is gone.
void remove_binary_resources(const void* module) {
    registry& r = resources();
    std::lock_guard<std::mutex> guard(r.mutex);
    std::erase_if(r.entries, [module](const entry& e) { return e.module == module; });
}

}  // namespace Kelo
