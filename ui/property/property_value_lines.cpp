#include "ui/property/property_value_lines.h"

#include <string>

#include "kernel/foundation/kelo_format.h"
#include "kernel/foundation/parse.h"
#include "ui/framework/keloview_resources.h"

namespace Kelo {

namespace {

const char16_t* line_summary(bool empty, CKeloString& buffer) {
  if (empty) return u"";
  buffer = keloview_resources().getString(keloview_text::lineSummary);
  return buffer.GetString();
}

// One "coord" line per point: n numbers at 15 significant digits.
void append_coord(std::string& lines, const double* v, int n) {
  char buf[40];
  for (int i = 0; i < n; ++i) {
    if (i) lines.push_back(' ');
    const int len = format_to(buf, sizeof(buf), "%.*g", 15, v[i]);
    lines.append(buf, std::size_t(len > 0 ? len : 0));
  }
  lines.push_back('\n');
}

template <class Line, class Numbers>
bool save_coords(const dom::document& doc, const dom::node& element, const char16_t* name, const Line& line,
                 Numbers numbers) {
  const dom::node child = element.append_child(doc.create_element(name));
  std::string lines;
  double v[4];
  for (const auto& p : line) append_coord(lines, v, numbers(p, v));
  child.append_text_elements(u"coord", lines);
  return true;
}

// Reads the "coord" points below the named element; point(v, n) takes the
// n numbers of one point and answers whether they make one.
template <class Line, class Point>
bool load_coords(const dom::node& element, const char16_t* name, std::uint32_t flags, Line& line,
                 std::size_t maxNumbers, Point point) {
  line.clear();
  CKeloString path(name);
  path += u"/coord";
  const dom::node_list nodes = element.select_nodes(path);
  const long n = nodes ? nodes.length() : 0;
  if (n < long(flags & 3u)) return false;
  line.reserve(std::size_t(n));
  CKeloString text;
  for (long i = 0; i < n; ++i) {
    const dom::node first = nodes.item(i).first_child();
    double v[4];
    std::size_t count = 0;
    if (first && first.value(text)) count = parse_numbers(text.GetString(), v, maxNumbers);
    if (!point(v, count)) {
      line.clear();
      return false;
    }
  }
  return true;
}

}  // namespace

// ---- without altitude ---------------------------------------------------------

const char16_t* CKeloPropertyLatLonLine::GetDisplayText(std::uint32_t, std::int64_t, CKeloString& buffer,
                                                        const EllipsisInfo*) const {
  return line_summary(m_value.empty(), buffer);
}

void CKeloPropertyLatLonLine::Canonicalize() { m_value.canonicalize(); }

bool CKeloPropertyLatLonLine::Save(const dom::document& doc, const dom::node& element, const dom::attribute_map&,
                                   const char16_t* name, std::uint32_t, std::int64_t) const {
  return save_coords(doc, element, name, m_value, [](const latlon& p, double* v) {
    v[0] = p.lat;
    v[1] = p.lon;
    return 2;
  });
}

bool CKeloPropertyLatLonLine::Load(const dom::node& element, const dom::attribute_map&, const char16_t* name,
                                   std::uint32_t flags, std::int64_t) {
  return load_coords(element, name, flags, m_value, 2, [this](const double* v, std::size_t n) {
    if (n != 2) return false;
    m_value.emplace_back(v[0], v[1]);
    return true;
  });
}

// ---- with altitude ------------------------------------------------------------

const char16_t* CKeloPropertyLatLonAltLine::GetDisplayText(std::uint32_t, std::int64_t, CKeloString& buffer,
                                                           const EllipsisInfo*) const {
  return line_summary(m_value.empty(), buffer);
}

void CKeloPropertyLatLonAltLine::Canonicalize() { m_value.canonicalize(); }

bool CKeloPropertyLatLonAltLine::Save(const dom::document& doc, const dom::node& element,
                                      const dom::attribute_map&, const char16_t* name, std::uint32_t,
                                      std::int64_t) const {
  return save_coords(doc, element, name, m_value, [](const latlonalt& p, double* v) {
    v[0] = p.lat;
    v[1] = p.lon;
    v[2] = p.alt;
    return 3;
  });
}

bool CKeloPropertyLatLonAltLine::Load(const dom::node& element, const dom::attribute_map&, const char16_t* name,
                                      std::uint32_t flags, std::int64_t) {
  return load_coords(element, name, flags, m_value, 3, [this](const double* v, std::size_t n) {
    if (n != 2 && n != 3) return false;
    m_value.emplace_back(v[0], v[1], n == 3 ? v[2] : 0.0);
    return true;
  });
}

// ---- 3-D line points ----------------------------------------------------------

const char16_t* CKeloPropertyGlsLatLonAltLine::GetDisplayText(std::uint32_t, std::int64_t, CKeloString& buffer,
                                                              const EllipsisInfo*) const {
  return line_summary(m_value.empty(), buffer);
}

void CKeloPropertyGlsLatLonAltLine::Canonicalize() {
  for (gls_latlon_alt& p : m_value) {
    p.latlon::canonicalize();
    canonicalize_number(p.value1);
    canonicalize_number(p.value2);
  }
}

bool CKeloPropertyGlsLatLonAltLine::Save(const dom::document& doc, const dom::node& element,
                                         const dom::attribute_map&, const char16_t* name, std::uint32_t,
                                         std::int64_t) const {
  return save_coords(doc, element, name, m_value, [](const gls_latlon_alt& p, double* v) {
    v[0] = p.lat;
    v[1] = p.lon;
    v[2] = p.value1;
    v[3] = p.value2;
    return 4;
  });
}

bool CKeloPropertyGlsLatLonAltLine::Load(const dom::node& element, const dom::attribute_map&, const char16_t* name,
                                         std::uint32_t flags, std::int64_t) {
  return load_coords(element, name, flags, m_value, 4, [this](const double* v, std::size_t n) {
    if (n != 4) return false;
    m_value.emplace_back(latlon(v[0], v[1]), v[2], v[3]);
    return true;
  });
}

}  // namespace Kelo
