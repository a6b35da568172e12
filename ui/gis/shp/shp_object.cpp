/*
 * Reads shape records from raw bytes, converts their coordinates to latitude and longitude, and
 * stores their attribute values. create_object picks the class, load fills the raw parts or
 * rejects the record, and convert rebuilds the converted geometry from those parts, so it can be
 * repeated with other parameters. update_bounds reads only converted geometry and therefore needs
 * convert first. Style lookup goes through the values that set_recdata stores, so these must be in
 * place before a per-value style can match.
 */
#include "ui/gis/shp/shp_object.h"

#include <algorithm>
#include <cmath>

#include "kernel/foundation/parse.h"
#include "ui/gis/shp/shp_bytes.h"
#include "ui/gis/shp/shp_params.h"

namespace Kelo::SHP {

namespace {

// The multi-part header: bounding box, part and point counts, part starts.
// Both counts must be non-negative and the parts, points and `extra` bytes
// per point (plus `fixed_extra`) must fit the record before anything is
// allocated; the starts must not decrease and stay within the points.
struct multipart_header {
  uint32_t part_count = 0;
  uint32_t point_count = 0;
  // The three pointers refer to the caller's buffer, so the header is usable only while that
  // buffer lives. `z` stays null for records read without z.
  const uint8_t* starts = nullptr;
  const uint8_t* points = nullptr;
  const uint8_t* z = nullptr;

  bool read(const uint8_t* content, size_t size, bool with_z) {
    // 32 bytes of bounding box and two 4-byte counts come before the part starts.
    if (size < 40) return false;
    const int32_t parts = bytes::le32(content + 32);
    const int32_t npoints = bytes::le32(content + 36);
    if (parts < 0 || npoints < 0) return false;
    const uint64_t per_point = with_z ? 24 : 16;
    // With 2 parts and 10 points this is 40 + 8 + 160 = 208 bytes, or 40 + 8 + 240 + 16 = 304 with
    // z. The sum is made in 64 bits because large counts would overflow 32.
    const uint64_t needed = 40 + 4 * uint64_t(parts) + per_point * uint64_t(npoints) + (with_z ? 16 : 0);
    if (needed > size) return false;
    part_count = uint32_t(parts);
    point_count = uint32_t(npoints);
    starts = content + 40;
    points = starts + 4 * uint64_t(parts);
    // Skips the x, y pairs and the 16-byte z range. For 2 parts and 10 points the pairs begin at
    // byte 48 and end at 208, so the z values begin at 224.
    if (with_z) z = points + 16 * uint64_t(npoints) + 16;
    uint32_t previous = 0;
    for (uint32_t j = 0; j < part_count; ++j) {
      // A negative start turns into a value above any possible point count and fails the next
      // test.
      const uint32_t s = uint32_t(bytes::le32(starts + 4 * j));
      if (s > point_count || s < previous) return false;
      previous = s;
    }
    return true;
  }
  uint32_t start(uint32_t j) const { return uint32_t(bytes::le32(starts + 4 * j)); }
  // A part ends where the next one starts, and the last ends at the point count: starts 0 and 4
  // with 10 points give parts of 4 and 6. Equal starts give an empty part.
  uint32_t end(uint32_t j) const { return j + 1 < part_count ? start(j + 1) : point_count; }
  point_2<double> xy(uint32_t i) const {
    return {bytes::le_double(points + 16 * uint64_t(i)), bytes::le_double(points + 16 * uint64_t(i) + 8)};
  }
  point_3<double> xyz(uint32_t i) const {
    const point_2<double> p = xy(i);
    return {p.x, p.y, bytes::le_double(z + 8 * uint64_t(i))};
  }
};

// Leaves `out` untouched when the header is rejected. The subtraction of part ends cannot wrap,
// because read has checked that the starts do not decrease.
template <class P, class Get>
bool read_parts(const uint8_t* content, size_t size, bool with_z, std::vector<std::vector<P>>& out, Get get) {
  multipart_header h;
  if (!h.read(content, size, with_z)) return false;
  out.clear();
  out.resize(h.part_count);
  for (uint32_t j = 0; j < h.part_count; ++j) {
    const uint32_t b = h.start(j), e = h.end(j);
    auto& part = out[j];
    part.reserve(e - b);
    for (uint32_t i = b; i < e; ++i) part.push_back(get(h, i));
  }
  return true;
}

const auto get_xy = [](const multipart_header& h, uint32_t i) { return h.xy(i); };
const auto get_xyz = [](const multipart_header& h, uint32_t i) { return h.xyz(i); };

void set_line(const CShapeParams& params, const std::vector<point_2<double>>& points, latlon_line_bounds& out) {
  out.line.clear();
  out.line.reserve(points.size());
  for (const auto& p : points) out.line.push_back(params.converter(p));
  out.bounds = out.line.get_bounds();
}

// Only x and y pass through the converter; z is taken over unchanged as the altitude.
void set_line(const CShapeParams& params, const std::vector<point_3<double>>& points, latlonalt_line_bounds& out) {
  out.line.clear();
  out.line.reserve(points.size());
  for (const auto& p : points) {
    const latlon bl = params.converter(point_2<double>{p.x, p.y});
    out.line.push_back(latlonalt(bl.lat, bl.lon, p.z));
  }
  out.bounds = out.line.get_bounds();
}

// An invalid range is replaced, not merged, so that its reversed limits do not enter the result.
void widen(latlon_range& range, const latlon_range& b) {
  if (!range.is_bvalid()) range = b;
  else range |= b;
}

}  // namespace

void latlonalt_line_bounds::reverse() { std::reverse(line.begin(), line.end()); }

namespace {

// Computes each ring's area from neighbouring points and takes the absolute value, so the drawing
// direction does not matter. The square (0,0), (0,2), (2,2), (2,0) gives the terms 0, -4, -4 and
// 0, a sum of -8 and an area of 4.
template <class P>
int largest_ring(const std::vector<std::vector<P>>& rings, size_t min_points) {
  int best = -1;
  double best_area = 0;
  for (size_t r = 0; r < rings.size(); ++r) {
    const auto& ring = rings[r];
    const size_t n = ring.size();
    if (n < min_points) continue;
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
      // Adding n before subtracting keeps the unsigned index from wrapping for the first two
      // points.
      const auto& a = ring[(i + n - 2) % n];
      const auto& b = ring[(i + n - 1) % n];
      const auto& c = ring[i];
      sum += (a.x - c.x) * b.y;
    }
    const double area = std::fabs(sum) / 2;
    // The first ring long enough is accepted even with area 0; after that only a strictly larger
    // one replaces it, which keeps the earlier ring on a tie.
    if (best < 0 || area > best_area) {
      best = int(r);
      best_area = area;
    }
  }
  return best;
}

}  // namespace

int outer_ring_index(const std::vector<std::vector<point_2<double>>>& rings, size_t min_points) {
  return largest_ring(rings, min_points);
}

int outer_ring_index(const std::vector<std::vector<point_3<double>>>& rings, size_t min_points) {
  return largest_ring(rings, min_points);
}

void Object::set_recdata(const std::vector<FieldDesc>& fields, const char* raw, size_t length) {
  // Leaves room for one terminating zero per field: a 9-byte record with 2 fields gets 11 bytes.
  // Filling with zeros makes fields that are not reached below read as empty.
  m_record.assign(length + fields.size(), 0);
  // Byte 0 of a dBASE record is the deletion mark, so the values begin at 1.
  size_t s = 1;
  for (const FieldDesc& f : fields) {
    const size_t n = f.length;
    if (s + n > length) break;  // the descriptors were checked against the record length
    // Leading blanks are skipped before copying; a field of blanks only leaves `rest` at 0 and
    // becomes an empty string.
    const char* first = skip_white(raw + s, raw + s + n);
    const size_t rest = size_t(raw + s + n - first);
    char* dst = m_record.data() + f.offset;
    std::memcpy(dst, first, rest);
    dst[rest] = 0;
    erase_trailing_spaces(dst);
    s += n;
  }
}

// The result points into the object's record and is valid only until set_recdata runs again.
const char* Object::value(const FieldDesc& field) const {
  if (field.offset < 0 || size_t(field.offset) >= m_record.size()) return "";
  return m_record.data() + field.offset;
}

bool CPoint::load(const uint8_t* content, size_t size) {
  if (size < 16) return false;
  point = {bytes::le_double(content), bytes::le_double(content + 8)};
  // A provisional size; convert replaces it with the size from the style.
  marker_size = 8;
  return true;
}

void CPoint::convert(const CShapeParams& params) {
  const ParticularStyle& style = params.style_of(*this);
  m_style_key = style.key;
  bl = params.converter(point);
  marker_size = style.marker_size;
}

void CPoint::update_bounds(latlon_range& range) const {
  // The first point gives a range whose two corners coincide; later points widen it.
  if (!range.is_bvalid()) range = latlon_range(bl, bl);
  else range |= bl;
}

bool CPolyLine::load(const uint8_t* content, size_t size) {
  return read_parts(content, size, false, parts, get_xy);
}

void CPolyLine::convert(const CShapeParams& params) {
  m_style_key = params.style_of(*this).key;
  lines.clear();
  for (const auto& part : parts) {
    // A single point makes no line. Because such parts are skipped, an index into `lines` need not
    // match the one into `parts`.
    if (part.size() < 2) continue;
    lines.emplace_back();
    set_line(params, part, lines.back());
  }
}

void CPolyLine::update_bounds(latlon_range& range) const {
  for (const auto& l : lines) widen(range, l.bounds);
}

bool CPolyLineZ::load(const uint8_t* content, size_t size) {
  return read_parts(content, size, true, parts, get_xyz);
}

bool CPolyLineZ::is_3d() const {
  for (const auto& part : parts) {
    // Parts that convert drops are ignored here too, so their z values cannot make the record 3D.
    if (part.size() < 2) continue;
    for (const auto& p : part)
      if (!(p.z == 0)) return true;
  }
  return false;
}

void CPolyLineZ::convert(const CShapeParams& params) {
  m_style_key = params.style_of(*this).key;
  lines.clear();
  for (const auto& part : parts) {
    if (part.size() < 2) continue;
    lines.emplace_back();
    set_line(params, part, lines.back());
  }
}

void CPolyLineZ::update_bounds(latlon_range& range) const {
  for (const auto& l : lines) widen(range, l.bounds);
}

bool CPolygon::load(const uint8_t* content, size_t size) {
  filled = true;
  return read_parts(content, size, false, polygons, get_xy);
}

void CPolygon::convert(const CShapeParams& params) {
  const ParticularStyle& style = params.style_of(*this);
  m_style_key = style.key;
  // Cleared before the early return, so a polygon without a usable ring keeps nothing from an
  // earlier conversion. The other methods take an empty outer line as the sign for this.
  outer.clear();
  inners.clear();
  // Rings in a Shapefile repeat their first point at the end, so a triangle already has 4 points.
  const int o = outer_ring_index(polygons, 4);
  if (o < 0) return;
  // Fill code 41 or a fully transparent fill colour counts as unfilled, which makes hittest look
  // at the outlines only.
  filled = style.fill_code_a != 41 && style.fill_color.alpha != 0;
  set_line(params, polygons[size_t(o)], outer);
  // Each other ring of at least 4 points becomes a hole, whatever its direction or position.
  for (size_t r = 0; r < polygons.size(); ++r) {
    if (int(r) == o || polygons[r].size() < 4) continue;
    inners.emplace_back();
    set_line(params, polygons[r], inners.back());
  }
}

void CPolygon::update_bounds(latlon_range& range) const {
  if (outer.line.empty()) return;
  widen(range, outer.bounds);
  for (const auto& l : inners) widen(range, l.bounds);
}

bool CPolygonZ::load(const uint8_t* content, size_t size) {
  return read_parts(content, size, true, polygons, get_xyz);
}

void CPolygonZ::convert(const CShapeParams& params) {
  m_style_key = params.style_of(*this).key;
  outer.clear();
  inners.clear();
  const int o = outer_ring_index(polygons, 4);
  if (o < 0) return;
  set_line(params, polygons[size_t(o)], outer);
  // Outer ring and holes are brought to opposite orientations, -1 and 1, whatever order the record
  // stored them in. Reversing changes only the point order, so the bounds computed by set_line
  // remain valid.
  if (outer.line.orientation() != -1) outer.reverse();
  for (size_t r = 0; r < polygons.size(); ++r) {
    if (int(r) == o || polygons[r].size() < 4) continue;
    inners.emplace_back();
    set_line(params, polygons[r], inners.back());
    if (inners.back().line.orientation() != 1) inners.back().reverse();
  }
}

void CPolygonZ::update_bounds(latlon_range& range) const {
  if (outer.line.empty()) return;
  widen(range, outer.bounds);
  for (const auto& l : inners) widen(range, l.bounds);
}

// Each call allocates a new object that the caller must take over. Null also covers known types
// such as multipoint and pointz, so the result has to be checked.
Object* create_object(int32_t shape_type) {
  switch (shape_type) {
    case shape_point: return new CPoint;
    case shape_polyline: return new CPolyLine;
    case shape_polygon: return new CPolygon;
    case shape_polylinez: return new CPolyLineZ;
    case shape_polygonz: return new CPolygonZ;
    default: return nullptr;
  }
}

// An offset of -1 means no style field, and a record without attribute data fails the size test;
// both fall back to the default. Values match whole, so "A" does not find "AB". The reference
// points into the style map or into these parameters and must not outlive them.
const ParticularStyle& CShapeParams::style_of(const Object& object) const {
  if (styles && field_offset >= 0 && size_t(field_offset) < object.recdata_size()) {
    const auto it = styles->find(object.recdata() + field_offset);
    if (it != styles->end()) return it->second;
  }
  return default_style;
}

}  // namespace Kelo::SHP
