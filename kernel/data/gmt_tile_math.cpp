/*
 * Turns the bounds of a geographic tile into lookup tables and copies pixels through them, so the
 * projection is worked out per pixel row and per pixel column, not per pixel. gmt_build_tables
 * projects 256 longitudes and 256 latitudes through gmt_mercator_y and gmt_mercator_tile and lists
 * the server tiles they hit. A caller gathers those tiles in slot order and hands them, with the
 * unchanged tables, to gmt_compose. gmt_expand_template stands apart from this path and forms the
 * text that names one server tile.
 */
#include "kernel/data/gmt_tile_math.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace Kelo {

namespace {

using std::numbers::pi;

// 2^z in 64 bits; 2^(z-1) at zoom 0 is 0.
int64_t power_of_two(int z) { return z < 0 ? 0 : int64_t(1) << z; }

void append_number(CKeloString& out, int64_t value) { out += FormatCString(u"%lld", static_cast<long long>(value)); }

double limited_fraction(double f) { return f <= 0 ? 0.0 : std::min(f, 0.999999); }

}  // namespace

CKeloString gmt_expand_template(const char16_t* url_template, uint32_t x, uint32_t y, unsigned z) {
  CKeloString out;
  if (!url_template || z > gmt_max_zoom) return out;
  const int zoom = int(z);
  for (const char16_t* p = url_template; *p; ++p) {
    if (*p != u'%') {
      out += *p;
      continue;
    }
    if (!p[1]) {
      out += u'%';
      break;
    }
    switch (*++p) {
      case u'x': append_number(out, x); break;
      case u'y': append_number(out, y); break;
      case u'z': append_number(out, zoom); break;
      case u'Z': append_number(out, zoom + 1); break;
      // Counts rows northward from the equator, so the southern half is negative: at zoom 3, y = 1
      // gives 4 - 1 - 1 = 2 and y = 5 gives 4 - 5 - 1 = -2.
      case u'Y': append_number(out, power_of_two(zoom - 1) - int64_t(y) - 1); break;
      // Row counted from the south instead of the north: at zoom 3, y = 1 gives 8 - 1 - 1 = 6.
      case u'j': append_number(out, power_of_two(zoom) - int64_t(y) - 1); break;
      case u'q':
        // One base-4 digit per zoom level, highest bit first, x adding 1 and y adding 2. At zoom
        // 3, x = 3 (011) and y = 5 (101) give "213"; zoom 0 adds nothing.
        for (int k = zoom - 1; k >= 0; --k) out += char16_t(u'0' + ((x >> k) & 1) + 2 * ((y >> k) & 1));
        break;
      case u'r': append_number(out, x & 1); break;
      case u's': {
        static const char16_t word[] = u"Galileo";
        const unsigned k = (y + 3 * x) & 7;
        // Appends the last k letters of the word: x = 1, y = 0 gives k = 3 and "leo", while k = 0
        // appends nothing.
        out += word + (7 - k);
        break;
      }
      case u'l': {
        auto digit = [](uint32_t v, uint32_t unit) { return (v / unit) % 10; };
        // Six directory levels pair the decimal digits of x and y, leaving out the units: x = 12,
        // y = 345 gives "00/00/00/00/03/14/", then the full numbers as "00000120000345".
        for (uint32_t unit = 1000000; unit >= 10; unit /= 10)
          out += FormatCString(u"%u%u/", digit(x, unit), digit(y, unit));
        out += FormatCString(u"%07u%07u", x, y);
        break;
      }
      default: out += *p; break;
    }
  }
  return out;
}

gmt_tile_position gmt_mercator_tile(double x, double y, unsigned z) {
  const double m = double(power_of_two(int(std::min(z, gmt_max_zoom))));
  gmt_tile_position t;
  t.column = int64_t(std::floor(x / gmt_half_circumference * m / 2 + m / 2));
  // The inner floor counts tiles north of the equator, so a position exactly on an edge belongs to
  // the tile north of it, where fy is 0. With m = 2, y = 0 gives row 0 and a small negative y
  // gives row 1.
  t.row = int64_t(std::floor(m / 2 - 1 - std::floor(y / gmt_half_circumference * m / 2)));
  t.fx = limited_fraction((x - (double(t.column) * gmt_circumference / m - gmt_half_circumference)) * m /
                          gmt_circumference);
  t.fy = limited_fraction((y - (m - 2 * double(t.row) - 2) * gmt_half_circumference / m) * m / gmt_circumference);
  return t;
}

double gmt_mercator_y(double latitude) {
  // tan(pi / 4) can round to just below 1, and the tiny negative logarithm would move the equator
  // into the row south of it.
  if (latitude == 0) return 0;
  const double phi = std::clamp(latitude, -gmt_latitude_limit, gmt_latitude_limit);
  return gmt_earth_radius * std::log(std::tan(phi / 2 + pi / 4));
}

void gmt_build_tables(double south, double west, double north, double east, unsigned z, gmt_tile_tables& t) {
  z = std::min(z, gmt_max_zoom);
  const int64_t m = power_of_two(int(z));
  const double half = double(m) / 2;
  t.columns.clear();
  t.rows.clear();
  t.first_column = int64_t(std::floor(west / pi * half + half));
  t.last_row = int64_t(std::floor(half - 1 - std::floor(gmt_mercator_y(south) / gmt_half_circumference * half)));
  // The far corner is taken at sample 255, not at the tile's edge, so bounds that end on a server
  // tile border do not reach into the next tile.
  const gmt_tile_position ne =
      gmt_mercator_tile((west + (east - west) * 255 / 256) * gmt_earth_radius,
                        gmt_mercator_y(south + (north - south) * 255 / 256), z);
  t.last_column = ne.column;
  t.first_row = ne.row;
  // A last sample within the final 1/256 of its server tile widens the range by one. This costs no
  // extra tile, since the lists keep just the tiles that are hit.
  if (ne.fx * 256 >= 255) ++t.last_column;
  if (ne.fy * 256 >= 255) --t.first_row;
  auto limit = [m](int64_t v) { return std::clamp<int64_t>(v, 0, m - 1); };
  t.first_column = limit(t.first_column);
  t.last_column = limit(t.last_column);
  t.first_row = limit(t.first_row);
  t.last_row = limit(t.last_row);
  const bool empty = south > gmt_latitude_limit || north < -gmt_latitude_limit;
  // A tile wholly beyond the Mercator latitudes gets last below first, which leaves both lists
  // empty and each slot at -1.
  if (empty) t.last_column = t.first_column - 1, t.last_row = t.first_row - 1;

  int64_t column_of[256], row_of[256];
  for (int i = 0; i < 256; ++i) {
    const double phi = south + i * (north - south) / 256;
    const double lambda = west + i * (east - west) / 256;
    const bool inside = phi >= -gmt_latitude_limit && phi <= gmt_latitude_limit;
    const gmt_tile_position p = gmt_mercator_tile(lambda * gmt_earth_radius, gmt_mercator_y(phi), z);
    column_of[i] = p.column;
    t.column_byte[i] = uint32_t(std::clamp(int(std::floor(p.fx * 256)), 0, 255)) * 3;
    // gmt_mercator_y clamps the latitude, so without this mark rows beyond the limit would repeat
    // the outermost server row. The row range starts at 0 or above, so -1 finds no slot.
    row_of[i] = inside ? p.row : -1;
    t.row_byte[i] = uint32_t(std::clamp(int(std::floor(p.fy * 256)), 0, 255)) * 768;
  }
  // Only the server tiles that some pixel samples get a slot.
  auto slots = [](const int64_t* of, int64_t first, int64_t last, std::vector<int64_t>& list, int32_t* slot) {
    for (int i = 0; i < 256; ++i)
      if (of[i] >= first && of[i] <= last) list.push_back(of[i]);
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    for (int i = 0; i < 256; ++i) {
      // The slot is the position in the sorted list: server columns 4, 4, 5 give the list {4, 5}
      // and slots 0, 0, 1.
      auto at = std::lower_bound(list.begin(), list.end(), of[i]);
      slot[i] = of[i] >= first && of[i] <= last && at != list.end() && *at == of[i] ? int32_t(at - list.begin()) : -1;
    }
  };
  slots(column_of, t.first_column, t.last_column, t.columns, t.column_slot);
  slots(row_of, std::max<int64_t>(t.first_row, 0), t.last_row, t.rows, t.row_slot);
}

void gmt_compose(const gmt_tile_tables& t, const std::vector<const unsigned char*>& tiles, const unsigned char* blank,
                 unsigned char* out) {
  const size_t columns = t.columns.size();
  const unsigned char* row_tiles[256];
  for (int i = 0; i < 256; ++i, out += 768) {
    const int32_t rs = t.row_slot[i];
    // At most 256 distinct columns can be sampled, so row_tiles has room for them.
    for (size_t c = 0; c < columns; ++c) row_tiles[c] = rs < 0 ? nullptr : tiles[size_t(rs) * columns + c];
    const uint32_t rb = t.row_byte[i];
    for (int j = 0; j < 256; ++j) {
      const int32_t cs = t.column_slot[j];
      // The blank tile is read at the same offsets as a real one, so its pattern keeps its place
      // within the server tile.
      const unsigned char* src = cs < 0 || !row_tiles[cs] ? blank : row_tiles[cs];
      std::memcpy(out + 3 * j, src + rb + t.column_byte[j], 3);
    }
  }
}

}  // namespace Kelo
