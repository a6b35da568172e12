// The drawables of the geometries: a polyline for lines and rings, a filled
// polygon with its holes, an icon and a label for a point. Every drawable
// is filed under the owning placemark's address and carries the level of
// detail of the parameters.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "draw/gls_compound.h"
#include "ui/gis/kml/kml_features.h"
#include "ui/gis/kml/kml_geometries.h"
#include "ui/gis/kml/kml_image_loader.h"
#include "ui/gis/kml/kml_styles.h"

namespace Kelo::KML {
namespace {

// Red in the lowest byte, then green and blue; no alpha.
uint32_t rgb_of(const color& c) { return uint32_t(c.red) | uint32_t(c.green) << 8 | uint32_t(c.blue) << 16; }

// The line and fill fields shared by the line and fill records.
template <class Record>
void fill_shared(Record& r, const CShapeParams& params, int32_t altitude_code, const Feature* owner) {
  r.line_kind = params.line_style.code1;
  r.line_width = params.line_style.code2;
  r.line_color = params.line_style.color;
  r.fill_kind = params.fill_style.code1;
  r.fill_pattern = params.fill_style.code2;
  r.fill_color = params.fill_style.color;
  r.altitude_mode = altitude_code;
  // The owner's address identifies the drawable later: Point::create_shape removes by it and
  // Point::set_location moves by it.
  r.key = owner;
}

}  // namespace

void LineString::add_line(const CShapeParams& params, const Feature* owner, bool closed) const {
  // The colour is recorded before the early return, so icon_color() is up to date even when the
  // line is too short to draw.
  set_icon_color(rgb_of(params.line_style.color));
  // An open line needs two points and a ring three: two coordinates pass for a LineString but end
  // here for a LinearRing.
  if (coordinates.size() < (closed ? 3u : 2u)) return;
  __gls_compound_line_style r{};
  fill_shared(r, params, gls_altitude_code(altitudeMode, tessellate), owner);
  r.closed = closed ? 1 : 0;
  r.option1 = 1;
  r.extrude = extrude;
  r.visible = params.visible;
  r.outline = params.outline;
  r.fill = params.fill;
  r.lod = params.lod;
  // Without a compound nothing is drawn, and the call only refreshes the recorded colour.
  if (params.compound) params.compound->add_polyline(coordinates, r);
}

void LineString::create_shape(const CShapeParams& params, const Feature* owner, const char16_t*) const {
  add_line(params, owner, false);
}

void LinearRing::create_shape(const CShapeParams& params, const Feature* owner, const char16_t*) const {
  add_line(params, owner, true);
}

void Polygon::create_shape(const CShapeParams& params, const Feature* owner, const char16_t*) const {
  // The line colour stands for the polygon only when it is drawn as a bare outline. With the fill
  // on, or with both off, the fill colour is recorded.
  set_icon_color(rgb_of(!params.fill && params.outline ? params.line_style.color : params.fill_style.color));
  if (!outer || outer->coordinates.size() < 3 || (!params.outline && !params.fill)) return;
  __gls_compound_fill_style r{};
  fill_shared(r, params, gls_altitude_code(altitudeMode, tessellate), owner);
  r.option1 = 1;
  r.extrude = extrude;
  r.visible = params.visible;
  r.outline = params.outline;
  r.fill = params.fill;
  r.lod = params.lod;
  std::vector<latlonalt_line_t> holes;
  // A hole with fewer than three points is left out by itself; the polygon and its other holes are
  // still drawn.
  for (const auto& ring : inner)
    if (ring->coordinates.size() >= 3) holes.push_back(ring->coordinates);
  if (params.compound) params.compound->add_polygon(outer->coordinates, holes, r);
}

void Point::create_shape(const CShapeParams& params, const Feature* owner, const char16_t* label) const {
  gls_compound* compound = params.compound;
  // The old icon and label go before any of the returns below, so a point that has lost its
  // coordinates or its label leaves nothing stale on the map.
  if (params.replace && compound) {
    compound->remove_icon(owner);
    compound->remove_text(owner);
  }
  set_icon_color(rgb_of(params.label_color));
  if (coordinates.empty()) return;
  const latlonalt& at = coordinates.front();
  const int32_t altitude_code = gls_altitude_code(altitudeMode, false);

  // These defaults hold for a label without an icon: it sits at the point itself and takes the
  // geometry's extrude flag. Both change once an icon is drawn.
  point2i label_offset{0, 0};
  bool label_extrude = extrude;
  if (params.icon_scale > 0) {
    // The icon of the style, else the built-in one drawn as it is.
    vec2 hot_spot = params.hot_spot;
    color icon_color = params.icon_color;
    double icon_scale = params.icon_scale;
    image_buffer image;
    if (params.icons) {
      image = params.icons->get(params.icon_href, true);
      if (image.empty() && !params.icon_href.IsEmpty()) {
        // An empty href asks the loader for the built-in icon. This is tried only when the style
        // named an icon that could not be had; an empty icon_href has already asked for the
        // built-in one above.
        image = params.icons->get(CKeloString(), true);
        if (!image.empty()) {
          // Hot spot, colour and scale were meant for the style's own icon, so the substitute
          // starts from the defaults.
          hot_spot = vec2{};
          IconStyle::init_hotspot(hot_spot);
          icon_color = opaque_white;
          icon_scale = 1.0;
        }
      }
    }
    const int w = image.empty() ? 0 : image.width();
    // The height may carry a sign, and only its size matters for the scale and the hot spot.
    const int h = image.empty() ? 0 : std::abs(image.height());
    if (w > 0 && h != 0) {
      const double hx = IconStyle::calc_hotspot(hot_spot.x, hot_spot.xunits, w);
      const double hy = IconStyle::calc_hotspot(hot_spot.y, hot_spot.yunits, h);
      // The longer side is fitted to 32 pixels and then scaled. A 64 by 32 image at icon_scale 1.5
      // gives min(0.5, 1) * 1.5 = 0.75, which draws it 48 by 24.
      const float s = float(std::min(32.0 / w, 32.0 / h) * icon_scale);
      __gls_compound_icon_style r{};
      r.line_kind = params.line_style.code1;
      r.line_width = params.line_style.code2;
      r.line_color = params.line_style.color;
      r.altitude_mode = altitude_code;
      r.icon_color = icon_color;
      r.scale_x = s;
      r.scale_y = s;
      r.key = owner;
      r.lod = params.lod;
      r.extrude = extrude;
      r.visible = params.visible;
      r.sensitive = owner && owner->is_sensitive() ? 1 : 0;
      r.option1 = 1;
      // The offset shifts the image back by its hot spot, in pixels of the unscaled image: w = 64
      // with hx = 0.5 gives -32.
      if (compound) compound->add_icon(at, point2i{-int(w * hx), -int(h * hy)}, image, r);
      // The label starts two pixels right of the icon, counting the icon as 32 pixels wide times
      // its scale. With hx = 0.5, scale 1 gives 32 * 0.5 + 2 = 18 and scale 1.5 gives 26.
      label_offset = point2i{int(std::fabs(icon_scale) * 32 * (1 - hx) + 2), 0};
      // The icon record already carries the extrude flag, so the label beside it does not repeat
      // it.
      label_extrude = false;
    }
  }

  // Written as a negated comparison, the test also turns away a scale that is not a number.
  if (!label || !*label || !(params.label_scale > 0)) return;
  __gls_compound_text_style t{};
  t.line_kind = params.line_style.code1;
  t.line_width = params.line_style.code2;
  t.line_color = params.line_style.color;
  t.altitude_mode = altitude_code;
  t.text_color = params.label_color;
  // The shadow is black with the label's own alpha, so it fades together with the text.
  t.shadow_color = color{0, 0, 0, params.label_color.alpha};
  t.reserved_float = 0.0f;
  t.size_code = label_size_code(params.label_scale);
  t.key = owner;
  t.extrude = label_extrude;
  t.visible = params.visible;
  t.option2 = 2;
  t.lod = params.lod;
  t.option3a = 3;
  t.option3b = 3;
  if (compound) compound->add_text(at, label_offset, label, t);
}

// Replaces all coordinates with the one position at altitude 0 and clamps it to the ground, then
// moves what is already drawn under the owner's key instead of building it again.
void Point::set_location(gls_compound& compound, const Feature* owner, const void*, const latlon& position) {
  coordinates.clear();
  coordinates.push_back(latlonalt(position, 0));
  altitudeMode = clampToGround;
  compound.move_point_location(owner, latlonalt(position, 0), 1);
}

void MultiGeometry::create_shape(const CShapeParams& params, const Feature* owner, const char16_t* label) const {
  for (const auto& part : parts) part->create_shape(params, owner, label);
  // Drawing is what sets a part's colour, so the first part is asked only after the loop. Without
  // parts the previous colour stays.
  if (!parts.empty()) set_icon_color(parts.front()->icon_color());
}

}  // namespace Kelo::KML
