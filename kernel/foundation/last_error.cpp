/*
 * Translates errno values into Windows error numbers through two constant tables and keeps the
 * latest such number per thread. Failed system calls go through the first table, usually by way of
 * set_last_error_from_errno, which also records the result. The second table answers
 * crt_errno_to_win32 alone and leaves the stored value untouched.
 */
#include "kernel/foundation/last_error.h"

#include <cerrno>
#include <iterator>

namespace Kelo {

namespace {
// Each thread has its own copy, starting at 0, so a failure in one thread cannot overwrite the
// number another is about to read.
thread_local uint32_t t_last_error = 0;

struct errno_row {
  int err;
  uint32_t code;
};

// What a failed file-system call reports on Windows for the same cause.
constexpr errno_row k_system_errors[] = {
    {EPERM, win_error::access_denied},
    {ENOENT, win_error::file_not_found},
    {EIO, win_error::io_device},
    {ENXIO, win_error::file_not_found},
    {EBADF, win_error::invalid_handle},
    {EAGAIN, win_error::lock_violation},
    {ENOMEM, win_error::not_enough_memory},
    {EACCES, win_error::access_denied},
    {EBUSY, win_error::sharing_violation},
    {EEXIST, win_error::already_exists},
    {EXDEV, win_error::not_same_device},
    {ENOTDIR, win_error::path_not_found},
    {EISDIR, win_error::access_denied},
    {EINVAL, win_error::invalid_parameter},
    {ENFILE, win_error::too_many_open_files},
    {EMFILE, win_error::too_many_open_files},
    {ETXTBSY, win_error::sharing_violation},
    {ENOSPC, win_error::disk_full},
    {EDQUOT, win_error::disk_full},
    {EFBIG, win_error::disk_full},  // a file-size limit: no room, as a full disk
    {EROFS, win_error::write_protect},
    {EPIPE, win_error::broken_pipe},
    {ENAMETOOLONG, win_error::filename_too_long},
    {ENOSYS, win_error::not_supported},
    {EOPNOTSUPP, win_error::not_supported},
    {ENOTEMPTY, win_error::dir_not_empty},
    {ELOOP, win_error::cant_resolve_filename},
};

// The runtime library's table, keyed by the errno names (numbers differ
// between runtime libraries).
constexpr errno_row k_crt_errors[] = {
    {EPERM, 4317},  {ENOENT, 2},    {EIO, 1117},    {E2BIG, 10},   {ENOEXEC, 11},
    {EBADF, 6},     {ECHILD, 128},  {EAGAIN, 89},   {ENOMEM, 8},   {EACCES, 5},
    {EFAULT, 487},  {EBUSY, 170},   {EEXIST, 80},   {EXDEV, 17},   {ENODEV, 20},
    {ENOTDIR, 5},   {EISDIR, 5},    {EINVAL, 87},   {ENFILE, 4},   {EMFILE, 4},
    {ENOTTY, 117},  {ENOSPC, 112},  {ESPIPE, 132},  {EROFS, 5},    {EMLINK, 1142},
    {EPIPE, 109},   {ENAMETOOLONG, 206}, {ENOSYS, 120}, {ENOTEMPTY, 145},
};

// The first matching row wins. The fallback is the caller's, because the two tables treat unknown
// values differently: 31 for the first, 0 for the second.
uint32_t lookup_errno_row(const errno_row* first, const errno_row* last, int err, uint32_t fallback) {
  for (; first != last; ++first)
    if (first->err == err) return first->code;
  return fallback;
}
}  // namespace

// Reading does not reset the value, and a success does not clear it, so it means something only
// right after a reported failure.
uint32_t get_last_error() noexcept { return t_last_error; }

void set_last_error(uint32_t code) noexcept { t_last_error = code; }

uint32_t win32_error_from_errno(int err) noexcept {
  // Zero has no row in the table and would otherwise come out as a general failure.
  if (err == 0) return win_error::success;
  return lookup_errno_row(std::begin(k_system_errors), std::end(k_system_errors), err,
                win_error::gen_failure);
}

// Returning the number lets a caller record and pass it on in one expression. Pass errno at once,
// before another call can change it.
uint32_t set_last_error_from_errno(int err) noexcept {
  t_last_error = win32_error_from_errno(err);
  return t_last_error;
}

// The tables disagree on purpose-built cases, so they are not interchangeable: EEXIST gives 80
// here but 183 above, and ENOTDIR gives 5 here but 3 above.
uint32_t crt_errno_to_win32(int err) noexcept {
  return lookup_errno_row(std::begin(k_crt_errors), std::end(k_crt_errors), err, 0);
}

}  // namespace Kelo
