#pragma once
// The fuzz input as a file, for readers that take a path: one anonymous
// in-memory file per process, rewritten for each input and named through
// /proc/self/fd, so that nothing reaches the disk.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace kelo_fuzz {

inline const std::string& input_file(const uint8_t* data, size_t size) {
  static const int fd = [] {
    int f = memfd_create("fuzz-input", MFD_CLOEXEC);
    if (f < 0) std::abort();
    return f;
  }();
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (ftruncate(fd, 0) != 0) std::abort();
  for (size_t done = 0; done < size;) {
    ssize_t n = pwrite(fd, data + done, size - done, off_t(done));
    if (n <= 0) std::abort();
    done += size_t(n);
  }
  return path;
}

}  // namespace kelo_fuzz
