#pragma once
// Little-endian fields of the simulation log files, written and read one by
// one so that the byte layout never depends on a struct's padding.
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace VelBytes {

inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void PutU64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void PutI32(uint8_t* p, int32_t v) { PutU32(p, uint32_t(v)); }
inline void PutI64(uint8_t* p, int64_t v) { PutU64(p, uint64_t(v)); }
inline void PutF32(uint8_t* p, float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  PutU32(p, u);
}
inline void PutF64(uint8_t* p, double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  PutU64(p, u);
}

// n floats in a row; one copy on a little-endian host.
inline void PutF32Array(uint8_t* p, const float* v, size_t n) {
  if constexpr (std::endian::native == std::endian::little) {
    if (n) std::memcpy(p, v, n * 4);
  } else {
    for (size_t k = 0; k < n; ++k) PutF32(p + 4 * k, v[k]);
  }
}

inline uint16_t GetU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t GetU64(const uint8_t* p) { return uint64_t(GetU32(p)) | uint64_t(GetU32(p + 4)) << 32; }
inline int32_t GetI32(const uint8_t* p) { return int32_t(GetU32(p)); }
inline int64_t GetI64(const uint8_t* p) { return int64_t(GetU64(p)); }
inline float GetF32(const uint8_t* p) {
  const uint32_t u = GetU32(p);
  float v;
  std::memcpy(&v, &u, 4);
  return v;
}
inline double GetF64(const uint8_t* p) {
  const uint64_t u = GetU64(p);
  double v;
  std::memcpy(&v, &u, 8);
  return v;
}

// Appends fields to a growing byte vector (records whose size is known only
// once they are built).
class Appender {
 public:
  explicit Appender(std::vector<uint8_t>& out) : m_out(out) {}
  void I32(int32_t v) { PutI32(Grow(4), v); }
  void U32(uint32_t v) { PutU32(Grow(4), v); }
  void I64(int64_t v) { PutI64(Grow(8), v); }
  void F32(float v) { PutF32(Grow(4), v); }
  void F64(double v) { PutF64(Grow(8), v); }
  void U8(uint8_t v) { *Grow(1) = v; }
  void Bytes(const void* data, size_t n) {
    if (n) std::memcpy(Grow(n), data, n);
  }

 private:
  uint8_t* Grow(size_t n) {
    const size_t at = m_out.size();
    m_out.resize(at + n);
    return m_out.data() + at;
  }
  std::vector<uint8_t>& m_out;
};

}  // namespace VelBytes
