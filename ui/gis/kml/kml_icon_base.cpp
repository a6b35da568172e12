/*
 * Keeps one shared address behind a mutex; readers get their own copy, so a later change does not
 * alter it.
 */
#include "ui/gis/kml/kml_icon_base.h"

#include <mutex>

namespace Kelo::KML {
namespace {

std::mutex g_mutex;

CKeloString& base() {
  static CKeloString url(u"http://maps.google.com/mapfiles/kml/");
  return url;
}

}  // namespace

CKeloString icon_base_url() {
  std::lock_guard lock(g_mutex);
  return base();
}

void set_icon_base_url(const CKeloString& url) {
  std::lock_guard lock(g_mutex);
  base() = url;
}

}  // namespace Kelo::KML
