#pragma once
// The system's error numbers. Callers and message texts speak the Windows
// numbering (2 file not found, 3 path not found, 5 access denied, ...), so the
// kernel keeps one thread-local last error in that numbering and maps errno
// values to it by name.
#include <cstdint>

#include "kernel/kelobase_export.h"

namespace Kelo {

namespace win_error {
inline constexpr uint32_t success = 0;
inline constexpr uint32_t invalid_function = 1;
inline constexpr uint32_t file_not_found = 2;
inline constexpr uint32_t path_not_found = 3;
inline constexpr uint32_t too_many_open_files = 4;
inline constexpr uint32_t access_denied = 5;
inline constexpr uint32_t invalid_handle = 6;
inline constexpr uint32_t not_enough_memory = 8;
inline constexpr uint32_t invalid_data = 13;
inline constexpr uint32_t outofmemory = 14;
inline constexpr uint32_t not_same_device = 17;
inline constexpr uint32_t no_more_files = 18;
inline constexpr uint32_t write_protect = 19;
inline constexpr uint32_t write_fault = 29;
inline constexpr uint32_t gen_failure = 31;
inline constexpr uint32_t sharing_violation = 32;
inline constexpr uint32_t lock_violation = 33;
inline constexpr uint32_t not_supported = 50;
inline constexpr uint32_t file_exists = 80;
inline constexpr uint32_t invalid_parameter = 87;
inline constexpr uint32_t broken_pipe = 109;
inline constexpr uint32_t disk_full = 112;
inline constexpr uint32_t dir_not_empty = 145;
inline constexpr uint32_t already_exists = 183;
inline constexpr uint32_t filename_too_long = 206;
inline constexpr uint32_t more_data = 234;
inline constexpr uint32_t directory = 267;
inline constexpr uint32_t io_device = 1117;
inline constexpr uint32_t cant_resolve_filename = 1921;
}  // namespace win_error

// The calling thread's last error (Windows numbering).
KELOBASE_API uint32_t get_last_error() noexcept;
KELOBASE_API void set_last_error(uint32_t code) noexcept;

// Maps an errno value of a failed system call to the Windows number the same
// failure has there; unknown values give win_error::gen_failure.
KELOBASE_API uint32_t win32_error_from_errno(int err) noexcept;

// Stores the mapped errno value as the last error and returns it.
KELOBASE_API uint32_t set_last_error_from_errno(int err) noexcept;

// The runtime library's translation of errno values (the table file streams
// record); 0 for a value outside the table.
KELOBASE_API uint32_t crt_errno_to_win32(int err) noexcept;

}  // namespace Kelo
