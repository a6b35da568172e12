#pragma once
// Kelo::KML::Geometry: the abstract base of the geometry classes, and the
// dispatch that makes a geometry from an element name.
#include <functional>

#include "kernel/geo/latlon.h"
#include "ui/gis/kml/kml_object.h"

namespace Kelo::KML {

class CShapeParams;
class Feature;
class Placemark;

class KELOVIEW_API Geometry : public Object {
 public:
  using walker = std::function<bool(const Placemark*, const Geometry*)>;
  using factory = Geometry* (*)();

  ~Geometry() override;
  const char16_t* TagName() const override { return XmlTagName(); }
  static const char16_t* XmlTagName() { return u"Geometry"; }

  virtual void get_bounds(latlon_range& range) const = 0;
  virtual bool get_location(latlonalt& position) const = 0;
  virtual void create_shape(const CShapeParams& params, const Feature* owner, const char16_t* label) const = 0;
  virtual int icon_image(const IconIndices& indices) const = 0;
  virtual GeometryType type() const = 0;
  // Calls the function with this geometry.
  virtual bool WalkGeometries(const Placemark* placemark, const walker& fn) const;

  // The colour of the last drawing: red in the lowest byte, no alpha.
  uint32_t icon_color() const { return m_icon_color; }

  // The class that reads an element of the name ("Point", "LineString",
  // "LinearRing", "Polygon", "MultiGeometry"); null for other names.
  static factory class_for(const CKeloString& name);

 protected:
  Geometry() = default;
  void set_icon_color(uint32_t rgb) const { m_icon_color = rgb; }

 private:
  mutable uint32_t m_icon_color = 0;
};

}  // namespace Kelo::KML
