// A KML or KMZ document from outside bytes (a KMZ when they start like a
// zip archive): loading with its encoding retries, drawing with the icon
// loader and the icon query must not fail, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ui/gis/kml/kml_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Kelo;
  using namespace Kelo::KML;
  static const bool japanese = [] { return setenv("LANG", "ja_JP.UTF-8", 1) == 0; }();
  (void)japanese;
  const bool kmz = size >= 2 && std::memcmp(data, "PK", 2) == 0;
  xbuffer bytes;
  bytes.append(data, size);
  intrusive_ptr<Kml> kml(new Kml);
  if (!kml->load_bytes(bytes, pathname(kmz ? u"fuzz.kmz" : u"fuzz.kml"), nullptr)) return 0;
  kml->create_shape({});
  kml->WalkGeometries([&](const Placemark*, const Geometry* g) {
    KmlIconAttributes a;
    kml->get_icon_attributes(g, a);
    return true;
  });
  return 0;
}
