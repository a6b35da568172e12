#pragma once
// Kelo::CKeloShapeItemImpl: the base of every item that is drawn, shown and
// hidden in a tree (KML objects, Shapefile layers, point data). The base
// answers no icon, no geometry type and colour, not visible, not radio.
#include <cstdint>

#include "ui/keloview_export.h"
#include "ui/property/property_item.h"

namespace Kelo {

// Geometry kinds of shape items.
enum GeometryType : int32_t {
  geometry_point = 0,
  geometry_line_string = 1,
  geometry_polygon = 2,
  geometry_linear_ring = 3,
  geometry_multi_geometry = 4,  // without parts
  geometry_point_marker = 5,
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
};

}  // namespace Kelo
