// Coordinate lists of the project file (see coord_lists.h).
#include "calc/conditions/coord_lists.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "calc/conditions/read_audit.h"
#include "kernel/foundation/parse.h"
#include "kernel/xml/xml_document.h"
#include "kernel/xml/xml_value_forms.h"

namespace dom = Kelo::dom;
namespace xml = Kelo::xml;

namespace {

// "%.*g" at 15 digits, written straight into UTF-8 text.
void AppendNumber(std::string& out, double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  out.append(buf, r.ptr);
}

// One coord line: the numbers separated by single spaces.
void AppendLine(std::string& out, std::initializer_list<double> values) {
  bool first = true;
  for (double v : values) {
    if (!first) out += ' ';
    first = false;
    AppendNumber(out, v);
  }
  out += '\n';
}

template <class Line, class Text>
dom::node SaveList(CVelXmlContext& ctx, const char16_t* name, const Line& line, Text text) {
  dom::node list = xml::createChildElement(ctx.document, ctx.element, name);
  std::string lines;
  lines.reserve(line.size() * 40);
  for (const auto& point : line) text(lines, point);
  list.append_text_elements(u"coord", lines);
  return list;
}

// A coord's numbers that cannot be a point: a position off the globe (in
// radians; a longitude may run a turn either way) or a value that is not
// finite. Nothing that saves a point writes these; a run on them would rain
// or build on the wrong cells without a word.
const char16_t* Impossible(const std::array<double, 4>& v, size_t count) {
  for (size_t k = 0; k < count && k < v.size(); ++k)
    if (!std::isfinite(v[k])) return u"holds a number that is not finite";
  if (count >= 2 && !VelOnGlobe(Kelo::latlon(v[0], v[1])))
    return u"is not a position on the globe (latitude and longitude in radians)";
  return nullptr;
}

}  // namespace

bool VelOnGlobe(const Kelo::latlon& p) {
  constexpr double kQuarterTurn = 1.5707963267948966 + 1e-9;  // the text's 15 digits round past the pole
  constexpr double kTurn = 2 * 3.141592653589793 + 1e-9;
  return std::fabs(p.lat) <= kQuarterTurn && std::fabs(p.lon) <= kTurn;
}

namespace {

// Reads every coord; accept(numbers, count, point) decides whether a coord
// fits, `form` says what one that does not should have been.
template <class Line, class Accept>
void LoadList(CVelXmlContext& ctx, const char16_t* name, Line& line, const char16_t* form, Accept accept) {
  line.clear();
  CKeloString path;
  path.Format(u"%s/coord", name);
  if (!ctx.element) throw dom::dom_error(dom::code::invalid_pointer, "no element to load a coordinate list from");
  dom::node_list nodes = ctx.element.select_nodes(path);
  long n = nodes.length();
  for (long i = 0; i < n; ++i) VelAuditElementRead(nodes.item(i));
  if (n < 2) return;
  line.reserve(size_t(n));
  for (long i = 0; i < n; ++i) {
    std::string text = nodes.item(i).text_utf8();
    std::array<double, 4> v{};
    size_t count = Kelo::parse_numbers(text.c_str(), v.data(), v.size());
    // Kept as read, as a refused attribute is: the audit stops the run.
    const char16_t* why = Impossible(v, count);
    if (why) VelRefuseElement(nodes.item(i), why);
    typename Line::value_type point{};
    if (!accept(v, count, point)) {
      // The list is dropped whole, which would leave its condition out
      // without a word: the audit stops the run on it.
      if (!why) VelRefuseElement(nodes.item(i), form);
      line.clear();
      return;
    }
    line.push_back(point);
  }
}

}  // namespace

dom::node SaveCoordList2(CVelXmlContext& ctx, const char16_t* name, const Kelo::latlon_line_t& line) {
  return SaveList(ctx, name, line, [](std::string& out, const Kelo::latlon& p) { AppendLine(out, {p.lat, p.lon}); });
}

dom::node SaveCoordList3(CVelXmlContext& ctx, const char16_t* name, const Kelo::latlonalt_line_t& line) {
  return SaveList(ctx, name, line,
                  [](std::string& out, const Kelo::latlonalt& p) { AppendLine(out, {p.lat, p.lon, p.alt}); });
}

dom::node SaveCoordList4(CVelXmlContext& ctx, const char16_t* name, const CVelLatLonValuesLine& line) {
  return SaveList(ctx, name, line, [](std::string& out, const CVelLatLonValues& p) {
    AppendLine(out, {p.pos.lat, p.pos.lon, p.first, p.second});
  });
}

void LoadCoordList2(CVelXmlContext& ctx, const char16_t* name, Kelo::latlon_line_t& line) {
  LoadList(ctx, name, line, u"is not a point of two numbers (latitude and longitude in radians)",
           [](const std::array<double, 4>& v, size_t count, Kelo::latlon& p) {
    if (count != 2) return false;
    p = Kelo::latlon(v[0], v[1]);
    return true;
  });
}

void LoadCoordList3(CVelXmlContext& ctx, const char16_t* name, Kelo::latlonalt_line_t& line) {
  LoadList(ctx, name, line, u"is not a point of two or three numbers (latitude and longitude in radians, height)",
           [](const std::array<double, 4>& v, size_t count, Kelo::latlonalt& p) {
    if (count != 2 && count != 3) return false;
    p = Kelo::latlonalt(v[0], v[1], count == 3 ? v[2] : 0.0);
    return true;
  });
}

void LoadCoordList4(CVelXmlContext& ctx, const char16_t* name, CVelLatLonValuesLine& line) {
  LoadList(ctx, name, line, u"is not a point of four numbers (latitude and longitude in radians, two values)",
           [](const std::array<double, 4>& v, size_t count, CVelLatLonValues& p) {
    if (count != 4) return false;
    p = CVelLatLonValues{Kelo::latlon(v[0], v[1]), v[2], v[3]};
    return true;
  });
}

void ExchangeCoordList2(CVelXmlContext& ctx, const char16_t* name, Kelo::latlon_line_t& line) {
  if (ctx.storing)
    SaveCoordList2(ctx, name, line);
  else
    LoadCoordList2(ctx, name, line);
}

void ExchangeCoordList3(CVelXmlContext& ctx, const char16_t* name, Kelo::latlonalt_line_t& line) {
  if (ctx.storing)
    SaveCoordList3(ctx, name, line);
  else
    LoadCoordList3(ctx, name, line);
}

void ExchangeCoordList4(CVelXmlContext& ctx, const char16_t* name, CVelLatLonValuesLine& line) {
  if (ctx.storing)
    SaveCoordList4(ctx, name, line);
  else
    LoadCoordList4(ctx, name, line);
}
