#pragma once
// Web Mercator arithmetic of the tile-server source: the URL of one server
// tile, the tile and in-tile fraction of a Mercator position, and the tables
// that map the 256 x 256 pixels of a geographic dataset tile onto the server
// tiles that cover it.
#include <cstdint>
#include <vector>

#include "kernel/foundation/kelo_string.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

// Zooms above this give a tile count beyond 32 bits and make no source.
inline constexpr unsigned gmt_max_zoom = 30;
inline constexpr double gmt_earth_radius = 6378137.0;
inline constexpr double gmt_half_circumference = 20037508.342789244;
inline constexpr double gmt_circumference = 40075016.68557849;
inline constexpr double gmt_latitude_limit = 1.4844222297453395;  // radians

// The URL of tile (x, y) at zoom z from a template (see the sequences in the
// source); an empty text for a zoom above gmt_max_zoom.
KELOBASE_API CKeloString gmt_expand_template(const char16_t* url_template, uint32_t x, uint32_t y, unsigned z);

struct gmt_tile_position {
  int64_t column = 0;
  int64_t row = 0;  // from the top
  double fx = 0;    // 0 .. 0.999999 from the west edge
  double fy = 0;    // 0 .. 0.999999 from the south edge
};

// The tile of the Mercator position (X, Y) in metres at zoom z.
KELOBASE_API gmt_tile_position gmt_mercator_tile(double x, double y, unsigned z);
// Mercator Y of a latitude (radians), the latitude first limited to the
// Mercator range.
KELOBASE_API double gmt_mercator_y(double latitude);

// Where each pixel of a dataset tile comes from. Pixel column j samples the
// server column columns[column_slot[j]] at byte offset column_byte[j] of a
// source row; pixel row i (0: southernmost) samples server row
// rows[row_slot[i]] at byte offset row_byte[i]. A slot of -1 takes the blank
// tile. columns and rows list only the server tiles that some pixel samples,
// west to east and north to south.
struct gmt_tile_tables {
  int64_t first_column = 0, first_row = 0, last_column = -1, last_row = -1;
  int32_t column_slot[256];
  uint32_t column_byte[256];
  int32_t row_slot[256];
  uint32_t row_byte[256];
  std::vector<int64_t> columns;
  std::vector<int64_t> rows;
};

// The tables of the tile with these bounds (radians) at zoom z.
KELOBASE_API void gmt_build_tables(double south, double west, double north, double east, unsigned z,
                                   gmt_tile_tables& tables);

// Composes the 24-bit, 256 x 256 pixel rows of a dataset tile (stride 768,
// bottom row first) from the pixels of the sampled server tiles, slot
// (row slot x column count + column slot), each 256 x 256 24-bit, bottom row
// first; a null slot or a pixel without a slot takes the blank tile's.
KELOBASE_API void gmt_compose(const gmt_tile_tables& tables, const std::vector<const unsigned char*>& tiles,
                              const unsigned char* blank, unsigned char* out);

}  // namespace Kelo
