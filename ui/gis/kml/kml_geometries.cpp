// Reading, writing, bounds, location, icons and types of the geometries;
// their drawing is in kml_geometry_draw.cpp.
#include "ui/gis/kml/kml_geometries.h"

#include "kernel/xml/xml_value_forms.h"
#include "ui/gis/kml/kml_altitude.h"

namespace Kelo::KML {
namespace {

using node_text = xml::textNodeValue;

// Widens the range, replacing it when it is empty (minimum latitude above
// the maximum).
void extend(latlon_range& range, const latlon_range& bounds) {
  // Only the latitudes are tested for emptiness. An empty range is overwritten instead of merged,
  // so its placeholder limits never reach the result.
  if (range.min.lat > range.max.lat)
    range = bounds;
  else
    range |= bounds;
}

// The elements every geometry but the multi-geometry shares.
bool parse_common(const dom::node& child, const CKeloString& name, bool& extrude, int32_t& mode) {
  // Returns true once the element is consumed, which lets the callers stop there. On false they go
  // on to test the names that belong to their own type.
  if (name == u"extrude") {
    forms::parse_boolean(extrude, node_text(child));
    return true;
  }
  if (name == u"altitudeMode") {
    forms::parse_altitude_mode(mode, node_text(child));
    return true;
  }
  return false;
}

// extrude, tessellate and a mode other than clampToGround, in this order.
void save_common(dom::element_writer& out, bool extrude, const bool* tessellate, int32_t mode) {
  if (extrude) Object::append_element(out, u"extrude", u"1");
  // A null tessellate marks a geometry without that field, as Point passes it; the pointer must be
  // tested before it is read.
  if (tessellate && *tessellate) Object::append_element(out, u"tessellate", u"1");
  // Any other mode is left out of the output. A geometry read back without the element keeps the
  // clampToGround its field starts with.
  if (mode == relativeToGround || mode == absolute) Object::append_altitude_mode(out, mode);
}

}  // namespace

// ---- Point ------------------------------------------------------------------

void Point::parse_element(const dom::node& child, const CKeloString& name) {
  if (parse_common(child, name, extrude, altitudeMode)) return;
  if (name == u"coordinates") parse_coordinates(coordinates, node_text(child));
}

void Point::save_elements(dom::element_writer& out, progress_sink* progress) const {
  Object::save_elements(out, progress);
  save_common(out, extrude, nullptr, altitudeMode);
  append_coordinates(out, coordinates, false, true);
}

void Point::get_bounds(latlon_range& range) const {
  // Without coordinates the range stays as it was, so an empty point adds nothing to the bounds of
  // its parent.
  if (coordinates.empty()) return;
  const latlon& p = coordinates.front();
  // The box has no extent: both corners are the same point, and the altitude is dropped by the
  // conversion to latlon.
  extend(range, latlon_range(p, p));
}

bool Point::get_location(latlonalt& position) const {
  // On false the position is left untouched, which MultiGeometry::get_location relies on to keep
  // an earlier part's result.
  if (coordinates.empty()) return false;
  const latlonalt& p = coordinates.front();
  position = latlonalt(p.lat, p.lon, effective_altitude(p, altitudeMode));
  return true;
}

int Point::icon_image(const IconIndices& indices) const { return indices.index[5]; }

// ---- LineString and LinearRing -----------------------------------------------

void LineString::parse_element(const dom::node& child, const CKeloString& name) {
  if (parse_common(child, name, extrude, altitudeMode)) return;
  if (name == u"tessellate")
    forms::parse_boolean(tessellate, node_text(child));
  else if (name == u"coordinates")
    parse_coordinates(coordinates, node_text(child));
}

void LineString::save_elements(dom::element_writer& out, progress_sink* progress) const {
  Object::save_elements(out, progress);
  save_common(out, extrude, &tessellate, altitudeMode);
  append_coordinates(out, coordinates, false, false);
}

void LineString::get_bounds(latlon_range& range) const {
  // LinearRing inherits this, so it also supplies the ring bounds that Polygon gathers.
  if (!coordinates.empty()) extend(range, coordinates.get_bounds());
}

int LineString::icon_image(const IconIndices& indices) const { return indices.index[6]; }

void LinearRing::save_elements(dom::element_writer& out, progress_sink* progress) const {
  Object::save_elements(out, progress);
  save_common(out, extrude, &tessellate, altitudeMode);
  // The true flag is the difference from LineString's call: it has the ring written closed without
  // changing the coordinates in memory.
  append_coordinates(out, coordinates, true, false);
}

int LinearRing::icon_image(const IconIndices& indices) const { return indices.index[8]; }

// ---- Polygon ----------------------------------------------------------------

void Polygon::parse_element(const dom::node& child, const CKeloString& name) {
  if (parse_common(child, name, extrude, altitudeMode)) return;
  if (name == u"tessellate") {
    forms::parse_boolean(tessellate, node_text(child));
    return;
  }
  const bool is_outer = name == u"outerBoundaryIs";
  if (!is_outer && name != u"innerBoundaryIs") return;
  // One boundary element may hold several rings. Each inner one is appended, while a further outer
  // ring replaces the one before, so the last wins.
  for (dom::node ring = child.first_child(); ring; ring = ring.next_sibling()) {
    if (ring.name() != u"LinearRing") continue;
    intrusive_ptr<LinearRing> r(new LinearRing);
    r->parse(ring);
    if (is_outer)
      outer = r;
    else
      inner.push_back(r);
  }
}

void Polygon::save_elements(dom::element_writer& out, progress_sink* progress) const {
  Object::save_elements(out, progress);
  save_common(out, extrude, &tessellate, altitudeMode);
  if (outer) {
    out.start_element(u"outerBoundaryIs");
    outer->save(out, progress);
    out.end_element();
  }
  // All holes go into a single innerBoundaryIs element, and the loop in parse_element reads them
  // back from it one by one.
  if (!inner.empty()) {
    out.start_element(u"innerBoundaryIs");
    for (const auto& ring : inner) ring->save(out, progress);
    out.end_element();
  }
}

void Polygon::count_objects(uint64_t& count) const {
  Object::count_objects(count);
  if (outer) outer->count_objects(count);
  for (const auto& ring : inner) ring->count_objects(count);
}

void Polygon::get_bounds(latlon_range& range) const {
  if (outer) outer->get_bounds(range);
  // Holes count too: one reaching beyond the outer ring widens the box, and a polygon without an
  // outer ring still gets bounds from its holes.
  for (const auto& ring : inner) ring->get_bounds(range);
}

int Polygon::icon_image(const IconIndices& indices) const { return indices.index[7]; }

// ---- MultiGeometry ----------------------------------------------------------

void MultiGeometry::parse_element(const dom::node& child, const CKeloString& name) {
  if (child.type() != dom::node_element) return;
  if (intrusive_ptr<Geometry> part = parse_geometry(child, name)) add_object(part);
}

void MultiGeometry::save_elements(dom::element_writer& out, progress_sink* progress) const {
  Object::save_elements(out, progress);
  for (const auto& part : parts) part->save(out, progress);
}

void MultiGeometry::count_objects(uint64_t& count) const {
  Object::count_objects(count);
  for (const auto& part : parts) part->count_objects(count);
}

bool MultiGeometry::add_object(const intrusive_ptr<Geometry>& part) {
  if (!part) return false;
  parts.push_back(part);
  // The type is taken at the moment of adding. A nested multi-geometry sets the bit of its own
  // first part, and parts it gains later do not alter this mask. Parts pushed straight into the
  // vector would miss their bit, and icon_image depends on it.
  type_mask |= 1u << uint32_t(part->type());
  return true;
}

void MultiGeometry::get_bounds(latlon_range& range) const {
  for (const auto& part : parts) part->get_bounds(range);
}

bool MultiGeometry::get_location(latlonalt& position) const {
  bool found = false;
  // The call stands before "|| found" so that every part is asked; swapped, the loop would stop
  // asking after the first success. Each success overwrites the position, so for point A, a line,
  // then point B the result is B.
  for (const auto& part : parts) found = part->get_location(position) || found;
  return found;
}

int MultiGeometry::icon_image(const IconIndices& indices) const {
  // 0x2F has bits 0 to 3 and 5 set. A mask with only bit 4, 0x10, gives zero here and takes the
  // general icon, as an empty geometry does. Otherwise the first part chooses, even if another
  // part set the matching bit.
  if (parts.empty() || !(type_mask & 0x2Fu)) return indices.index[4];
  return parts.front()->icon_image(indices);
}

// Parts of mixed types report the type of the first one, so the order of adding matters.
GeometryType MultiGeometry::type() const { return parts.empty() ? geometry_multi_geometry : parts.front()->type(); }

bool MultiGeometry::WalkGeometries(const Placemark* placemark, const walker& fn) const {
  for (const auto& part : parts) {
    walker copy = fn;
    // A false from any part ends the walk at once and is passed up, so enclosing multi-geometries
    // stop as well.
    if (!part->WalkGeometries(placemark, copy)) return false;
  }
  return true;
}

int32_t gls_altitude_code(int32_t altitude_mode, bool tessellate) {
  if (altitude_mode == relativeToGround) return 2;
  if (altitude_mode == absolute) return 3;
  // Every mode other than the two above counts as on the ground, and only there does tessellate
  // matter.
  return tessellate ? 0 : 1;
}

int32_t label_size_code(float scale) {
  // The first limit that fits decides, so the tests must stay in ascending order. A scale of 1.0
  // fails 0.7 and 0.85 and gives 2; 1.3 gives 4. Zero and negative scales give 0, and a NaN fails
  // every test and gives 8.
  if (scale <= 0.7f) return 0;
  if (scale <= 0.85f) return 1;
  if (scale <= 1.25f) return 2;
  if (scale <= 1.6f) return 4;
  if (scale <= 2.2f) return 6;
  return 8;
}

}  // namespace Kelo::KML
