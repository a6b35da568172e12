/*
 * Decodes elevation tiles, answers lookups on them, builds derived tiles and finds the tile for a
 * position. A tile is usable once load has verified its bytes and cached the scale and grid steps.
 * Lookups turn an angle into a grid offset, clamp it to a cell and decode samples from the image.
 * Builders write a fresh 32-bit image in the order header, samples, bounds, and pass it through
 * load like any file. The cache keeps one tile with its bounds and searches the dataset only when
 * a position leaves them.
 */
#include "kernel/data/dem_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace Kelo {

namespace {

constexpr double two_pi = 2 * std::numbers::pi;
constexpr int builder_scale = 100;
// Added to every scaled height so that raw 0 stays free for missing samples: height 0 is stored as
// 999900, and raw 0 would stand for -9999.00.
constexpr int builder_offset = 999900;
constexpr double earth_radius = 6370000.0;

// trunc(x), kept within [-1, n + 1] before it becomes an int: far positions
// and tiny tiles give fractions beyond any int.
int truncated(double x, int n) {
  // The negated comparison also sends NaN to -1.
  if (!(x > -1)) return -1;
  if (!(x < n + 1)) return n + 1;
  return int(x);
}
// Stops at n - 2 because interpolation also reads the sample at index + 1.
int clamp_index(double x, int n) { return std::clamp(truncated(x, n), 0, n - 2); }

// Offset of angle a into [s, s + length], wrapping toward the nearer end.
double angle_offset(double a, double s, double length) {
  double d = a - s;
  if (d >= 0 && d <= length) return d;
  d = std::fmod(d, two_pi);
  if (d < 0) d += two_pi;
  // An angle outside the interval is measured from whichever end is closer, so the result may
  // exceed length or be negative. With length 1, a difference of 2 stays 2, since the start is
  // 4.28 away going round; a difference of 5 becomes -1.28.
  if (d <= length || two_pi - d > d - length) return d;
  return d - two_pi;
}

void write_header(xbuffer& out, const dem_header& source, int rows, int columns) {
  out = xbuffer(64 + uint64_t(rows) * uint64_t(columns) * 4, 0);
  // Raw 0 means missing, so a builder may simply skip samples that have no height. The buffer ends
  // right after the samples, which is why derived tiles carry no landside flags.
  std::memset(out.data(), 0, size_t(out.size()));
  dem_header h{};
  std::memcpy(h.magic, "!DEM", 4);
  h.rows = uint16_t(rows);
  h.columns = uint16_t(columns);
  h.scale = builder_scale;
  h.bits = 32;
  h.reserved = source.reserved;
  h.offset = builder_offset;
  h.min_lat = source.min_lat;
  h.max_lat = source.max_lat;
  h.min_lon = source.min_lon;
  h.max_lon = source.max_lon;
  std::memcpy(out.data(), &h, sizeof h);
}

struct unit3 {
  double x, y, z;
};
unit3 toward(double lat, double lon) {
  return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}
double dot(const unit3& a, const unit3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// x as a T, held to T's range (NaN as 0): scaled extremes may lie beyond a
// 16-bit header field, and converting such a double is undefined.
template <class T>
T dem_saturated(double x) {
  if (!(x == x)) return T(0);
  if (x <= double(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (x >= double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return T(x);
}

// Elevation extremes and bounding radii over the inner samples of a
// freshly written 32-bit builder tile.
void write_bounds(unsigned char* image) {
  dem_header h;
  std::memcpy(&h, image, sizeof h);
  const uint32_t* samples = reinterpret_cast<const uint32_t*>(image + 64);
  const unit3 n = toward((h.min_lat + h.max_lat) / 2, (h.min_lon + h.max_lon) / 2);
  // The grid has one margin sample on each side, so n samples span n - 3 steps between the bounds.
  // With 5 rows, row 1 lies on min_lat, row 3 on max_lat, and rows 0 and 4 lie one step outside.
  const double dlat = (h.max_lat - h.min_lat) / (h.rows - 3), dlon = (h.max_lon - h.min_lon) / (h.columns - 3);
  double lo_e = 0, hi_e = 0, lo_h = 0, hi_h = 0;
  bool first = true;
  for (int i = 1; i <= h.rows - 4; ++i)
    for (int j = 1; j <= h.columns - 4; ++j) {
      const uint32_t raw = samples[size_t(i) * h.columns + size_t(j)];
      // A missing sample counts as height 0 here, so the sentinel does not drag the minimum down.
      const double e = raw ? double(int32_t(raw - uint32_t(h.offset))) / h.scale : 0.0;
      const unit3 p = toward(h.min_lat + (i - 1) * dlat, h.min_lon + (j - 1) * dlon);
      // Height of the sample's point along the direction of the tile's centre, which drops toward
      // the edges as the globe curves away.
      const double height = (earth_radius + e) * dot(p, n);
      if (first) {
        lo_e = hi_e = e;
        lo_h = hi_h = height;
        first = false;
      }
      lo_e = std::min(lo_e, e);
      hi_e = std::max(hi_e, e);
      lo_h = std::min(lo_h, height);
      hi_h = std::max(hi_h, height);
    }
  // Dividing a height along the centre direction by this cosine gives the radius at which the ray
  // through the south-west corner reaches that height.
  const double cosine = dot(toward(h.min_lat, h.min_lon), n);
  h.max_elevation = dem_saturated<int16_t>(hi_e);
  h.min_elevation = dem_saturated<int16_t>(lo_e);
  h.top_radius = cosine != 0 ? dem_saturated<int32_t>(hi_h / cosine) : 0;
  h.bottom_radius = cosine != 0 ? dem_saturated<int32_t>(lo_h / cosine) : 0;
  std::memcpy(image, &h, sizeof h);
}

uint32_t builder_raw(double elevation) {
  // 12.34 becomes 1234 + 999900 = 1001134, which sample_of turns back into 12.34.
  return uint32_t(int64_t(std::trunc(100.0 * elevation + 0.5)) + builder_offset);
}

}  // namespace

dem_data::dem_data(const intrusive_ptr<dem_dataset_interface>& dataset, const datum_id& id,
                   const metadata_ptr& metadata)
    : datum(id, metadata), m_dataset(dataset) {}

dem_data::~dem_data() = default;

intrusive_ptr<dataset_interface> dem_data::dataset() const { return m_dataset; }

bool dem_data::verify(const xbuffer& bytes) { return verify(bytes.cdata(), bytes.size()); }

bool dem_data::verify(const unsigned char* bytes, uint64_t size) {
  if (size < 64 || std::memcmp(bytes, "!DEM", 4) != 0) return false;
  dem_header h;
  std::memcpy(&h, bytes, sizeof h);
  // Odd counts from 4 up mean at least 5, so the divisions by rows - 3 and columns - 3 in load and
  // the lookups never meet zero.
  if (h.rows < 4 || h.columns < 4 || !(h.rows & 1) || !(h.columns & 1)) return false;
  if ((h.bits != 16 && h.bits != 32) || h.scale == 0) return false;
  // 64-bit: 65535 x 65535 x 4 does not fit in 32 bits.
  if (size < 64 + uint64_t(h.rows) * uint64_t(h.columns) * (h.bits / 8)) return false;
  // Written as negated comparisons so that NaN bounds are rejected too; equal bounds would give a
  // zero grid step.
  if (!(h.min_lat < h.max_lat) || !(h.min_lon < h.max_lon)) return false;
  return h.min_lat > -std::numbers::pi && h.max_lat < std::numbers::pi && h.min_lon > -two_pi && h.max_lon < two_pi;
}

bool dem_data::load(xbuffer& bytes) {
  if (!verify(bytes)) return false;
  m_image = bytes;
  const dem_header* h = cheader();
  // These factors are cached from the header once. Lookups decode with the cached inverse scale,
  // so a scale changed later through header() does not reach them.
  m_inverse_scale = 1.0 / h->scale;
  m_gridw = (h->max_lon - h->min_lon) / (h->columns - 3);
  m_gridh = (h->max_lat - h->min_lat) / (h->rows - 3);
  m_igridw = 1.0 / m_gridw;
  m_igridh = 1.0 / m_gridh;
  const uint64_t count = uint64_t(h->rows) * h->columns;
  const uint64_t flags = 64 + count * (h->bits / 8);
  // Landside flags are optional: one byte per sample, directly after the samples, present when the
  // image is long enough. Offset 0 can stand for none because the header occupies that place.
  m_landside_offset = m_image.size() >= flags + count ? flags : 0;
  initialized(true);
  return true;
}

dem_header* dem_data::header() {
  m_image.data();  // unshares
  return reinterpret_cast<dem_header*>(m_image.data());
}
uint16_t* dem_data::data16() {
  m_image.data();  // unshares
  return reinterpret_cast<uint16_t*>(m_image.data() + 64);
}
uint32_t* dem_data::data32() {
  m_image.data();  // unshares
  return reinterpret_cast<uint32_t*>(m_image.data() + 64);
}

namespace {

// The lookups' arithmetic as plain functions of the tile's bytes: calls
// between exported members go through the symbol table, and a walk of
// millions of lookups pays for each one.
inline double sample_of(const unsigned char* image, uint64_t index, double inverse_scale) {
  const dem_header* h = reinterpret_cast<const dem_header*>(image);
  uint32_t raw;
  if (h->bits == 16) {
    uint16_t v;
    // Copied bytewise, so the read does not depend on the alignment of the image.
    std::memcpy(&v, image + 64 + index * 2, 2);
    raw = v;
  } else {
    std::memcpy(&raw, image + 64 + index * 4, 4);
  }
  if (raw == 0) return dem_no_data;
  // The subtraction wraps in unsigned arithmetic and the cast restores the sign: raw 999800 with
  // offset 999900 gives -100, or -1.0 at scale 100.
  return double(int32_t(raw - uint32_t(h->offset))) * inverse_scale;
}

// Position in grid steps from the start bound: 0 at start, samples - 3 at end. The stored index is
// one higher because of the margin sample.
inline double offset_of(double a, double start, double end, int samples) {
  return angle_offset(a, start, end - start) * (samples - 3) / (end - start);
}

}  // namespace

double dem_data::raw_elevation(uint64_t index) const { return sample_of(m_image.cdata(), index, m_inverse_scale); }

double dem_data::elevation(int column, int row) const {
  return raw_elevation(uint64_t(row) * cheader()->columns + uint64_t(column));
}

double dem_data::offset_u(double lon) const {
  const dem_header* h = cheader();
  return offset_of(lon, h->min_lon, h->max_lon, h->columns);
}
double dem_data::offset_v(double lat) const {
  const dem_header* h = cheader();
  return offset_of(lat, h->min_lat, h->max_lat, h->rows);
}

double dem_data::elevation(const latlon& position, bool* landside) const {
  const unsigned char* image = m_image.cdata();
  const dem_header* h = cheader();
  const int columns = h->columns;
  const double u = offset_of(position.lon, h->min_lon, h->max_lon, columns);
  const double v = offset_of(position.lat, h->min_lat, h->max_lat, h->rows);
  const int c = clamp_index(u + 1, columns), r = clamp_index(v + 1, h->rows);
  // Fractions within the cell: u = 2.25 gives c = 3 and fx = 0.25. Once the index has been clamped
  // they can leave 0 to 1, and the blend then extrapolates from the edge cell.
  const double fx = u - (c - 1), fy = v - (r - 1);
  const uint64_t at = uint64_t(r) * columns + uint64_t(c);
  double e[4] = {sample_of(image, at, m_inverse_scale), sample_of(image, at + 1, m_inverse_scale),
                 sample_of(image, at + columns, m_inverse_scale), sample_of(image, at + columns + 1, m_inverse_scale)};
  int present = 0;
  double sum = 0;
  for (double x : e)
    if (x != dem_no_data) {
      ++present;
      sum += x;
    }
  // The flag comes from the cell's lower corner, not the nearest sample, and is set even when the
  // height turns out to be missing.
  if (landside) *landside = landside_at(c, r);
  if (present == 0) return dem_no_data;
  // Missing corners take the mean of the present ones; otherwise the sentinel would be blended in
  // as a real height.
  if (present < 4)
    for (double& x : e)
      if (x == dem_no_data) x = sum / present;
  return (e[1] * fx + e[0] * (1 - fx)) * (1 - fy) + (e[3] * fx + e[2] * (1 - fx)) * fy;
}

double dem_data::elevation_nearest(const latlon& position, bool* landside) const {
  const dem_header* h = cheader();
  // The added 1.5 is 1 for the margin sample and 0.5 for rounding: offset 2.6 gives 4.1 and so
  // index 4, which is offset 3.
  const int c = clamp_index(offset_of(position.lon, h->min_lon, h->max_lon, h->columns) + 1.5, h->columns);
  const int r = clamp_index(offset_of(position.lat, h->min_lat, h->max_lat, h->rows) + 1.5, h->rows);
  if (landside) *landside = landside_at(c, r);
  return sample_of(m_image.cdata(), uint64_t(r) * h->columns + uint64_t(c), m_inverse_scale);
}

double dem_data::elevation_max(const latlon& position, bool* landside) const {
  const dem_header* h = cheader();
  const int c = clamp_index(offset_u(position.lon) + 1, h->columns);
  const int r = clamp_index(offset_v(position.lat) + 1, h->rows);
  if (landside) *landside = landside_at(c, r);
  // The sentinel lies far below ordinary heights, so a missing corner loses to a present one, and
  // dem_no_data results when all four are missing.
  return std::max({elevation(c, r), elevation(c + 1, r), elevation(c, r + 1), elevation(c + 1, r + 1)});
}

// Covers columns c0 to c1 - 1 and rows r0 to r1 - 1. An empty block, or one with no heights,
// averages to 0.0 and not to dem_no_data.
double dem_data::block_average(int c0, int c1, int r0, int r1) const {
  double sum = 0;
  uint64_t count = 0;
  for (int r = r0; r < r1; ++r)
    for (int c = c0; c < c1; ++c) {
      const double e = elevation(c, r);
      if (e == dem_no_data) continue;
      sum += e;
      ++count;
    }
  return count ? sum / double(count) : 0.0;
}

double dem_data::average() const { return block_average(0, cheader()->columns, 0, cheader()->rows); }

double dem_data::average(const latlon_range& range) const {
  const dem_header* h = cheader();
  int c0 = truncated(offset_u(range.min.lon) + 1, h->columns);
  int c1 = truncated(offset_u(range.max.lon) + 1, h->columns) + 1;
  int r0 = truncated(offset_v(range.min.lat) + 1, h->rows);
  int r1 = truncated(offset_v(range.max.lat) + 1, h->rows) + 1;
  if (c0 == c1) --c0, ++c1;
  if (r0 == r1) --r0, ++r1;
  // The indices can still run from -1 to beyond the grid. Clamping to the full count, not count -
  // 1, keeps the upper ends exclusive, and a range wholly past the far edge becomes an empty
  // block.
  c0 = std::clamp(c0, 0, int(h->columns));
  c1 = std::clamp(c1, 0, int(h->columns));
  r0 = std::clamp(r0, 0, int(h->rows));
  r1 = std::clamp(r1, 0, int(h->rows));
  return block_average(c0, c1, r0, r1);
}

intrusive_ptr<dem_data> dem_data::generate(category_id category, const datum_id& id) const {
  if (!is_initialized() || !m_dataset || id.level() <= this->id().level()) return {};
  metadata_ptr md = m_dataset->get_metadata(category, int(id.level()), 0);
  if (!md) return {};
  const dem_header* h = cheader();
  const int k = int(id.level() - this->id().level());
  // Halves the sample count once per level, rounding up, but keeps at least 17 or the source's own
  // count if smaller. The result is made odd because verify rejects even counts. From 129 samples,
  // one level down gives 65 and four levels down give 9, raised to 17.
  auto count = [k](int n) {
    const int halved = k >= 31 ? 1 : int((int64_t(n) + (int64_t(1) << k) - 1) >> k);
    int m = std::max(halved, std::min(n, 17));
    return m % 2 ? m : m + 1;
  };
  const int rows = count(h->rows), columns = count(h->columns);
  xbuffer out;
  write_header(out, *h, rows, columns);
  dem_header nh;
  std::memcpy(&nh, out.cdata(), sizeof nh);
  const int nx = md->tiles().cx, ny = md->tiles().cy;
  if (nx <= 0 || ny <= 0) return {};
  // Replaces the source bounds copied by write_header. Rows of tiles count southward from the pole
  // and columns eastward from -pi: with ny = 4, y = 1 spans latitudes 0 to pi/4.
  nh.max_lat = std::numbers::pi / 2 - double(id.y()) * std::numbers::pi / ny;
  nh.min_lat = std::numbers::pi / 2 - double(id.y() + 1) * std::numbers::pi / ny;
  nh.min_lon = double(id.x()) * two_pi / nx - std::numbers::pi;
  nh.max_lon = double(id.x() + 1) * two_pi / nx - std::numbers::pi;
  std::memcpy(out.data(), &nh, sizeof nh);
  uint32_t* samples = reinterpret_cast<uint32_t*>(out.data() + 64);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j) {
      // Index 0 and the last index fall one step outside the new bounds, which fills the margin
      // samples that lookups expect.
      const latlon at(nh.min_lat + (i - 1) * (nh.max_lat - nh.min_lat) / (rows - 3),
                      nh.min_lon + (j - 1) * (nh.max_lon - nh.min_lon) / (columns - 3));
      const double e = elevation(at);
      samples[size_t(i) * columns + size_t(j)] = e == dem_no_data ? 0 : builder_raw(e);
    }
  // Needs the final bounds and all samples in place, since it reads both back from the image.
  write_bounds(out.data());
  intrusive_ptr<dem_data> tile(new dem_data(m_dataset, id, md));
  if (!tile->load(out)) return {};
  return tile;
}

intrusive_ptr<dem_data> dem_data::generate_scale(double factor) const {
  if (!is_initialized()) return {};
  const dem_header* h = cheader();
  xbuffer out;
  write_header(out, *h, h->rows, h->columns);
  uint32_t* samples = reinterpret_cast<uint32_t*>(out.data() + 64);
  for (int i = 0; i < h->rows; ++i)
    for (int j = 0; j < h->columns; ++j) {
      const double e = elevation(j, i);
      // The zero left by write_header already marks this sample as missing; scaling the sentinel
      // would turn it into a false height.
      if (e == dem_no_data) continue;
      const double scaled = e * factor;
      samples[size_t(i) * h->columns + size_t(j)] = scaled == dem_no_data ? 0 : builder_raw(scaled);
    }
  write_bounds(out.data());
  intrusive_ptr<dem_data> tile(new dem_data(m_dataset, id(), metadata()));
  if (!tile->load(out)) return {};
  return tile;
}

bool dem_data::set_elevation(const std::vector<double>& elevations) {
  if (!is_initialized()) return false;
  const dem_header* h = cheader();
  const uint64_t count = uint64_t(h->rows) * h->columns;
  if (elevations.size() != count) return false;
  m_image.data();  // unshares
  // Unsharing may have moved the image, so the earlier header pointer must not be used any more.
  h = cheader();
  const double scale = h->scale;
  const int64_t offset = h->offset;
  const bool wide = h->bits == 32;
  unsigned char* base = m_image.data() + 64;
  for (uint64_t i = 0; i < count; ++i) {
    const double v = elevations[i];
    // Keeps the tile's own scale and offset, unlike the builders: with scale 10 and offset 1000,
    // 12.34 becomes 123 + 1000 = 1123.
    const int64_t raw = v == dem_no_data ? 0 : int64_t(std::floor(scale * v + 0.5)) + offset;
    if (wide)
      reinterpret_cast<uint32_t*>(base)[i] = uint32_t(raw);
    else
      reinterpret_cast<uint16_t*>(base)[i] = uint16_t(raw);
  }
  write_bounds(m_image.data());
  return true;
}

// ---- cache ----

dem_data_ptr dem_cache::get(const latlon& position, category_id category, int level) {
  // Within the last bounds, category and level are not looked at. A caller that changes either
  // must call clear() first or it keeps getting the old tile.
  if (inside_last(position)) return m_last;
  if (!m_dataset) return {};
  latlon_range bounds;
  dem_data_ptr tile;
  auto ask = [&](category_id c, int start, int lowest, bool exact) {
    // Does nothing once a tile is found, so the order of the calls below is the order of
    // preference.
    if (!tile) tile = m_dataset->find_datum_at(c, position, start, &bounds, lowest, exact);
  };
  // Category 4 is tried first and then falls back as category 3.
  int c = category;
  if (c == 4) {
    ask(4, level, std::min(level, 12), true);
    c = 3;
  }
  if (c >= 1 && c <= 3) {
    ask(c, level, std::min(level, 12), true);
    int last = c, start = level;
    // With coarser categories on, category 3 at level 12 asks for 3 from 12, then 2 and 1 from 13,
    // and last for 1 from 12 with the loose search. Without them, both the exact and the loose
    // request stay with category 3.
    if (m_coarser && c > 1) {
      for (int lower = c - 1; lower >= 1; --lower) ask(lower, 13, 12, true);
      last = 1;
      start = 13;
    }
    ask(last, std::min(start, 12), -1, false);
  } else if (category != 4) {
    ask(category, level, -1, false);
  }
  // A failed search leaves the last tile and its bounds in place for later positions.
  if (!tile) return {};
  m_last = tile;
  m_bounds = bounds;
  return tile;
}

double dem_cache::get_elevation_nearest(const latlon& position, category_id category, int level) {
  // Walks stay on one tile: no counted copy of it per lookup.
  if (inside_last(position)) return m_last->elevation_nearest(position);
  dem_data_ptr tile = get(position, category, level);
  return tile ? tile->elevation_nearest(position) : dem_no_data;
}

double dem_cache::get_elevation_nearest(const latlon& position, bool& landside, category_id category, int level) {
  // Set up front so that the caller gets a defined value when no tile is found.
  landside = false;
  if (inside_last(position)) return m_last->elevation_nearest(position, &landside);
  dem_data_ptr tile = get(position, category, level);
  return tile ? tile->elevation_nearest(position, &landside) : dem_no_data;
}

double dem_cache::get_elevation_interpolation(const latlon& position, category_id category, int level) {
  if (inside_last(position)) return m_last->elevation(position);
  dem_data_ptr tile = get(position, category, level);
  return tile ? tile->elevation(position) : dem_no_data;
}

namespace {
// Must stay sorted by ascending pitch, because both searches take the first row that is not below
// the request. A pitch of 30 gets the row for 50, level 12 and category 0; anything above 10000
// gets the last row.
constexpr dem_pitch_info k_pitch_table[] = {{1, 14, 4},    {2, 14, 4},    {5, 12, 3},   {10, 13, 2},
                                            {25, 13, 1},   {50, 12, 0},   {100, 11, 0}, {250, 10, 0},
                                            {500, 9, 0},   {1000, 8, 0},  {5000, 6, 0}, {10000, 6, 0}};
constexpr dem_pitch_info k_default_pitch = {50, 12, 0};
}  // namespace

const dem_pitch_info& dem_cache::get_pitch_info(float pitch) {
  for (const auto& row : k_pitch_table)
    if (!(float(row.pitch) < pitch)) return row;
  return k_pitch_table[std::size(k_pitch_table) - 1];
}
const dem_pitch_info& dem_cache::get_pitch_info(int pitch) {
  for (const auto& row : k_pitch_table)
    if (row.pitch >= pitch) return row;
  return k_pitch_table[std::size(k_pitch_table) - 1];
}
const dem_pitch_info& dem_cache::get_default_pitch_info() { return k_default_pitch; }

// Instantiates the dataset's members for this tile type in this translation unit.
template class dataset_impl<dem_data, dem_dataset_interface>;

}  // namespace Kelo
