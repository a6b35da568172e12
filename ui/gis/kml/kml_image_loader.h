#pragma once
// KmlImageLoader: where the geometries of one drawing pass ask for icon
// images by href. This base finds none; the document's loader looks in its
// cache, its KMZ archive, beside the file, in the icon folder and on the web.
#include "kernel/foundation/kelo_string.h"
#include "kernel/imaging/image_buffer.h"
#include "ui/keloview_export.h"

namespace Kelo::KML {

class KELOVIEW_API KmlImageLoader {
 public:
  virtual ~KmlImageLoader();
  // The image for the href (empty: the built-in default icon); an empty
  // image when none is found. With store, what was loaded is cached.
  virtual image_buffer get(const CKeloString& href, bool store);
};

}  // namespace Kelo::KML
