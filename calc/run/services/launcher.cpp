/*
 * Wraps the launcher's process and events in owned Linux descriptors. Failures come back as an
 * empty CVelFd or false with the errno value in err, which each call first sets to 0.
 */
#include "calc/run/services/launcher.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

namespace {

// An eventfd has no file type of its own for fstat to report, so the link text under /proc is
// compared instead.
bool IsEventFd(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  char target[64] = {};
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  return n > 0 && std::string(target, size_t(n)) == "anon_inode:[eventfd]";
}

bool IsPipe(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
}

}  // namespace

CVelFd& CVelFd::operator=(CVelFd&& other) noexcept {
  // Release empties the other object before Reset closes the descriptor held here, so one
  // descriptor never has two owners.
  if (this != &other) Reset(other.Release());
  return *this;
}

void CVelFd::Reset(int fd) {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = fd;
}

CVelFd VelOpenProcess(uint32_t pid, int& err) {
  err = 0;
  if (pid == 0 || pid > uint32_t(INT_MAX)) {
    err = ESRCH;
    return CVelFd();
  }
  const long fd = ::syscall(SYS_pidfd_open, pid_t(pid), 0);
  if (fd < 0) {
    err = errno;
    return CVelFd();
  }
  return CVelFd(int(fd));
}

CVelFd VelDuplicateEvent(uintptr_t value, int& err) {
  err = 0;
  if (value > uintptr_t(INT_MAX)) {
    err = EBADF;
    return CVelFd();
  }
  const int fd = int(value);
  if (::fcntl(fd, F_GETFD) < 0) {
    err = errno;
    return CVelFd();
  }
  if (!IsEventFd(fd) && !IsPipe(fd)) {
    err = EINVAL;
    return CVelFd();
  }
  // The minimum of 3 keeps the copy clear of the standard streams; the inherited descriptor itself
  // stays open.
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (copy < 0) {
    err = errno;
    return CVelFd();
  }
  return CVelFd(copy);
}

bool VelSetEvent(int fd, int& err) {
  err = 0;
  ssize_t n;
  if (IsPipe(fd)) {
    const uint8_t one = 1;
    do n = ::write(fd, &one, 1);
    while (n < 0 && errno == EINTR);
  } else {
    // An eventfd accepts only writes of at least 8 bytes, hence the separate branch for pipes.
    const uint64_t one = 1;
    do n = ::write(fd, &one, sizeof one);
    while (n < 0 && errno == EINTR);
  }
  if (n > 0) return true;
  err = n < 0 ? errno : EIO;
  return false;
}

CVelFd VelCreateEndEvent(int& err) {
  err = 0;
  const int fd = ::eventfd(0, EFD_CLOEXEC);
  if (fd < 0) err = errno;
  return CVelFd(fd);
}

CKeloString VelSystemErrorText(int err) {
  char buffer[256];
  // This is the GNU strerror_r, whose result may point to a static text instead of buffer.
  const char* text = ::strerror_r(err, buffer, sizeof buffer);
  return Kelo::from_utf8(std::string(text ? text : ""));
}
