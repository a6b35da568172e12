#pragma once
// The launcher's process and events on this platform: the parent is watched
// through a pidfd, and each event is an inherited eventfd (or pipe end) whose
// descriptor number the command line carries. A descriptor taken over from
// the launcher is checked and copied close-on-exec, so that nothing this run
// starts inherits it.
#include <cstdint>

#include "kernel/foundation/kelo_string.h"

// Owns one descriptor; -1 when empty.
class CVelFd {
 public:
  CVelFd() = default;
  explicit CVelFd(int fd) : m_fd(fd) {}
  CVelFd(CVelFd&& other) noexcept : m_fd(other.Release()) {}
  CVelFd& operator=(CVelFd&& other) noexcept;
  CVelFd(const CVelFd&) = delete;
  CVelFd& operator=(const CVelFd&) = delete;
  ~CVelFd() { Reset(); }

  int Get() const { return m_fd; }
  explicit operator bool() const { return m_fd >= 0; }
  int Release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
  }
  void Reset(int fd = -1);

 private:
  int m_fd = -1;
};

// A descriptor that becomes readable when the process ends; err holds errno
// on failure.
CVelFd VelOpenProcess(uint32_t pid, int& err);
// A close-on-exec copy of an inherited event descriptor. A descriptor that is
// closed, beyond the descriptor range or neither an eventfd nor a pipe is
// refused (err EBADF or EINVAL).
CVelFd VelDuplicateEvent(uintptr_t value, int& err);
// Sets an event: an eventfd is counted up by 1, a pipe gets the byte 1.
bool VelSetEvent(int fd, int& err);
// The signalled object of an eventfd made for the simulation thread's end.
CVelFd VelCreateEndEvent(int& err);

// The system's text for an errno value.
CKeloString VelSystemErrorText(int err);
