/*
 * Saves lines of geographic points as "coord" elements and loads them back. Save turns each point
 * into numbers with numbers_of and gathers them as text; Load parses each element's text and
 * rebuilds the point with append_point. What differs between the point kinds sits in small
 * overloads chosen by type, so the template itself is the same for all of them. A further kind
 * needs its own overload of each, plus an instantiation at the end.
 */
#include "ui/property/property_value_lines.h"

#include <string>

#include "kernel/foundation/kelo_format.h"
#include "kernel/foundation/parse.h"
#include "ui/base/keloview_resources.h"

namespace Kelo {

namespace {

// One "coord" line per point: n numbers at 15 significant digits.
void append_coord(std::string& lines, const double* v, int n) {
  // The longest result, such as -1.23456789012345e-308, takes 22 characters and a terminator, so
  // 40 bytes are enough.
  char buf[40];
  for (int i = 0; i < n; ++i) {
    if (i) lines.push_back(' ');
    const int len = format_to(buf, sizeof(buf), "%.*g", 15, v[i]);
    // A negative length, meaning the formatting failed, appends nothing.
    lines.append(buf, std::size_t(len > 0 ? len : 0));
  }
  lines.push_back('\n');
}

// The numbers a point is written as; their count.
int numbers_of(const latlon& p, double* v) {
  // The order written here must match the order append_point reads.
  v[0] = p.lat;
  v[1] = p.lon;
  return 2;
}

int numbers_of(const latlonalt& p, double* v) {
  v[0] = p.lat;
  v[1] = p.lon;
  v[2] = p.alt;
  return 3;
}

int numbers_of(const gls_latlon_alt& p, double* v) {
  v[0] = p.lat;
  v[1] = p.lon;
  v[2] = p.value1;
  v[3] = p.value2;
  return 4;
}

// The point of n numbers (at most the count a point is written with)
// appended; false when they make none.
bool append_point(latlon_line_t& line, const double* v, std::size_t n) {
  if (n != 2) return false;
  line.emplace_back(v[0], v[1]);
  return true;
}

bool append_point(latlonalt_line_t& line, const double* v, std::size_t n) {
  if (n != 2 && n != 3) return false;
  line.emplace_back(v[0], v[1], n == 3 ? v[2] : 0.0);
  return true;
}

bool append_point(std::vector<gls_latlon_alt>& line, const double* v, std::size_t n) {
  if (n != 4) return false;
  line.emplace_back(latlon(v[0], v[1]), v[2], v[3]);
  return true;
}

// The pointer only selects the overload and is never read. Load passes the result to parse_numbers
// as the limit for its four-element array, so no kind may return more than 4.
constexpr std::size_t max_numbers(const latlon_line_t*) { return 2; }
constexpr std::size_t max_numbers(const latlonalt_line_t*) { return 3; }
constexpr std::size_t max_numbers(const std::vector<gls_latlon_alt>*) { return 4; }

void canonicalize(latlon_line_t& line) { line.canonicalize(); }
void canonicalize(latlonalt_line_t& line) { line.canonicalize(); }
void canonicalize(std::vector<gls_latlon_alt>& line) {
  for (gls_latlon_alt& p : line) {
    // The qualified call treats only the latitude and longitude part; the two extra values follow
    // separately.
    p.latlon::canonicalize();
    canonicalize_number(p.value1);
    canonicalize_number(p.value2);
  }
}

}  // namespace

template <class Line>
const char16_t* CKeloPropertyCoordLine<Line>::GetDisplayText(std::uint32_t, std::int64_t, CKeloString& buffer,
                                                            const EllipsisInfo*) const {
  if (this->m_value.empty()) return u"";
  buffer = keloview_resources().getString(keloview_text::lineSummary);
  return buffer.GetString();
}

template <class Line>
void CKeloPropertyCoordLine<Line>::Canonicalize() {
  canonicalize(this->m_value);
}

// One "coord" element per point below a child element of the name.
template <class Line>
bool CKeloPropertyCoordLine<Line>::Save(const dom::document& doc, const dom::node& element,
                                        const dom::attribute_map&, const char16_t* name, std::uint32_t,
                                        std::int64_t) const {
  // The child is created even for a line without points, so an empty line is still saved under its
  // name.
  const dom::node child = element.append_child(doc.create_element(name));
  std::string lines;
  double v[4];
  for (const auto& p : this->m_value) append_coord(lines, v, numbers_of(p, v));
  child.append_text_elements(u"coord", lines);
  return true;
}

// The "coord" points below the named element; the flags AND 3 are the
// least number of points taken.
template <class Line>
bool CKeloPropertyCoordLine<Line>::Load(const dom::node& element, const dom::attribute_map&, const char16_t* name,
                                        std::uint32_t flags, std::int64_t) {
  Line& line = this->m_value;
  // Cleared before anything is checked, so that too few points also leave an empty line and not
  // the old one.
  line.clear();
  CKeloString path(name);
  path += u"/coord";
  const dom::node_list nodes = element.select_nodes(path);
  const long n = nodes ? nodes.length() : 0;
  // With flags of 2 a single point is refused; with 0 a missing element loads as an empty line.
  if (n < long(flags & 3u)) return false;
  line.reserve(std::size_t(n));
  CKeloString text;
  for (long i = 0; i < n; ++i) {
    const dom::node first = nodes.item(i).first_child();
    double v[4];
    std::size_t count = 0;
    // An element without text keeps a count of 0, which append_point refuses.
    if (first && first.value(text)) count = parse_numbers(text.GetString(), v, max_numbers(&line));
    if (!append_point(line, v, count)) {
      line.clear();
      return false;
    }
  }
  return true;
}

template class CKeloPropertyCoordLine<latlon_line_t>;
template class CKeloPropertyCoordLine<latlonalt_line_t>;
template class CKeloPropertyCoordLine<std::vector<gls_latlon_alt>>;

}  // namespace Kelo
