/*
 * Gathers lines, polygons, icons and texts into four lists and turns the visible ones into overlay
 * items when geometry() is called. The add methods copy each item in with its style record, and
 * finish() attaches the compound to a view. Later edits walk the lists and pick items by the key
 * in their style, so several items can share a key and change together. hittest() goes the other
 * way, from a window point and a ground position back to a key. Icons made from the same image
 * bytes share one converted picture, held in a map beside the lists.
 */
#include "draw/gls_compound.h"

#include <algorithm>

#include "draw/describe.h"
#include "draw/gls_geometry.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/imaging/image_buffer.h"

namespace Kelo {
namespace {

std::string point_text(const point2i& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

std::string line_text(const latlonalt_line_t& line) { return "points=" + std::to_string(line.size()); }

// Lifts a flat line to altitude 0 at each point, so that the latlon overloads can hand over to the
// latlonalt ones and items are stored in one form.
latlonalt_line_t with_altitude(const latlon_line_t& line) {
  latlonalt_line_t out;
  out.reserve(line.size());
  for (const auto& p : line) out.push_back(latlonalt(p, 0.0));
  return out;
}

// Compares keys exactly, so a null key removes just the items filed under null. This differs from
// the visibility and style setters, where null addresses every item. The order of the remaining
// items is kept, which the hit test depends on.
template <class Items>
bool erase_key(Items& items, const void* key) {
  // The size is taken before the erase, as its change is what tells the caller whether anything
  // matched.
  auto before = items.size();
  items.erase(std::remove_if(items.begin(), items.end(), [&](const auto& i) { return i.style.key == key; }),
              items.end());
  return items.size() != before;
}

}  // namespace

gls_compound::gls_compound() = default;
gls_compound::~gls_compound() = default;

bool gls_compound::create(glsRenderOrder order) {
  m_order = order;
  m_log.add("create", std::to_string(int(order)));
  return true;
}

bool gls_compound::add_polyline(const latlonalt_line_t& line, const __gls_compound_line_style& style) {
  m_polylines.push_back({line, style});
  m_log.add_with("add_polyline", [&] { return line_text(line) + " " + draw::describe(style); });
  return true;
}

// Leaves storing and logging to the other overload, so one call makes one item and one log entry.
bool gls_compound::add_polyline(const latlon_line_t& line, const __gls_compound_line_style& style) {
  return add_polyline(with_altitude(line), style);
}

// Stores the rings as given, without checking their length. geometry() later leaves out a polygon
// whose outer ring has fewer than three points.
bool gls_compound::add_polygon(const latlonalt_line_t& outer, const std::vector<latlonalt_line_t>& holes,
                               const __gls_compound_fill_style& style) {
  m_polygons.push_back({outer, holes, style});
  m_log.add_with("add_polygon", [&] {
    std::string args = line_text(outer) + " holes=" + std::to_string(holes.size());
    for (const auto& h : holes) args += " " + line_text(h);
    return args + " " + draw::describe(style);
  });
  return true;
}

bool gls_compound::add_polygon(const latlon_line_t& outer, const std::vector<latlon_line_t>& holes,
                               const __gls_compound_fill_style& style) {
  std::vector<latlonalt_line_t> h;
  h.reserve(holes.size());
  for (const auto& line : holes) h.push_back(with_altitude(line));
  return add_polygon(with_altitude(outer), h, style);
}

// An empty image still adds an icon, with size 0x0 and no picture. It can be moved, removed and
// hit by its position, but geometry() passes over it.
bool gls_compound::add_icon(const latlonalt& position, const point2i& offset, const image_buffer& image,
                            const __gls_compound_icon_style& style) {
  const int w = image.empty() ? 0 : image.width();
  const int h = image.empty() ? 0 : image.height();
  std::shared_ptr<const draw::overlay_image> picture;
  if (!image.empty()) {
    // The lookup creates a blank entry for bytes not met before, and the conversion below then
    // fills it. Ten icons from one buffer thus convert it once and share the result. An entry
    // whose picture stayed null is tried again on the next call.
    kept_picture& kept = m_pictures[image.buffer().cdata()];
    if (!kept.picture) kept = {image, draw::overlay_picture(image)};
    picture = kept.picture;
  }
  m_icons.push_back({position, offset, w, h, style, picture});
  m_log.add_with("add_icon", [&] {
    return draw::describe(position) + " " + point_text(offset) + " image=" + std::to_string(w) + "x" +
           std::to_string(h) + " " + draw::describe(style);
  });
  return true;
}

// Null text is stored as an empty string; the item keeps its key and position but draws nothing.
bool gls_compound::add_text(const latlonalt& position, const point2i& offset, const char16_t* text,
                            const __gls_compound_text_style& style) {
  m_texts.push_back({position, offset, text ? std::u16string(text) : std::u16string(), style});
  // The log text reads m_texts.back(), so the item has to be pushed before this call.
  m_log.add_with("add_text", [&] {
    return draw::describe(position) + " " + point_text(offset) + " \"" +
           to_utf8(std::u16string_view(m_texts.back().text)) + "\" " + draw::describe(style);
  });
  return true;
}

bool gls_compound::remove_icon(const void* key) {
  m_log.add_with("remove_icon", [&] { return draw::arg(key); });
  return erase_key(m_icons, key);
}

bool gls_compound::remove_text(const void* key) {
  m_log.add_with("remove_text", [&] { return draw::arg(key); });
  return erase_key(m_texts, key);
}

// Lines and polygons stay where they are even if they share the key. The altitude mode is replaced
// together with the position, since it decides how the new altitude is read. Returns false when no
// icon or text has the key.
bool gls_compound::move_point_location(const void* key, const latlonalt& position, int32_t altitude_mode) {
  m_log.add_with("move_point_location", [&] {
    return draw::arg(key) + " " + draw::describe(position) + " " + std::to_string(altitude_mode);
  });
  bool any = false;
  for (auto& i : m_icons)
    if (i.style.key == key) {
      i.position = position;
      i.style.altitude_mode = altitude_mode;
      any = true;
    }
  for (auto& t : m_texts)
    if (t.style.key == key) {
      t.position = position;
      t.style.altitude_mode = altitude_mode;
      any = true;
    }
  return any;
}

// Returns true even if no item has the key, unlike the remove and move methods, which report a
// match.
bool gls_compound::set_item_visible(const void* key, bool visible) {
  m_log.add_with("set_item_visible", [&] { return draw::arg(key) + " " + std::to_string(int(visible)); });
  auto apply = [&](auto& items) {
    for (auto& i : items)
      if (!key || i.style.key == key) i.style.visible = visible;
  };
  apply(m_polylines);
  apply(m_polygons);
  apply(m_icons);
  apply(m_texts);
  // Called after all four lists are updated, so whatever reacts to it finds them in their new
  // state.
  changed();
  return true;
}

// Restyles polylines and polygon outlines; icons and texts have no line to restyle.
bool gls_compound::set_linestyle(const void* key, const shape_line_style& style) {
  m_log.add_with("set_linestyle", [&] { return draw::arg(key) + " " + draw::describe(style); });
  auto apply = [&](auto& items) {
    for (auto& i : items)
      if (!key || i.style.key == key) {
        // The style record names its numbers only code1 and code2: here they are kind and width,
        // while in set_fillstyle() they are kind and pattern.
        i.style.line_kind = style.code1;
        i.style.line_width = style.code2;
        i.style.line_color = style.color;
      }
  };
  apply(m_polylines);
  apply(m_polygons);
  changed();
  return true;
}

bool gls_compound::set_fillstyle(const void* key, const shape_fill_style& style) {
  m_log.add_with("set_fillstyle", [&] { return draw::arg(key) + " " + draw::describe(style); });
  auto apply = [&](auto& items) {
    for (auto& i : items)
      if (!key || i.style.key == key) {
        i.style.fill_kind = style.code1;
        i.style.fill_pattern = style.code2;
        i.style.fill_color = style.color;
      }
  };
  apply(m_polylines);
  apply(m_polygons);
  changed();
  return true;
}

void gls_compound::set_polygon_floating_ratio(float ratio) {
  m_floating_ratio = ratio;
  m_log.add("set_polygon_floating_ratio", draw::arg(ratio));
}

// Empties the items and the shared pictures together. Overlay items already handed out keep their
// pictures alive through their own shared pointers. The render order, floating ratio and finished
// flag keep their values.
void gls_compound::clear() {
  m_polylines.clear();
  m_polygons.clear();
  m_icons.clear();
  m_texts.clear();
  m_pictures.clear();
  m_log.add("clear");
}

bool gls_compound::finish(view3d* view, bool redraw) {
  attach(view);
  m_finished = true;
  m_log.add("finish", draw::arg(static_cast<const void*>(view)) + " " + std::to_string(int(redraw)));
  return true;
}

// Appends to the list without clearing it, in the order lines, polygons, icons, texts. Within a
// polygon the fill comes before its outlines.
void gls_compound::geometry(std::vector<draw::overlay_item>& out) const {
  using draw::overlay_colour;
  for (const auto& l : m_polylines)
    if (l.style.visible && draw::draws_line(l.style.line_kind, l.style.line_color))
      draw::add_line(out, l.line, overlay_colour(l.style.line_color), float(l.style.line_width), l.style.closed != 0,
                     l.style.altitude_mode);
  for (const auto& p : m_polygons) {
    // Fewer than three points enclose no area, so both the fill and the outline are left out.
    if (!p.style.visible || p.outer.size() < 3) continue;
    if (p.style.fill && draw::draws_fill(p.style.fill_kind, p.style.fill_color)) {
      draw::overlay_item fill;
      fill.kind = draw::overlay_item::fill;
      fill.positions = p.outer;
      fill.holes.assign(p.holes.begin(), p.holes.end());
      draw::place_by_altitude_mode(fill, p.style.altitude_mode);
      fill.colour = overlay_colour(p.style.fill_color);
      out.push_back(std::move(fill));
    }
    // Independent of the fill: a polygon may show either or both. The outer ring and each hole
    // become separate lines, closed by the true argument, so the rings need not repeat their first
    // point.
    if (p.style.outline && draw::draws_line(p.style.line_kind, p.style.line_color)) {
      const auto colour = overlay_colour(p.style.line_color);
      draw::add_line(out, p.outer, colour, float(p.style.line_width), true, p.style.altitude_mode);
      for (const auto& hole : p.holes)
        draw::add_line(out, hole, colour, float(p.style.line_width), true, p.style.altitude_mode);
    }
  }
  for (const auto& i : m_icons) {
    if (!i.style.visible || !i.picture) continue;
    draw::overlay_item icon;
    icon.kind = draw::overlay_item::icon;
    icon.positions = {i.position};
    draw::place_by_altitude_mode(icon, i.style.altitude_mode);
    icon.colour = overlay_colour(i.style.icon_color);
    icon.image = i.picture;
    // A scale of zero or less counts as 1, so a style with unset scales shows the icon at its own
    // size. The hit test uses the same rule and must change with this one.
    icon.scale_x = i.style.scale_x > 0 ? i.style.scale_x : 1.0f;
    icon.scale_y = i.style.scale_y > 0 ? i.style.scale_y : 1.0f;
    icon.offset_x = i.offset.x;
    icon.offset_y = i.offset.y;
    out.push_back(std::move(icon));
  }
  for (const auto& t : m_texts) {
    // A fully transparent text colour hides the whole item, its shadow included.
    if (!t.style.visible || t.text.empty() || t.style.text_color.alpha == 0) continue;
    draw::overlay_item text;
    text.kind = draw::overlay_item::text;
    text.positions = {t.position};
    draw::place_by_altitude_mode(text, t.style.altitude_mode);
    text.colour = overlay_colour(t.style.text_color);
    text.shadow = overlay_colour(t.style.shadow_color);
    text.width = draw::text_pixels(t.style.size_code);
    text.label = t.text;
    text.offset_x = t.offset.x;
    text.offset_y = t.offset.y;
    out.push_back(std::move(text));
  }
}

namespace {

// The point falls on the picture of an icon as the view draws it: a
// pin's head as much as its tip.
bool compound_icon_drawn_at(const gls_compound::icon_item& i, const gls_hittest_info& info) {
  // Without a view there is nothing to project with, and without a picture there is no area to
  // hit.
  if (!info.view || !i.picture || i.image_width <= 0 || i.image_height <= 0) return false;
  latlonalt anchor = i.position;
  // Projection needs an absolute altitude. With ground at 120 m and an icon altitude of 30 m,
  // absolute mode gives 30, relative 150, and any other mode 120.
  if (i.style.altitude_mode != gls_altitude_absolute)
    anchor.alt = info.ground_height + (i.style.altitude_mode == gls_altitude_relative ? i.position.alt : 0.0);
  view3d_point at;
  // The anchor is projected in the pane under the queried point, as the same position lands
  // elsewhere in another pane.
  const view3d_pane_id pane = info.view->pane_at(view3d_point{info.point.x, info.point.y});
  if (!info.view->project(anchor, at, pane)) return false;
  const double sx = i.style.scale_x > 0 ? i.style.scale_x : 1.0, sy = i.style.scale_y > 0 ? i.style.scale_y : 1.0;
  // Window y grows downward while the offset's y counts upward, hence the minus. With the anchor
  // at (200, 300), offset (-16, 0), a 32x32 image and scale 2, the picture spans x 168 to 232 and
  // y 236 to 300.
  const double left = at.x + i.offset.x * sx, bottom = at.y - i.offset.y * sy;
  // The half moves the test to the middle of the pixel; the bottom edge below also gets one pixel
  // of slack.
  const double x = info.point.x + 0.5, y = info.point.y + 0.5;
  return x >= left && x <= left + i.image_width * sx && y <= bottom + 1 && y >= bottom - i.image_height * sy;
}

}  // namespace

// Looks through icon pictures from the last added to the first, so of two overlapping icons the
// later one wins. The tolerance passes then run in order of adding, icons before texts before
// lines. Hidden items are skipped throughout.
const void* gls_compound::hittest(const gls_hittest_info& info) const {
  // Icons are hit where their pictures are drawn; icons and texts within
  // the tolerance of their position, lines within the tolerance of one of
  // their points.
  for (auto it = m_icons.rbegin(); it != m_icons.rend(); ++it)
    if (it->style.visible && compound_icon_drawn_at(*it, info)) return it->style.key;
  // Squared once to compare with squared distances, which spares a square root per point. A
  // tolerance of 0 still accepts an exact match.
  const double tol2 = info.tolerance * info.tolerance;
  for (const auto& i : m_icons)
    if (i.style.visible && i.position.distance_sqr(info.position) <= tol2) return i.style.key;
  for (const auto& t : m_texts)
    if (t.style.visible && t.position.distance_sqr(info.position) <= tol2) return t.style.key;
  for (const auto& l : m_polylines)
    if (l.style.visible)
      for (const auto& p : l.line)
        if (p.distance_sqr(info.position) <= tol2) return l.style.key;
  return nullptr;
}

}  // namespace Kelo
