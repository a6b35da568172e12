// The XML form of transverse lines inside a river's element.
#include <cmath>
#include <cstdint>

#include "calc/conditions/coord_lists.h"
#include "calc/conditions/read_audit.h"
#include "calc/conditions/transverse_line.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/parse.h"

namespace {

// An unset coefficient is NaN. Leaving its attribute out lets a new object keep its NaN on
// reading, so "not set" survives saving and loading.
void PutIfFinite(Kelo::CXmlAttributeWriter& writer, const char16_t* name, double value) {
  if (std::isfinite(value)) writer.putDouble(name, value);
}

// A present attribute that does not read leaves the value as it was.
void GetIfPresent(const Kelo::CXmlAttributeReader& reader, const char16_t* name, double& value) {
  reader.getDouble(name, value);
}

// " x y" per pair at 6 significant digits, no count; empty for no pairs.
CKeloString FormatHQTable(const std::vector<Kelo::point_2<float>>& table) {
  CKeloString text;
  // The pairs (1.5, 20) and (2, 30) give " 1.5 20 2 30". Read trims the leading blank before
  // parsing.
  for (const auto& p : table) text += Kelo::FormatCString(u" %.*g %.*g", 6, double(p.x), 6, double(p.y));
  return text;
}

// A line whose end is no point would be dropped, or be taken to cross its
// banks nowhere, and stop the run with no word of the file; the audit names
// the value instead. Saved ends are finite, in degrees, on the globe.
void RefuseEnds(const Kelo::dom::node& element, bool read) {
  const Kelo::dom::attribute_map attrs = element.attributes();
  const Kelo::CXmlAttributeReader reader(element);
  for (const char16_t* name : {u"left", u"right"}) {
    // A missing end is not refused here; it makes the data read fail, and the line is dropped.
    if (!attrs || !attrs.get_named_item(name)) continue;
    Kelo::latlon p;
    if (!reader.getLatLon(name, p)) {
      // When read is true both ends have already parsed, so an unreadable end belongs to a failed
      // read, which may also have failed for another reason.
      if (!read) VelRefuseAttribute(attrs, name, u"is not a point of two numbers (latitude and longitude in degrees)");
    } else if (!std::isfinite(p.lat) || !std::isfinite(p.lon)) {
      // Tested before the globe, so that a value that is not finite gets its own message.
      VelRefuseAttribute(attrs, name, u"holds a number that is not finite");
    } else if (!VelOnGlobe(p)) {
      VelRefuseAttribute(attrs, name, u"is not a position on the globe (latitude and longitude in degrees)");
    }
  }
}

}  // namespace

// The id, the distance and both ends are written without condition, because Read fails without
// them. The id is held as UTF-8 and converted to the UTF-16 of the document.
void CVelTransverseLineData::Write(Kelo::CXmlAttributeWriter& writer) const {
  writer.putString(u"id", Kelo::from_utf8(id).GetString());
  writer.putDouble(u"distance", distance);
  writer.putLatLon(u"left", left);
  writer.putLatLon(u"right", right);
  writer.putBool(u"interpolated", interpolated);
  PutIfFinite(writer, u"hqCoefA", hqCoefA);
  PutIfFinite(writer, u"hqCoefB", hqCoefB);
  PutIfFinite(writer, u"hqLimitQ", hqLimitQ);
  PutIfFinite(writer, u"hqUpperLimitQ", hqUpperLimitQ);
  writer.putBool(u"useHQTable", useHQTable);
  writer.putString(u"HQTable", FormatHQTable(hqTable).GetString());
  PutIfFinite(writer, u"dischargeCoefTheta", dischargeCoefTheta);
  writer.putDouble(u"dischargeCoefAlpha", dischargeCoefAlpha);
  PutIfFinite(writer, u"invDesignedGradient", invDesignedGradient);
}

// Fills the members as it goes, so a false return can leave some of them changed; the caller must
// then discard the object. The optional coefficients keep the values they had when their
// attributes are absent.
bool CVelTransverseLineData::Read(const Kelo::CXmlAttributeReader& reader) {
  Kelo::xml::textNodeValue text;
  reader._Init(text, u"id");
  if (!text.text()) return false;
  id = Kelo::to_utf8(text.trimmedString());
  if (!reader.getDouble(u"distance", distance) || !reader.getLatLon(u"left", left) ||
      !reader.getLatLon(u"right", right))
    return false;
  // Falls back to false instead of keeping the old value, unlike useHQTable below.
  if (!reader.getBool(u"interpolated", interpolated)) interpolated = false;
  GetIfPresent(reader, u"hqCoefA", hqCoefA);
  GetIfPresent(reader, u"hqCoefB", hqCoefB);
  GetIfPresent(reader, u"hqLimitQ", hqLimitQ);
  GetIfPresent(reader, u"hqUpperLimitQ", hqUpperLimitQ);
  reader.getBool(u"useHQTable", useHQTable);

  reader._Init(text, u"HQTable");
  const CKeloString table = text.trimmedString();
  hqTable.clear();
  // The old table is cleared first, and again when no pair was parsed, so neither earlier rows nor
  // remains of a bad text survive.
  if (Kelo::parse_points(table.GetString(), hqTable, SIZE_MAX) == 0) hqTable.clear();
  // Must follow both the reading of the flag and the parsing of the table, since it corrects the
  // one by the size of the other.
  if (hqTable.size() < 2) useHQTable = false;

  GetIfPresent(reader, u"dischargeCoefTheta", dischargeCoefTheta);
  GetIfPresent(reader, u"dischargeCoefAlpha", dischargeCoefAlpha);
  GetIfPresent(reader, u"invDesignedGradient", invDesignedGradient);
  return true;
}

// Reads the data first, then the points. A false return can leave the points partly filled, which
// is why LoadTransverseLines keeps only lines that return true.
bool CVelTransverseLine::Read(const Kelo::CXmlNodeReader& reader) {
  if (!reader) return false;
  const Kelo::dom::node& element = reader;
  const bool read = m_data.Read(Kelo::CXmlAttributeReader(element));
  // Comes before the return, so that a bad end is reported even for a line that is about to be
  // dropped.
  RefuseEnds(element, read);
  if (!read) return false;
  VelAuditElementRead(element);
  const Kelo::dom::node_list points = reader.getNodes(u"point");
  // Replaces earlier points and makes one default entry per child, which the loop then fills by
  // index.
  m_points.assign(size_t(points.length()), VelProfilePoint{});
  for (size_t k = 0; k < m_points.size(); ++k) {
    const Kelo::dom::node element = points.item(long(k));
    Kelo::point_2<double> xy;
    VelProfilePoint& p = m_points[k];
    const Kelo::CXmlAttributeReader attrs(element);
    // Position, type and roughness are all required; one point without them fails the whole line,
    // as a gap would change the profile's shape.
    if (!Kelo::CXmlNodeReader(element).getPoint2d(nullptr, xy) || !attrs.getInt(u"type", p.type) ||
        !attrs.getFloat(u"roughness", p.roughness))
      return false;
    p.offset = xy.x;
    p.elevation = xy.y;
  }
  return true;
}

// The list must hold no null pointers, as each line is dereferenced. Offset and elevation are
// saved as the x and y of a "point" child, which is how CVelTransverseLine::Read takes them back.
bool SaveTransverseLines(const CVelTransverseLineList& lines, const Kelo::dom::document& doc,
                         const Kelo::dom::node& parent, const char16_t* name) {
  Kelo::CXmlNodeWriter list(doc, parent, name);
  for (const CVelTransverseLinePtr& line : lines) {
    Kelo::CXmlNodeWriter element(list, u"transverseLine");
    Kelo::CXmlAttributeWriter attrs(element);
    line->Data().Write(attrs);
    for (const VelProfilePoint& p : line->Points()) {
      const Kelo::dom::node point = element.putPoint2d(u"point", {p.offset, p.elevation});
      Kelo::CXmlAttributeWriter pointAttrs(doc, point);
      pointAttrs.putInt(u"type", p.type);
      pointAttrs.putFloat(u"roughness", p.roughness);
    }
  }
  return true;
}

bool LoadTransverseLines(CVelTransverseLineList& lines, const Kelo::dom::node& parent, const char16_t* name) {
  // Cleared before the search, so a parent without matching elements leaves an empty list and not
  // the former lines.
  lines.clear();
  const Kelo::CXmlNodeReader reader(parent);
  const CKeloString path = Kelo::FormatCString(u"%s/transverseLine", name);
  const Kelo::dom::node_list elements = reader.getNodes(path.GetString());
  for (const Kelo::dom::node& element : elements.nodes()) {
    // A new line for each element gives absent attributes their defaults, not values from the line
    // before. A line that is not added is freed when its pointer goes out of scope.
    CVelTransverseLinePtr line(new CVelTransverseLine(CVelTransverseLineData{}));
    if (line->Read(Kelo::CXmlNodeReader(element))) lines.push_back(std::move(line));
  }
  return true;
}
