/*
 * Provides the base loader, which answers each href with an empty image.
 */
#include "ui/gis/kml/kml_image_loader.h"

namespace Kelo::KML {

KmlImageLoader::~KmlImageLoader() = default;

image_buffer KmlImageLoader::get(const CKeloString&, bool) { return {}; }

}  // namespace Kelo::KML
