#include "ui/gis/kml/kml_geometry.h"

#include <iterator>

namespace Kelo::KML {
namespace {

struct geometry_class {
  const char16_t* name;
  Geometry::factory make;
};

geometry_class g_classes[] = {
    {u"Point", nullptr}, {u"LineString", nullptr}, {u"LinearRing", nullptr}, {u"Polygon", nullptr},
    {u"MultiGeometry", nullptr},
};

}  // namespace

Geometry::~Geometry() = default;

bool Geometry::WalkGeometries(const Placemark* placemark, const walker& fn) const { return fn(placemark, this); }

bool Geometry::register_class(const char16_t* name, factory make) {
  for (auto& c : g_classes)
    if (CKeloString(c.name).Compare(name) == 0) {
      c.make = make;
      return true;
    }
  return false;
}

Geometry::factory Geometry::class_for(const CKeloString& name) {
  for (const auto& c : g_classes)
    if (name.Compare(c.name) == 0) return c.make;
  return nullptr;
}

intrusive_ptr<Geometry> Object::parse_geometry(const dom::node& node, const CKeloString& name) {
  Geometry::factory make = Geometry::class_for(name);
  if (!make) return {};
  intrusive_ptr<Geometry> geometry(make());
  geometry->parse(node);
  return geometry;
}

}  // namespace Kelo::KML
