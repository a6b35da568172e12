/*
 * Builds tile images in memory as plain byte vectors: header makes the 40 byte file header, and
 * append adds one record, described by a record_spec, behind the bytes already there.
 * point_payload lays out the points and serves append for both the piece and the whole object.
 * Numbers are stored low byte first, whatever the host's own order. Nothing is validated here, so
 * a test can also ask for bounds and layouts that the reader must refuse.
 */
#pragma once
// An encoder of vector tile images written from the file layout alone, so that
// the tests check the reader against bytes it did not make itself.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/geo/latlon.h"

namespace vector_test {

using bytes = std::vector<uint8_t>;

// The number writers overwrite bytes in place and never grow the buffer: at plus the width must
// already lie inside b.
inline void u16(bytes& b, size_t at, uint16_t v) { b[at] = uint8_t(v); b[at + 1] = uint8_t(v >> 8); }
inline void u32(bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
inline void u64(bytes& b, size_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
inline void f64(bytes& b, size_t at, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  u64(b, at, bits);
}

inline bytes header(double min_lat = 0, double max_lat = 1, double min_lon = 0, double max_lon = 1,
                    uint32_t layout = 112) {
  bytes b(40, 0);
  std::memcpy(b.data(), "@VeC", 4);
  f64(b, 4, min_lat);
  f64(b, 12, max_lat);
  f64(b, 20, min_lon);
  f64(b, 28, max_lon);
  u32(b, 36, layout);
  return b;
}

struct record_spec {
  uint16_t type = 1;
  uint32_t flags = 0;  // bit 0: main piece
  std::array<uint32_t, 4> id{0, 0, 0, 1};
  uint32_t revision = 0;
  std::vector<Kelo::latlon> points{{0.1, 0.1}, {0.2, 0.2}};
  bool edge_flags = false;
  bytes prefix;
  std::vector<Kelo::latlon> whole_points;
  std::vector<std::pair<uint32_t, uint32_t>> tiles;
  std::u16string text;
};

inline bytes point_payload(const bytes& prefix, const std::vector<Kelo::latlon>& points, bool edge_flags) {
  bytes p = prefix;
  const size_t at = p.size();
  p.resize(at + 4 + 16 * points.size());
  u32(p, at, uint32_t(points.size()));
  for (size_t i = 0; i < points.size(); ++i) {
    f64(p, at + 4 + 16 * i, points[i].lat);
    f64(p, at + 12 + 16 * i, points[i].lon);
  }
  if (edge_flags) {
    // One byte per point, alternating 0 and 1, then zeros up to a multiple of four. Three points
    // without a prefix take 4 + 48 + 3 = 55 bytes and are padded to 56.
    for (size_t i = 0; i < points.size(); ++i) p.push_back(i % 2);
    while (p.size() % 4) p.push_back(0);
  }
  return p;
}

inline void append(bytes& image, const record_spec& r, uint32_t layout) {
  bytes piece;
  if (r.type == 6) {
    piece.assign(8 + 2 * r.text.size(), 0);
    u16(piece, 0, uint16_t(r.text.size()));
    piece[2] = 12;
    for (size_t i = 0; i < r.text.size(); ++i) u16(piece, 8 + 2 * i, uint16_t(r.text[i]));
  } else {
    piece = point_payload(r.prefix, r.points, r.edge_flags);
  }
  const bool main = r.flags & 1;
  const bytes whole = main ? point_payload(r.prefix, r.whole_points, false) : bytes();
  // A main piece has 40 more header bytes and 8 per tile: layout 112 with two tiles gives 112 + 40
  // + 16 = 168, which is also the payload offset.
  const size_t header_part = layout + (main ? 40 + 8 * r.tiles.size() : 0);
  bytes rec(header_part, 0);
  u32(rec, 4, 0);
  u16(rec, 4, r.type);
  u16(rec, 6, r.edge_flags ? 1 : 0);
  u32(rec, 8, r.flags);
  u32(rec, 12, uint32_t(header_part));
  for (int i = 0; i < 4; ++i) u32(rec, 48 + 4 * i, r.id[i]);
  u64(rec, 72, uint64_t(INT64_MAX));
  u32(rec, 80, r.revision);
  if (main) {
    u32(rec, layout + 32, uint32_t(header_part + piece.size()));
    u16(rec, layout + 38, uint16_t(r.tiles.size()));
    for (size_t i = 0; i < r.tiles.size(); ++i) {
      u32(rec, layout + 40 + 8 * i, r.tiles[i].first);
      u32(rec, layout + 44 + 8 * i, r.tiles[i].second);
    }
  }
  rec.insert(rec.end(), piece.begin(), piece.end());
  rec.insert(rec.end(), whole.begin(), whole.end());
  // The size goes in last because it covers both payloads.
  u32(rec, 0, uint32_t(rec.size()));
  image.insert(image.end(), rec.begin(), rec.end());
}

}  // namespace vector_test
