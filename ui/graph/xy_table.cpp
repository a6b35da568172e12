/*
 * Turns the cell texts of an x-y table into numbers, finds where a row belongs, moves the table in
 * and out of CSV files and derives the graph's axis ranges. The functions share no state; rows and
 * points come in as arguments. Row placement and import read numbers through the caller's info
 * object, whereas the graph points come from the plain number parser.
 */
#include "ui/graph/xy_table.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unistd.h>

#include "kernel/foundation/parse.h"
#include "kernel/foundation/pathname.h"
#include "kernel/foundation/text_file.h"
#include "ui/graph/graph_scale.h"

namespace Kelo {

CKeloGenericXYInputInfo::~CKeloGenericXYInputInfo() = default;

bool xy_parse_x(CKeloGenericXYInputInfo& info, const CKeloString& text, double& value) {
  double v = 0;
  if (!info.ParseX(text, v) || !std::isfinite(v)) return false;
  value = v;
  return true;
}

bool xy_parse_y(CKeloGenericXYInputInfo& info, const CKeloString& text, double& value) {
  double v = 0;
  if (!info.ParseY(text, v) || !std::isfinite(v)) return false;
  value = v;
  return true;
}

namespace {

bool read_double(CKeloString text, double& v) {
  text.Trim();
  return !text.IsEmpty() && parse_number(text.GetString(), v) && std::isfinite(v);
}

}  // namespace

std::vector<point_2<double>> xy_graph_points(const std::vector<xy_row>& rows, bool transposed) {
  std::vector<point_2<double>> out;
  for (const xy_row& r : rows) {
    double a = 0, b = 0;
    if (read_double(r.x, a) && read_double(r.y, b)) out.push_back(transposed ? point_2<double>{b, a} : point_2<double>{a, b});
  }
  return out;
}

xy_cell xy_half_filled_cell(const std::vector<xy_row>& rows) {
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    CKeloString x = rows[i].x, y = rows[i].y;
    x.Trim();
    y.Trim();
    if (x.IsEmpty() != y.IsEmpty()) return {i, x.IsEmpty() ? 0 : 1};
  }
  return {};
}

// Scans the whole list, so the rows need not be sorted: x texts 1, 5, 3 and x = 4 give after = 2.
// The edited row is skipped, or retyping its own x would count as a duplicate.
xy_place xy_place_for(CKeloGenericXYInputInfo& info, const std::vector<xy_row>& rows, int edited, double x) {
  xy_place place;
  double best = 0;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    if (i == edited) continue;
    CKeloString text = rows[i].x;
    text.Trim();
    double v = 0;
    if (text.IsEmpty() || !xy_parse_x(info, text, v)) continue;
    if (v == x) {
      place.duplicate = true;
      return place;
    }
    // The after < 0 test lets the first smaller x in even when it is negative, since best starts
    // at 0.
    if (v < x && (place.after < 0 || v > best)) {
      place.after = i;
      best = v;
    }
  }
  return place;
}

bool xy_delete_allowed(std::size_t row_count, std::size_t required) {
  // One row goes and the empty one does not count, so row_count - 2 pairs remain: with 2 required,
  // 4 rows may lose one, 3 may not. Testing for 2 rows first keeps the unsigned subtraction from
  // wrapping.
  return row_count >= 2 && row_count - 2 >= required;
}

bool xy_import_records(CKeloGenericXYInputInfo& info, csv_file_reader& reader, std::vector<point_2<double>>& pairs) {
  std::vector<point_2<double>> read;
  std::vector<CKeloString> fields;
  bool first = true;
  while (reader.get_fields(fields)) {
    if (fields.empty()) continue;
    point_2<double> p{};
    const bool ok = fields.size() == 2 && xy_parse_x(info, fields[0], p.x) && xy_parse_y(info, fields[1], p.y);
    // A bad record is forgiven just once, in first place; a second header line fails the import.
    if (!ok && !first) return false;
    if (ok) read.push_back(p);
    first = false;
  }
  if (reader.file().is_failed()) return false;
  // Sorting puts equal x values side by side, so the check below need only compare neighbours.
  std::sort(read.begin(), read.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
  if (read.empty() || read.size() < info.RequiredCount()) return false;
  for (std::size_t i = 1; i < read.size(); ++i)
    if (read[i].x == read[i - 1].x) return false;
  pairs = std::move(read);
  return true;
}

bool xy_import_csv(CKeloGenericXYInputInfo& info, const char16_t* path, std::vector<point_2<double>>& pairs) {
  csv_file_reader reader;
  if (!reader.open(code_page::ansi, path, false, 0)) return false;
  return xy_import_records(info, reader, pairs);
}

bool xy_export_csv(CKeloGenericXYInputInfo& info, const char16_t* path) {
  const pathname target(path);
  CKeloString temp_name(path);
  temp_name += u".tmp";
  // The process id keeps two processes exporting to the same path off each other's temporary file.
  for (char c : std::to_string(::getpid())) temp_name += static_cast<char16_t>(c);
  const pathname temp(temp_name);
  bool ok = false;
  {
    csv_file_writer writer;
    if (!writer.open(code_page::ansi, temp, false, 0)) return false;
    ok = true;
    const std::size_t n = info.GetCount();
    for (std::size_t i = 0; i < n && ok; ++i) {
      CKeloString xb, yb;
      const char16_t* x = info.GetXText(i, xb);
      const char16_t* y = info.GetYText(i, yb);
      ok = writer.put(csv_file_writer::sep_after, x ? x : u"") && writer.put(csv_file_writer::line_end, y ? y : u"");
    }
    // close() stands first so that it runs even after a failed put; its own failure counts too.
    ok = writer.close() && ok;
  }
  if (ok) ok = temp.rename_file(target, true);
  if (!ok) ::unlink(temp.native().c_str());
  return ok;
}

graph_range xy_y_range(const std::vector<point_2<double>>& points, const graph_range* fixed) {
  if (fixed) return *fixed;
  if (points.empty()) return {0, 10, 2};
  double lo = points[0].y, hi = lo;
  for (const auto& p : points) {
    lo = std::min(lo, p.y);
    hi = std::max(hi, p.y);
  }
  double m = 0.1 * std::fabs(hi - lo);
  // Equal values have no spread to take a tenth of, so their size becomes the margin: all 5 gives
  // 0 to 10 before rounding, while 2 to 12 gives 1 to 13.
  if (m < 1e-5) m = std::fabs(lo);
  double lower = lo - m, upper = hi + m;
  if (lo >= 0 && lower < 0) lower = 0;
  if (hi <= 0 && upper > 0) upper = 0;
  graph_range r;
  if (!normalize_scale(r, lower, upper, 7, false)) return {0, 10, 2};
  return r;
}

graph_range xy_x_range(const std::vector<point_2<double>>& points, bool bars) {
  if (points.empty()) return {0, 10, 2};
  double lo = points[0].x, hi = lo;
  for (const auto& p : points) {
    lo = std::min(lo, p.x);
    hi = std::max(hi, p.x);
  }
  const double w = std::fabs(hi - lo);
  const double e = bars ? 0 : 0.1 * w;
  // e still comes from the spread before this widening: x from 1 to 3 gives 0.8 to 8.2.
  if (w < 7) hi = lo + 7;
  double lower = lo - e, upper = hi + e;
  if (lo >= 0 && lower < 0) lower = 0;
  if (hi <= 0 && upper > 0) upper = 0;
  graph_range r;
  if (!normalize_scale(r, lower, upper, 7, false)) return {0, 10, 2};
  if (bars) r.max += r.pitch;
  return r;
}

// Compares neighbours, so the points must be in x order. With x 0, 2, 3 and pitch 2 the closest
// step is 1 and the width 0.8; a single point or a repeated x gives 0.
double xy_bar_width(const std::vector<point_2<double>>& points, double pitch) {
  double d = 0;
  bool any = false;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double step = std::fabs(points[i].x - points[i - 1].x);
    if (!any || step < d) d = step;
    any = true;
  }
  return any && d > 0 && d < pitch ? 0.8 * d : 0.0;
}

}  // namespace Kelo
