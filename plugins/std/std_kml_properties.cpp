#include "plugins/std/std_kml_properties.h"

#include <cmath>

#include "draw/gl_view.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/std_resources.h"
#include "ui/base/keloview_resources.h"

namespace std_plugin {

using namespace Kelo;

namespace {

// Shown as the library's yes and no, as the other panes show their switches.
std::int64_t yes_no() {
  static const std::int32_t ids[] = {keloview_text::graphNo, keloview_text::graphYes, -1};
  static const KeloPropertyLabelTable table{0, &keloview_resources(), ids};
  return reinterpret_cast<std::int64_t>(&table);
}

// "北緯 35°30'00.00"": the hemisphere's word and the panels' angle.
CKeloString panel_angle(unsigned positive, unsigned negative, double radians) {
  CKeloString text = keloview_resources().getString(radians >= 0 ? positive : negative);
  text += u" ";
  text += glpanel_value::angle2str(radians);
  return text;
}

}  // namespace

CKmlFeatureProperties::CKmlFeatureProperties(const KML::Feature& feature)
    : m_name(feature.name), m_shown(feature.visibility) {
  // Shown, not edited here: the tree's box and the object's commands change them.
  const std::uint32_t flags = PROP_DISABLED | PROP_NO_LOAD | PROP_NO_SAVE;
  const resource_mgr* texts = &resources();
  _AddPropertyMapEntry(this, m_rows, m_name, u"name", text::headerName, flags, 0, texts);
  _AddPropertyMapEntry(this, m_rows, m_shown, u"visibility", text::labelShow, flags, yes_no(), texts);
  // A place is a placemark's own; a document or folder would only name one
  // of its features' places as if it were its own.
  latlonalt place;
  if (dynamic_cast<const KML::Placemark*>(&feature) && feature.get_location(place)) {
    *m_latitude = panel_angle(keloview_text::locationNorth, keloview_text::locationSouth, place.lat);
    *m_longitude = panel_angle(keloview_text::locationEast, keloview_text::locationWest, place.lon);
    m_altitude->Format(u"%.1fm", std::round(place.alt * 10) == 0 ? 0.0 : place.alt);
    _AddPropertyMapEntry(this, m_rows, m_latitude, u"latitude", text::labelLatitude, flags, 0, texts);
    _AddPropertyMapEntry(this, m_rows, m_longitude, u"longitude", text::labelLongitude, flags, 0, texts);
    _AddPropertyMapEntry(this, m_rows, m_altitude, u"altitude", keloview_text::locationAltitude, flags, 0,
                         &keloview_resources());
  }
  _FinishPropertyMapEntry(m_map, m_rows);
}

}  // namespace std_plugin
