/*
 * Builds metadata blocks, which describe the tiles of one level, from sections of a profile.
 * Reading has two stages: load copies the keys of a section into the block and a record of texts,
 * and verify checks the ranges, resolves the texts through the dataset manager and opens the data
 * source. A section may name a common one, which is loaded first so that its own keys override it.
 * The finished block answers which tiles exist and packs or unpacks their bytes. The number
 * readers at the top accept what scanf-style formats would.
 */
#include "kernel/data/metadata.h"

#include <climits>
#include <string_view>

#include "kernel/data/dataset.h"
#include "kernel/data/dataset_manager.h"
#include "kernel/foundation/process_utils.h"
#include "kernel/foundation/text_utils.h"

namespace Kelo {

namespace {

using u16view = std::u16string_view;

bool is_blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

// Reads a number as "%ld" does: blanks, an optional sign, decimal digits.
// Values beyond 64 bits saturate. False without digits.
bool scan_long(const char16_t*& p, int64_t& value) {
  // Works on a copy of the position: on failure neither p nor the value changes, so a caller can
  // try something else at the same place.
  const char16_t* s = p;
  while (is_blank(*s)) ++s;
  bool negative = false;
  if (*s == u'+' || *s == u'-') negative = *s++ == u'-';
  if (*s < u'0' || *s > u'9') return false;
  uint64_t v = 0;
  // The negative side reaches one further, to 9223372036854775808, the magnitude of INT64_MIN.
  const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
  for (; *s >= u'0' && *s <= u'9'; ++s) {
    const unsigned d = unsigned(*s - u'0');
    // Tests before multiplying, so nothing wraps. With v = 922337203685477580 a digit 7 gives
    // exactly INT64_MAX, while an 8 exceeds the bound and sets the limit. Later digits are still
    // consumed and leave it there.
    v = v > (limit - d) / 10 ? limit : v * 10 + d;
  }
  // Negating as unsigned avoids the signed overflow that INT64_MIN would cause.
  value = negative ? int64_t(0 - v) : int64_t(v);
  p = s;
  return true;
}

int32_t clamp32(int64_t v) { return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); }

// Numbers separated by `sep` with blanks around it, as in "%ld , %ld".
int scan_list(const char16_t* text, char16_t sep, int64_t* out, int count) {
  const char16_t* p = text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      while (is_blank(*p)) ++p;
      if (*p != sep) return i;
      ++p;
    }
    if (!scan_long(p, out[i])) return i;
  }
  return count;
}

// Decimal integer as the conversion that reads ints: no digits give 0.
int read_int(const char16_t* text) {
  int64_t v = 0;
  const char16_t* p = text;
  return scan_long(p, v) ? clamp32(v) : 0;
}

// The null default lets callers tell an absent key, which leaves a setting alone, from a present
// one.
const char16_t* value_of(const profile::section_data* s, const char16_t* key) {
  return profile::get_string(s, key, nullptr);
}

// Accepts "256,256" and "256x256": for the latter the comma scan stops after one number and the
// second scan starts over. On failure the output keeps its earlier value.
bool parse_pair(const char16_t* v, size2i& out) {
  int64_t n[2];
  if (scan_list(v, u',', n, 2) != 2 && scan_list(v, u'x', n, 2) != 2) return false;
  out = {clamp32(n[0]), clamp32(n[1])};
  return true;
}

// Three-way answer of a yes/no value: 1 yes, 0 no, -1 neither.
int yes_no(const char16_t* v) {
  if (!v) return -1;
  if (same_nocase(v, u"yes") || same_nocase(v, u"true")) return 1;
  if (same_nocase(v, u"no") || same_nocase(v, u"false")) return 0;
  return -1;
}

}  // namespace

// Reads a list such as "1-3,7" into (1,3) and (7,7). Numbers may be signed, so "-5--2" is the
// range from -5 to -2. Ranges are neither sorted nor merged, empty text is an error, and after a
// false return the vector can hold the ranges read so far.
bool parse_int_ranges(const char16_t* text, int64_t lo, int64_t hi,
                      std::vector<std::pair<int64_t, int64_t>>& ranges) {
  ranges.clear();
  if (!text) return false;
  const char16_t* p = text;
  for (;;) {
    int64_t a, b;
    if (!scan_long(p, a)) return false;
    while (is_blank(*p)) ++p;
    b = a;
    if (*p == u'-') {
      ++p;
      if (!scan_long(p, b)) return false;
      while (is_blank(*p)) ++p;
    }
    // These three tests together keep both ends within lo and hi.
    if (a < lo || b > hi || b < a) return false;
    ranges.emplace_back(a, b);
    if (*p == 0) return true;
    if (*p != u',') return false;
    ++p;
  }
}

metadata_impl::~metadata_impl() = default;

// Only an exact match is translated. The loader passes the text as its own fallback, so a category
// outside the table is kept as written.
const char16_t* metadata_impl::translate_category(const char16_t* text, const char16_t* fallback) {
  static const struct {
    const char16_t* japanese;
    const char16_t* english;
  } names[] = {
      {u"衛星写真", u"satellitePhoto"},
      {u"住宅地図", u"housingMap"},
      {u"地形図", u"terrainMap"},
      {u"道路地図", u"roadMap"},
  };
  if (text)
    for (const auto& n : names)
      if (u16view(text) == n.japanese) return n.english;
  return fallback;
}

// The right and bottom bounds are exclusive. Without a sparse map every position inside the bounds
// exists.
bool metadata_impl::exists(int64_t x, int64_t y) const {
  if (x < m_bounds.left || x >= m_bounds.right || y < m_bounds.top || y >= m_bounds.bottom) return false;
  if (!m_sparse) return true;
  // Bits run row by row from the top left corner. With left 10, right 14 and top 5, the tile x =
  // 12, y = 6 has bit 1 * 4 + 2 = 6, found in byte 0. The row filling in load must use the same
  // numbering.
  const uint64_t bit =
      uint64_t(y - m_bounds.top) * uint64_t(int64_t(m_bounds.right) - m_bounds.left) + uint64_t(x - m_bounds.left);
  if (bit >= m_sparse_bits || bit / 8 >= m_sparse_map.size()) return false;
  return (m_sparse_map[bit / 8] >> (bit % 8)) & 1;
}

// A compression outside the two cases gives false; create from a METADATA_DATA casts the number it
// is given without checking it.
bool metadata_impl::inflate(const xbuffer& in, xbuffer& out) const {
  switch (m_compression) {
    case compress_none:
      out = in;
      return true;
    case compress_gzip:
      return in.inflate(out);
  }
  return false;
}

bool metadata_impl::deflate(const xbuffer& in, xbuffer& out) const {
  switch (m_compression) {
    case compress_none:
      out = in;
      return true;
    case compress_gzip:
      return in.deflate(out, 6);
  }
  return false;
}

// Can run twice on one block, first for the common section. A key that is absent leaves the
// earlier value, which is how the common settings carry over.
bool metadata_impl::load(const profile& file, const profile::section_data* s, metadata_data& record,
                         const char16_t* sparse_section, bool is_common) {
  if (!s) return false;
  if (const char16_t* v = value_of(s, u"name")) record.name = v;
  if (const char16_t* v = value_of(s, u"dataType")) record.dataType = v;
  if (const char16_t* v = value_of(s, u"category")) record.category = translate_category(v, v);
  if (const char16_t* v = value_of(s, u"location")) record.location = v;
  // A negative number turns into a huge unsigned one, which verify refuses along with anything
  // above 100.
  if (const char16_t* v = value_of(s, u"dirDiv"); v && *v) m_dirdiv = unsigned(read_int(v));
  if (const char16_t* v = value_of(s, u"level"); v && *v) m_level = read_int(v);
  // Only a level of the grid has a size: any other is rejected at verification.
  if (!is_common && m_tiles.cx == 0 && m_tiles.cy == 0 && m_level >= 0 && m_level <= max_tile_level)
    m_tiles = {int32_t(tile_columns(m_level)), int32_t(tile_rows(m_level))};
  // An explicit size replaces the one derived from the level. It has to be read before the bounds,
  // since "whole" is computed from it.
  if (const char16_t* v = value_of(s, u"tiles")) parse_pair(v, m_tiles);
  // The flag stays in the record, so "whole" in the common section is worked out again here with
  // the tile counts of the section's own level.
  if (const char16_t* v = value_of(s, u"bounds")) record.whole = u16view(v) == u"whole";
  if (record.whole) {
    m_bounds = {0, 0, m_tiles.cx, m_tiles.cy};
  } else if (const char16_t* v = value_of(s, u"bounds")) {
    int64_t n[4];
    // Fewer than four numbers leave the bounds as they were.
    if (scan_list(v, u',', n, 4) == 4) m_bounds = {clamp32(n[0]), clamp32(n[1]), clamp32(n[2]), clamp32(n[3])};
  }
  if (const char16_t* v = value_of(s, u"pixels")) parse_pair(v, m_pixels);
  if (const char16_t* v = value_of(s, u"compress")) record.compress = v;
  if (int lighting = yes_no(value_of(s, u"enableLighting")); lighting >= 0) m_lighting = lighting == 1;
  if (const char16_t* v = value_of(s, u"extension")) record.extension = v;
  if (const char16_t* v = value_of(s, u"acknowledgement")) record.acknowledgement = v;

  const int sparse = yes_no(value_of(s, u"sparse"));
  // An explicit "no" also discards a map that the common section brought in.
  if (sparse == 0) {
    m_sparse = false;
    m_sparse_map.clear();
    m_sparse_bits = 0;
    return true;
  }
  // Without a clear yes or no the sparse setting stays as it was.
  if (sparse < 0) return true;
  m_sparse = true;
  // A section name given by the caller takes precedence; otherwise the key "sparseMap" names the
  // section with the rows.
  const char16_t* rows_name = sparse_section && *sparse_section ? sparse_section : value_of(s, u"sparseMap");
  if (!rows_name || !*rows_name) return false;
  // The bounds size the map: they must be sane before anything is allocated.
  if (m_bounds.left > m_bounds.right || m_bounds.top > m_bounds.bottom) return false;
  const uint64_t width = uint64_t(int64_t(m_bounds.right) - m_bounds.left);
  const uint64_t height = uint64_t(int64_t(m_bounds.bottom) - m_bounds.top);
  // Dividing the limit avoids computing a product that could overflow, and gives the same answer
  // as comparing width * height with it.
  if (width && height > max_sparse_bits / width) return false;
  m_sparse_bits = width * height;
  // Rounds up to whole bytes: 10 bits take 2.
  m_sparse_map.resize(size_t((m_sparse_bits + 7) / 8), 0);
  const profile::section_data* rows = file.find_section(rows_name);
  if (!rows) return true;
  // Walk the rows the section has rather than every row of the bounds: a row
  // is found under its number written as "%ld".
  std::vector<std::pair<int64_t, int64_t>> ranges;
  for (const auto& [row_key, row_value] : rows->values) {
    int64_t y;
    const char16_t* p = row_key;
    if (!scan_long(p, y) || *p) continue;
    CKeloString canonical;
    canonical.Format(u"%I64d", static_cast<long long>(y));
    // A key such as "007" or "+7" is read as 7 but does not match its canonical form "7", so the
    // row is ignored, like one outside the bounds.
    if (canonical != row_key || y < m_bounds.top || y >= m_bounds.bottom) continue;
    if (!row_value || !*row_value) continue;
    // The upper limit is one less than the exclusive right bound. A single malformed row fails the
    // whole load.
    if (!parse_int_ranges(row_value, m_bounds.left, int64_t(m_bounds.right) - 1, ranges)) return false;
    for (const auto& [first, last] : ranges)
      for (int64_t x = first; x <= last; ++x) {
        const uint64_t bit = uint64_t(y - m_bounds.top) * width + uint64_t(x - m_bounds.left);
        m_sparse_map[bit / 8] |= uint8_t(1u << (bit % 8));
      }
  }
  return true;
}

// The order matters: the data type leads to the dataset, and the category is then looked up in
// that dataset. False can come after some members have been set, so the block must be discarded.
bool metadata_impl::verify(dataset_manager_interface& manager, const data_source_ptr& parent,
                           const metadata_data& record) {
  m_name = record.name;
  m_data_type = manager.find_dataset(record.dataType.GetString());
  if (m_data_type == 0) return false;
  dataset_ptr dataset = manager.get_dataset(m_data_type);
  if (!dataset) return false;
  if (!record.category.IsEmpty()) {
    m_category = dataset->ensure_category(record.category.GetString());
    if (m_category < 0) return false;
    // An acknowledgement is stored per category, so it is used only if the section names one.
    if (!record.acknowledgement.IsEmpty())
      dataset->set_acknowledgement(m_category, Unescape(record.acknowledgement).GetString());
  } else {
    m_category = 0;
  }
  // The cast makes a negative level fail too, as -1 becomes 4294967295. Bounds with equal sides
  // pass and describe an area without tiles.
  if (m_dirdiv > 100 || unsigned(m_level) > unsigned(max_tile_level) || m_bounds.left > m_bounds.right ||
      m_bounds.top > m_bounds.bottom || m_tiles.cx <= 0 || m_tiles.cy <= 0)
    return false;
  if (m_data_type == 2 && (m_pixels.cx < 1 || m_pixels.cy < 1)) return false;
  if (record.compress.IsEmpty() || same_nocase(record.compress.GetString(), u"none"))
    m_compression = compress_none;
  else if (same_nocase(record.compress.GetString(), u"gzip"))
    m_compression = compress_gzip;
  else
    return false;
  // Stored with its dot, so "png" becomes ".png"; an empty extension stays empty and yields no
  // lone dot.
  m_extension = record.extension.IsEmpty() ? record.extension : CKeloString(u".") + record.extension;
  m_source = data_source_factory::create(parent, pathname(record.location), this);
  if (!m_source) return false;
  // Takes the location from the opened source, not from the text in the profile.
  m_location = m_source->location();
  return true;
}

// For a profile with one block: its keys are in "metadata" and its sparse rows in "sparseMap". Any
// failure gives a null pointer.
metadata_ptr metadata_impl::create(dataset_manager_interface& manager, const data_source_ptr& source,
                                   const profile& file) {
  metadata_ptr block(new metadata_impl);
  metadata_data record;
  if (!block->load(file, file.find_section(u"metadata"), record, u"sparseMap", false)) return metadata_ptr();
  if (!block->verify(manager, source, record)) return metadata_ptr();
  return block;
}

// For a profile with several blocks, each under its own section name. A common section that is
// named but cannot be loaded fails the block.
metadata_ptr metadata_impl::create(dataset_manager_interface& manager, const data_source_ptr& source,
                                   const profile& file, const char16_t* section) {
  const profile::section_data* s = file.find_section(section);
  if (!s) return metadata_ptr();
  metadata_ptr block(new metadata_impl);
  metadata_data record;
  if (const char16_t* common = value_of(s, u"common"); common && *common)
    if (!block->load(file, file.find_section(common), record, nullptr, true)) return metadata_ptr();
  if (!block->load(file, s, record, nullptr, false)) return metadata_ptr();
  if (!block->verify(manager, source, record)) return metadata_ptr();
  return block;
}

// Takes values that are already resolved and skips verify, so the caller must keep to its ranges
// and include the dot in the extension. No data source is opened here.
metadata_ptr metadata_impl::create(const METADATA_DATA& data) {
  metadata_ptr block(new metadata_impl);
  block->m_name = data.name;
  block->m_data_type = data.data_type;
  block->m_category = data.category;
  block->m_location = pathname(data.location);
  block->m_dirdiv = unsigned(data.dirdiv);
  block->m_level = data.level;
  block->m_bounds = data.bounds;
  block->m_tiles = data.tiles;
  block->m_pixels = data.pixels;
  block->m_compression = compress_type(data.compression);
  block->m_extension = data.extension;
  return block;
}

}  // namespace Kelo
