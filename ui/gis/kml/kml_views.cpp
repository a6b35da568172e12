/*
 * Carries KML view and region elements between XML, fields held in radians and the 3-D view.
 * Parsing takes one child element at a time and hands its text to a forms reader, so a malformed
 * value leaves the field as it was; saving writes the fields back and leaves out some that a
 * reload would default anyway. Camera and LookAt share helpers for their common elements and get
 * heights from effective_altitude when they move the view, so parsing must be finished by then. A
 * Region turns its box and Lod into view-scale limits once both are present.
 */
#include "ui/gis/kml/kml_views.h"

#include <cmath>

#include "draw/view_panes.h"
#include "kernel/geo/globe.h"
#include "kernel/xml/xml_value_forms.h"
#include "ui/gis/kml/kml_altitude.h"

namespace Kelo::KML {
namespace {

using node_text = xml::textNodeValue;
constexpr double kHalfPi = 1.5707963267948966;

// The elements Camera and LookAt share; false for other names.
bool parse_view_element(const dom::node& child, const CKeloString& name, latlonalt& position, double& heading,
                        double& tilt, int32_t& mode) {
  if (name == u"longitude")
    forms::parse_angle180(position.lon, node_text(child));
  else if (name == u"latitude")
    forms::parse_angle90(position.lat, node_text(child));
  else if (name == u"altitude")
    forms::parse_double(position.alt, node_text(child));
  else if (name == u"heading")
    forms::parse_angle360(heading, node_text(child));
  else if (name == u"tilt")
    forms::parse_anglepos90(tilt, node_text(child));
  else if (name == u"altitudeMode")
    forms::parse_altitude_mode(mode, node_text(child));
  else
    return false;
  // True means the name was one of these, even when its text was malformed and the field kept its
  // old value; the caller then skips its own names.
  return true;
}

void save_position(dom::element_writer& out, const latlonalt& p, int32_t mode) {
  Object::append_angle(out, u"longitude", p.lon);
  Object::append_angle(out, u"latitude", p.lat);
  // Under clampToGround the height comes from the ground alone, so the altitude has no effect and
  // is dropped; it reloads as 0.
  if (mode != clampToGround) Object::append_double(out, u"altitude", p.alt);
}

void save_mode(dom::element_writer& out, int32_t mode) {
  // Any other mode is left out and reloads as the default, clampToGround.
  if (mode == relativeToGround || mode == absolute) Object::append_altitude_mode(out, mode);
}

}  // namespace

// ---- Camera ---------------------------------------------------------------

void Camera::parse_element(const dom::node& child, const CKeloString& name) {
  if (parse_view_element(child, name, position, heading, tilt, altitudeMode)) return;
  if (name == u"roll") forms::parse_angle180(roll, node_text(child));
}

void Camera::save_elements(dom::element_writer& out, progress_sink* progress) const {
  Object::save_elements(out, progress);
  save_position(out, position, altitudeMode);
  append_angle(out, u"heading", heading);
  append_angle(out, u"tilt", tilt);
  append_angle(out, u"roll", roll);
  save_mode(out, altitudeMode);
}

bool Camera::lookat(const intrusive_ptr<view3d>& view, bool animate) const {
  if (!view) return false;
  camera_parameter3d camera;
  // The camera's height counts from the globe's centre, hence the added radius; the target in
  // LookAt::lookat counts from the surface and gets none.
  camera.location = latlonalt(position, effective_altitude(position, altitudeMode) + kGlobeRadius);
  // KML tilt is 0 looking straight down, while the view measures from the horizontal: a tilt of 30
  // degrees becomes 60. Heading runs the opposite way round, so its sign flips.
  camera.tilt.value = kHalfPi - tilt;
  camera.heading.value = -heading;
  camera.fovy.value = 60;
  // The view's camera move gives no answer: once made, the move succeeded.
  view->move_camera(camera, animate, 0, 1000, view3d_active_pane, true);
  return true;
}

// ---- LookAt ---------------------------------------------------------------

LookAt::LookAt(const intrusive_ptr<view3d>& view) {
  if (!view) return;
  camera_parameter3d camera;
  camera.fovy.value = 60;
  // Returning here keeps every default, including the range of -1.
  if (!view->get_camera(camera, view3d_active_pane)) return;
  latlonalt target;
  g2bl(camera.target, target);
  // Only the target's latitude and longitude are kept; the altitude becomes the ground elevation
  // there, which matches the default clampToGround mode.
  position = latlonalt(target, effective_altitude(target, clampToGround));
  // The inverse of the conversion in lookat, so a captured view leads back to the same angles.
  tilt = kHalfPi - camera.tilt.value;
  heading = -camera.heading.value;
  vector_3<double> unit;
  bl2g(camera.location, unit);
  // bl2g gives a unit direction; scaling it by the distance from the globe's centre yields the
  // camera's Cartesian point, and the range is its straight-line distance to the target.
  const double d = camera.location.alt;
  const double dx = unit.x * d - camera.target.x, dy = unit.y * d - camera.target.y, dz = unit.z * d - camera.target.z;
  range = std::sqrt(dx * dx + dy * dy + dz * dz);
}

void LookAt::parse_element(const dom::node& child, const CKeloString& name) {
  if (parse_view_element(child, name, position, heading, tilt, altitudeMode)) return;
  if (name == u"range") forms::parse_double(range, node_text(child));
}

void LookAt::save_elements(dom::element_writer& out, progress_sink* progress) const {
  Object::save_elements(out, progress);
  save_position(out, position, altitudeMode);
  append_angle(out, u"heading", heading);
  append_angle(out, u"tilt", tilt);
  append_double(out, u"range", range);
  save_mode(out, altitudeMode);
}

bool LookAt::lookat(const intrusive_ptr<view3d>& view, bool animate) const {
  if (!view) return false;
  lookat_parameter3d target;
  target.target = latlonalt(position, effective_altitude(position, altitudeMode));
  target.tilt.value = kHalfPi - tilt;
  target.heading.value = -heading;
  target.range = range;
  return view->move_lookat(target, animate, true, view3d_active_pane);
}

// ---- LatLonAltBox ---------------------------------------------------------

LatLonAltBox::operator bool() const {
  // Exact comparison works because the marker lies far outside any angle in radians and a rejected
  // text leaves it in place. One malformed bound therefore makes the whole box count as not given;
  // the altitudes are not required.
  return bounds.min.lat != box_not_given && bounds.min.lon != box_not_given && bounds.max.lat != box_not_given &&
         bounds.max.lon != box_not_given;
}

void LatLonAltBox::parse_element(const dom::node& child, const CKeloString& name) {
  if (name == u"north")
    forms::parse_angle90(bounds.max.lat, node_text(child));
  else if (name == u"south")
    forms::parse_angle90(bounds.min.lat, node_text(child));
  else if (name == u"east")
    forms::parse_angle180(bounds.max.lon, node_text(child));
  else if (name == u"west")
    forms::parse_angle180(bounds.min.lon, node_text(child));
  else if (name == u"minAltitude")
    forms::parse_float(minAltitude, node_text(child));
  else if (name == u"maxAltitude")
    forms::parse_float(maxAltitude, node_text(child));
  else if (name == u"altitudeMode")
    forms::parse_altitude_mode(altitudeMode, node_text(child));
}

void LatLonAltBox::save_elements(dom::element_writer& out, progress_sink* progress) const {
  Object::save_elements(out, progress);
  append_angle(out, u"north", bounds.max.lat);
  append_angle(out, u"south", bounds.min.lat);
  append_angle(out, u"east", bounds.max.lon);
  append_angle(out, u"west", bounds.min.lon);
  // Zero is the default for both altitudes, so leaving it out loses nothing on reload.
  if (minAltitude != 0) append_double(out, u"minAltitude", double(minAltitude));
  if (maxAltitude != 0) append_double(out, u"maxAltitude", double(maxAltitude));
  save_mode(out, altitudeMode);
}

// ---- Lod ------------------------------------------------------------------

void Lod::parse_element(const dom::node& child, const CKeloString& name) {
  if (name == u"minLodPixels")
    forms::parse_float(minLodPixels, node_text(child));
  else if (name == u"maxLodPixels")
    forms::parse_float(maxLodPixels, node_text(child));
  else if (name == u"minFadeExtent")
    forms::parse_float(minFadeExtent, node_text(child));
  else if (name == u"maxFadeExtent")
    forms::parse_float(maxFadeExtent, node_text(child));
}

void Lod::save_elements(dom::element_writer& out, progress_sink* progress) const {
  Object::save_elements(out, progress);
  // A Lod without minLodPixels reads as 256, so 256 is the value left out:
  // every other value, 0 included, survives a save and a reload.
  if (minLodPixels != 256) append_double(out, u"minLodPixels", double(minLodPixels));
  // The default -1 sets no limit in Region::update_LOD; 0 is written although it sets none either.
  if (maxLodPixels != -1) append_double(out, u"maxLodPixels", double(maxLodPixels));
  if (minFadeExtent != 0) append_double(out, u"minFadeExtent", double(minFadeExtent));
  if (maxFadeExtent != 0) append_double(out, u"maxFadeExtent", double(maxFadeExtent));
}

// ---- Region ---------------------------------------------------------------

void Region::parse_element(const dom::node& child, const CKeloString& name) {
  if (name == u"LatLonAltBox") {
    intrusive_ptr<LatLonAltBox> b(new LatLonAltBox);
    b->parse(child);
    // An incomplete box is discarded, and a box read earlier stays.
    if (*b) box = std::move(b);
  } else if (name == u"Lod") {
    // Unlike the box, a Lod is always taken, since each of its missing values has a usable
    // default; a later one replaces the earlier whole.
    lod = intrusive_ptr<Lod>(new Lod);
    lod->parse(child);
  }
}

void Region::save_elements(dom::element_writer& out, progress_sink* progress) const {
  Object::save_elements(out, progress);
  if (box) box->save(out, progress);
  if (lod) lod->save(out, progress);
}

void Region::count_objects(uint64_t& count) const {
  Object::count_objects(count);
  if (box) box->count_objects(count);
  if (lod) lod->count_objects(count);
}

void Region::update_LOD(CShapeParams& params) const {
  if (!box || !lod || !params.view) return;
  // With neither limit positive there is nothing to set, and the parameters stay untouched, as on
  // every early return here.
  if (lod->minLodPixels <= 0 && lod->maxLodPixels <= 0) return;
  const double area = box->bounds.height() * box->bounds.width();
  // Written negated so that a NaN area is turned away along with empty and inverted ones.
  if (!(area > 0)) return;
  // The side, in radians, of a square with the box's area.
  const double a = std::sqrt(area);
  params.lod.create(params.view.get(), box->bounds.center());
  // The region's side in metres over the length of that many pixels at 96
  // dots per inch.
  auto scale = [a](float pixels) { return forms::truncate_to_int(a * kGlobeRadius / (pixels / 96.0 * 0.0254)); };
  // A larger pixel count gives a smaller scale number: a side of about 6773 m across 256 pixels
  // (0.0677 m) gives roughly 100,000, across 512 half that. The test for a positive count also
  // keeps the division away from zero.
  if (lod->minLodPixels > 0) params.lod.set_min_view_scale(scale(lod->minLodPixels));
  if (lod->maxLodPixels > 0) params.lod.set_max_view_scale(scale(lod->maxLodPixels));
}

}  // namespace Kelo::KML
