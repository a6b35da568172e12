// Drawing, picking and highlighting of a Shapefile layer's records through
// the drawing library's drawables.
#include <cmath>

#include "ui/gis/shp/shp_shape.h"

namespace Kelo::SHP {

namespace {

// 15 / 3600 of a degree times pi / 180, about 460 m along a meridian. Shape::lookat uses it as a
// margin.
constexpr double fifteen_seconds = 7.27220521664304e-5;  // radians

__gls_compound_line_style line_record(const ParticularStyle& s, const CShapeParams& params, bool visible) {
  __gls_compound_line_style r{};
  r.line_kind = s.line_style;
  r.line_width = s.line_width;
  r.line_color = s.line_color;
  r.fill_kind = s.fill_code_a;
  r.fill_pattern = s.fill_code_b;
  r.fill_color = s.fill_color;
  // Only fit mode 0 gives altitude mode 1. CShapeParams starts with fit mode 1, so the mode is 0
  // unless the layer's init changes it.
  r.altitude_mode = params.fit_mode == 0 ? 1 : 0;
  r.key = s.key;
  r.closed = 0;
  r.option1 = 1;
  r.extrude = 0;
  r.visible = visible;
  r.lod = glLOD();
  return r;
}

// Carries the same style values as line_record, but switches on both outline and fill, so one
// record describes a ring's edge and its interior.
__gls_compound_fill_style fill_record(const ParticularStyle& s, const CShapeParams& params, bool visible) {
  __gls_compound_fill_style r{};
  r.line_kind = s.line_style;
  r.line_width = s.line_width;
  r.line_color = s.line_color;
  r.fill_kind = s.fill_code_a;
  r.fill_pattern = s.fill_code_b;
  r.fill_color = s.fill_color;
  r.altitude_mode = params.fit_mode == 0 ? 1 : 0;
  r.key = s.key;
  r.option1 = 1;
  r.extrude = 0;
  r.visible = visible;
  r.outline = 1;
  r.fill = 1;
  r.lod = glLOD();
  return r;
}

// The key is a parameter of its own because CPoint passes its style key while
// Shape::update_point_style passes null.
__gls_compound_point_style point_record(const void* key, const color_4<unsigned char>& color,
                                        const color_4<unsigned char>& frame, int type, int size, bool visible) {
  __gls_compound_point_style r{};
  r.key = key;
  r.color = color;
  r.frame_color = frame;
  r.marker_type = type;
  r.marker_size = size;
  r.color2 = color;
  r.color3 = color;
  r.option2 = 2;
  r.visible = visible;
  return r;
}

// Maps bytes to the range 0 to 1: 255 becomes 1.0 and 51 becomes 0.2.
void set_color(glshape& shape, const color_4<unsigned char>& c) {
  shape.set_color(c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, c.alpha / 255.0f);
}

// Tests a cheap bounding box before measuring the distance to the line. The box is a copy grown by
// the tolerance, since a hit may lie just outside the line's own bounds. With `closed` the stretch
// from the last point back to the first counts too.
bool near_line(const latlon_line_bounds& l, const gls_hittest_info& info, bool closed) {
  latlon_range box = l.bounds;
  box.inflate(info.tolerance, info.tolerance);
  if (!box.contains_close(info.position)) return false;
  latlon_position where;
  return l.line.distance(info.position, where, closed) < info.tolerance;
}

// The bounds test comes first so that the point-in-ring test runs only for positions that can be
// inside.
bool inside(const latlon_line_bounds& l, const latlon& p) { return l.bounds.contains_close(p) && l.line.contains(p); }

}  // namespace

// ---- records ----

void CPoint::create_shape(CShapeParams& params) {
  // The conversion must come first: it sets the position and the style key that are used below.
  convert(params);
  const ParticularStyle& s = params.style_of(*this);
  // A colour set on the point itself wins over the style's colour; frame, type and size still come
  // from the style.
  const color_4<unsigned char> colour = m_has_color ? m_color : s.point_color;
  params.points->add_point(latlonalt(bl.lat, bl.lon, 0),
                           point_record(m_style_key, colour, s.point_frame_color, s.marker_type, s.marker_size, m_visible));
}

bool CPoint::hittest(const gls_hittest_info& info, const intrusive_ptr<view3d>&) const {
  if (!m_visible) return false;
  // The marker's square: the view stands the query's tolerance for the
  // pixels around the marker.
  return std::fabs(info.position.lat - bl.lat) <= info.tolerance &&
         std::fabs(info.position.lon - bl.lon) <= info.tolerance;
}

// Relies on the position and marker size left by the last conversion and does not convert again,
// so the record must have been converted before.
void CPoint::highlight(highlight_map& shapes, int32_t index, const color_4<unsigned char>& color, int width,
                       const CShapeParams& params) const {
  view3d* view = params.view ? params.view->get() : nullptr;
  shapes.emplace(index, gls_point::create_highlight(view, latlonalt(bl.lat, bl.lon, 0), marker_size, color, float(width)));
}

void CPolyLine::create_shape(CShapeParams& params) {
  convert(params);
  // One record serves all parts, so the whole polyline shares one style key and one visible flag.
  const __gls_compound_line_style record = line_record(params.style_of(*this), params, m_visible);
  for (const auto& l : lines) params.compound->add_polyline(l.line, record);
}

bool CPolyLine::hittest(const gls_hittest_info& info, const intrusive_ptr<view3d>&) const {
  if (!m_visible) return false;
  for (const auto& l : lines)
    if (near_line(l, info, false)) return true;
  return false;
}

void CPolyLine::highlight(highlight_map& shapes, int32_t index, const color_4<unsigned char>& color, int width,
                          const CShapeParams& params) const {
  view3d* view = params.view ? params.view->get() : nullptr;
  const int line_width = params.style_of(*this).line_width;
  for (const auto& l : lines) {
    intrusive_ptr<gls_polyline> shape(new gls_polyline);
    shape->create(false, gls_render_order_0);
    shape->set_line(view, l.line);
    set_color(*shape, color);
    // The highlight is wider than the line by `width`: a line of width 2 highlighted with 4 is
    // drawn with 6.
    shape->set_width(float(width + line_width));
    shape->set_simplify(true);
    // Each part is a separate entry under the same index. The multimap allows this, and
    // Shape::highlight removes them together.
    shapes.emplace(index, shape);
  }
}

void CPolyLineZ::create_shape(CShapeParams& params) {
  convert(params);
  const __gls_compound_line_style record = line_record(params.style_of(*this), params, m_visible);
  // Decided once for the record: a single z other than 0 in a drawable part sends all its parts to
  // the 3D polylines, while a flat record joins the compound like a CPolyLine.
  const bool three_d = is_3d();
  for (const auto& l : lines) {
    if (three_d) params.polylines->add_polyline(l.line, record);
    else params.compound->add_polyline(l.line, record);
  }
}

// Reports no hit, so Shape::hittest passes over these records and goes on to the next one.
bool CPolyLineZ::hittest(const gls_hittest_info&, const intrusive_ptr<view3d>&) const { return false; }

void CPolyLineZ::highlight(highlight_map&, int32_t, const color_4<unsigned char>&, int, const CShapeParams&) const {}

void CPolygon::create_shape(CShapeParams& params) {
  convert(params);
  // The outer ring is empty after conversion when no ring has 4 points; the record then adds
  // nothing to the drawables.
  if (outer.line.empty()) return;
  std::vector<latlon_line_t> holes;
  holes.reserve(inners.size());
  for (const auto& i : inners) holes.push_back(i.line);
  params.compound->add_polygon(outer.line, holes, fill_record(params.style_of(*this), params, m_visible));
}

bool CPolygon::hittest(const gls_hittest_info& info, const intrusive_ptr<view3d>&) const {
  if (!m_visible || outer.line.empty()) return false;
  // Without a fill only the outlines can be hit, those of the holes included; a position in the
  // middle of the polygon misses.
  if (!filled) {
    if (near_line(outer, info, true)) return true;
    for (const auto& i : inners)
      if (near_line(i, info, true)) return true;
    return false;
  }
  // With a fill the position must lie inside the outer ring and outside each hole.
  if (!inside(outer, info.position)) return false;
  for (const auto& i : inners)
    if (inside(i, info.position)) return false;
  return true;
}

void CPolygon::highlight(highlight_map& shapes, int32_t index, const color_4<unsigned char>& color, int width,
                         const CShapeParams& params) const {
  if (outer.line.empty()) return;
  intrusive_ptr<gls_polygon> shape(new gls_polygon);
  shape->create(false);
  shape->set_points(outer.line);
  shape->set_width(float(width + params.style_of(*this).line_width));
  set_color(*shape, color);
  shape->set_fillstyle({1, 0, {0, 0, 0, 0}});
  shapes.emplace(index, shape);
}

// Goes to the 3D polylines whatever its z values are; unlike CPolyLineZ there is no flat case.
void CPolygonZ::create_shape(CShapeParams& params) {
  convert(params);
  if (outer.line.empty()) return;
  std::vector<latlonalt_line_t> holes;
  holes.reserve(inners.size());
  for (const auto& i : inners) holes.push_back(i.line);
  params.polylines->add_polygon(outer.line, holes, fill_record(params.style_of(*this), params, m_visible));
}

bool CPolygonZ::hittest(const gls_hittest_info&, const intrusive_ptr<view3d>&) const { return false; }

void CPolygonZ::highlight(highlight_map&, int32_t, const color_4<unsigned char>&, int, const CShapeParams&) const {}

// ---- the layer ----

void Shape::create_shape(const intrusive_ptr<view3d>& view) {
  intrusive_ptr<gls_compound> compound(new gls_compound);
  intrusive_ptr<gls_compound_points> points(new gls_compound_points);
  intrusive_ptr<gls_polylines3d> polylines(new gls_polylines3d);
  compound->create(gls_render_order_0);
  points->create(gls_render_order_2);
  polylines->create(gls_render_order_0);
  CShapeParams params;
  params.compound = compound.get();
  params.points = points.get();
  params.polylines = polylines.get();
  // The converter must know the layer's coordinate system before the loop, because each record
  // converts its raw coordinates as it is added.
  params.converter.init(m_cs, true);
  init(params);
  for (const auto& object : m_objects) object->create_shape(params);
  compound->finish(view.get(), false);
  points->finish(view.get());
  polylines->finish(view.get());
  // Detaches the previous drawables, which the members still hold at this point. After the
  // assignments below it would detach the new ones instead.
  detach();
  m_shape = compound;
  m_points = points;
  m_polylines = polylines;
}

bool Shape::lookat(const intrusive_ptr<view3d>& view, bool animate) const {
  latlon_range range;
  if (!get_bounds(range) || !view) return false;
  // An empty range has no extent to fit, so it is widened by 15 seconds in each direction.
  if (range.empty()) range.inflate(fifteen_seconds, fifteen_seconds);
  return view->move_range(range, view3d::fit_factor, animate, true, -2);
}

int Shape::hittest(const intrusive_ptr<view3d>& view, const gls_hittest_info& info) const {
  if (!m_visible) return -1;
  // The first hit in record order wins: if records 2 and 5 both lie under the position, the result
  // is 2.
  for (size_t i = 0; i < m_objects.size(); ++i)
    if (m_objects[i]->hittest(info, view)) return int(i);
  return -1;
}

bool Shape::highlight(const intrusive_ptr<view3d>& view, int index, bool on, const color_4<unsigned char>& color,
                      int width) {
  if (index < 0 || index >= record_count()) return false;
  if (!on) {
    // Erasing by key drops the shapes of all parts of the record. Switching off a record that is
    // not highlighted changes nothing and still succeeds.
    m_highlights.erase(index);
    return true;
  }
  // Without this check a second call would add another set of shapes under the same index.
  if (is_highlighted(index)) return true;
  // The drawable pointers stay null here, so a record's highlight may use only the converter, the
  // styles and the view.
  CShapeParams params;
  params.converter.init(m_cs, true);
  params.view = &view;
  init(params);
  m_objects[size_t(index)]->highlight(m_highlights, index, color, width, params);
  return true;
}

// The members keep their pointers afterwards. They are null until create_shape has run, hence the
// checks.
void Shape::detach() {
  if (m_shape) m_shape->detach();
  if (m_points) m_points->detach();
  if (m_polylines) m_polylines->detach();
}

void Shape::update_point_style() {
  if (m_points)
    m_points->set_style(point_record(nullptr, *m_point_color, m_point_frame_color, m_point_marker_type,
                                     m_point_marker_size, true));
}

}  // namespace Kelo::SHP
