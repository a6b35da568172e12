/*
 * Computes and formats the rows of the eye and mouse panels. On update a panel reads the camera,
 * and the mouse panel also the pointer, then stores the result and reports whether anything
 * changed; caption and value later work from the stored numbers alone. Stored altitudes are
 * distances from the earth's centre, and -1 marks a missing position. The extent methods measure
 * fixed texts instead of current values. Rows 1 to 3 share helpers, while the title and the mouse
 * panel's extra rows are handled in the classes.
 */
#include "ui/framework/location_value.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numbers>

#include "kernel/geo/globe.h"
#include "ui/base/keloview_resources.h"

namespace Kelo {

namespace {

// In metres. It is added to the mouse height and subtracted again for display, so both places must
// use the same value.
constexpr double earth_radius = 6370000.0;

CKeloString text(unsigned id) { return keloview_resources().getString(id); }

// An angle below zero that reads as zero (the equator a hair south) takes
// the caption of zero: the caption follows the value shown.
bool shown_below_zero(double radians) {
  // Comparing the formatted texts keeps this in step with whatever rounding angle2str applies.
  return radians < 0 && glpanel_value::angle2str(radians) != glpanel_value::angle2str(0);
}

// Rows 1 and 2: the hemisphere's caption.
bool hemisphere_caption(int row, const latlonalt& p, CKeloString& out) {
  if (row == 1) {
    out = text(shown_below_zero(p.lat) ? keloview_text::locationSouth : keloview_text::locationNorth);
    return true;
  }
  if (row == 2) {
    out = text(shown_below_zero(p.lon) ? keloview_text::locationWest : keloview_text::locationEast);
    return true;
  }
  return false;
}

// Rows 1 to 3 while the position is available.
bool position_value(int row, const latlonalt& p, CKeloString& out, const glpanel_format& format) {
  // Has to come before the radius is subtracted: -1 would otherwise show as a height of about
  // -6370 km.
  if (p.alt < 0) return false;
  switch (row) {
    case 1: out = glpanel_value::format(format, u"%s", glpanel_value::angle2str(p.lat).GetString()); return true;
    case 2: out = glpanel_value::format(format, u"%s", glpanel_value::angle2str(p.lon).GetString()); return true;
    case 3: {
      // A height that rounds to nothing reads 0.0m, not -0.0m.
      const double height = p.alt - earth_radius;
      out = glpanel_value::format(format, u"%.1fm", std::round(height * 10) == 0 ? 0.0 : height);
      return true;
    }
    default: return false;
  }
}

size2i largest_extent(const glfont_impl& font, std::initializer_list<unsigned> ids) {
  // Width and height are maximised separately and may come from different captions.
  size2i largest{0, 0};
  for (unsigned id : ids) {
    const CKeloString caption = text(id);
    const size2i e = font.get_extent(caption.GetString(), caption.GetLength());
    largest.cx = std::max(largest.cx, e.cx);
    largest.cy = std::max(largest.cy, e.cy);
  }
  return largest;
}

// The room of the widest value of a row, whatever the value is now.
size2i row_value_extent(const glfont_impl& font, int row) {
  switch (row) {
    case 1:
    case 2: {
      const CKeloString widest = glpanel_value::max_angle_str();
      return font.get_extent(widest.GetString(), widest.GetLength());
    }
    case 3:
    case 4: return font.get_extent(u"00000000.000m", 13);
    // The scale is capped at 2147483647, which has ten digits, so this sample covers it.
    case 5: return font.get_extent(u"1:9999999999", 12);
    default: return {0, 0};
  }
}

latlonalt eye_of(const glpanel_context& context, bool& available) {
  view3d_camera camera;
  available = context.view && context.view->get_camera(camera, context.pane);
  // A null view and a failed camera query end alike, with the altitude -1 that the panels test
  // for.
  return available ? camera.eye : latlonalt{0, 0, -1};
}

bool same(const latlonalt& a, const latlonalt& b) { return a.lat == b.lat && a.lon == b.lon && a.alt == b.alt; }

}  // namespace

// ---- the eye ----

bool CEyeLocationValue::caption(int row, CKeloString& out) const {
  if (row == 0) {
    out = text(keloview_text::locationEyeTitle);
    return true;
  }
  if (row == 3) {
    out = text(keloview_text::locationEyeAltitude);
    return true;
  }
  return hemisphere_caption(row, m_position, out);
}

bool CEyeLocationValue::value(int row, CKeloString& out, const glpanel_format& format) const {
  return position_value(row, m_position, out, format);
}

size2i CEyeLocationValue::caption_extent(const glfont_impl& font) const {
  using namespace keloview_text;
  return largest_extent(font, {locationNorth, locationSouth, locationEast, locationWest, locationEyeAltitude});
}

size2i CEyeLocationValue::value_extent(const glfont_impl& font, int row) const { return row_value_extent(font, row); }

bool CEyeLocationValue::update(const glpanel_context& context) {
  bool available = false;
  const latlonalt eye = eye_of(context, available);
  // An eye that stays unavailable compares equal to the stored -1 position, so no change is
  // reported.
  if (same(eye, m_position)) return false;
  m_position = eye;
  return true;
}

// ---- the mouse ----

bool CMouseLocationValue::caption(int row, CKeloString& out) const {
  switch (row) {
    case 0: out = text(keloview_text::locationMouseTitle); return true;
    case 3: out = text(keloview_text::locationAltitude); return true;
    case 4: out = text(keloview_text::locationDistance); return true;
    case 5: out = text(keloview_text::locationScale); return true;
    default: return hemisphere_caption(row, m_position, out);
  }
}

bool CMouseLocationValue::value(int row, CKeloString& out, const glpanel_format& format) const {
  // Without a position the distance and scale rows are blank too, whatever they hold.
  if (m_position.alt < 0) return false;
  if (row == 4) {
    if (m_distance < 0) return false;
    out = glpanel_value::format(format, u"%.3fm", m_distance);
    return true;
  }
  if (row == 5) {
    // The scale can be missing while the position is known, when the pane has no height.
    if (m_scale < 0) return false;
    out = glpanel_value::format(format, u"1:%d", int(m_scale));
    return true;
  }
  return position_value(row, m_position, out, format);
}

bool CMouseLocationValue::extra_value(int, CKeloString& out) const {
  out.Empty();
  return false;
}

size2i CMouseLocationValue::caption_extent(const glfont_impl& font) const {
  using namespace keloview_text;
  return largest_extent(font, {locationNorth, locationSouth, locationEast, locationWest, locationAltitude,
                               locationDistance, locationScale});
}

size2i CMouseLocationValue::value_extent(const glfont_impl& font, int row) const { return row_value_extent(font, row); }

size2i CMouseLocationValue::extra_value_extent(const glfont_impl& font, int row) const {
  return row == 3 ? font.get_extent(u" [x000]", 7) : size2i{0, 0};
}

bool CMouseLocationValue::update(const glpanel_context& context) {
  latlonalt position{0, 0, -1};
  double distance = -1;
  std::int32_t scale = -1, zoom = -1;
  bool eye_available = false;
  latlonalt eye{0, 0, -1};
  if (context.mouse_valid) eye = eye_of(context, eye_available);
  if (context.mouse_valid && eye_available) {
    const latlonalt& mouse = context.mouse_position;
    const double mouse_centre = mouse.alt + earth_radius;
    // The mouse altitude arrives as height above the surface; adding the radius brings it to the
    // same measure as eye.alt.
    position = latlonalt(mouse.lat, mouse.lon, mouse_centre);
    vector_3<double> m, e;
    bl2g(mouse, m);
    bl2g(eye, e);
    // Each direction is scaled by its distance from the centre, and the difference is the straight
    // line between the points. With the mouse on the ground at 6370000 and the eye right above it
    // at 6371000, the distance is 1000 m.
    const double dx = m.x * mouse_centre - e.x * eye.alt;
    const double dy = m.y * mouse_centre - e.y * eye.alt;
    const double dz = m.z * mouse_centre - e.z * eye.alt;
    distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    int left = 0, top = 0, right = 0, bottom = 0;
    // context.view is not null here, since eye_available is true only after a successful call on
    // it. A failed query gives height 0, which leaves the scale at -1 and avoids a division by
    // zero.
    const int height = context.view->get_viewport(left, top, right, bottom, context.pane) ? bottom - top : 0;
    // The ground height seen at that distance under a 60 degree field of
    // view, over the pane's height in metres at 96 dpi (both halved).
    if (height != 0) {
      // For a distance of 1000 m and a pane 960 pixels high this is 577.35 / 0.127, about 4546,
      // shown as 1:4546.
      const double ratio = std::tan(std::numbers::pi / 6) * distance / (height * 0.0254 / 192);
      // Beyond the int range the largest int stands (no undefined conversion).
      scale = ratio < 2147483647.0 ? static_cast<std::int32_t>(ratio) : INT32_MAX;
    }
    // The main pane's camera word: it changes as the camera zooms.
    camera_parameter3d camera;
    if (context.view->get_camera(camera, view3d_active_pane)) zoom = static_cast<std::int32_t>(camera.flags);
  }
  // The zoom word counts as well, so a zoom can report a change even if the other three values are
  // equal.
  if (same(position, m_position) && distance == m_distance && scale == m_scale && zoom == m_zoom) return false;
  m_position = position;
  m_distance = distance;
  m_scale = scale;
  m_zoom = zoom;
  return true;
}

// ---- the pair ----

CLocationValueMgr::CLocationValueMgr() : m_eye(new CEyeLocationValue), m_mouse(new CMouseLocationValue) {
  // The list shares ownership of the same two objects that m_eye and m_mouse refer to.
  m_panels.push_back(m_eye);
  m_panels.push_back(m_mouse);
}

CLocationValueMgr::~CLocationValueMgr() {
  // The mouse panel, the eye panel, then the list (a view may hold on to
  // them longer).
  m_mouse = nullptr;
  m_eye = nullptr;
  // Up to here the list still held a reference to each panel; this gives up the manager's last
  // ones.
  m_panels.clear();
}

}  // namespace Kelo
