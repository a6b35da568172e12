#pragma once
// The KML geometries: Point, LineString, LinearRing, Polygon and
// MultiGeometry. Each reads and writes its elements, reports its bounds and
// location, and adds its drawables (icon and label, polyline, polygon with
// holes) to the compound of the drawing parameters, filed under the owning
// placemark's address.
#include <vector>

#include "kernel/geo/latlon_line.h"
#include "ui/gis/kml/kml_enums.h"
#include "ui/gis/kml/kml_geometry.h"

namespace Kelo {
class gls_compound;
}

namespace Kelo::KML {

class KELOVIEW_API Point : public Geometry {
 public:
  bool extrude = false;
  int32_t altitudeMode = clampToGround;
  latlonalt_line_t coordinates;  // only the first point is used

  const char16_t* TagName() const override { return XmlTagName(); }
  static const char16_t* XmlTagName() { return u"Point"; }
  void get_bounds(latlon_range& range) const override;
  bool get_location(latlonalt& position) const override;
  void create_shape(const CShapeParams& params, const Feature* owner, const char16_t* label) const override;
  int icon_image(const IconIndices& indices) const override;
  GeometryType type() const override { return geometry_point; }

  // Moves the point (and the owner's icon and label in the compound) to the
  // position, on the ground.
  void set_location(gls_compound& compound, const Feature* owner, const void* unused, const latlon& position);

 protected:
  void parse_element(const dom::node& child, const CKeloString& name) override;
  void save_elements(dom::element_writer& out, progress_sink* progress) const override;
};

class KELOVIEW_API LineString : public Geometry {
 public:
  bool extrude = false;
  bool tessellate = false;
  int32_t altitudeMode = clampToGround;
  latlonalt_line_t coordinates;

  const char16_t* TagName() const override { return XmlTagName(); }
  static const char16_t* XmlTagName() { return u"LineString"; }
  void get_bounds(latlon_range& range) const override;
  bool get_location(latlonalt&) const override { return false; }
  void create_shape(const CShapeParams& params, const Feature* owner, const char16_t* label) const override;
  int icon_image(const IconIndices& indices) const override;
  GeometryType type() const override { return geometry_line_string; }

 protected:
  void parse_element(const dom::node& child, const CKeloString& name) override;
  void save_elements(dom::element_writer& out, progress_sink* progress) const override;
  // The shared drawing of lines and rings.
  void add_line(const CShapeParams& params, const Feature* owner, bool closed) const;
};

// A closed line: written closed even when it is open in memory.
class KELOVIEW_API LinearRing : public LineString {
 public:
  const char16_t* TagName() const override { return XmlTagName(); }
  static const char16_t* XmlTagName() { return u"LinearRing"; }
  void create_shape(const CShapeParams& params, const Feature* owner, const char16_t* label) const override;
  int icon_image(const IconIndices& indices) const override;
  GeometryType type() const override { return geometry_linear_ring; }

 protected:
  void save_elements(dom::element_writer& out, progress_sink* progress) const override;
};

class KELOVIEW_API Polygon : public Geometry {
 public:
  bool extrude = false;
  bool tessellate = false;
  int32_t altitudeMode = clampToGround;
  intrusive_ptr<LinearRing> outer;
  std::vector<intrusive_ptr<LinearRing>> inner;

  const char16_t* TagName() const override { return XmlTagName(); }
  static const char16_t* XmlTagName() { return u"Polygon"; }
  void count_objects(uint64_t& count) const override;
  void get_bounds(latlon_range& range) const override;
  bool get_location(latlonalt&) const override { return false; }
  void create_shape(const CShapeParams& params, const Feature* owner, const char16_t* label) const override;
  int icon_image(const IconIndices& indices) const override;
  GeometryType type() const override { return geometry_polygon; }

 protected:
  void parse_element(const dom::node& child, const CKeloString& name) override;
  void save_elements(dom::element_writer& out, progress_sink* progress) const override;
};

class KELOVIEW_API MultiGeometry : public Geometry {
 public:
  std::vector<intrusive_ptr<Geometry>> parts;
  uint32_t type_mask = 0;  // bit n: a part of geometry type n was added; never cleared

  const char16_t* TagName() const override { return XmlTagName(); }
  static const char16_t* XmlTagName() { return u"MultiGeometry"; }
  void count_objects(uint64_t& count) const override;
  void get_bounds(latlon_range& range) const override;
  bool get_location(latlonalt& position) const override;
  void create_shape(const CShapeParams& params, const Feature* owner, const char16_t* label) const override;
  int icon_image(const IconIndices& indices) const override;
  GeometryType type() const override;
  bool WalkGeometries(const Placemark* placemark, const walker& fn) const override;

  // Appends a part; false for null.
  bool add_object(const intrusive_ptr<Geometry>& part);

 protected:
  void parse_element(const dom::node& child, const CKeloString& name) override;
  void save_elements(dom::element_writer& out, progress_sink* progress) const override;
};

// The altitude code of a drawable: relativeToGround 2, absolute 3,
// clampToGround 1, or 0 for a tessellated line or polygon on the ground.
KELOVIEW_API int32_t gls_altitude_code(int32_t altitude_mode, bool tessellate);
// The label size code of a label scale (bounds inclusive): 0, 1, 2, 4, 6, 8.
KELOVIEW_API int32_t label_size_code(float scale);

}  // namespace Kelo::KML
