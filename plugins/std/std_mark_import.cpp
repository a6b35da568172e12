#include "plugins/std/std_mark_import.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <string>

#include "kernel/foundation/parse.h"
#include "kernel/foundation/stdio_file.h"
#include "kernel/foundation/text_file.h"
#include "kernel/foundation/utf8_check.h"
#include "ui/gis/kml/kml_styles.h"

namespace std_plugin {

using namespace Kelo;

namespace {

constexpr int preview_records = 10, preview_rows = 5;

// A coordinate field: the whole text a number, blanks around it allowed.
// "nan" and "inf" read as numbers but cannot place a mark.
bool read_coordinate(const CKeloString& field, double& value) {
  double v = 0;
  if (!parse_number(field.GetString(), v) || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// A blank: the ASCII white space and the full-width space an input method
// types.
bool is_blank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'\u3000'; }

bool all_blank(const CKeloString& text) {
  for (int i = 0; i < text.GetLength(); ++i)
    if (!is_blank(text[i])) return false;
  return true;
}

// The text without the blanks around it.
CKeloString stripped(const CKeloString& text) {
  int begin = 0, end = text.GetLength();
  while (begin < end && is_blank(text[begin])) ++begin;
  while (end > begin && is_blank(text[end - 1])) --end;
  return text.Mid(begin, end - begin);
}

bool differ(const mark_columns& c) {
  const std::int32_t v[4] = {c.name, c.first, c.second, c.description};
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j)
      if (v[i] == v[j]) return false;
  return true;
}

// How the file is read: a file whose head is UTF-8 without a byte order
// mark is UTF-8 (read in a legacy code page, its names would come out
// garbled); any other goes by its mark, else the interface language's
// legacy code page.
int mark_file_code_page(const pathname& path) {
  constexpr std::size_t head_bytes = 64 * 1024;
  stdio_file_ex file;
  if (!file.open(path, u"rb")) return code_page::detect;
  std::string head(head_bytes, '\0');
  head.resize(file.read_bytes(head.data(), head.size()));
  if (head.rfind("\xEF\xBB\xBF", 0) == 0) return code_page::detect;
  return holds_utf8(head, head.size() == head_bytes) ? code_page::utf8_nomark : get_legacy_text_code_page();
}

}  // namespace

bool OpenMarkFile(csv_file_reader& reader, const pathname& path) {
  return reader.open(mark_file_code_page(path), path, true, 0);
}

int ReadPreviewRows(csv_file_reader& reader, csv_records& rows) {
  rows.clear();
  std::vector<CKeloString> fields;
  // A header shows as the columns' names, not as a row: it comes on top.
  const auto header = [&] { return rows.size() > 1 && !HeaderNames(rows).empty() ? 1 : 0; };
  for (int read = 0; read < preview_records + header() && int(rows.size()) < preview_rows + header() &&
                     reader.get_fields(fields);
       ++read) {
    if (!fields.empty()) rows.push_back(fields);
  }
  // A last record that shows the first was no header after all is one too many.
  if (int(rows.size()) > preview_rows + header()) rows.pop_back();
  reader.reset();
  int largest = 0;
  for (const auto& row : rows) largest = std::max(largest, int(row.size()));
  return largest;
}

std::vector<imported_mark> ReadMarkRows(csv_file_reader& reader, const CoordinateSystem& cs,
                                        const mark_columns& columns,
                                        const std::function<void(std::int64_t)>& progress, mark_skips* skips) {
  std::vector<imported_mark> rows;
  // Room for as many rows as the file can hold at a few bytes each, so the
  // list is not moved again and again while a large file is read.
  rows.reserve(std::size_t(std::clamp<std::int64_t>(reader.file_size() / 24, 16, 1 << 20)));
  const bool projected = cs.is_proj();
  const CCSToGRSConverter convert(cs, true);
  // A projected file gives (x, y); the converter takes (northing, easting).
  const std::uint32_t n = std::uint32_t(columns.name), t = std::uint32_t(columns.description);
  const std::uint32_t a = std::uint32_t(projected ? columns.second : columns.first);
  const std::uint32_t b = std::uint32_t(projected ? columns.first : columns.second);
  const std::uint32_t m = std::max({n, a, b});
  std::vector<CKeloString> fields;
  std::int64_t row = 0;
  const auto skip = [&](mark_skip::reason why, std::uint32_t column) {
    if (!skips || skips->count++) return;
    skips->first = {why, row, std::int32_t(column), fields.size(),
                    column < fields.size() ? fields[column] : CKeloString()};
  };
  while (reader.get_fields(fields)) {
    ++row;
    if (progress) progress(reader.approximate_bytes());
    if (fields.empty()) continue;
    if (fields.size() <= std::size_t(m)) {
      skip(mark_skip::few_fields, std::uint32_t(-1));
      continue;
    }
    double va = 0, vb = 0;
    const bool a_read = read_coordinate(fields[a], va), b_read = read_coordinate(fields[b], vb);
    if (row == 1 && (!a_read || !b_read)) {
      if (skips) skips->header = fields;
      continue;
    }
    if (all_blank(fields[n])) {
      skip(mark_skip::blank_name, n);
      continue;
    }
    if (!a_read || !b_read) {
      // Told in the file's order: the first coordinate column first.
      const bool first_read = projected ? b_read : a_read;
      skip(mark_skip::not_a_coordinate, std::uint32_t(first_read ? columns.second : columns.first));
      continue;
    }
    if (!projected && (va < -90 || va > 90)) {
      skip(mark_skip::latitude_range, a);
      continue;
    }
    if (!projected && (vb < -360 || vb > 360)) {
      skip(mark_skip::longitude_range, b);
      continue;
    }
    latlon position = convert(latlon(va, vb));
    // Plane values far beyond any zone can leave the projection's domain.
    if (!std::isfinite(position.lat) || !std::isfinite(position.lon)) {
      skip(mark_skip::outside, std::uint32_t(-1));
      continue;
    }
    position.normalize_pi();
    // The texts move into the row: the reader fills fresh ones next time.
    rows.push_back({std::move(fields[n]), position, t < fields.size() ? std::move(fields[t]) : CKeloString()});
  }
  return rows;
}

void AppendImportedMarks(KML::Container& container, const std::vector<imported_mark>& rows, const CKeloString& href,
                         const KML::vec2& hot_spot) {
  // Every mark of one import shows the same icon: one style serves all.
  intrusive_ptr<KML::Style> style(new shared_mark_style);
  intrusive_ptr<KML::IconStyle> icon(new KML::IconStyle);
  icon->href = href;
  icon->hot_spot = hot_spot;
  icon->hot_spot_given = true;
  style->icon_style = icon;
  const intrusive_ptr<KML::StyleSelector> selector(style);
  container.children.reserve(container.children.size() + rows.size());
  for (const imported_mark& row : rows) {
    // Held by pointers of the types they are stored as, so they move into
    // place without another count up and down.
    intrusive_ptr<KML::Feature> feature(new KML::Placemark);
    auto& mark = static_cast<KML::Placemark&>(*feature);
    mark.name = row.name;
    mark.description = row.description;
    intrusive_ptr<KML::Geometry> geometry(new KML::Point);
    static_cast<KML::Point&>(*geometry).coordinates.push_back(latlonalt(row.position, 0.0));
    mark.geometry = std::move(geometry);
    mark.style_selectors.push_back(selector);
    container.children.push_back(std::move(feature));
  }
  container.open = true;
}

bool ImportColumnsValid(const mark_columns& c, int column_count) {
  const std::uint32_t count = std::uint32_t(std::max(column_count, 0));
  return std::uint32_t(c.name) < count && std::uint32_t(c.first) < count && std::uint32_t(c.second) < count &&
         differ(c);
}

namespace {

// The columns the header's names give, the name and coordinates not named
// on the first columns left; false when no name says anything.
bool columns_by_name(mark_columns& c, int column_count, const std::vector<CKeloString>& header) {
  const auto find = [&](std::initializer_list<const char16_t*> names) -> std::int32_t {
    for (std::size_t j = 0; j < header.size() && j < std::size_t(std::max(column_count, 0)); ++j) {
      const CKeloString name = stripped(header[j]);
      for (const char16_t* n : names)
        if (name.CompareNoCase(n) == 0) return std::int32_t(j);
    }
    return -1;
  };
  mark_columns found{find({u"name", u"title", u"label", u"\u540d\u524d", u"\u540d\u79f0"}),  // 名前, 名称
                     find({u"lat", u"latitude", u"\u7def\u5ea6"}),                               // 緯度
                     find({u"lon", u"lng", u"long", u"longitude", u"\u7d4c\u5ea6"}),             // 経度
                     find({u"description", u"desc", u"note", u"notes", u"comment", u"\u8aac\u660e",
                           u"\u5099\u8003"})};  // 説明, 備考
  if (found.first < 0 && found.second < 0) {
    found.first = find({u"x", u"easting"});
    found.second = find({u"y", u"northing"});
  }
  if (found.name < 0 && found.first < 0 && found.second < 0 && found.description < 0) return false;
  for (std::int32_t* v : {&found.name, &found.first, &found.second})
    for (std::int32_t j = 0; *v < 0 && j < column_count; ++j)
      if (j != found.name && j != found.first && j != found.second && j != found.description) *v = j;
  if (!ImportColumnsValid(found, column_count)) return false;
  c = found;
  return true;
}

}  // namespace

void DefaultImportColumns(mark_columns& c, int column_count, const std::vector<CKeloString>& header) {
  if (ImportColumnsValid(c, column_count) || columns_by_name(c, column_count, header)) return;
  std::int32_t* v[4] = {&c.name, &c.first, &c.second, &c.description};
  for (int i = 0; i < std::min(column_count, 4); ++i) *v[i] = i;
}

bool IsNumericColumn(const csv_records& rows, int column) {
  bool any = false;
  for (const auto& row : rows) {
    if (column < 0 || std::size_t(column) >= row.size() || row[std::size_t(column)].IsEmpty()) continue;
    double v = 0;
    if (!parse_number(row[std::size_t(column)].GetString(), v)) return false;
    any = true;
  }
  return any;
}

std::vector<CKeloString> HeaderNames(const csv_records& rows) {
  if (rows.size() < 2) return {};
  const std::vector<CKeloString>& first = rows.front();
  for (const CKeloString& field : first) {
    double v = 0;
    if (parse_number(field.GetString(), v)) return {};
  }
  const csv_records below(rows.begin() + 1, rows.end());
  for (std::size_t column = 0; column < first.size(); ++column)
    if (!first[column].IsEmpty() && IsNumericColumn(below, int(column))) return first;
  return {};
}

}  // namespace std_plugin
