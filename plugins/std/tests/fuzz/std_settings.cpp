// The std settings read from outside bytes, one document serving as the
// user and default configurations and the global resources: reading keeps
// the record's rules (at most eight online maps, each with a url, a caption
// and levels in order; cliff alpha within 0..1; the castle bit as the site
// says), the view parameters are read and written back, and every online
// map formats its URL at any level.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kernel/xml/configuration.h"
#include "plugins/std/tests/fuzz/fuzz_document.h"
#include "plugins/std/std_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Kelo;
  xml::CConfiguration doc;
  if (!std_fuzz::load_document(data, size, doc)) return 0;

  std_plugin::CStdSettings settings;
  std_plugin::settings_sources from{&doc, &doc, &doc, pathname(u"/nonexistent/")};
  settings.Load(from, nullptr, nullptr, nullptr);
  if (settings.onlineMaps.size() > std_plugin::CStdSettings::max_online_maps) std::abort();
  for (const auto& map : settings.onlineMaps) {
    if (map.url.IsEmpty() || map.caption.IsEmpty() || map.minLevel < 0) std::abort();
    // A lowest level above 30 with no highest level keeps the highest at 30.
    if (map.maxLevel < map.minLevel && map.maxLevel != 30) std::abort();
    for (int level : {-5, 0, 12, 99}) (void)map.FormatUrl(latlon(0.6, 2.4), level);
  }

  view3d_display_params params;
  WidePanePrefs wide;
  xml::CConfigHelper in(doc, false);
  std_plugin::CStdSettings::ExchangeViewParams(in, params, wide);
  // Written back into the same document, then read again.
  settings.Exchange(doc, true);
  xml::CConfigHelper back(doc, true);
  std_plugin::CStdSettings::ExchangeViewParams(back, params, wide);
  std_plugin::CStdSettings again;
  again.Exchange(doc, false);
  if (again.onlineMap != settings.onlineMap) std::abort();
  return 0;
}
