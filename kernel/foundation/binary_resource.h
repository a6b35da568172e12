#pragma once
// Resources embedded in a loaded module: a pointer to their bytes and their
// size, not copied. Linux modules carry no resource section, so modules
// register their embedded bytes under (name, type) when they load.
#include "kernel/kelobase_export.h"

#include <cstddef>
#include <cstdint>

namespace Kelo {

class KELOBASE_API binary_resource {
public:
    binary_resource() = default;
    binary_resource(const void* module, const char* name, const char* type) { load(module, name, type); }
    binary_resource(const void* module, const char16_t* name, const char16_t* type) { load(module, name, type); }
    binary_resource(const void* module, unsigned id, const char* type) { load(module, id, type); }
    binary_resource(const void* module, unsigned id, const char16_t* type) { load(module, id, type); }

    // Names and types compare without regard to ASCII case; "#123" names the
    // numeric id 123. A numeric id uses its low 16 bits.
    bool load(const void* module, const char* name, const char* type);
    bool load(const void* module, const char16_t* name, const char16_t* type);
    bool load(const void* module, unsigned id, const char* type);
    bool load(const void* module, unsigned id, const char16_t* type);

    const std::uint8_t* data() const { return m_data; }
    std::uint64_t size() const { return m_size; }
    explicit operator bool() const { return m_data != nullptr; }
    void clear() {
        m_data = nullptr;
        m_size = 0;
    }

private:
    const std::uint8_t* m_data = nullptr;
    std::uint64_t m_size = 0;
};

// The registry behind binary_resource. The bytes must stay valid until the
// module's resources are removed (usually: for as long as it is loaded). A
// resource registered again under the same module, name and type replaces
// the earlier one.
KELOBASE_API void register_binary_resource(const void* module, const char* name, const char* type,
                                           const void* data, std::size_t size);
KELOBASE_API void register_binary_resource(const void* module, unsigned id, const char* type, const void* data,
                                           std::size_t size);
KELOBASE_API void remove_binary_resources(const void* module);

}  // namespace Kelo
