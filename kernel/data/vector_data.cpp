// Vector tile files and the tile object (see vector_data.h).
#include "kernel/data/vector_data.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numbers>

namespace Kelo {

namespace le {
// The integer is assembled byte by byte, so p needs no alignment, and memcpy moves its bits into
// the double without breaking the aliasing rules.
double f64(const uint8_t* p) {
  const uint64_t bits = u64(p);
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}
void putf64(uint8_t* p, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  put64(p, bits);
}
}  // namespace le

namespace {

using namespace vector_layout;
// Both read and write of the file header use these four bytes; there is no terminating zero, hence
// memcmp and memcpy with a length of 4.
constexpr char k_magic[4] = {'@', 'V', 'e', 'C'};

// Whether a geometry payload of a type fits in its length: the point or
// character count must lie inside it.
bool payload_fits(uint16_t type, uint16_t geometry_flags, const uint8_t* p, uint64_t length) {
  // Bytes ahead of the point count: a plain line or polygon starts with the count itself, the
  // other two polygon kinds put 4 or 16 bytes before it.
  uint64_t prefix = 0;
  switch (type) {
    case vobj_polyline:
    case vobj_closed_polyline:
    case vobj_polygon:
      break;
    case vobj_polygon_attributes:
      prefix = 4;
      break;
    case vobj_polygon_name:
      prefix = 16;
      break;
    case vobj_text: {
      if (length < 8) return false;
      // Text holds its character count in the first two bytes and the characters, two bytes each,
      // from byte 8: 5 characters need 8 + 10 = 18 bytes.
      return 8 + 2 * uint64_t(le::u16(p)) <= length;
    }
    default:
      return true;  // kinds this system does not read are carried unchanged
  }
  // The count itself must be inside the payload before it is read.
  if (length < prefix + 4) return false;
  const uint64_t n = le::u32(p + prefix);
  // A point takes two doubles, plus one byte when the edge flag is set. Three points without
  // prefix need 4 + 48 = 52 bytes, or 55 with edge flags. In 64 bits the product of a u32 count
  // and at most 17 cannot overflow.
  const uint64_t per_point = 16 + ((geometry_flags & geometry_edge_flags) ? 1 : 0);
  return prefix + 4 + n * per_point <= length;
}

// One record of an image in either layout (header size h), `available`
// bytes from its start to the end of the image.
bool record_fits(const uint8_t* r, uint64_t available, uint32_t h) {
  // The fixed header must be present before any of its fields is read; the fields used here lie at
  // the same offsets in both layouts.
  if (available < h) return false;
  const uint64_t size = le::u32(r);
  // A size of at least h also makes every walk that adds the size advance, so a zero size cannot
  // loop forever.
  if (size < h || size > available) return false;
  const uint32_t flags = le::u32(r + 8);
  const uint64_t payload = le::u32(r + 12);
  const uint16_t type = le::u16(r + 4);
  uint64_t payload_end = size;
  // A main piece is laid out as header, main block, tile pairs, own payload, whole payload. The
  // offsets must rise in that order and stay within the record, and the whole payload runs to the
  // record's end.
  if (flags & 1) {
    if (size < uint64_t(h) + main_block_size) return false;
    const uint64_t whole = le::u32(r + h + 32);
    const uint16_t whole_flags = le::u16(r + h + 36);
    const uint64_t tiles = le::u16(r + h + 38);
    const uint64_t header_part = uint64_t(h) + main_block_size + 8 * tiles;
    if (payload < header_part || payload > whole || whole > size) return false;
    if (!payload_fits(type, whole_flags, r + whole, size - whole)) return false;
    // The piece's own payload ends where the whole one begins, not at the record's end.
    payload_end = whole;
  } else if (payload < h || payload > size) {
    return false;
  }
  return payload_fits(type, le::u16(r + 6), r + payload, payload_end - payload);
}

// Order is min lat, min lon, max lat, max lon, as read_bounds expects; the file header instead
// keeps both latitudes before both longitudes.
void put_bounds(uint8_t* p, const latlon_range& b) {
  le::putf64(p, b.min.lat);
  le::putf64(p + 8, b.min.lon);
  le::putf64(p + 16, b.max.lat);
  le::putf64(p + 24, b.max.lon);
}

void put_style(uint8_t* p, int32_t code1, int32_t code2, const color_4<unsigned char>& c) {
  le::put32(p, uint32_t(code1));
  le::put32(p + 4, uint32_t(code2));
  p[8] = c.red;
  p[9] = c.green;
  p[10] = c.blue;
  p[11] = c.alpha;
}

}  // namespace

// On false, out is left as it was. The record header size is taken over unchecked;
// verify_and_convert decides which values are accepted.
bool vector_file_header::read(const uint8_t* bytes, uint64_t size, vector_file_header& out) {
  if (size < file_header_size || std::memcmp(bytes, k_magic, 4) != 0) return false;
  out.min_lat = le::f64(bytes + 4);
  out.max_lat = le::f64(bytes + 12);
  out.min_lon = le::f64(bytes + 20);
  out.max_lon = le::f64(bytes + 28);
  out.record_header_size = le::u32(bytes + 36);
  return true;
}

void vector_file_header::write(uint8_t* bytes) const {
  std::memcpy(bytes, k_magic, 4);
  le::putf64(bytes + 4, min_lat);
  le::putf64(bytes + 12, max_lat);
  le::putf64(bytes + 20, min_lon);
  le::putf64(bytes + 28, max_lon);
  le::put32(bytes + 36, record_header_size);
}

latlon_range vobj_header::read_bounds(size_t at) const {
  return latlon_range(le::f64(m_p + at), le::f64(m_p + at + 8), le::f64(m_p + at + 16), le::f64(m_p + at + 24));
}

// Mirrors put_style: two 32-bit codes, then red, green, blue and alpha as single bytes, 12 bytes
// in all.
shape_line_style vobj_header::line_style() const {
  const uint8_t* p = m_p + 88;
  return {int32_t(le::u32(p)), int32_t(le::u32(p + 4)), {p[8], p[9], p[10], p[11]}};
}

shape_fill_style vobj_header::fill_style() const {
  const uint8_t* p = m_p + 100;
  return {int32_t(le::u32(p)), int32_t(le::u32(p + 4)), {p[8], p[9], p[10], p[11]}};
}

// ---- the tile ----

vector_data::vector_data(const intrusive_ptr<vector_dataset_interface>& dataset, const datum_id& id,
                         const metadata_ptr& metadata)
    : datum(id, metadata), m_dataset(dataset) {}

vector_data::~vector_data() = default;

intrusive_ptr<dataset_interface> vector_data::dataset() const { return m_dataset; }

// Works in three steps: check the file header, check every record without writing, then build the
// output. On false, out has not been touched, so load can keep its old image.
bool vector_data::verify_and_convert(const xbuffer& bytes, xbuffer& out) {
  vector_file_header h;
  if (!vector_file_header::read(bytes.cdata(), bytes.size(), h)) return false;
  // Written as negated comparisons so that a NaN bound is refused as well.
  if (!(h.min_lat < h.max_lat) || !(h.min_lon < h.max_lon)) return false;
  if (!(h.min_lat > -std::numbers::pi && h.max_lat < std::numbers::pi && h.min_lon > -2 * std::numbers::pi &&
        h.max_lon < 2 * std::numbers::pi))
    return false;
  const uint32_t layout = h.record_header_size;
  if (layout != record_header_size && layout != old_record_header_size) return false;

  // Every record must fit before anything is changed.
  const uint8_t* base = bytes.cdata();
  const uint64_t total = bytes.size();
  uint64_t count = 0;
  // Counts the records as it checks them; the conversion needs the count to size its buffer. A
  // file with a header and no records passes.
  for (uint64_t at = file_header_size; at < total; ++count) {
    if (!record_fits(base + at, total - at, layout)) return false;
    at += le::u32(base + at);
  }

  // The current layout keeps its offsets, so only state is reset: the mark and deleted bits and
  // the eight bytes at 80, which hold the revision and the zero field.
  if (layout == record_header_size) {
    out = bytes;
    uint8_t* p = out.data();
    for (uint64_t at = file_header_size; at < total; at += le::u32(p + at)) {
      le::put32(p + at + 8, le::u32(p + at + 8) & ~(flag_mark | flag_deleted));
      le::put64(p + at + 80, 0);
    }
    return true;
  }

  // Each record grows by 112 - 84 = 28 bytes. An old image of 240 bytes with two records becomes
  // 240 + 56 = 296 bytes.
  const uint32_t grow = record_header_size - old_record_header_size;
  const uint64_t new_size = total + grow * count;
  if (new_size > std::numeric_limits<uint32_t>::max()) return false;
  xbuffer converted;
  uint8_t* d = converted.resize(new_size, 1);
  std::memcpy(d, base, file_header_size);
  le::put32(d + 36, record_header_size);
  uint64_t to = file_header_size;
  for (uint64_t at = file_header_size; at < total;) {
    const uint8_t* r = base + at;
    const uint32_t size = le::u32(r);
    uint8_t* w = d + to;
    std::memcpy(w, r, old_record_header_size);
    // The last four bytes of the old header are dropped: bytes 80 to 111 are cleared, which covers
    // the revision, the zero field and both styles.
    std::memset(w + old_record_header_size - 4, 0, record_header_size - (old_record_header_size - 4));
    // Everything after the header moves as one block, so main block, tiles and payloads keep their
    // distances from each other.
    std::memcpy(w + record_header_size, r + old_record_header_size, size - old_record_header_size);
    le::put32(w, size + grow);
    le::put32(w + 8, le::u32(r + 8) & ~(flag_mark | flag_deleted));
    le::put32(w + 12, le::u32(r + 12) + grow);
    // Offsets count from the record's start, so the whole payload's offset, now at 112 + 32 = 144,
    // grows by the same 28 as the payload offset above.
    if (le::u32(r + 8) & 1) le::put32(w + 144, le::u32(w + 144) + grow);
    at += size;
    to += size + grow;
  }
  out = converted;
  return true;
}

// The image is replaced only after the check succeeds, and the serial table goes with the old
// image.
bool vector_data::load(xbuffer& bytes) {
  xbuffer image;
  if (!verify_and_convert(bytes, image)) return false;
  forget_serials();
  m_image = image;
  initialized(true);
  return true;
}

// With an image too short for a header the read fails and the result keeps its defaults: zero
// bounds and the current record header size.
vector_file_header vector_data::file_header() const {
  vector_file_header h;
  vector_file_header::read(m_image.cdata(), m_image.size(), h);
  return h;
}

void vector_data::set_file_header(const vector_file_header& header) {
  if (m_image.size() < file_header_size) m_image.resize(file_header_size);
  header.write(m_image.data());
}

// The caller may change ids through the pointer, so the serial table is dropped first and rebuilt
// by the next new_object_id.
uint8_t* vector_data::begin_writable() {
  forget_serials();
  return m_image.data() + file_header_size;
}
uint8_t* vector_data::end_writable() {
  forget_serials();
  return m_image.data() + m_image.size();
}

// Takes m_serial_lock itself, and that mutex is not recursive: callers must not hold it.
void vector_data::forget_serials() const {
  std::lock_guard<std::mutex> lock(m_serial_lock);
  m_serials_known = false;
  m_serials.clear();
}


// A linear walk that passes over deleted records. The result points into the image, so it must not
// be used after the image is resized or replaced; an unknown id gives an empty view.
vobj_header vector_data::find_object(const vobj_id& id) const {
  for (const uint8_t* r = begin(); r < end(); r += le::u32(r)) {
    const vobj_header h(r);
    if (!h.is_deleted() && h.id() == id) return h;
  }
  return vobj_header();
}

// Takes x, y and group from id and fills in the serial: largest used plus one, so 7 gives 8 and an
// empty group starts at 1. Nothing is reserved: until create_object stores the record, a second
// call returns the same serial.
int vector_data::new_object_id(vobj_id& id) const {
  std::lock_guard<std::mutex> lock(m_serial_lock);
  if (!m_serials_known) {
    m_serials.clear();
    for (const uint8_t* r = begin(); r < end(); r += le::u32(r)) {
      // Deleted records count too, so their serials are not handed out again while they remain in
      // the image.
      const vobj_id other = vobj_header(r).id();
      uint32_t& largest = m_serials[{other.x, other.y, other.group}];
      largest = std::max(largest, other.serial);
    }
    m_serials_known = true;
  }
  auto it = m_serials.find({id.x, id.y, id.group});
  const uint32_t largest = it == m_serials.end() ? 0 : it->second;
  // At the largest u32 the next serial would wrap to 0; id is then left unchanged.
  if (largest == std::numeric_limits<uint32_t>::max()) return 8;
  id.serial = largest + 1;
  return 0;
}

// Makes an image of a bare header whose bounds, in radians, span the whole globe, ready for
// create_object to append to.
void vector_data::create_drawable() {
  nopurge(true);
  vector_file_header h;
  h.min_lat = -std::numbers::pi / 2;
  h.max_lat = std::numbers::pi / 2;
  h.min_lon = -std::numbers::pi;
  h.max_lon = std::numbers::pi;
  xbuffer image;
  h.write(image.resize(file_header_size, 1));
  forget_serials();
  m_image = image;
  initialized(true);
}

namespace {

// The record's size, or 0 when a limit is hit.
uint64_t record_size(const object_data& whole, const object_data& piece, size_t tile_count, int role) {
  uint64_t size = piece.bytes.size() + record_header_size;
  // Only a main piece (role bit 0) carries the whole object's payload, the main block and 8 bytes
  // per tile.
  if (role & 1) size += whole.bytes.size() + main_block_size + 8 * uint64_t(tile_count);
  return size;
}

}  // namespace

int vector_data::prepare_create(const object_data& whole, const object_data& piece,
                                const std::vector<vobj_meshnum>& tiles, int role) {
  // Only reserves room ahead of create_object. A need beyond u32 is not reported here;
  // create_object refuses it with 3.
  std::lock_guard<std::mutex> lock(m_lock);
  const uint64_t need = m_image.size() + record_size(whole, piece, tiles.size(), role);
  if (need <= uint64_t(std::numeric_limits<uint32_t>::max())) m_image.reserve(need);
  return 0;
}

// Appends one record and returns 0, or 3 when a count, size or the grown image would not fit its
// field. It locks m_lock itself, so a caller must not already hold lock_object().
int vector_data::create_object(const element_info& info, const vobj_id& id, vobj_type type, const object_data& whole,
                               const object_data& piece, const std::vector<vobj_meshnum>& tiles, int role,
                               unsigned revision) {
  constexpr uint64_t limit = std::numeric_limits<uint32_t>::max();
  const bool main = role & 1;
  if (tiles.size() > 65535 || piece.bytes.size() > limit || (main && whole.bytes.size() > limit)) return 3;
  // Offset of the piece's payload. A main piece with two tiles has 112 + 40 + 16 = 168; with a
  // 36-byte piece the whole payload then starts at 204.
  const uint64_t header_part = record_header_size + (main ? main_block_size + 8 * uint64_t(tiles.size()) : 0);
  const uint64_t size = record_size(whole, piece, tiles.size(), role);
  if (size > limit) return 3;

  // Written in place at the end of the image, under the tile's lock.
  std::lock_guard<std::mutex> lock(m_lock);
  const uint64_t old = m_image.size();
  if (old + size > limit) return 3;
  // Take the pointer after the resize, since growing may move the image; views obtained earlier
  // may then dangle.
  uint8_t* p = m_image.resize(old + size) + old;
  // Fields not written below, such as absent styles and the zero field at 84, rely on this
  // clearing.
  std::memset(p, 0, size);
  le::put32(p, uint32_t(size));
  le::put16(p + 4, type);
  le::put16(p + 6, piece.geometry_flags);
  uint32_t flags = uint32_t(role) & flag_role_mask;
  if (info.flags & element_info::has_line_style) flags |= flag_line_style;
  if (info.flags & element_info::has_fill_style) flags |= flag_fill_style;
  le::put32(p + 8, flags);
  le::put32(p + 12, uint32_t(header_part));
  put_bounds(p + 16, piece.bounds);
  le::put32(p + 48, id.x);
  le::put32(p + 52, id.y);
  le::put32(p + 56, id.group);
  le::put32(p + 60, id.serial);
  le::put64(p + 64, uint64_t((info.flags & element_info::has_lower) ? info.lower : 0));
  // Without an upper limit the largest i64 is stored, so the range stays open at the top.
  le::put64(p + 72, uint64_t((info.flags & element_info::has_upper) ? info.upper : std::numeric_limits<int64_t>::max()));
  le::put32(p + 80, revision);
  if (info.flags & element_info::has_line_style)
    put_style(p + 88, info.line_style.code1, info.line_style.code2, info.line_style.color);
  if (info.flags & element_info::has_fill_style)
    put_style(p + 100, info.fill_style.code1, info.fill_style.code2, info.fill_style.color);
  if (main) {
    put_bounds(p + 112, whole.bounds);
    le::put32(p + 144, uint32_t(header_part + piece.bytes.size()));
    le::put16(p + 148, whole.geometry_flags);
    le::put16(p + 150, uint16_t(tiles.size()));
    for (size_t i = 0; i < tiles.size(); ++i) {
      le::put32(p + 152 + 8 * i, tiles[i].x);
      le::put32(p + 156 + 8 * i, tiles[i].y);
    }
  }
  if (piece.bytes.size()) std::memcpy(p + header_part, piece.bytes.cdata(), piece.bytes.size());
  if (main && whole.bytes.size())
    std::memcpy(p + header_part + piece.bytes.size(), whole.bytes.cdata(), whole.bytes.size());

  modify(true);
  // Taken while m_lock is held; keep this order, as the reverse elsewhere could deadlock. An
  // unknown table is left alone, because its rebuild will read this record from the image.
  std::lock_guard<std::mutex> serials(m_serial_lock);
  if (m_serials_known) {
    uint32_t& largest = m_serials[{id.x, id.y, id.group}];
    largest = std::max(largest, id.serial);
  }
  return 0;
}

}  // namespace Kelo
