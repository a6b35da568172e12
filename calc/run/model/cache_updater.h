#pragma once
// A sink for the bytes that key the terrain cache: the digest that names the
// cache file, the comparison with a cache file's head, or the head written
// into a new cache file. A sink may throw a std::exception to stop the
// writer (a comparison that found a difference, a short write).
#include <cstdint>

class CCacheUpdater {
 public:
  virtual ~CCacheUpdater() = default;
  virtual void Write(const void* data, uint64_t n) = 0;
};

// Little-endian fields into a sink.
void CacheWriteU8(CCacheUpdater& sink, uint8_t v);
void CacheWriteI32(CCacheUpdater& sink, int32_t v);
void CacheWriteF64(CCacheUpdater& sink, double v);
