#pragma once
// Field-by-field decoding of Shapefile and dBASE bytes: the main-file
// headers mix big-endian (file code, record number, lengths) and
// little-endian (version, shape type, coordinates) fields.
#include <cstdint>
#include <cstring>

namespace Kelo::SHP::bytes {

inline int32_t be32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]));
}
inline int32_t le32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
inline uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline double le_double(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  double d;
  std::memcpy(&d, &v, sizeof d);
  return d;
}

}  // namespace Kelo::SHP::bytes
