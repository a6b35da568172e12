// Coordinate lists of the project file (see coord_lists.h).
#include "calc/conditions/coord_lists.h"

#include <array>

#include "kernel/foundation/parse.h"
#include "kernel/xml/xml_document.h"
#include "kernel/xml/xml_value_forms.h"

namespace dom = Kelo::dom;
namespace xml = Kelo::xml;

namespace {

template <class Line, class Text>
dom::node SaveList(CVelXmlContext& ctx, const char16_t* name, const Line& line, Text text) {
  dom::node list = xml::createChildElement(ctx.document, ctx.element, name);
  for (const auto& point : line) list.append_child(xml::createTextElement(ctx.document, u"coord", text(point).GetString()));
  return list;
}

CKeloString Join(std::initializer_list<double> values) {
  CKeloString out;
  for (double v : values) {
    if (!out.IsEmpty()) out += u" ";
    out += xml::formatDouble(v);
  }
  return out;
}

// Reads every coord; accept(numbers, count, point) decides whether a coord fits.
template <class Line, class Accept>
void LoadList(CVelXmlContext& ctx, const char16_t* name, Line& line, Accept accept) {
  line.clear();
  CKeloString path;
  path.Format(u"%s/coord", name);
  if (!ctx.element) throw dom::dom_error(dom::code::invalid_pointer, "no element to load a coordinate list from");
  dom::node_list nodes = ctx.element.select_nodes(path);
  long n = nodes.length();
  if (n < 2) return;
  line.reserve(size_t(n));
  for (long i = 0; i < n; ++i) {
    CKeloString text = nodes.item(i).text();
    std::array<double, 4> v{};
    size_t count = Kelo::parse_numbers(text.GetString(), v.data(), v.size());
    typename Line::value_type point{};
    if (!accept(v, count, point)) {
      line.clear();
      return;
    }
    line.push_back(point);
  }
}

}  // namespace

dom::node SaveCoordList2(CVelXmlContext& ctx, const char16_t* name, const Kelo::latlon_line_t& line) {
  return SaveList(ctx, name, line, [](const Kelo::latlon& p) { return Join({p.lat, p.lon}); });
}

dom::node SaveCoordList3(CVelXmlContext& ctx, const char16_t* name, const Kelo::latlonalt_line_t& line) {
  return SaveList(ctx, name, line, [](const Kelo::latlonalt& p) { return Join({p.lat, p.lon, p.alt}); });
}

dom::node SaveCoordList4(CVelXmlContext& ctx, const char16_t* name, const CVelLatLonValuesLine& line) {
  return SaveList(ctx, name, line,
                  [](const CVelLatLonValues& p) { return Join({p.pos.lat, p.pos.lon, p.first, p.second}); });
}

void LoadCoordList2(CVelXmlContext& ctx, const char16_t* name, Kelo::latlon_line_t& line) {
  LoadList(ctx, name, line, [](const std::array<double, 4>& v, size_t count, Kelo::latlon& p) {
    if (count != 2) return false;
    p = Kelo::latlon(v[0], v[1]);
    return true;
  });
}

void LoadCoordList3(CVelXmlContext& ctx, const char16_t* name, Kelo::latlonalt_line_t& line) {
  LoadList(ctx, name, line, [](const std::array<double, 4>& v, size_t count, Kelo::latlonalt& p) {
    if (count != 2 && count != 3) return false;
    p = Kelo::latlonalt(v[0], v[1], count == 3 ? v[2] : 0.0);
    return true;
  });
}

void LoadCoordList4(CVelXmlContext& ctx, const char16_t* name, CVelLatLonValuesLine& line) {
  LoadList(ctx, name, line, [](const std::array<double, 4>& v, size_t count, CVelLatLonValues& p) {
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
