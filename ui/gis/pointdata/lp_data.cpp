/*
 * Reads a text file of numbers into coloured 3-D points. The public load opens the file, takes its
 * column choice from the settings file beside it, from an earlier choice in the same import or
 * from the installed dialog, and passes it to the private load, which parses line by line,
 * converts the positions to radians and fills m_points. A new choice is saved after the points
 * have been read, then the bounds are computed. The dialog's preview and the reader share
 * parse_point_line, so a column number means the same in both. create_shape and lookat use what a
 * successful load left behind.
 */
#include "ui/gis/pointdata/lp_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "kernel/foundation/parse.h"
#include "kernel/foundation/text_codepage.h"
#include "kernel/foundation/text_file.h"
#include "kernel/foundation/stdio_file.h"
#include "kernel/foundation/utf8_check.h"
#include "kernel/xml/profile_file.h"
#include "ui/base/keloview_resources.h"
#include "ui/framework/frame_progress.h"

namespace Kelo {

namespace {

constexpr const char16_t* settings_section = u"Settings";
// Size of the value arrays. Conf refuses indices above 31, so an accepted index always lies inside
// them.
constexpr size_t max_numbers = 32;
// A longer line arrives in pieces, and each piece is parsed as if it were a line.
constexpr size_t chunk = 1024;  // fgets reads at most 1023 bytes a time

struct ramp_entry {
  int elevation;
  unsigned char r, g, b;
};
// Elevations must rise strictly from entry to entry: ramp_color searches them in order and divides
// by the difference of two neighbours.
constexpr ramp_entry ramp[] = {
    {-44, 221, 252, 142}, {127, 124, 249, 48}, {474, 255, 191, 79}, {1096, 255, 158, 17}, {1270, 239, 145, 0},
    {1892, 224, 124, 0},  {2514, 229, 117, 2}, {2966, 216, 107, 0}, {5525, 137, 51, 0},   {6182, 132, 56, 10},
    {6665, 114, 40, 0},   {7151, 73, 0, 0},    {7703, 63, 0, 0},    {8000, 79, 22, 0},    {8500, 255, 255, 255},
};

// The hook is a local static, so it is constructed at its first use and can be set while other
// static objects are still being initialised.
LPData::import_dialog& dialog_hook() {
  static LPData::import_dialog hook;
  return hook;
}

// The low 8 bits of a colour value truncated toward zero; values no integer
// can hold give 0.
unsigned char channel(double v) {
  // Written as a negated comparison so that NaN fails it too. Converting a value beyond the range
  // of int64_t would be undefined.
  if (!(std::fabs(v) < 9.2e18)) return 0;
  // Values wrap instead of saturating: 300 gives 44, -300 gives 212.
  return static_cast<unsigned char>(static_cast<uint64_t>(static_cast<int64_t>(v)) & 0xFF);
}

}  // namespace

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// The comma-separated fields of a line without its line end; a line without
// a comma is read as fields between blanks (space- or tab-separated files).
std::vector<std::string_view> fields_of(const char* line) {
  // The returned views point into the caller's buffer and become stale when the next line is read
  // into it.
  std::string_view rest(line);
  while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r')) rest.remove_suffix(1);
  std::vector<std::string_view> fields;
  // One comma anywhere makes the whole line comma-separated: "35.5 139.5,127" has two fields, not
  // three.
  if (rest.find(',') == std::string_view::npos) {
    for (size_t i = 0; i < rest.size();) {
      while (i < rest.size() && blank(rest[i])) ++i;
      const size_t start = i;
      while (i < rest.size() && !blank(rest[i])) ++i;
      if (i > start) fields.push_back(rest.substr(start, i - start));
    }
    // A line of blanks gives one field, so the result is never empty.
    if (fields.empty()) fields.push_back(rest);
    return fields;
  }
  for (;;) {
    const size_t comma = rest.find(',');
    fields.push_back(rest.substr(0, comma));
    // A trailing comma leaves an empty last field: "36,140,300," has four fields.
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return fields;
}

// A field that is a number and nothing else (blanks around it allowed).
bool field_number(std::string_view field, double& value) {
  // The view has no terminating null, hence the copy. Infinities and NaN are refused, so NaN in
  // the values can stand for "no number".
  return xparse_number(std::string(field).c_str(), value) && std::isfinite(value);
}

// A text field as written: UTF-8 when it is that, else the content code page.
CKeloString field_text(std::string_view field) {
  while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) field.remove_prefix(1);
  while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.remove_suffix(1);
  if (holds_utf8(field)) return from_utf8(field);
  std::u16string text;
  codepage_to_utf16(get_content_code_page(), field.data(), field.size(), text);
  return CKeloString(text.c_str());
}

}  // namespace

// Fills the values up to the returned count and leaves those beyond it as they were, so callers
// must test the count before they read one. "1, 2 ,3,,4" gives 5, with NaN at index 3 and 4 at
// index 4.
size_t parse_point_line(const char* line, double* values, size_t count) {
  // The leading numbers as ever (trailing text after the last allowed), then
  // the fields after them one by one: a column of names or a header field
  // is no number, and the columns after it keep their places.
  const std::vector<std::string_view> fields = fields_of(line);
  // Without commas every field is read on its own.
  const size_t leading =
      std::strchr(line, ',') ? xparse_separated_numbers(line, values, count, true, ',') : size_t(0);
  const size_t n = std::min(fields.size(), count);
  // Starting after the leading numbers keeps the 3 of "1,2,3 x", which field_number would refuse
  // because of its trailing text.
  for (size_t i = leading; i < n; ++i)
    if (!field_number(fields[i], values[i])) values[i] = std::numeric_limits<double>::quiet_NaN();
  return std::max(leading, n);
}

namespace {

// What a header's column name says the column holds.
enum class column_meaning { other, latitude, longitude, east, north, elevation, red, green, blue };

// Compares the whole name after stripping outer spaces and quotes and lowering ASCII letters:
// "Lat" in quotes is a latitude, "lat_deg" is other.
column_meaning meaning_of(const CKeloString& name) {
  std::u16string n(name.GetString(), std::size_t(name.GetLength()));
  while (!n.empty() && (n.front() == u' ' || n.front() == u'"')) n.erase(n.begin());
  while (!n.empty() && (n.back() == u' ' || n.back() == u'"')) n.pop_back();
  for (char16_t& c : n)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  struct word {
    const char16_t* text;
    column_meaning meaning;
  };
  // Latin entries must be in lower case, since the name is lowered before the comparison.
  static const word words[] = {
      {u"lat", column_meaning::latitude},   {u"latitude", column_meaning::latitude},
      {u"緯度", column_meaning::latitude},  {u"lon", column_meaning::longitude},
      {u"lng", column_meaning::longitude},  {u"long", column_meaning::longitude},
      {u"longitude", column_meaning::longitude}, {u"経度", column_meaning::longitude},
      {u"x", column_meaning::east},         {u"easting", column_meaning::east},
      {u"east", column_meaning::east},      {u"y", column_meaning::north},
      {u"northing", column_meaning::north}, {u"north", column_meaning::north},
      {u"z", column_meaning::elevation},    {u"elev", column_meaning::elevation},
      {u"elevation", column_meaning::elevation}, {u"height", column_meaning::elevation},
      {u"alt", column_meaning::elevation},  {u"altitude", column_meaning::elevation},
      {u"標高", column_meaning::elevation}, {u"高さ", column_meaning::elevation},
      {u"r", column_meaning::red},          {u"red", column_meaning::red},
      {u"g", column_meaning::green},        {u"green", column_meaning::green},
      {u"b", column_meaning::blue},         {u"blue", column_meaning::blue},
  };
  for (const word& w : words)
    if (n == w.text) return w.meaning;
  return column_meaning::other;
}

}  // namespace

// Writes to columns only on success. For id, lat, lon, depth and a system that is not geographic,
// lon (2) becomes X and lat (1) becomes Y; the search for an elevation starts at 3 and takes
// depth, giving 2, 1, 3 and no colours.
bool LPData::guess_columns(std::int32_t (&columns)[6], std::uint32_t count, const std::vector<CKeloString>& names,
                           bool geographic) {
  // The first column with the meaning wins; names beyond the column count are ignored.
  auto find = [&](column_meaning m) {
    for (std::size_t i = 0; i < names.size() && i < count; ++i)
      if (meaning_of(names[i]) == m) return std::int32_t(i);
    return std::int32_t(-1);
  };
  const std::int32_t lat = find(column_meaning::latitude), lon = find(column_meaning::longitude);
  const std::int32_t east = find(column_meaning::east), north = find(column_meaning::north);
  std::int32_t guess[6] = {-1, -1, -1, -1, -1, -1};
  // Latitude and longitude take precedence when the header also names x and y.
  if (lat >= 0 && lon >= 0) {
    guess[0] = geographic ? lat : lon;
    guess[1] = geographic ? lon : lat;
  } else if (east >= 0 && north >= 0) {
    guess[0] = geographic ? north : east;
    guess[1] = geographic ? east : north;
  } else {
    return false;
  }
  guess[2] = find(column_meaning::elevation);
  // Without a named elevation, the first column of no known meaning after
  // the position's (an id or a name column usually comes before them).
  const std::int32_t after = std::max(guess[0], guess[1]) + 1;
  // Goes once round all columns, wrapping to 0 after the last. A column beyond the names counts as
  // one of no known meaning.
  for (std::int32_t k = 0; guess[2] < 0 && k < std::int32_t(count); ++k) {
    const std::int32_t i = (after + k) % std::int32_t(count);
    if (i != guess[0] && i != guess[1] &&
        (std::size_t(i) >= names.size() || meaning_of(names[i]) == column_meaning::other))
      guess[2] = i;
  }
  const std::int32_t r = find(column_meaning::red), g = find(column_meaning::green), b = find(column_meaning::blue);
  // Colours are taken as a complete set or not at all, since Conf refuses a partial one.
  if (r >= 0 && g >= 0 && b >= 0) guess[3] = r, guess[4] = g, guess[5] = b;
  if (guess[2] < 0) return false;
  std::copy(std::begin(guess), std::end(guess), std::begin(columns));
  return true;
}

// The private load relies on this test before it uses the indices as array positions: position and
// elevation set, colours all set or all unset, no column used twice.
LPData::Conf::operator bool() const {
  if (!cs) return false;
  for (int i = 0; i < 3; ++i)
    if (indices[i] < 0) return false;
  const bool colour = indices[3] >= 0;
  for (int i = 3; i < 6; ++i)
    if ((indices[i] >= 0) != colour) return false;
  for (int i = 0; i < 6; ++i) {
    if (indices[i] > 31) return false;
    // Unset entries are skipped, because the colours may share -1.
    for (int j = i + 1; j < 6; ++j)
      if (indices[i] >= 0 && indices[i] == indices[j]) return false;
  }
  return true;
}

LPData::import_dialog LPData::set_import_dialog(import_dialog dialog) {
  return std::exchange(dialog_hook(), std::move(dialog));
}

LPData::LPData() = default;
LPData::~LPData() = default;

bool LPData::IconImageIndex(bool, const IconIndices& icons, int& index) const {
  index = icons.index[9];  // the point-data icon
  return true;
}

// Interpolates in whole metres of the table's scale. For 300 the neighbours are 127 and 474, so t
// is 173 of a span of 347 and red is 124 + 131 * 173 / 347 = 189.
color_4<unsigned char> LPData::ramp_color(double elevation) {
  int e;
  // The limits are applied to the double, since converting one that int cannot hold would be
  // undefined.
  if (!(elevation > ramp[0].elevation)) e = ramp[0].elevation;  // NaN too
  else if (elevation >= ramp[std::size(ramp) - 1].elevation) e = ramp[std::size(ramp) - 1].elevation;
  else e = static_cast<int>(elevation);
  e = std::clamp(e, ramp[0].elevation, ramp[std::size(ramp) - 1].elevation);
  // Stops at the first entry not below e. Starting at 1 keeps k - 1 valid, and the bound keeps k
  // on the last entry.
  size_t k = 1;
  while (k + 1 < std::size(ramp) && ramp[k].elevation < e) ++k;
  const ramp_entry& a = ramp[k - 1];
  const ramp_entry& b = ramp[k];
  const int span = b.elevation - a.elevation;
  const int t = e - a.elevation;
  const auto mix = [&](int ca, int cb) { return static_cast<unsigned char>(ca + (cb - ca) * t / span); };
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), 255};
}

// Missing keys read as -1. conf is filled even when the result is false, and load then offers
// these values to the dialog as the initial choice.
bool LPData::load_defs(const pathname& path, Conf& conf) {
  conf.cs.type = static_cast<CoordinateSystemType>(GetLocalProfileInt(path, settings_section, u"csType", -1));
  conf.cs.zone = static_cast<uint32_t>(GetLocalProfileInt(path, settings_section, u"zone", -1));
  for (int i = 0; i < 6; ++i)
    conf.indices[i] = GetLocalProfileInt(path, settings_section, FormatCString(u"indices%d", i), -1);
  return static_cast<bool>(conf);
}

// The section and key names must stay the same as those in load_defs.
void LPData::save_defs(const pathname& path, const Conf& conf) {
  WriteLocalProfileInt(path, settings_section, u"csType", conf.cs.type);
  WriteLocalProfileInt(path, settings_section, u"zone", static_cast<int>(conf.cs.zone));
  for (int i = 0; i < 6; ++i)
    WriteLocalProfileInt(path, settings_section, FormatCString(u"indices%d", i), conf.indices[i]);
}

// Advances the file, so the caller has to rewind before it reads the points.
int LPData::init_preview_data(FILE* fp, std::vector<std::vector<CKeloString>>& rows,
                              std::vector<CKeloString>* names) {
  rows.clear();
  if (names) names->clear();
  int columns = 0;
  char line[chunk];
  double values[max_numbers];
  std::vector<CKeloString> header;
  for (int n = 0; n < 10 && rows.size() < 5 && std::fgets(line, sizeof line, fp); ++n) {
    const size_t count = parse_point_line(line, values, max_numbers);
    const std::vector<std::string_view> fields = fields_of(line);
    // Counts real numbers, not fields: "B,35.5,139.5,20" has three and becomes a row, while
    // "name,lat,lon,value" has none.
    const auto numbers = std::count_if(values, values + count, [](double v) { return !std::isnan(v); });
    if (numbers <= 2) {
      // A first line of texts where the rows have numbers names the columns.
      if (n == 0 && count >= 2 && numbers < std::ptrdiff_t(count))
        for (size_t i = 0; i < count; ++i) header.push_back(field_text(fields[i]));
      continue;
    }
    std::vector<CKeloString> row;
    for (size_t i = 0; i < count; ++i)
      row.push_back(std::isnan(values[i]) ? field_text(fields[i]) : FormatCString(u"%.*g", 15, values[i]));
    rows.push_back(std::move(row));
    columns = std::max(columns, int(count));
  }
  // Without a row that follows it, the first line is not offered as a header.
  if (names && !rows.empty()) *names = std::move(header);
  return columns;
}

// Reads from the file's current position. m_filename must already be set, because the error texts
// name it.
bool LPData::load(FILE* fp, CKeloFrameProgress* progress, const Conf& conf) {
  m_points.clear();
  if (!conf) {  // a dialog may hand back an incomplete choice
    m_error = keloview_resources().formatString(keloview_text::lpDataNoPoints, m_filename.c_str());
    return false;
  }
  const CCSToGRSConverter converter(conf.cs, true);
  if (progress) {
    // Finds the size for the progress range by seeking to the end, then returns to where reading
    // has to start.
    const long here = std::ftell(fp);
    std::fseek(fp, 0, SEEK_END);
    progress->SetRange(std::ftell(fp), 500);
    std::fseek(fp, here, SEEK_SET);
  }
  // Highest column in use: with columns 0, 1 and 2 a line needs at least three fields, so "1,2" is
  // skipped.
  int m = -1;
  for (int i : conf.indices) m = std::max(m, i);
  const bool geographic = conf.cs.is_geog();
  const bool coloured = conf.indices[3] >= 0;
  char line[chunk];
  double v[max_numbers];
  int64_t read = 0;
  while (std::fgets(line, sizeof line, fp)) {
    read += int64_t(std::strlen(line));
    if (progress) progress->SetPos(read);
    const size_t count = parse_point_line(line, v, max_numbers);
    // Must precede the NaN test, since entries past the count are left over from an earlier line.
    if (int64_t(count) < int64_t(m) + 1) continue;
    // A field the settings read that is no number (a header, a name): no point.
    if (std::any_of(std::begin(conf.indices), std::end(conf.indices),
                    [&](int i) { return i >= 0 && std::isnan(v[i]); }))
      continue;
    // The first index means latitude or easting, so a plane line "-5000.25,12000.5,42" has the
    // easting in a and is swapped for the converter.
    const double a = v[conf.indices[0]], b = v[conf.indices[1]];
    // Geographic: latitude, longitude; projected: (northing, easting).
    const latlon bl = geographic ? converter(latlon(a, b)) : converter(latlon(b, a));
    point p;
    p.position = latlonalt(bl.lat, bl.lon, v[conf.indices[2]]);
    if (coloured)
      p.color = {channel(v[conf.indices[3]]), channel(v[conf.indices[4]]), channel(v[conf.indices[5]]), 255};
    else
      p.color = ramp_color(p.position.alt);
    m_points.push_back(p);
    // Keeps the number of points within 32 bits.
    if (m_points.size() >= std::numeric_limits<uint32_t>::max()) break;
  }
  if (m_points.empty()) {
    m_error = keloview_resources().formatString(keloview_text::lpDataNoPoints, m_filename.c_str());
    return false;
  }
  return true;
}

// Before create_shape there is no drawable, and just the flag changes.
void LPData::set_visible(bool visible) {
  m_visible = visible;
  if (m_drawable) m_drawable->set_visible(visible);
}

// Call after a successful load. The points are added before finish is given the view.
void LPData::create_shape(const intrusive_ptr<view3d>& view) {
  m_drawable = new gls_point3d;
  m_drawable->create();
  m_drawable->set_level(6, 0xFFFFFFFFu);
  m_drawable->reserve(m_points.size());
  for (const point& p : m_points) m_drawable->add_point(p.position, p.color);
  m_drawable->finish(view.get());
}

// A null view gives false. The range comes from calc_bounds, so a load must come first.
bool LPData::lookat(const intrusive_ptr<view3d>& view, bool animate) const {
  return view && view->move_range(m_bounds, view3d::fit_factor, animate, true, -2);
}

void LPData::calc_bounds() {
  m_bounds = latlon_range();
  if (m_points.empty()) return;
  m_bounds = latlon_range(m_points[0].position, m_points[0].position);
  for (const point& p : m_points) m_bounds |= static_cast<const latlon&>(p.position);
  // A single point has an empty range; widening it by this many radians on each side gives lookat
  // an area to show.
  if (m_bounds.empty()) m_bounds.inflate(7.27220521664304e-5, 7.27220521664304e-5);
}

// False with an empty error text means that the user cancelled, at least when the file was opened
// by this call.
bool LPData::load(const pathname& path, CLoadState& state, CKeloFrameProgress* progress) {
  if (state.is_canceled()) return false;
  m_error.Empty();
  stdio_file_ex file;
  if (!file.open(path, u"rb", true, share::secure)) {
    m_error = file.get_error_message();
    return false;
  }
  // Replaces the last suffix: "survey.2024.txt" has its settings in "survey.2024.def".
  const pathname def = pathname(path).append_suffix(u".def", true);
  Conf conf;
  // Valid settings beside the file win over a choice carried from an earlier file, and are not
  // written again.
  const bool def_valid = load_defs(def, conf);
  bool write_def = false;
  if (!def_valid) {
    Conf chosen;
    if (state.get(chosen)) {
      conf = chosen;
      write_def = true;
    } else {
      import_request request;
      request.path = path;
      request.column_count = init_preview_data(file, request.preview, &request.column_names);
      if (request.preview.empty()) {
        m_error = keloview_resources().formatString(keloview_text::lpDataNoPoints, path.c_str());
        return false;
      }
      // The preview has consumed the first lines, which are data as well.
      std::rewind(file);
      request.conf = conf;
      // A file that is both first and last is imported alone, so the buttons for the remaining
      // files are hidden. On the last of several they are shown but do not act.
      request.show_all_buttons = !(state.is_first() && state.is_last());
      request.all_buttons_act = !state.is_last();
      const int result = dialog_hook() ? dialog_hook()(request) : import_cancel;
      conf = request.conf;
      if (result == import_all) {
        state.set(conf);
        write_def = true;
      } else if (result == import_ok) {
        write_def = true;
      } else {
        // A plain cancel skips this file alone; cancel all makes later loads with the same state
        // return at once.
        if (result == import_cancel_all) state.canceled();
        return false;
      }
    }
  }
  state.clear_first();
  // Set early for the error text of the private load and cleared again if that fails.
  m_filename = path;
  if (!load(file, progress, conf)) {
    m_filename.clear();
    return false;
  }
  // Saved after the points were read, so a choice that yields no points leaves no settings file
  // behind.
  if (write_def) save_defs(def, conf);
  calc_bounds();
  return true;
}

}  // namespace Kelo
