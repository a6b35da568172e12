#pragma once
// The single-purpose drawables: point sets, 3-D lines, coloured point
// clouds, highlight lines and polygons, icons and coloured segments.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "draw/glshape.h"
#include "draw/gls_markers.h"
#include "kernel/geo/latlon.h"
#include "kernel/geo/latlon_line.h"
#include "kernel/xml/xml_value_forms.h"

namespace Kelo {

class image_buffer;

// Markers at points, each with its own style record.
class KELODRAW_API gls_compound_points : public glshape {
 public:
  struct point_item {
    latlonalt position;
    __gls_compound_point_style style;
  };
  bool create(glsRenderOrder order);
  bool add_point(const latlonalt& position, const __gls_compound_point_style& style);
  // The style of every point whose identity is the record's (null: all).
  bool set_style(const __gls_compound_point_style& style);
  bool set_item_visible(const void* key, bool visible);
  bool finish(view3d* view);
  const std::vector<point_item>& get_points() const { return m_points; }
  // Visible points sharing a style as one item (draw/gls_drawables_geometry.cpp).
  void geometry(std::vector<draw::overlay_item>& out) const override;

 private:
  std::vector<point_item> m_points;
};

// Lines and polygons with altitudes.
class KELODRAW_API gls_polylines3d : public glshape {
 public:
  struct polyline_item {
    latlonalt_line_t line;
    __gls_compound_line_style style;
  };
  struct polygon_item {
    latlonalt_line_t outer;
    std::vector<latlonalt_line_t> holes;
    __gls_compound_fill_style style;
  };
  bool create(glsRenderOrder order);
  bool add_polyline(const latlonalt_line_t& line, const __gls_compound_line_style& style);
  bool add_polygon(const latlonalt_line_t& outer, const std::vector<latlonalt_line_t>& holes,
                   const __gls_compound_fill_style& style);
  bool set_linestyle(const void* key, const shape_line_style& style);
  bool set_fillstyle(const void* key, const shape_fill_style& style);
  bool set_item_visible(const void* key, bool visible);
  bool finish(view3d* view);
  const std::vector<polyline_item>& get_polylines() const { return m_lines; }
  const std::vector<polygon_item>& get_polygons() const { return m_polygons; }
  void geometry(std::vector<draw::overlay_item>& out) const override;

 private:
  std::vector<polyline_item> m_lines;
  std::vector<polygon_item> m_polygons;
};

// Coloured points with altitudes.
class KELODRAW_API gls_point3d : public glshape {
 public:
  struct point_item {
    latlonalt position;
    color_4<unsigned char> color;
  };
  bool create();
  void reserve(size_t count);
  void add_point(const latlonalt& position, const color_4<unsigned char>& color);
  bool finish(view3d* view);
  const std::vector<point_item>& get_points() const { return m_points; }
  // Dots grouped by colour.
  void geometry(std::vector<draw::overlay_item>& out) const override;

 private:
  std::vector<point_item> m_points;
};

// One line, as used for highlights.
class KELODRAW_API gls_polyline : public glshape {
 public:
  bool create(bool three_d, glsRenderOrder order);
  bool set_line(view3d* view, const latlon_line_t& line);
  void set_width(float width);
  void set_simplify(bool simplify);
  // A closed line joins its last point to its first.
  void set_close(bool closed);
  void set_linestyle(const shape_line_style& style);
  // Takes every point out; the drawable stays in its view.
  void clear();
  const latlon_line_t& line() const { return m_line; }
  bool closed() const { return m_closed; }
  const shape_line_style& linestyle() const { return m_style; }
  // Walls down to the ground under the line (draw/gls_polyline_edit.cpp).
  void set_extrude(bool extrude);
  bool is_extruded() const { return m_extrude; }
  // Appends one point to the line shown in the view.
  bool add(view3d* view, const latlon& point);
  float width() const { return m_width; }
  // Draped on the ground in the colour set last (set_color or the line
  // style's).
  void geometry(std::vector<draw::overlay_item>& out) const override;

 private:
  latlon_line_t m_line;
  float m_width = 1;
  bool m_closed = false;
  shape_line_style m_style{0, 1, {0, 0, 0, 255}};
  bool m_extrude = false;
};

// One filled polygon, as used for highlights.
class KELODRAW_API gls_polygon : public glshape {
 public:
  bool create(bool three_d);
  bool set_points(const latlon_line_t& ring);
  void set_width(float width);
  void set_fillstyle(const shape_fill_style& style);
  const latlon_line_t& points() const { return m_ring; }
  // The fill in its style, the outline in the colour and width set.
  void geometry(std::vector<draw::overlay_item>& out) const override;

 private:
  latlon_line_t m_ring;
  shape_fill_style m_fill{0, 0, {0, 0, 0, 0}};
  float m_width = 1;
};

// One icon at a position: a picture (its bottom-left corner at the pixel
// offset from the position, y up) and a text beside it on a box of its
// background colour. Either may be missing.
class KELODRAW_API gls_icon : public glshape {
 public:
  bool create(const latlonalt& position, const point2i& offset);
  // Moves the icon and shows it in that view until detached.
  bool set_position(view3d* view, const latlonalt& position);
  // Shows the icon in that view until detached.
  bool finish(view3d* view);
  // An empty picture takes the picture away; false for one this cannot read.
  bool set_image(const image_buffer& image);
  void set_text(const std::u16string& text);
  void set_text_color(float red, float green, float blue, float alpha);
  void set_background_color(float red, float green, float blue, float alpha);
  // The text's left end, centred on it, as a pixel offset from the position
  // (y up).
  void set_text_offset(const point2i& offset);

  const latlonalt& position() const { return m_position; }
  const point2i& offset() const { return m_offset; }
  bool has_image() const { return m_picture != nullptr; }
  const std::u16string& text() const { return m_text; }
  const std::array<float, 4>& text_color() const { return m_textColour; }
  const std::array<float, 4>& background_color() const { return m_background; }
  void geometry(std::vector<draw::overlay_item>& out) const override;

 private:
  latlonalt m_position{0, 0, 0};
  point2i m_offset{0, 0};
  point2i m_textOffset{0, 0};
  std::shared_ptr<const draw::overlay_image> m_picture;
  std::u16string m_text;
  std::array<float, 4> m_textColour{1, 1, 1, 1};
  std::array<float, 4> m_background{0, 0, 0, 0};
};

// Line segments on the ground with a colour at each end (0xAABBGGRR); a
// segment whose ends differ changes colour at its middle.
class KELODRAW_API gls_colored_linesegs : public glshape {
 public:
  struct segment {
    latloncolor from, to;
  };
  // Starts empty; segments are added one by one.
  bool create();
  // Two points a segment: the first to the second, the third to the fourth, ...
  bool create(const latloncolor_line_t& line);
  void set_width(float width);
  float width() const { return m_width; }
  // Adds a segment and shows the line in that view until detached.
  bool add_segment(view3d* view, const latloncolor& from, const latloncolor& to);
  const std::vector<segment>& segments() const { return m_segments; }
  // Runs of joined segments of one colour as one line each.
  void geometry(std::vector<draw::overlay_item>& out) const override;

 private:
  std::vector<segment> m_segments;
  float m_width = 1;
};

// A marker at one position (created with its render order and size, placed
// with set_point), and the static highlight markers.
class KELODRAW_API gls_point : public gls_colored_marker_base {
 public:
  bool create(glsRenderOrder order, int32_t size);
  bool set_point(view3d* view, const latlonalt& position);
  const latlonalt& point() const { return m_point; }
  int32_t size() const { return m_size; }
  // A new marker of that render order (draw/gls_point.cpp); placed on the
  // ground by a plain position.
  static intrusive_ptr<gls_point> create(glsRenderOrder order);
  bool set_point(view3d* view, const latlon& position);
  // Takes the marker away and leaves the view.
  void clear();
  bool has_point() const { return m_has_point; }
  glsRenderOrder render_order() const { return m_order; }
  void geometry(std::vector<draw::overlay_item>& out) const override;

  // A marker drawn around a position until the returned shape is released
  // or detached.
  static intrusive_ptr<glshape> create_highlight(view3d* view, const latlonalt& position, int32_t size,
                                                 const color_4<unsigned char>& color, float width);
  static intrusive_ptr<glshape> create_highlight(view3d* view, const latlon& position, int32_t size,
                                                 const color_4<unsigned char>& color, float width) {
    return create_highlight(view, latlonalt(position, 0.0), size, color, width);
  }

 private:
  latlonalt m_point{0, 0, 0};
  int32_t m_size = 0;
  bool m_has_point = false;
  glsRenderOrder m_order = gls_render_order_0;
};

}  // namespace Kelo
