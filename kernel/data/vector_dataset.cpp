// The vector dataset: object creation along the tile grid, in-memory
// categories, stand-alone records and enumeration (see vector_dataset.h).
#include "kernel/data/vector_dataset.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "kernel/foundation/kelo_string.h"

namespace Kelo {

namespace {

using std::numbers::pi;
// Most parts one shape may be cut into. create_shape returns keloerr_geometry when a further part
// would exceed it, and it does so before any tile has been fetched or changed.
constexpr size_t max_pieces = 65535;

// An empty list passes, so callers must test the point count themselves.
bool finite_points(const latlon_line_t& points) {
  for (const latlon& p : points)
    if (!std::isfinite(p.lat) || !std::isfinite(p.lon)) return false;
  return true;
}

// The payload of a point list: count, points and, when asked, one edge flag
// per point and zero bytes up to a multiple of 4.
template <class Point>
void write_points(xbuffer& out, const uint8_t* prefix, size_t prefix_size, const Point* points, size_t n,
                  bool edge_flags) {
  uint64_t size = prefix_size + 4 + 16 * uint64_t(n);
  // One flag byte per point follows the points, and adding 3 before masking rounds the total up to
  // a multiple of 4. With no prefix and 3 points: 4 + 48 + 3 = 55, which becomes 56, leaving one
  // padding byte.
  if (edge_flags) size = (size + n + 3) & ~uint64_t(3);
  uint8_t* p = out.resize(size, 1);
  // Clearing the whole block gives the padding bytes a defined value and leaves the flags at 0 for
  // a point type that carries none.
  std::memset(p, 0, size);
  if (prefix_size) std::memcpy(p, prefix, prefix_size);
  p += prefix_size;
  le::put32(p, uint32_t(n));
  p += 4;
  for (size_t i = 0; i < n; ++i, p += 16) {
    le::putf64(p, points[i].lat);
    le::putf64(p + 8, points[i].lon);
  }
  // Plain points have no edge member, so this branch must be discarded at compile time for them.
  // The loop above has left p just past the last point, which is where the flags begin.
  if constexpr (std::is_same_v<Point, latlonedge>)
    if (edge_flags)
      for (size_t i = 0; i < n; ++i) p[i] = points[i].edge ? 1 : 0;
}

// Copies only the latlon part of each point, so that the line tests such as is_convex can run on
// clipped output.
latlon_line_t plain(const std::vector<latlonedge>& edges) {
  latlon_line_t line;
  line.reserve(edges.size());
  for (const latlonedge& e : edges) line.push_back(e);
  return line;
}

// Sums the distances between consecutive points; a single point gives 0. The result serves only to
// rank the pieces of one line against each other.
double polyline_measure(const std::vector<latlonedge>& points) {
  double sum = 0;
  for (size_t i = 1; i < points.size(); ++i) sum += static_cast<const latlon&>(points[i - 1]).distance(points[i]);
  return sum;
}

// Shoelace sum over latitude and longitude taken as plane coordinates, with the modulo closing the
// ring. The corners (0,0), (0,1), (1,1), (1,0) add up to -2, so the area is 1. Without any scaling
// by latitude it is a ranking value, not a surface area.
double polygon_measure(const std::vector<latlonedge>& points) {
  double twice = 0;
  const size_t n = points.size();
  for (size_t i = 0; i < n; ++i) {
    const latlon& a = points[i];
    const latlon& b = points[(i + 1) % n];
    twice += a.lat * b.lon - b.lat * a.lon;
  }
  return std::fabs(twice / 2);
}

// Brings an angle into the range above -pi up to and including pi. fmod keeps the sign and leaves
// less than one full turn, so a single correction is enough: 3*pi/2 becomes -pi/2. Infinities and
// NaN come back unchanged.
double reduce_angle(double x) {
  if (!std::isfinite(x)) return x;
  double r = std::fmod(x, 2 * pi);
  if (r <= -pi) r += 2 * pi;
  if (r > pi) r -= 2 * pi;
  return r;
}

}  // namespace

vector_dataset_changed_handler::~vector_dataset_changed_handler() = default;

// The tile grid of the metadata block an element uses.
struct vector_dataset_impl::grid {
  int category = 0;
  int level = 0;
  uint32_t nx = 1, ny = 1;

  // Longitudes west of -pi fall into column 0, and those at or beyond pi into the last one. With
  // nx = 4, longitude 0 gives pi / (pi/2) = column 2, while pi itself would give 4 and is held at
  // 3. The limit is applied before the cast, so an oversized double is never converted.
  uint32_t column(double lon) const {
    const double c = std::max(lon + pi, 0.0) / (2 * pi / nx);
    return c < double(nx - 1) ? uint32_t(c) : nx - 1;
  }
  // Rows count from the north pole southwards. With ny = 2 the equator gives exactly 1 and so
  // belongs to the southern row.
  uint32_t row(double lat) const {
    const double r = std::max(pi / 2 - lat, 0.0) / (pi / ny);
    return r < double(ny - 1) ? uint32_t(r) : ny - 1;
  }
  // The box covers tiles x0 to x1 and y0 to y1 inclusive. As rows run south, the minimum latitude
  // comes from y1 and the maximum from y0. With nx = 4, column 1 alone spans longitudes -pi/2 to
  // 0.
  latlon_range box(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) const {
    return latlon_range(pi / 2 - (y1 + 1.0) * pi / ny, x0 * 2 * pi / nx - pi, pi / 2 - y0 * pi / ny,
                        (x1 + 1.0) * 2 * pi / nx - pi);
  }
};

vector_dataset_impl::vector_dataset_impl(const char16_t* name, unsigned id, data_loader* loader)
    : dataset_impl<vector_data, vector_dataset_interface>(name, id, loader) {}

vector_dataset_impl::~vector_dataset_impl() = default;

// Resolves the element's category and level to a tile grid, reading the tile counts from the
// level's metadata. The grid is filled in only on success.
int vector_dataset_impl::block_of(const element_info& info, grid& g) {
  // An index too large for int becomes -1, which skips the metadata lookup below and ends as
  // keloerr_category instead of wrapping to some other category.
  const int cat = info.category > uint32_t(std::numeric_limits<int>::max()) ? -1 : int(info.category);
  const int level = info.level == -1 ? nearest_level(cat, level_count(cat)) : info.level;
  metadata_ptr md = cat < 0 ? metadata_ptr() : get_metadata(cat, level, 0);
  if (!md) return info.category >= uint32_t(category_count()) ? keloerr_category : keloerr_no_metadata;
  // Rejecting counts below 1 protects the divisions by nx and ny and the nx - 1 and ny - 1 limits
  // in the grid.
  if (md->tiles().cx <= 0 || md->tiles().cy <= 0) return keloerr_no_metadata;
  g.category = cat;
  g.level = level;
  g.nx = uint32_t(md->tiles().cx);
  g.ny = uint32_t(md->tiles().cy);
  return keloerr_ok;
}

namespace {

// Codes are looked at only when their flag is set. The unsigned casts turn negative codes into
// huge values, so one upper comparison rejects both ends; the second line code must also be at
// least 1.
int check_styles(const element_info& info) {
  if (info.flags & element_info::has_line_style) {
    const uint32_t c1 = uint32_t(info.line_style.code1), c2 = uint32_t(info.line_style.code2);
    if (c1 > 5 || c2 < 1 || c2 > 5) return keloerr_style;
  }
  if (info.flags & element_info::has_fill_style) {
    if (uint32_t(info.fill_style.code1) > 2 || uint32_t(info.fill_style.code2) > 41) return keloerr_style;
  }
  return keloerr_ok;
}

// The polygon's type and attribute prefix from the element's mode bits.
int polygon_kind(const element_info& info, vobj_type& type, std::vector<uint8_t>& prefix) {
  const uint32_t mode = info.flags & element_info::polygon_mode_mask;
  prefix.clear();
  if (mode == 0) {
    type = vobj_polygon;
    return keloerr_ok;
  }
  // Bits 0x20 and 0x10 select the first and second attribute independently. An attribute that is
  // not selected is still stored, as 0, so the prefix is 4 bytes in each of these modes.
  if (mode <= 0x30) {
    int16_t first = 0, second = 0;
    if (mode & 0x20) {
      if (info.polygon_attribute1 < 0) return keloerr_polygon_mode;
      first = int16_t(info.polygon_attribute1);
    }
    if (mode & 0x10) {
      if (info.polygon_attribute2 < 0) return keloerr_polygon_mode;
      second = int16_t(info.polygon_attribute2);
    }
    prefix.resize(4);
    le::put16(prefix.data(), uint16_t(first));
    le::put16(prefix.data() + 2, uint16_t(second));
    type = vobj_polygon_attributes;
    return keloerr_ok;
  }
  // The name mode must stand alone: 0x40 combined with an attribute bit falls through to the error
  // at the end.
  if (mode == 0x40) {
    const size_t n = info.polygon_name ? std::strlen(info.polygon_name) : 0;
    if (n == 0 || n > 16) return keloerr_polygon_mode;
    // Names shorter than 16 bytes are padded with zeros. A name of exactly 16 bytes fills the
    // field and has no terminator.
    prefix.assign(16, 0);
    std::memcpy(prefix.data(), info.polygon_name, n);
    type = vobj_polygon_name;
    return keloerr_ok;
  }
  return keloerr_polygon_mode;
}

}  // namespace

bool vector_dataset_impl::is_valid_polyline(const latlon_line_t& points, uint8_t variant) {
  // Only open and closed lines have a record type of their own.
  if (variant > 1) return false;
  // An open line (variant 0) needs 2 points and a closed one (variant 1) needs 3.
  return points.size() >= size_t(variant) + 2 && finite_points(points) && !points.is_points_duplicated();
}

// Runs the count and finiteness tests before the geometric ones. Points must have the orientation
// sign_negative, the same sign the triangulation is asked for; the triangles themselves are
// discarded, as only their existence matters.
bool vector_dataset_impl::is_valid_polygon(const latlon_line_t& points) {
  if (points.size() < 3 || !finite_points(points)) return false;
  if (points.orientation() != sign_negative || !points.is_simple()) return false;
  std::vector<triangle_index> triangles;
  return points.triangulation(sign_negative, triangles) && !triangles.empty();
}

// The length limit matches the 16-bit count that create_text writes. The unsigned casts also
// exclude negative values for the second and third style entries.
bool vector_dataset_impl::is_valid_text(const char16_t* text, size_t length, const text_style& style) {
  return text && length >= 1 && length <= 65535 && style.values[0] > 0 && uint32_t(style.values[1]) <= 10 &&
         uint32_t(style.values[2]) <= 3599;
}

int vector_dataset_impl::create_polyline(const latlon_line_t& points, uint8_t variant, const element_info& info,
                                         vobj_key& key) {
  return create_shape(points, false, variant, info, key);
}

int vector_dataset_impl::create_polygon(const latlon_line_t& points, const element_info& info, vobj_key& key) {
  return create_shape(points, true, 0, info, key);
}

// Cuts the shape into one piece per tile it touches, picks the main piece, and hands everything to
// write_object. Checks run in a fixed order, which decides the code returned when several fail:
// polygon mode, category and metadata, styles, then geometry.
int vector_dataset_impl::create_shape(const latlon_line_t& points, bool polygon, uint8_t variant,
                                      const element_info& info, vobj_key& key) {
  // Variants 0 and 1 map to types 1 and 2. Larger variants are turned away by is_valid_polyline
  // below, and polygons get their type from polygon_kind instead.
  vobj_type type = vobj_type(1 + variant);
  std::vector<uint8_t> prefix;
  if (polygon)
    if (int err = polygon_kind(info, type, prefix)) return err;
  grid g;
  if (int err = block_of(info, g)) return err;
  if (int err = check_styles(info)) return err;
  if (polygon ? !is_valid_polygon(points) : !is_valid_polyline(points, variant)) return keloerr_geometry;

  const size_t n = points.size();
  const bool closed = variant != 0;
  const latlon_range bounds(points.data(), n);
  const uint32_t left = g.column(bounds.min.lon), right = g.column(bounds.max.lon);
  const uint32_t top = g.row(bounds.max.lat), bottom = g.row(bounds.min.lat);

  auto clip = [&](const latlon_range& box, std::vector<latlonedge>& out) {
    if (polygon)
      trim_polygon(points.data(), n, box, out);
    else
      trim_polyline(points.data(), n, box, out, closed);
  };

  // pieces and tiles run in parallel: pieces[i] is the part that lies in tiles[i].
  std::vector<object_data> pieces;
  std::vector<vobj_meshnum> tiles;
  size_t main = 0;
  // Starting below zero lets a first piece of measure 0 still become the main one.
  double best = -1;
  std::vector<latlonedge> clipped;
  for (uint32_t y = top; y <= bottom; ++y) {
    // In a wide rectangle the part in this row bounds the columns worth
    // visiting (one more on each side for parts that only touch a column's
    // edge); narrow ones are visited whole.
    uint32_t x0 = left, x1 = right;
    // For example, with columns 0 to 9 and a part in this row reaching from column 3 to 5, only
    // columns 2 to 6 are clipped one by one.
    if (right - left >= 4) {
      clip(g.box(left, y, right, y), clipped);
      if (clipped.empty()) continue;
      latlon_range part_bounds;
      part_bounds.min = part_bounds.max = clipped[0];
      for (const latlonedge& e : clipped) part_bounds |= static_cast<const latlon&>(e);
      const uint32_t c0 = g.column(part_bounds.min.lon);
      x0 = c0 > left ? c0 - 1 : left;
      x1 = std::min(right, g.column(part_bounds.max.lon) + 1);
    }
    for (uint32_t x = x0; x <= x1; ++x) {
      clip(g.box(x, y, x, y), clipped);
      if (clipped.empty()) continue;
      if (pieces.size() >= max_pieces) return keloerr_geometry;
      object_data piece;
      bool gap = false;
      // The last point of an open line starts no segment, so its flag must not count as a gap. For
      // closed lines and polygons it stands for the closing edge and does count.
      const size_t considered = (!polygon && !closed) ? clipped.size() - 1 : clipped.size();
      for (size_t i = 0; i < considered; ++i) gap = gap || !clipped[i].edge;
      piece.geometry_flags = gap ? vector_layout::geometry_edge_flags : 0;
      // Convexity is tested on the clipped part, since a cut through a non-convex polygon can
      // leave convex pieces.
      if (polygon && plain(clipped).is_convex() == sign_zero) piece.geometry_flags |= vector_layout::geometry_not_convex;
      write_points(piece.bytes, prefix.data(), prefix.size(), clipped.data(), clipped.size(), gap);
      piece.bounds.min = piece.bounds.max = clipped[0];
      for (const latlonedge& e : clipped) piece.bounds |= static_cast<const latlon&>(e);
      const double measure = polygon ? polygon_measure(clipped) : polyline_measure(clipped);
      // On equal measures the later piece wins, that is, the one further south or, within a row,
      // further east.
      if (measure >= best) {
        best = measure;
        main = pieces.size();
      }
      pieces.push_back(std::move(piece));
      tiles.push_back({x, y});
    }
  }
  if (pieces.empty()) return keloerr_no_tile;

  object_data whole;
  whole.geometry_flags = polygon && points.is_convex() == sign_zero ? vector_layout::geometry_not_convex : 0;
  write_points(whole.bytes, prefix.data(), prefix.size(), points.data(), n, false);
  whole.bounds = bounds;
  // A shape within one tile is stored once: the unclipped geometry takes the place of the piece,
  // and the whole geometry is passed as empty.
  if (pieces.size() == 1) {
    pieces[0] = whole;
    return write_object(g, info, type, object_data(), pieces, tiles, 0, key);
  }
  return write_object(g, info, type, whole, pieces, tiles, main, key);
}

// Writes an 8-byte head with the length and the five style values, followed by the 16-bit text
// units. A text is never cut: it goes entirely into the tile that holds its position, and its
// bounds are that single point.
int vector_dataset_impl::create_text(const latlon& position, const char16_t* text, size_t length,
                                     const text_style& style, const element_info& info, vobj_key& key) {
  grid g;
  if (int err = block_of(info, g)) return err;
  if (int err = check_styles(info)) return err;
  if (!is_valid_text(text, length, style) || !std::isfinite(position.lat) || !std::isfinite(position.lon))
    return keloerr_geometry;
  object_data piece;
  uint8_t* p = piece.bytes.resize(8 + 2 * uint64_t(length), 1);
  le::put16(p, uint16_t(length));
  p[2] = uint8_t(style.values[0]);
  p[3] = uint8_t(style.values[1]);
  le::put16(p + 4, uint16_t(style.values[2]));
  p[6] = uint8_t(style.values[3]);
  p[7] = uint8_t(style.values[4]);
  for (size_t i = 0; i < length; ++i) le::put16(p + 8 + 2 * i, uint16_t(text[i]));
  piece.bounds = latlon_range(position, position);
  std::vector<object_data> pieces{piece};
  std::vector<vobj_meshnum> tiles{{g.column(position.lon), g.row(position.lat)}};
  return write_object(g, info, vobj_text, object_data(), pieces, tiles, 0, key);
}

int vector_dataset_impl::create_text_narrow(const latlon& position, const char* bytes, size_t length,
                                            const text_style& style, const element_info& info, vobj_key& key) {
  if (length > size_t(std::numeric_limits<int32_t>::max())) return keloerr_geometry;
  const CKeloString wide = bytes ? from_utf8(std::string_view(bytes, length)) : CKeloString();
  // A null input is passed on as null text, so create_text rejects it with keloerr_geometry after
  // its own category and style checks. The limit of 65535 applies to the converted units, not to
  // the input bytes.
  return create_text(position, bytes ? wide.GetString() : nullptr, size_t(wide.GetLength()), style, info, key);
}

// Works in passes: fetch every tile, prepare every tile, obtain the id from the main tile, then
// write the pieces. The key is set only when all of this has succeeded.
int vector_dataset_impl::write_object(const grid& g, const element_info& info, vobj_type type,
                                      const object_data& whole, const std::vector<object_data>& pieces,
                                      const std::vector<vobj_meshnum>& tiles, size_t main, vobj_key& key) {
  std::vector<vector_data_ptr> targets;
  targets.reserve(tiles.size());
  // All tiles are fetched before the first is changed, so a missing one ends the call with nothing
  // written.
  for (const vobj_meshnum& t : tiles) {
    vector_data_ptr tile = get_datum(g.category, datum_id(uint32_t(g.level), t.x, t.y));
    if (!tile) return keloerr_missing_tile;
    targets.push_back(tile);
  }
  // Role 0 is an object's only piece, 1 the main piece of several, and 2 any other piece. Only
  // role 1 is given the whole geometry in the writing loop.
  auto role_of = [&](size_t i) { return tiles.size() == 1 ? 0 : (i == main ? 1 : 2); };
  for (size_t i = 0; i < targets.size(); ++i) targets[i]->prepare_create(whole, pieces[i], tiles, role_of(i));

  // The id carries the main tile's coordinates, so the key returned to the caller leads
  // get_object_record to the tile that holds the full geometry.
  vobj_id id{tiles[main].x, tiles[main].y, info.group, 0};
  if (int err = targets[main]->new_object_id(id)) return err;
  // One number is shared by all pieces of the object.
  const uint32_t revision = ++m_created;
  const object_data none;
  for (size_t i = 0; i < targets.size(); ++i) {
    const int role = role_of(i);
    if (int err = targets[i]->create_object(info, id, type, role == 1 ? whole : none, pieces[i], tiles, role, revision))
      return err;
  }
  // The handler runs after the last piece is written, so it finds the object complete in all
  // tiles.
  if (m_handler) m_handler->changed(targets, id, info.group);
  key = {uint32_t(g.category), uint32_t(g.level), id.x, id.y, id.group, id.serial};
  return keloerr_ok;
}

bool vector_dataset_impl::get_object_record(const vobj_key& key, xbuffer& out) {
  if (key.category > uint32_t(std::numeric_limits<int>::max())) return false;
  vector_data_ptr tile = get_datum(int(key.category), datum_id(key.level, key.x, key.y));
  if (!tile) return false;
  // Held until the return, because the header and payload are copied straight out of the tile's
  // record.
  std::lock_guard<std::mutex> lock(tile->lock_object());
  const vobj_header h = tile->find_object({key.x, key.y, key.group, key.serial});
  if (!h) return false;
  // The main piece of a divided object yields a record built from its header and the whole
  // geometry, leaving out the clipped part. Size, geometry flags, payload position and bounds must
  // then be rewritten, as the copied header describes the piece.
  if (h.has_whole()) {
    const uint32_t whole = h.whole_payload_size();
    uint8_t* p = out.resize(uint64_t(vector_layout::record_header_size) + whole, 1);
    std::memcpy(p, h.bytes(), vector_layout::record_header_size);
    std::memcpy(p + vector_layout::record_header_size, h.bytes() + h.whole_payload_offset(), whole);
    le::put32(p, vector_layout::record_header_size + whole);
    le::put16(p + 6, h.whole_geometry_flags());
    le::put32(p + 8, h.flags() & ~1u);
    le::put32(p + 12, vector_layout::record_header_size);
    const latlon_range b = h.whole_bounds();
    le::putf64(p + 16, b.min.lat);
    le::putf64(p + 24, b.min.lon);
    le::putf64(p + 32, b.max.lat);
    le::putf64(p + 40, b.max.lon);
  } else {
    uint8_t* p = out.resize(h.size(), 1);
    std::memcpy(p, h.bytes(), h.size());
    le::put32(p + 8, h.flags() & ~2u);
  }
  return true;
}

// Only one handler can be set at a time; to replace it, pass null first. The dataset keeps a bare
// pointer and does not delete it, so the handler must stay alive until it is cleared.
bool vector_dataset_impl::set_changed_handler(vector_dataset_changed_handler* handler) {
  if (m_handler && handler) return false;
  m_handler = handler;
  return true;
}

int vector_dataset_impl::add_memory_category(const char16_t* category, const char16_t* metadata_name) {
  const int cat = ensure_category(category);
  if (cat < 0) return -1;
  // A category that already has metadata at level 0 is returned as it is, and metadata_name is
  // then ignored. Repeating the call therefore does not replace the tile and its objects.
  if (find_metadata(cat, datum_id(0, 0, 0))) return cat;
  METADATA_DATA data;
  data.name = metadata_name ? metadata_name : u"";
  data.data_type = 3;
  data.category = cat;
  data.dirdiv = 1;
  data.level = 0;
  data.bounds = {0, 0, 1, 1};
  // With a single tile at level 0, every position maps to column 0, row 0.
  data.tiles = {1, 1};
  data.pixels = {0, 0};
  data.compression = compress_gzip;
  data.extension = u".vec.gz";
  metadata_ptr md = metadata_impl::create(data);
  add_metadata(md);
  vector_data_ptr tile = make_tile(datum_id(0, 0, 0), md);
  tile->create_drawable();
  put_datum(cat, tile);
  return cat;
}

// Turns the range into a rectangle of tile indices; no tile is loaded until next() is called.
// Without usable metadata the result is a default enumerator, which tests false.
vector_element_enumerator vector_dataset_impl::enumerate(int category, int level, const latlon_range& range) {
  if (level == -1) level = nearest_level(category, level_count(category));
  metadata_ptr md = get_metadata(category, level, 0);
  if (!md || md->tiles().cx <= 0 || md->tiles().cy <= 0) return vector_element_enumerator();
  const double nx = md->tiles().cx, ny = md->tiles().cy;
  auto column = [&](double lon) {
    const double c = std::floor(std::clamp(reduce_angle(lon) + pi, 0.0, 2 * pi) / (2 * pi / nx));
    return int32_t(std::min(c, nx - 1));
  };
  auto row = [&](double lat) {
    const double r = std::floor(std::clamp(pi / 2 - reduce_angle(lat), 0.0, pi) / (pi / ny));
    return int32_t(std::min(r, ny - 1));
  };
  // The top row comes from the maximum latitude, because rows count from the north.
  const rect2i tiles{column(range.min.lon), row(range.max.lat), column(range.max.lon), row(range.min.lat)};
  return vector_element_enumerator(intrusive_ptr<vector_dataset_interface>(this), category, uint32_t(level), tiles);
}

// ---- enumerator ----

vector_element_enumerator::vector_element_enumerator(const intrusive_ptr<vector_dataset_interface>& dataset,
                                                     int category, uint32_t level, const rect2i& tiles)
    : m_dataset(dataset), m_category(category), m_level(level), m_rect(tiles) {
  // Any inverted rectangle is replaced by one fixed empty form, so that the walk ends at once.
  if (m_rect.right < m_rect.left || m_rect.bottom < m_rect.top) m_rect = {0, 0, -1, -1};
  reset();
}

// Places the position at the end of the row above the rectangle, so that the first step in next()
// lands on its first tile. For columns 2 to 4 and rows 1 to 3 it starts at column 4, row 0, and
// steps to column 2, row 1.
void vector_element_enumerator::reset() {
  m_tile = vector_data_ptr();
  m_at = m_end = nullptr;
  if (m_rect.right < m_rect.left || m_rect.bottom < m_rect.top) {
    m_column = m_row = 0;
    return;
  }
  m_column = m_rect.right;
  m_row = m_rect.top - 1;
}

// Reads on through the current tile's records and moves to the next tile when they run out.
// Missing tiles and tiles without live records are passed over inside the loop, so an empty header
// means the end of the rectangle.
vobj_header vector_element_enumerator::next() {
  for (;;) {
    while (m_at < m_end) {
      const uint8_t* r = m_at;
      const uint32_t size = le::u32(r);
      // A size below the header size could stall the walk or split a record, and one beyond the
      // remaining bytes would lead past the buffer. Either ends this tile, and the walk goes on
      // with the next.
      if (size < vector_layout::record_header_size || size > uint64_t(m_end - r)) {
        m_at = m_end;
        break;
      }
      m_at += size;
      if (!(le::u32(r + 8) & vector_layout::flag_deleted)) return vobj_header(r);
    }
    if (m_column < m_rect.right) {
      ++m_column;
    } else if (m_row >= m_rect.bottom) {
      // The position stays on the last tile, so further calls return empty again until reset().
      m_tile = vector_data_ptr();
      m_at = m_end = nullptr;
      return vobj_header();
    } else {
      m_column = m_rect.left;
      ++m_row;
    }
    if (!m_dataset || m_column < 0 || m_row < 0) continue;
    vector_data_ptr tile = m_dataset->get_datum(m_category, datum_id(m_level, uint32_t(m_column), uint32_t(m_row)));
    if (!tile) continue;
    // The reference keeps the tile alive while m_at and m_end point into its bytes.
    m_tile = tile;
    m_at = m_tile->begin_writable();
    m_end = m_tile->end_writable();
  }
}

template class dataset_impl<vector_data, vector_dataset_interface>;

}  // namespace Kelo
