// What the single-purpose drawables hand the GL view to draw.
#include <algorithm>
#include <cmath>
#include <map>

#include "draw/gl_camera.h"
#include "kernel/data/view3d.h"
#include "draw/gl_shape_registry.h"
#include "draw/gls_drawables.h"
#include "draw/gls_geometry.h"
#include "draw/gls_parts.h"
#include "draw/gls_text.h"
#include "draw/part_model.h"

namespace Kelo {

namespace {

using draw::overlay_colour;
using draw::overlay_item;

// Works for any sequence whose elements bind to latlon, so the single lines and the marker series
// share it; altitude is 0 throughout.
template <class Line>
std::vector<latlonalt> on_ground(const Line& line) {
  std::vector<latlonalt> out;
  out.reserve(line.size());
  for (const latlon& p : line) out.push_back(latlonalt(p, 0.0));
  return out;
}

overlay_item marker_item(int32_t type, float size, const std::array<float, 4>& colour,
                         const std::array<float, 4>& frame) {
  overlay_item m;
  m.kind = overlay_item::points;
  m.marker = type;
  // Sizes below one pixel, including 0 and negative ones, are raised to 1.
  m.width = std::max(size, 1.0f);
  m.colour = colour;
  m.frame = frame;
  return m;
}

// Style is a template parameter because only its fill and line members are read. The fill is
// pushed before the outlines, and a hidden style or an outer ring of fewer than three points
// yields nothing, holes included.
template <class Style>
void polygon_items(const std::vector<latlonalt>& outer, const std::vector<latlonalt_line_t>& holes, const Style& style,
                   std::vector<overlay_item>& out) {
  if (!style.visible || outer.size() < 3) return;
  if (style.fill && draw::draws_fill(style.fill_kind, style.fill_color)) {
    overlay_item fill;
    fill.kind = overlay_item::fill;
    fill.positions = outer;
    fill.holes.assign(holes.begin(), holes.end());
    draw::place_by_altitude_mode(fill, style.altitude_mode);
    fill.colour = overlay_colour(style.fill_color);
    out.push_back(std::move(fill));
  }
  if (style.outline && draw::draws_line(style.line_kind, style.line_color)) {
    draw::add_line(out, outer, overlay_colour(style.line_color), float(style.line_width), true, style.altitude_mode);
    // Each hole becomes a closed line item of its own; add_line drops a hole with fewer than two
    // points.
    for (const auto& h : holes)
      draw::add_line(out, h, overlay_colour(style.line_color), float(style.line_width), true, style.altitude_mode);
  }
}

}  // namespace

// Only neighbouring points are merged, which keeps the order in which they were added: styles A,
// A, B, A give three items, not two. A hidden point is skipped without ending the run.
void gls_compound_points::geometry(std::vector<overlay_item>& out) const {
  const __gls_compound_point_style* run = nullptr;
  auto same = [](const __gls_compound_point_style& a, const __gls_compound_point_style& b) {
    return a.marker_type == b.marker_type && a.marker_size == b.marker_size && draw::same_colour(a.color, b.color) &&
           draw::same_colour(a.frame_color, b.frame_color);
  };
  for (const auto& p : m_points) {
    if (!p.style.visible) continue;
    if (!run || !same(*run, p.style)) {
      out.push_back(marker_item(p.style.marker_type, float(p.style.marker_size), overlay_colour(p.style.color),
                                overlay_colour(p.style.frame_color)));
      // Points into m_points, which does not change here, so it stays valid while out grows.
      run = &p.style;
    }
    out.back().positions.push_back(p.position);
  }
}

void gls_polylines3d::geometry(std::vector<overlay_item>& out) const {
  for (const auto& l : m_lines)
    if (l.style.visible && draw::draws_line(l.style.line_kind, l.style.line_color))
      draw::add_line(out, l.line, overlay_colour(l.style.line_color), float(l.style.line_width), l.style.closed != 0,
                     l.style.altitude_mode);
  for (const auto& p : m_polygons) polygon_items(p.outer, p.holes, p.style, out);
}

void gls_point3d::geometry(std::vector<overlay_item>& out) const {
  // Maps a colour to its item's index in out. An index survives the vector's reallocation, where a
  // pointer or reference would not.
  std::map<uint32_t, size_t> by_colour;
  for (const auto& p : m_points) {
    // Packs the four channels into one key, red lowest: opaque pure red (255, 0, 0, 255) becomes
    // 0xFF0000FF.
    const uint32_t key = uint32_t(p.color.red) | uint32_t(p.color.green) << 8 | uint32_t(p.color.blue) << 16 |
                         uint32_t(p.color.alpha) << 24;
    auto [it, added] = by_colour.emplace(key, out.size());
    if (added) {
      // Dots of 8 pixels (as Shapefile markers) edged in dark grey: the
      // ramp's light greens stay visible on green ground.
      out.push_back(marker_item(-1, 8, overlay_colour(p.color), {0.15f, 0.15f, 0.15f, 1}));
      out.back().draped = false;
    }
    // Unlike the compound points, points of one colour join one item even when other colours come
    // between them.
    out[it->second].positions.push_back(p.position);
  }
}

// The colour is the shape's own m_colour; of the line style only the pen style is read here, where
// 5 draws nothing.
void gls_polyline::geometry(std::vector<overlay_item>& out) const {
  if (m_style.code1 == 5 || m_colour[3] <= 0) return;
  draw::add_line(out, on_ground(m_line), m_colour, m_width, m_closed, gls_altitude_draped);
}

void gls_polygon::geometry(std::vector<overlay_item>& out) const {
  if (m_ring.size() < 3) return;
  if (draw::draws_fill(m_fill.code1, m_fill.color)) {
    overlay_item fill;
    fill.kind = overlay_item::fill;
    fill.positions = on_ground(m_ring);
    fill.colour = overlay_colour(m_fill.color);
    out.push_back(std::move(fill));
  }
  // The outline depends on m_colour alone, so it can appear without a fill and the fill without
  // it. The ring is passed as closed, so it need not repeat its first point.
  if (m_colour[3] > 0) draw::add_line(out, on_ground(m_ring), m_colour, m_width, true, gls_altitude_draped);
}

void gls_point::geometry(std::vector<overlay_item>& out) const {
  if (!m_has_point) return;
  // A size given at creation wins; with 0 or less the marker style's size is used, which is 8
  // unless set.
  overlay_item m = marker_item(m_type, float(m_size > 0 ? m_size : m_marker_size), overlay_colour(m_color),
                               overlay_colour(m_second));
  m.positions = {m_point};
  out.push_back(std::move(m));
}

void gls_points::geometry(std::vector<overlay_item>& out) const {
  if (m_points.empty()) return;
  overlay_item m = marker_item(m_type, float(m_marker_size), overlay_colour(m_color), overlay_colour(m_second));
  m.positions = on_ground(m_points);
  out.push_back(std::move(m));
}

void gls_text::geometry(std::vector<overlay_item>& out) const {
  // Fully transparent text draws nothing here, even when it has a background colour.
  if (m_text.empty() || m_color.alpha == 0) return;
  overlay_item t;
  t.kind = overlay_item::text;
  t.positions = {m_position};
  t.relative = true;
  t.label = m_text;
  t.colour = overlay_colour(m_color);
  // Text without a background gets a black shadow instead, at 80% of the text's own alpha, so both
  // fade together.
  if (m_back.alpha)
    t.background = overlay_colour(m_back);
  else
    t.shadow = {0, 0, 0, t.colour[3] * 0.8f};
  // Converts points at 72 per inch to pixels at 96 per inch: size 12 gives 16 pixels. Sizes below
  // 1 count as 1.
  t.width = float(std::max(m_size, 1)) * 96.0f / 72.0f;
  t.bold = m_bold;
  t.offset_x = m_offset.x;
  t.offset_y = m_offset.y;
  out.push_back(std::move(t));
}

// Picture and text are separate items at the same position, each with its own pixel offset, so
// either can be drawn alone.
void gls_icon::geometry(std::vector<overlay_item>& out) const {
  if (m_picture) {
    overlay_item icon;
    icon.kind = overlay_item::icon;
    icon.positions = {m_position};
    icon.relative = true;
    icon.colour = {1, 1, 1, 1};
    icon.image = m_picture;
    icon.offset_x = m_offset.x;
    icon.offset_y = m_offset.y;
    out.push_back(std::move(icon));
  }
  // A visible background is enough: the box is still handed over when the text colour is fully
  // transparent.
  if (!m_text.empty() && (m_textColour[3] > 0 || m_background[3] > 0)) {
    overlay_item t;
    t.kind = overlay_item::text;
    t.positions = {m_position};
    t.relative = true;
    t.label = m_text;
    t.colour = m_textColour;
    t.background = m_background;
    t.width = 14;
    t.offset_x = m_textOffset.x;
    t.offset_y = m_textOffset.y;
    out.push_back(std::move(t));
  }
}

void gls_colored_linesegs::geometry(std::vector<overlay_item>& out) const {
  // ABGR as the kernel packs it.
  auto colour = [](std::uint32_t c) {
    // Red is the lowest byte and alpha the highest, so 0xFF0000FF unpacks to opaque red.
    return std::array<float, 4>{float(c & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
                                float((c >> 16) & 0xFF) / 255.0f, float(c >> 24) / 255.0f};
  };
  // Each segment as one or two coloured pieces; a piece that starts where
  // the last ended, in its colour, extends that line.
  overlay_item* run = nullptr;
  std::uint32_t run_colour = 0;
  auto piece = [&](const latlon& a, const latlon& b, std::uint32_t c) {
    // A transparent piece is left out and ends the run, so the next visible piece starts a new
    // line instead of bridging the gap.
    if ((c >> 24) == 0) {
      run = nullptr;
      return;
    }
    const latlonalt pa(a, 0.0), pb(b, 0.0);
    // The comparison is exact: segments join only when the shared end has identical coordinates.
    if (run && run_colour == c && run->positions.back().lat == pa.lat && run->positions.back().lon == pa.lon) {
      run->positions.push_back(pb);
      return;
    }
    overlay_item line;
    line.kind = overlay_item::line;
    line.positions = {pa, pb};
    line.colour = colour(c);
    line.width = std::max(m_width, 1.0f);
    out.push_back(std::move(line));
    run = &out.back();
    run_colour = c;
  };
  for (const segment& s : m_segments) {
    if (s.from.color == s.to.color) {
      piece(s.from, s.to, s.from.color);
      continue;
    }
    // Both halves use this one computed point, so they meet exactly. With A-B all red and B-C from
    // red to blue, the result is a red line A, B, middle and a blue line middle, C.
    const latlon middle((s.from.lat + s.to.lat) / 2, (s.from.lon + s.to.lon) / 2);
    piece(s.from, middle, s.from.color);
    piece(middle, s.to, s.to.color);
  }
}

void gls_parts::geometry(std::vector<overlay_item>& out) const {
  // The model is looked up through the view, so a detached part has nothing to draw.
  if (!is_attached()) return;
  // The model's axes: x east, y north, z up, turned by the heading.
  using draw::vec3;
  const latlonalt& at = m_place.position;
  const vec3 up = draw::ellipsoid_normal(at);
  // East depends on the longitude alone and is already of unit length; crossing up with it gives
  // north. Angles are in radians.
  const vec3 east{-std::sin(at.lon), std::cos(at.lon), 0};
  const vec3 north = draw::cross(up, east);
  const double c = std::cos(m_place.heading), s = std::sin(m_place.heading);
  // A positive heading turns the model counter-clockwise seen from above: at a quarter turn x
  // points north and y points west.
  const vec3 x = east * c + north * s, y = north * c - east * s;
  const vec3 origin = draw::geodetic_to_world(at, at.alt);
  // Takes a point in model units to world coordinates: scaled first, then laid along the turned
  // axes from the placed origin.
  auto world = [&](double px, double py, double pz) {
    return origin + x * (px * m_place.scale) + y * (py * m_place.scale) + up * (pz * m_place.scale);
  };
  const auto* registry = dynamic_cast<const draw::shape_registry*>(view());
  // A view that is no shape registry, or a registry without this model, leads to the box drawn
  // further down.
  if (const auto model = registry ? registry->find_part(m_model) : nullptr) {
    // The model's triangles, each in its vertices' mean colour lit from
    // high in the north-west (as the ground), in runs of one shade.
    const vec3 light = draw::normalized(up * 0.75 + north * 0.45 - east * 0.45);
    std::map<uint32_t, size_t> by_shade;
    const auto& v = model->vertices;
    // Three indices make a triangle; one or two left over at the end are ignored.
    for (size_t t = 0; t + 2 < model->triangles.size(); t += 3) {
      vec3 w[3];
      int rgb[3] = {0, 0, 0};
      for (int k = 0; k < 3; ++k) {
        const uint32_t i = model->triangles[t + size_t(k)];
        w[k] = world(v[i][0], v[i][1], v[i][2]);
        for (int ch = 0; ch < 3; ++ch) rgb[ch] += model->colours[i][size_t(ch)];
      }
      const vec3 n = draw::cross(w[1] - w[0], w[2] - w[0]);
      const double len = draw::length(n);
      // The absolute value lights a triangle the same whichever way its vertices wind. One without
      // area has no normal and counts as fully lit.
      const double lit = len > 0 ? std::fabs(draw::dot(n, light)) / len : 1.0;
      // Rounding to whole steps lets triangles share items. Light ranges from 0.4 to 1, so the
      // shade runs from 6 (edge-on to the light) to 15 (facing it).
      const int shade = int(std::lround((0.4 + 0.6 * lit) * 15));
      uint32_t key = uint32_t(shade);
      // The key holds the shade above the three mean channels, a byte each. The same integer
      // division gives the item's colour below, so equal keys mean equal colours.
      for (int ch = 0; ch < 3; ++ch) key = key << 8 | uint32_t(rgb[ch] / 3);
      auto [it, added] = by_shade.emplace(key, out.size());
      if (added) {
        overlay_item item;
        item.kind = overlay_item::solid;
        item.draped = false;
        const float f = float(shade) / 15.0f / 255.0f;
        item.colour = {float(rgb[0] / 3) * f, float(rgb[1] / 3) * f, float(rgb[2] / 3) * f, 1};
        out.push_back(std::move(item));
      }
      auto& positions = out[it->second].positions;
      for (const vec3& p : w) positions.push_back(draw::world_to_geodetic(p));
    }
    return;
  }
  // Without the model: the edges of its placed bounds.
  auto corner = [&](int i) {
    return draw::world_to_geodetic(world(i & 1 ? m_bounds.max.x : m_bounds.min.x, i & 2 ? m_bounds.max.y : m_bounds.min.y,
                                         i & 4 ? m_bounds.max.z : m_bounds.min.z));
  };
  const std::array<float, 4> colour{0.9f, 0.9f, 0.9f, 1};
  // Bottom and top rings, then the four uprights.
  for (int z : {0, 4})
    draw::add_line(out, {corner(z), corner(z + 1), corner(z + 3), corner(z + 2)}, colour, 1, true,
                   gls_altitude_absolute);
  for (int i : {0, 1, 2, 3}) draw::add_line(out, {corner(i), corner(i + 4)}, colour, 1, false, gls_altitude_absolute);
}

}  // namespace Kelo
