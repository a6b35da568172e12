/*
 * Implements the simpler drawables: point sets, 3D lines and polygons, point clouds, a single
 * line, polygon, icon or point, coloured segments and a highlight marker. The setters store their
 * arguments and write them to the drawable's log. A drawable reaches a view through attach(),
 * called from finish() or from whichever setter takes the view. The keyed classes edit their items
 * in place through one shared helper and then call changed().
 */
#include "draw/gls_drawables.h"

#include <algorithm>
#include <cstdio>

#include "draw/describe.h"
#include "draw/gls_geometry.h"
#include "kernel/imaging/image_buffer.h"

namespace Kelo {
namespace {

// Runs fn on each item filed under the key, or on all items when the key is null. The items are
// passed by reference, so fn edits them in place. It reports nothing about matches, which is why
// the keyed setters return true even when none is found.
template <class Items, class Fn>
void for_key(Items& items, const void* key, Fn fn) {
  for (auto& i : items)
    if (!key || i.style.key == key) fn(i);
}

// Logs the view's address and does not look into the view, so a null view can be logged too.
std::string view_arg(view3d* view) { return draw::arg(static_cast<const void*>(view)); }

// A highlight marker: the drawable itself carries its arguments in the log.
// Drawn as a square frame around the position.
class highlight_point : public glshape {
 public:
  // Fills the fields before attaching, so the marker already has its position, size and colour
  // when the view gets to know it.
  void start(view3d* view, const latlonalt& position, int32_t size, const color_4<unsigned char>& color,
             float width) {
    m_position = position;
    m_size = size;
    m_frame = draw::overlay_colour(color);
    attach(view);
    m_log.add("create_highlight", view_arg(view) + " " + draw::describe(position) + " " + std::to_string(size) +
                                      " " + draw::describe(color) + " " + draw::arg(width));
  }
  // Gives one point item whose inside is fully transparent, so just the frame shows and what lies
  // under the marker stays visible.
  void geometry(std::vector<draw::overlay_item>& out) const override {
    draw::overlay_item marker;
    marker.kind = draw::overlay_item::points;
    marker.positions = {m_position};
    marker.marker = 0;
    marker.colour = {0, 0, 0, 0};
    marker.frame = m_frame;
    // Keeps tiny markers visible: a size of 0 or 2 is drawn as 4, while 12 stays 12. The log still
    // shows the size that was asked for.
    marker.width = float(std::max(m_size, 4));
    out.push_back(std::move(marker));
  }

 private:
  latlonalt m_position{0, 0, 0};
  int32_t m_size = 0;
  std::array<float, 4> m_frame{0, 0, 0, 0};
};

}  // namespace

bool gls_compound_points::create(glsRenderOrder order) {
  m_log.add("create", std::to_string(int(order)));
  return true;
}

// Points are not merged by key; adding twice under one key gives two points that later change
// together.
bool gls_compound_points::add_point(const latlonalt& position, const __gls_compound_point_style& style) {
  m_points.push_back({position, style});
  m_log.add("add_point", draw::describe(position) + " " + draw::describe(style));
  return true;
}

// The key inside the style chooses the points, and the rest of the record replaces theirs. That
// includes the visible flag, so a point hidden earlier takes the new style's visibility.
bool gls_compound_points::set_style(const __gls_compound_point_style& style) {
  m_log.add("set_style", draw::describe(style));
  for_key(m_points, style.key, [&](point_item& p) {
    // Each point's own key is saved across the assignment. With points A and B and a style whose
    // key is null, both take the new look and still answer to A and B; without this step both
    // would end up with a null key.
    const void* key = p.style.key;
    p.style = style;
    p.style.key = key;
  });
  changed();
  return true;
}

bool gls_compound_points::set_item_visible(const void* key, bool visible) {
  m_log.add("set_item_visible", draw::arg(key) + " " + std::to_string(int(visible)));
  for_key(m_points, key, [&](point_item& p) { p.style.visible = visible; });
  changed();
  return true;
}

bool gls_compound_points::finish(view3d* view) {
  attach(view);
  m_log.add("finish", view_arg(view));
  return true;
}

bool gls_polylines3d::create(glsRenderOrder order) {
  m_log.add("create", std::to_string(int(order)));
  return true;
}

// Copies the line and its style, so the caller may reuse or change both afterwards.
bool gls_polylines3d::add_polyline(const latlonalt_line_t& line, const __gls_compound_line_style& style) {
  m_lines.push_back({line, style});
  m_log.add("add_polyline", "points=" + std::to_string(line.size()) + " " + draw::describe(style));
  return true;
}

bool gls_polylines3d::add_polygon(const latlonalt_line_t& outer, const std::vector<latlonalt_line_t>& holes,
                                  const __gls_compound_fill_style& style) {
  m_polygons.push_back({outer, holes, style});
  m_log.add("add_polygon", "points=" + std::to_string(outer.size()) + " holes=" + std::to_string(holes.size()) +
                               " " + draw::describe(style));
  return true;
}

// One generic lambda serves lines and polygons, which works because both style records name their
// line fields alike. Renaming a field in one of them breaks the build here.
bool gls_polylines3d::set_linestyle(const void* key, const shape_line_style& style) {
  m_log.add("set_linestyle", draw::arg(key) + " " + draw::describe(style));
  auto apply = [&](auto& i) {
    i.style.line_kind = style.code1;
    i.style.line_width = style.code2;
    i.style.line_color = style.color;
  };
  for_key(m_lines, key, apply);
  for_key(m_polygons, key, apply);
  changed();
  return true;
}

bool gls_polylines3d::set_fillstyle(const void* key, const shape_fill_style& style) {
  m_log.add("set_fillstyle", draw::arg(key) + " " + draw::describe(style));
  auto apply = [&](auto& i) {
    i.style.fill_kind = style.code1;
    i.style.fill_pattern = style.code2;
    i.style.fill_color = style.color;
  };
  for_key(m_lines, key, apply);
  for_key(m_polygons, key, apply);
  changed();
  return true;
}

// Only the flag changes; the item keeps its geometry and style, so showing it again needs no new
// add.
bool gls_polylines3d::set_item_visible(const void* key, bool visible) {
  m_log.add("set_item_visible", draw::arg(key) + " " + std::to_string(int(visible)));
  auto apply = [&](auto& i) { i.style.visible = visible; };
  for_key(m_lines, key, apply);
  for_key(m_polygons, key, apply);
  changed();
  return true;
}

bool gls_polylines3d::finish(view3d* view) {
  attach(view);
  m_log.add("finish", view_arg(view));
  return true;
}

bool gls_point3d::create() {
  m_log.add("create");
  return true;
}

// Makes room for the expected number of points so that adding them does not reallocate. It adds no
// points and sets no limit.
void gls_point3d::reserve(size_t count) {
  m_points.reserve(count);
  m_log.add("reserve", std::to_string(count));
}

void gls_point3d::add_point(const latlonalt& position, const color_4<unsigned char>& color) {
  // Point clouds are large: the points are kept, not logged one by one.
  m_points.push_back({position, color});
  // With no log entry for the point, the log is told of the change by this call instead.
  m_log.mark_changed();
}

// Logs the total count, since the single points left no entries of their own.
bool gls_point3d::finish(view3d* view) {
  attach(view);
  m_log.add("finish", view_arg(view) + " points=" + std::to_string(m_points.size()));
  return true;
}

bool gls_polyline::create(bool three_d, glsRenderOrder order) {
  m_log.add("create", std::to_string(int(three_d)) + " " + std::to_string(int(order)));
  return true;
}

// Replaces any earlier points instead of adding to them; width, style and closing stay as set.
bool gls_polyline::set_line(view3d* view, const latlon_line_t& line) {
  attach(view);
  m_line = line;
  m_log.add("set_line", view_arg(view) + " points=" + std::to_string(line.size()));
  return true;
}

void gls_polyline::set_width(float width) {
  m_width = width;
  m_log.add("set_width", draw::arg(width));
}

void gls_polyline::set_simplify(bool simplify) { m_log.add("set_simplify", std::to_string(int(simplify))); }

void gls_polyline::set_close(bool closed) {
  m_closed = closed;
  m_log.add("set_close", std::to_string(int(closed)));
}

// Also sets the width, so the later of this call and set_width() decides. After set_width(2.5), a
// style with code2 of 0 leaves a width of 1, the least this method gives.
void gls_polyline::set_linestyle(const shape_line_style& style) {
  m_style = style;
  m_colour = draw::overlay_colour(style.color);
  m_width = float(std::max(style.code2, 1));
  m_log.add("set_linestyle", std::to_string(style.code1) + " " + std::to_string(style.code2) + " " +
                                 draw::describe(style.color));
}

// Drops the points but keeps the look, so a following set_line() draws with the same style.
void gls_polyline::clear() {
  m_line.clear();
  m_log.add("clear");
}

bool gls_polygon::create(bool three_d) {
  m_log.add("create", std::to_string(int(three_d)));
  return true;
}

// Holds one ring without holes; a new call replaces it.
bool gls_polygon::set_points(const latlon_line_t& ring) {
  m_ring = ring;
  m_log.add("set_points", "points=" + std::to_string(ring.size()));
  return true;
}

void gls_polygon::set_width(float width) {
  m_width = width;
  m_log.add("set_width", draw::arg(width));
}

void gls_polygon::set_fillstyle(const shape_fill_style& style) {
  m_fill = style;
  m_log.add("set_fillstyle", draw::describe(style));
}

// Takes no view and so does not attach; set_position() or finish() does that.
bool gls_icon::create(const latlonalt& position, const point2i& offset) {
  m_position = position;
  m_offset = offset;
  m_log.add("create", draw::describe(position) + " " + std::to_string(offset.x) + "," + std::to_string(offset.y));
  return true;
}

// Stores the position before attaching, so the view does not meet the icon at its old place.
// Calling it again moves the icon.
bool gls_icon::set_position(view3d* view, const latlonalt& position) {
  m_position = position;
  m_log.add("set_position", view_arg(view) + " " + draw::describe(position));
  attach(view);
  return true;
}

bool gls_icon::finish(view3d* view) {
  m_log.add("finish", view_arg(view));
  attach(view);
  return true;
}

// Replaces the picture in every case, so a failed read also removes the earlier one. An empty
// image is the way to take the picture off and counts as success; false means a non-empty image
// gave no picture.
bool gls_icon::set_image(const image_buffer& image) {
  std::shared_ptr<const draw::overlay_image> picture = draw::overlay_picture(image);
  // Worked out before the move on the next line, which leaves the local pointer empty.
  const bool read = picture || image.empty();
  m_picture = std::move(picture);
  m_log.add("set_image", m_picture ? std::to_string(m_picture->width) + "x" + std::to_string(m_picture->height)
                                   : std::string("none"));
  return read;
}

// The text is kept in UTF-16 and converted to UTF-8 for the log alone.
void gls_icon::set_text(const std::u16string& text) {
  m_text = text;
  m_log.add("set_text", "\"" + to_utf8(std::u16string_view(text)) + "\"");
}

// The components are stored as given, without clamping or conversion, unlike the byte colours
// elsewhere that go through overlay_colour().
void gls_icon::set_text_color(float red, float green, float blue, float alpha) {
  m_textColour = {red, green, blue, alpha};
  m_log.add("set_text_color", draw::arg(red) + " " + draw::arg(green) + " " + draw::arg(blue) + " " + draw::arg(alpha));
}

void gls_icon::set_background_color(float red, float green, float blue, float alpha) {
  m_background = {red, green, blue, alpha};
  m_log.add("set_background_color",
            draw::arg(red) + " " + draw::arg(green) + " " + draw::arg(blue) + " " + draw::arg(alpha));
}

void gls_icon::set_text_offset(const point2i& offset) {
  m_textOffset = offset;
  m_log.add("set_text_offset", std::to_string(offset.x) + "," + std::to_string(offset.y));
}

bool gls_colored_linesegs::create() {
  m_segments.clear();
  m_log.add("create");
  return true;
}

// Takes the points in pairs, not as a connected line: four points give segments 0-1 and 2-3, with
// nothing between 1 and 2. A fifth point has no partner and is left out, though the log counts it.
// Testing i + 1 against the size also keeps an empty line from wrapping below zero.
bool gls_colored_linesegs::create(const latloncolor_line_t& line) {
  m_segments.clear();
  for (std::size_t i = 0; i + 1 < line.size(); i += 2) m_segments.push_back({line[i], line[i + 1]});
  m_log.add("create", "points=" + std::to_string(line.size()));
  return true;
}

void gls_colored_linesegs::set_width(float width) {
  m_width = width;
  m_log.add("set_width", draw::arg(width));
}

// Adds to the segments already there and attaches on each call, so segments can be added one at a
// time without a finish step.
bool gls_colored_linesegs::add_segment(view3d* view, const latloncolor& from, const latloncolor& to) {
  m_segments.push_back({from, to});
  auto colour = [](const latloncolor& p) {
    // Eight hex digits and the terminator fit with room to spare.
    char b[16];
    std::snprintf(b, sizeof b, "%08x", p.color);
    return std::string(b);
  };
  m_log.add("add_segment", view_arg(view) + " " + draw::describe(latlonalt(from, 0.0)) + " " + colour(from) + " " +
                               draw::describe(latlonalt(to, 0.0)) + " " + colour(to));
  attach(view);
  return true;
}

bool gls_point::create(glsRenderOrder order, int32_t size) {
  m_size = size;
  m_log.add("create", std::to_string(int(order)) + " " + std::to_string(size));
  return true;
}

// Can be called again to move the point; the flag tells a point that was set from the initial
// value of m_point.
bool gls_point::set_point(view3d* view, const latlonalt& position) {
  attach(view);
  m_point = position;
  m_has_point = true;
  m_log.add("set_point", view_arg(view) + " " + draw::describe(position));
  return true;
}

// Makes a separate drawable that is already attached to the view; it shares no state with any
// gls_point. The caller receives it as a plain glshape, because its class is private to these
// sources.
intrusive_ptr<glshape> gls_point::create_highlight(view3d* view, const latlonalt& position, int32_t size,
                                                   const color_4<unsigned char>& color, float width) {
  auto* shape = new highlight_point;
  shape->start(view, position, size, color, width);
  return intrusive_ptr<glshape>(shape);
}

}  // namespace Kelo
