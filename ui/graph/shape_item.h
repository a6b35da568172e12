#pragma once
// Kelo::CKeloShapeItemImpl: the base of every item that is drawn, shown and
// hidden in a tree (KML objects, Shapefile layers, point data). The base
// answers no icon, no geometry type and colour, not visible, not radio.
#include <cstdint>

#include "ui/keloview_export.h"
#include "ui/property/property_item.h"

namespace Kelo {

// Geometry kinds of shape items, with the glyph a tree paints for each.
enum GeometryType : int32_t {
  GeometryPoint = 0,    // none: such items show an icon
  GeometryLine = 1,     // open line with a dot on each vertex
  GeometryPolygon = 2,  // filled polygon
  GeometryRing = 3,     // closed outline with a dot on each vertex
  GeometryEmpty = 4,    // none: a collection without members
  GeometryDot = 5,      // one filled circle (points drawn as dots)
  // The same kinds by the names of the KML and Shapefile items.
  geometry_point = GeometryPoint,
  geometry_line_string = GeometryLine,
  geometry_polygon = GeometryPolygon,
  geometry_linear_ring = GeometryRing,
  geometry_multi_geometry = GeometryEmpty,
  geometry_point_marker = GeometryDot,
};

// Image-list indices of tree items (-1: no image): document open and
// closed, folder open and closed, multi-geometry and Shapefile layer, point,
// line string, polygon, linear ring, point data.
struct IconIndices {
  int32_t index[10];
};

class KELOVIEW_API CKeloShapeItemImpl : public CKeloPropertyItemImpl {
 public:
  ~CKeloShapeItemImpl() override;

  virtual bool IconImageIndex(bool open, const IconIndices& indices, int& index) const;
  // The colour as a Windows RGB value (red in the lowest byte).
  virtual bool GeometryTypeAndColor(GeometryType& type, uint32_t& color) const;
  virtual bool IsVisible() const;
  virtual bool IsRadio() const;
  virtual void UpdateVisible(bool visible);

 protected:
  CKeloShapeItemImpl() = default;
  explicit CKeloShapeItemImpl(const CKeloString& tag_name) : CKeloPropertyItemImpl(tag_name) {}
};

}  // namespace Kelo
