/*
 * Creates the geometry object for a KML element name and has it parse the element. A table pairs
 * names with creating functions, and Object::parse_geometry returns an empty pointer when the
 * lookup finds no match.
 */
#include "ui/gis/kml/kml_geometry.h"

#include <iterator>

#include "ui/gis/kml/kml_geometries.h"

namespace Kelo::KML {
namespace {

struct geometry_class {
  const char16_t* name;
  Geometry::factory make;
};

template <class T>
Geometry* make() {
  return new T;
}

const geometry_class g_classes[] = {
    {u"Point", make<Point>},     {u"LineString", make<LineString>},       {u"LinearRing", make<LinearRing>},
    {u"Polygon", make<Polygon>}, {u"MultiGeometry", make<MultiGeometry>},
};

}  // namespace

Geometry::~Geometry() = default;

bool Geometry::WalkGeometries(const Placemark* placemark, const walker& fn) const { return fn(placemark, this); }

Geometry::factory Geometry::class_for(const CKeloString& name) {
  for (const auto& c : g_classes)
    if (name.Compare(c.name) == 0) return c.make;
  return nullptr;
}

intrusive_ptr<Geometry> Object::parse_geometry(const dom::node& node, const CKeloString& name) {
  Geometry::factory make = Geometry::class_for(name);
  if (!make) return {};
  // The smart pointer takes the new object before parse runs, so a dom_error thrown there still
  // releases it.
  intrusive_ptr<Geometry> geometry(make());
  geometry->parse(node);
  return geometry;
}

}  // namespace Kelo::KML
