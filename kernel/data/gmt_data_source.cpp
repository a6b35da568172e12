/*
 * Serves map tiles of an evenly spaced longitude/latitude grid by composing them from 256 by 256
 * tiles that an inner source reads through a URL template. The factory turns a "gmt:" location
 * into such a source. Each read parses the tile name, works out the tile's bounds, tries the URL
 * cache, and otherwise fetches the source tiles, composes them and stores the encoded result. One
 * blank image, set up once per process, stands in wherever no source tile is to be had.
 */
#include "kernel/data/gmt_data_source.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>
#include <numbers>

#include "kernel/data/gmt_tile_math.h"
#include "kernel/data/http_headers.h"
#include "kernel/data/metadata.h"
#include "kernel/data/url_cache.h"
#include "kernel/foundation/binary_resource.h"
#include "kernel/foundation/startup.h"
#include "kernel/imaging/bmp_io.h"

namespace Kelo {

void register_blank_tile_resource();  // blank_tile_png.cpp

namespace {

using std::numbers::pi;
// A file-time unit is 100 ns, so a day is 86,400 s times 10,000,000.
constexpr int64_t kOneDay = 864'000'000'000;  // file-time units

// A function-local static is built on first use, so it does not depend on the order in which
// globals are initialised.
image_buffer& blank_tile_storage() {
  static image_buffer blank;
  return blank;
}

// Composition works on raw pixel pointers without sizes, so both fetched tiles and the blank must
// pass this exact 256 by 256, 24-bit check first.
bool is_tile_image(const image_buffer& image) {
  return !image.empty() && image.width() == 256 && image.height() == 256 && image.bit_count() == 24 &&
         image.bi().planes() == 1;
}

// The resource must be registered before it is opened. If it is absent, fails to load or has the
// wrong shape, an all-white image of the same format takes its place.
void fill_blank_tile() {
  static std::once_flag once;
  std::call_once(once, [] {
    register_blank_tile_resource();
    image_buffer& blank = blank_tile_storage();
    const binary_resource resource(kelobase_module(), 4u, "PNG");
    if (resource && blank.load(resource, load_no_alpha) && is_tile_image(blank)) return;
    if (!blank.create24({256, 256})) no_memory();
    std::fill_n(blank.pixels(), size_t(blank.scanline_bytes()) * 256, static_cast<unsigned char>(255));
  });
}

// The comparison is case-sensitive, and each test runs only if the one before matched, so a
// shorter string is not read past its terminator.
bool starts_with_gmt(const char16_t* s) { return s && s[0] == u'g' && s[1] == u'm' && s[2] == u't' && s[3] == u':'; }

bool is_separator(char16_t c) { return c == u'/' || c == u'\\'; }

// "Tarvel://NAME" ending with exactly one "/", every "\" a "/".
pathname cache_prefix_of(const CKeloString& name) {
  std::u16string text = u"Tarvel://";
  text += name.GetString();
  const size_t n = text.size();
  const bool one = n >= 1 && is_separator(text[n - 1]) && !(n >= 2 && is_separator(text[n - 2]));
  if (!one) {
    while (!text.empty() && is_separator(text.back())) text.pop_back();
    text += u'/';
  }
  std::replace(text.begin(), text.end(), u'\\', u'/');
  return pathname(text.c_str());
}

// Only the text is lowered, and only A to Z, so the suffix must be passed in lower case.
bool ends_with_ignoring_case(const CKeloString& text, const char16_t* suffix) {
  const std::u16string_view t(text.GetString()), s(suffix);
  if (t.size() < s.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t a = t[t.size() - s.size() + i], b = s[i];
    if (a >= u'A' && a <= u'Z') a = char16_t(a + 32);
    if (a != b) return false;
  }
  return true;
}

// An unsigned decimal after optional blanks, as "%u" reads it (no sign);
// false without a digit or beyond 32 bits.
bool scan_unsigned(const char16_t*& p, uint32_t& value) {
  while (*p == u' ' || (*p >= u'\t' && *p <= u'\r')) ++p;
  if (*p < u'0' || *p > u'9') return false;
  uint64_t v = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    v = v * 10 + uint64_t(*p - u'0');
    // Checking after every digit keeps v small enough that the 64-bit product cannot overflow,
    // however long the number is.
    if (v > UINT32_MAX) return false;
  }
  value = uint32_t(v);
  return true;
}

// "x_y", or "a/b/x_y." when the folders divide the tiles; what follows is
// not looked at.
bool parse_tile_name(const char16_t* name, bool folders, uint32_t& x, uint32_t& y) {
  if (!name) return false;
  const char16_t* p = name;
  uint32_t folder;
  // The folder numbers must be present but are otherwise ignored: "3/7/12_5" gives x 12 and y 5.
  if (folders && !(scan_unsigned(p, folder) && *p++ == u'/' && scan_unsigned(p, folder) && *p++ == u'/'))
    return false;
  return scan_unsigned(p, x) && *p++ == u'_' && scan_unsigned(p, y);
}

bool share_blank(xbuffer& out) {
  const image_buffer& blank = gmt_blank_tile();
  if (blank.empty()) return false;
  out = blank.buffer();
  return true;
}

}  // namespace

const image_buffer& gmt_blank_tile() {
  fill_blank_tile();
  return blank_tile_storage();
}

// Null metadata is accepted here, but every read then returns false. The length test makes m_png
// true for exactly ".png", not for a longer extension that ends so.
gmt_data_source_impl::gmt_data_source_impl(const data_source_ptr& inner, const CKeloString& url_template,
                                           unsigned zoom, const CKeloString& name, const metadata_impl* metadata)
    : m_inner(inner),
      m_template(url_template.GetString()),
      m_cache_prefix(cache_prefix_of(name)),
      m_zoom(zoom),
      m_metadata(metadata),
      m_png(metadata && ends_with_ignoring_case(metadata->extension(), u".png") &&
            metadata->extension().GetLength() == 4) {
  fill_blank_tile();
}

// On failure the slot is left empty and expiry untouched. On success expiry keeps the earliest
// nonzero time: tiles reporting 0, 500, 300 and 0 leave 300.
bool gmt_data_source_impl::fetch_tile(int64_t x, int64_t y, image_buffer& slot, int64_t& expiry) const {
  const CKeloString url = gmt_expand_template(m_template.c_str(), uint32_t(x), uint32_t(y), m_zoom);
  xbuffer body;
  int64_t time = 0;
  slot.clear();
  if (!m_inner->read(url.GetString(), body, read_use_cache | read_remember_missing, &time) || body.empty() ||
      !slot.load(body, load_no_alpha) || !is_tile_image(slot)) {
    slot.clear();
    return false;
  }
  if (expiry == 0 || (time != 0 && time < expiry)) expiry = time;
  return true;
}

// A time of 0 tells the caller that no expiry is known. False means unusable metadata or tile
// name; source tiles that cannot be fetched still give true, with the blank.
bool gmt_data_source_impl::read(const char16_t* name, xbuffer& out, unsigned, int64_t* time) {
  if (time) *time = 0;
  uint32_t x = 0, y = 0;
  if (!m_metadata || !parse_tile_name(name, m_metadata->dirdiv() >= 2, x, y)) return false;
  const size2i tiles = m_metadata->tiles();
  if (tiles.cx <= 0 || tiles.cy <= 0) return false;
  // Row 0 lies at the north edge. With 4 by 2 tiles, x 1 and y 0 span longitude -pi/2 to 0 and
  // latitude 0 to pi/2.
  const double west = x * 2 * pi / tiles.cx - pi, east = (x + 1.0) * 2 * pi / tiles.cx - pi;
  const double north = pi / 2 - y * pi / tiles.cy, south = pi / 2 - (y + 1.0) * pi / tiles.cy;
  // A tile wholly beyond the latitude limit has no source tiles, so it is answered before any
  // cache lookup or fetch.
  if (south > gmt_latitude_limit || north < -gmt_latitude_limit) return share_blank(out);

  const pathname key =
      m_cache_prefix + FormatCString(u"%u_%u_%u", unsigned(m_metadata->level()), x, y).GetString();
  {
    const urlcache_entry entry = urlcache_lookup(key.c_str());
    if (entry.found() && !entry.record().missing && entry.record().expiry >= file_time_now()) {
      xbuffer body;
      // A body that no longer matches its record is no entry: compose again.
      if (entry.load_body(body)) {
        if (time) *time = entry.record().expiry;
        // A hit returns the encoded PNG or JPEG, whereas a fresh composition returns the image's
        // own buffer; callers have to cope with both.
        out = body;
        return true;
      }
    }
  }

  gmt_tile_tables tables;
  gmt_build_tables(south, west, north, east, m_zoom, tables);
  std::vector<image_buffer> slots(tables.rows.size() * tables.columns.size());
  // These pointers lead into slots, which must therefore stay alive and unresized until
  // gmt_compose is done. Null marks a tile that could not be fetched.
  std::vector<const unsigned char*> pixels(slots.size(), nullptr);
  int64_t expiry = 0;
  bool any = false;
  for (size_t r = 0; r < tables.rows.size(); ++r)
    for (size_t c = 0; c < tables.columns.size(); ++c) {
      image_buffer& slot = slots[r * tables.columns.size() + c];
      if (fetch_tile(tables.columns[c], tables.rows[r], slot, expiry)) {
        pixels[r * tables.columns.size() + c] = static_cast<const image_buffer&>(slot).pixels();
        any = true;
      }
    }
  // The blank is not stored under the key, so the next read tries the inner source again.
  if (!any) return share_blank(out);

  image_buffer composed;
  if (!composed.create24({256, 256})) no_memory();
  gmt_compose(tables, pixels, gmt_blank_tile().pixels(), composed.pixels());
  out = composed.buffer();

  bmp_io bitmap;
  xbuffer encoded;
  if (bitmap.open(out) && (m_png ? bitmap.encode_png(encoded) : bitmap.encode_jpeg(encoded, 80))) {
    const int64_t now = file_time_now();
    // The composed tile lasts only as long as its earliest-expiring source tile, or one day if
    // none gave a time.
    const int64_t until = expiry != 0 ? expiry : now + kOneDay;
    // The result is already in out, so a failed encoding or store costs only the caching, and time
    // then stays 0.
    if (urlcache_store(key.c_str(), encoded, until, now, false) && time) *time = until;
  }
  return true;
}

// Splits "gmt:NAME:ZOOM:INNER:TEMPLATE": "gmt:a:3:inner:t" gives name "a", zoom 3, inner location
// "inner" and template "t". Any malformed part gives a null source.
data_source_ptr gmt_data_source_factory::create_source(const data_source_ptr& parent, const pathname& location,
                                                       const metadata_impl* metadata) {
  const char16_t* s = location.c_str();
  if (!parent || !metadata || !starts_with_gmt(s)) return data_source_ptr();
  const char16_t* name = s + 4;
  const char16_t* colon = name;
  while (*colon && *colon != u':') ++colon;
  if (!*colon) return data_source_ptr();
  const char16_t* rest = colon + 1;
  uint32_t zoom = 0;
  const char16_t* p = rest;
  if (!scan_unsigned(p, zoom)) return data_source_ptr();
  if (*p == u':') rest = p + 1;  // otherwise the scan took nothing past the name
  if (zoom > gmt_max_zoom) return data_source_ptr();
  const std::u16string_view tail(rest);
  // Splitting at the last colon lets the inner location contain colons; the template cannot.
  const size_t last = tail.rfind(u':');
  if (last == std::u16string_view::npos || last + 1 == tail.size()) return data_source_ptr();
  const CKeloString inner_location(std::u16string(tail.substr(0, last)).c_str());
  const CKeloString url_template(std::u16string(tail.substr(last + 1)).c_str());
  const data_source_ptr inner = data_source_factory::create(parent, pathname(inner_location.GetString()), metadata);
  if (!inner) return data_source_ptr();
  return data_source_ptr(new gmt_data_source_impl(
      inner, url_template, zoom, CKeloString(std::u16string(name, size_t(colon - name)).c_str()), metadata));
}

// Only the prefix is tested, so create_source may still return null for an accepted location.
bool gmt_data_source_factory::accepts(const pathname& location) const { return starts_with_gmt(location.c_str()); }

namespace {
gmt_data_source_factory g_gmt_factory;
}  // namespace

}  // namespace Kelo
