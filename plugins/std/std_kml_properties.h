#pragma once
// What the Properties pane shows for a KML object chosen in the Objects pane:
// its name, whether it is shown and, for a placemark with a place, where it is. The
// KML objects keep no values of the grid's kinds, so this item copies them
// when it is made; they are changed through the object's own commands.
#include <vector>

#include "ui/gis/kml/kml_features.h"
#include "ui/property/property_item.h"

namespace std_plugin {

class CKmlFeatureProperties : public Kelo::CKeloPropertyItemImpl {
 public:
  explicit CKmlFeatureProperties(const Kelo::KML::Feature& feature);

  const char16_t* TagName() const override { return u"KmlFeature"; }
  const Kelo::Kelo_PROPERTY_MAP& GetPropertyMap() const override { return m_map; }

 private:
  Kelo::CKeloPropertyString m_name;
  Kelo::CKeloPropertyBool m_shown;
  // As the location panel shows a place: hemisphere, degrees, minutes and
  // seconds to the hundredth; the height in metres to the tenth.
  Kelo::CKeloPropertyString m_latitude;
  Kelo::CKeloPropertyString m_longitude;
  Kelo::CKeloPropertyString m_altitude;
  std::vector<Kelo::Kelo_PROPERTY_MAP_ENTRY> m_rows;
  Kelo::Kelo_PROPERTY_MAP m_map{};
};

}  // namespace std_plugin
