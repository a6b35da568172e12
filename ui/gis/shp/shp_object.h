#pragma once
// The records of a Shapefile layer: one object per accepted shape record,
// holding its raw coordinates as read and its dBASE record converted into
// zero-terminated values.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "kernel/data/view3d.h"
#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/value_types.h"
#include "kernel/geo/latlon.h"
#include "kernel/geo/latlon_line.h"
#include "ui/graph/shape_item.h"
#include "ui/keloview_export.h"

namespace Kelo::SHP {

// Shape types of the main file.
enum ShapeType : int32_t {
  shape_null = 0,
  shape_point = 1,
  shape_polyline = 3,
  shape_polygon = 5,
  shape_multipoint = 8,
  shape_pointz = 11,
  shape_polylinez = 13,
  shape_polygonz = 15,
  shape_multipointz = 18,
  shape_pointm = 21,
  shape_polylinem = 23,
  shape_polygonm = 25,
  shape_multipointm = 28,
  shape_multipatch = 31,
};

// One dBASE field descriptor.
struct FieldDesc {
  char name[12] = {};      // 11 characters and a terminating zero, trailing spaces cut
  char type = 0;           // 'C', 'N', 'F', 'L', 'D' or any other letter, as stored
  uint8_t length = 0;
  uint8_t decimal_count = 0;
  int32_t offset = 0;      // of the value in a converted record
};

struct latlon_line_bounds {
  latlon_line_t line;
  latlon_range bounds;
  void clear() {
    line.clear();
    bounds = latlon_range();
  }
};

struct latlonalt_line_bounds {
  latlonalt_line_t line;
  latlon_range bounds;
  void clear() {
    line.clear();
    bounds = latlon_range();
  }
  void reverse();
};

class CShapeParams;
}  // namespace Kelo::SHP

namespace Kelo {
struct gls_hittest_info;
class glshape;
}  // namespace Kelo

namespace Kelo::SHP {

using highlight_map = std::multimap<int32_t, intrusive_ptr<glshape>>;

class KELOVIEW_API Object : public CKeloShapeItemImpl {
 public:
  // Reads the record content that follows the shape type; `size` is what the
  // record holds. False drops the record.
  virtual bool load(const uint8_t* content, size_t size) = 0;
  // Converts the raw coordinates through the parameters' converter and keeps
  // the record's style key.
  virtual void convert(const CShapeParams& params) = 0;
  // Converts, then adds the record to the parameters' drawables.
  virtual void create_shape(CShapeParams& params) = 0;
  // Whether the query hits the record (never when it is hidden).
  virtual bool hittest(const gls_hittest_info& info, const intrusive_ptr<view3d>& view) const = 0;
  // Adds the record's highlight shapes under its index.
  virtual void highlight(highlight_map& shapes, int32_t index, const color_4<unsigned char>& color, int width,
                         const CShapeParams& params) const = 0;
  // Widens the range by the converted geometry; an invalid range (minimum
  // above maximum) is replaced by the first bounds.
  virtual void update_bounds(latlon_range& range) const = 0;
  virtual int32_t shape_type() const = 0;

  // The raw dBASE record becomes zero-terminated, trimmed values at the
  // fields' offsets.
  void set_recdata(const std::vector<FieldDesc>& fields, const char* raw, size_t length);
  const char* recdata() const { return m_record.data(); }
  size_t recdata_size() const { return m_record.size(); }
  // The value of a field, or "" when the object has no record.
  const char* value(const FieldDesc& field) const;

  void update_visible(bool visible, const void* key) {
    if (m_style_key == key) m_visible = visible;
  }
  bool visible() const { return m_visible; }
  void set_visible_flag(bool visible) { m_visible = visible; }
  const void* style_key() const { return m_style_key; }

 protected:
  const void* m_style_key = nullptr;
  std::vector<char> m_record;
  bool m_visible = true;
};

class KELOVIEW_API CPoint : public Object {
 public:
  bool load(const uint8_t* content, size_t size) override;
  void convert(const CShapeParams& params) override;
  void create_shape(CShapeParams& params) override;
  bool hittest(const gls_hittest_info& info, const intrusive_ptr<view3d>& view) const override;
  void highlight(highlight_map& shapes, int32_t index, const color_4<unsigned char>& color, int width,
                 const CShapeParams& params) const override;
  void update_bounds(latlon_range& range) const override;
  int32_t shape_type() const override { return shape_point; }
  const char16_t* TagName() const override { return u"Point"; }

  void set_color(const color_4<unsigned char>& c) {
    m_color = c;
    m_has_color = true;
  }
  void clear_color() { m_has_color = false; }
  bool has_color() const { return m_has_color; }
  const color_4<unsigned char>& color() const { return m_color; }

  point_2<double> point{0, 0};
  latlon bl;
  int marker_size = 0;

 private:
  color_4<unsigned char> m_color{0, 0, 0, 0};
  bool m_has_color = false;
};

class KELOVIEW_API CPolyLine : public Object {
 public:
  bool load(const uint8_t* content, size_t size) override;
  void convert(const CShapeParams& params) override;
  void create_shape(CShapeParams& params) override;
  bool hittest(const gls_hittest_info& info, const intrusive_ptr<view3d>& view) const override;
  void highlight(highlight_map& shapes, int32_t index, const color_4<unsigned char>& color, int width,
                 const CShapeParams& params) const override;
  void update_bounds(latlon_range& range) const override;
  int32_t shape_type() const override { return shape_polyline; }
  const char16_t* TagName() const override { return u"PolyLine"; }

  std::vector<std::vector<point_2<double>>> parts;
  std::vector<latlon_line_bounds> lines;
};

class KELOVIEW_API CPolyLineZ : public Object {
 public:
  bool load(const uint8_t* content, size_t size) override;
  void convert(const CShapeParams& params) override;
  void create_shape(CShapeParams& params) override;
  bool hittest(const gls_hittest_info& info, const intrusive_ptr<view3d>& view) const override;
  void highlight(highlight_map& shapes, int32_t index, const color_4<unsigned char>& color, int width,
                 const CShapeParams& params) const override;
  void update_bounds(latlon_range& range) const override;
  int32_t shape_type() const override { return shape_polylinez; }
  const char16_t* TagName() const override { return u"PolyLineZ"; }
  // Some part of at least 2 points has a z that is not 0 (NaN counts).
  bool is_3d() const;

  std::vector<std::vector<point_3<double>>> parts;
  std::vector<latlonalt_line_bounds> lines;
};

class KELOVIEW_API CPolygon : public Object {
 public:
  bool load(const uint8_t* content, size_t size) override;
  void convert(const CShapeParams& params) override;
  void create_shape(CShapeParams& params) override;
  bool hittest(const gls_hittest_info& info, const intrusive_ptr<view3d>& view) const override;
  void highlight(highlight_map& shapes, int32_t index, const color_4<unsigned char>& color, int width,
                 const CShapeParams& params) const override;
  void update_bounds(latlon_range& range) const override;
  int32_t shape_type() const override { return shape_polygon; }
  const char16_t* TagName() const override { return u"Polygon"; }

  std::vector<std::vector<point_2<double>>> polygons;
  latlon_line_bounds outer;
  std::vector<latlon_line_bounds> inners;
  bool filled = false;
};

class KELOVIEW_API CPolygonZ : public Object {
 public:
  bool load(const uint8_t* content, size_t size) override;
  void convert(const CShapeParams& params) override;
  void create_shape(CShapeParams& params) override;
  bool hittest(const gls_hittest_info& info, const intrusive_ptr<view3d>& view) const override;
  void highlight(highlight_map& shapes, int32_t index, const color_4<unsigned char>& color, int width,
                 const CShapeParams& params) const override;
  void update_bounds(latlon_range& range) const override;
  int32_t shape_type() const override { return shape_polygonz; }
  const char16_t* TagName() const override { return u"PolygonZ"; }

  std::vector<std::vector<point_3<double>>> polygons;
  latlonalt_line_bounds outer;
  std::vector<latlonalt_line_bounds> inners;
};

// The ring that is drawn as the outside of a polygon: the largest by plane
// area among those with at least `min_points` points (the earlier on a tie);
// -1 when none has that many.
KELOVIEW_API int outer_ring_index(const std::vector<std::vector<point_2<double>>>& rings, size_t min_points);
KELOVIEW_API int outer_ring_index(const std::vector<std::vector<point_3<double>>>& rings, size_t min_points);

// The object for a shape type, or null for the types that are not read.
KELOVIEW_API Object* create_object(int32_t shape_type);

}  // namespace Kelo::SHP
