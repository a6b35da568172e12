#pragma once
// Plumbing shared by the programs: file reads and writes in pieces the system
// handles well, command-line quoting, '${name}' references in texts, and the
// list of component notices shown by the credits box.
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/tick_count.h"
#include "kernel/kelobase_export.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>

namespace Kelo {

// Large transfers go in pieces of at most this many bytes.
inline constexpr std::uint32_t io_piece_size = 0x400000;

// A positioned transfer: exactly one system call at offset.
struct overlapped_io {
    std::uint64_t offset = 0;
};

// handle is a file descriptor. Without an overlapped record the bytes are
// moved in pieces until all are done or a piece comes back short.
KELOBASE_API bool ReadFile(int handle, void* buffer, std::uint32_t count, std::uint32_t* done,
                           overlapped_io* overlapped);
KELOBASE_API bool WriteFile(int handle, const void* data, std::uint32_t count, std::uint32_t* done,
                            overlapped_io* overlapped);
// Writes in pieces; stops after a piece that was not written whole.
KELOBASE_API std::size_t write_buffer(std::FILE* stream, const void* data, std::size_t count);

// The piece loop behind ReadFile and WriteFile: transfer(offset, bytes)
// returns the bytes moved, or -1 on failure.
using piece_transfer = std::function<long long(std::uint64_t offset, std::uint32_t bytes)>;
KELOBASE_API bool transfer_in_pieces(const piece_transfer& transfer, std::uint32_t count, std::uint32_t* done);

// One argument of a command line: backslashes before a double quote and at
// the end are doubled, the quote escaped. No enclosing quotes are added.
KELOBASE_API CKeloString EscapeCommandLine(const char16_t* text);
// "\n" becomes a line feed, '\' and any other character that character.
KELOBASE_API CKeloString Unescape(const CKeloString& text);

// Replaces each '${name}' by what the resolver answers for the trimmed name
// (null: nothing). An unclosed "${" and everything after it is kept as written.
using variable_resolver = std::function<const char16_t*(const CKeloString& name)>;
KELOBASE_API CKeloString SubstituteVariables(const char16_t* text, variable_resolver resolver);

// One component notice: a title and its notice text (either may be empty).
struct KELOBASE_API LicenseData {
    CKeloString title;
    CKeloString text;
};

// Title from the module's string table; with a text id, the notice from its
// resource of that type, read as UTF-16 little-endian.
KELOBASE_API bool LoadLicenseData(const void* module, LicenseData& entry, unsigned title_id, unsigned text_id,
                                  const char* type);
// Adds an entry with a title.
KELOBASE_API void AddLicenseData(const LicenseData& entry);
// Adds an entry with a title or a text (a configuration's notice may lack a
// title); the configuration's overload is in kernel/xml/configuration.h.
KELOBASE_API void add_license_notice(const LicenseData& entry);
// 0-8: the built-in notices; 9 on: the added ones; false past the end.
KELOBASE_API bool GetLicenseData(std::size_t index, LicenseData& entry);

namespace startup {
void build_license_list();
void teardown_license_list();
}  // namespace startup

}  // namespace Kelo
