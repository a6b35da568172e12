#pragma once
// Balloons of KML features: the request handed down the feature tree to the
// feature whose balloon is wanted, and the receiver of links clicked in it.
#include "platform/ui/win_types.h"
#include "ui/keloview_export.h"

namespace Kelo::KML {

class Kml;
class Feature;

// Takes the links clicked in a balloon before the shell does (it opens
// linked KML, KMZ and Shapefile files); true when it took the link.
class KELOVIEW_API KMLFileHandler {
 public:
  virtual ~KMLFileHandler() = default;
  virtual bool OnKmlLink(const char16_t* url) = 0;
};

struct CBalloonInfo {
  Kml* document = nullptr;
  kwin::HWND view{};                // the map view; owner of the balloon
  const Feature* feature = nullptr;  // whose balloon is wanted
  kwin::POINT point{0, 0};          // the anchor, screen coordinates
  KMLFileHandler* handler = nullptr;
  bool at_point = true;  // false: the view's centre, without a pointer
};

}  // namespace Kelo::KML
