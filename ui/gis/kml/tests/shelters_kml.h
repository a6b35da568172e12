#pragma once
// A city's shelters as users get them, for the benchmarks and the
// whole-program checks of a large document: placemarks in district folders,
// each with its district's style (an icon file beside the document, its
// colour and scale, the label's scale) and an HTML description with a
// table of the shelter's facts.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/ui/canvas.h"

namespace kml_test {

// The icon's href, relative to the document.
inline constexpr const char* shelter_icon = "icons/shelter.png";

inline std::string shelters_kml(int shelters, int districts) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">"
                  "<Document><name>shelters</name>\n";
  char line[1200];
  for (int d = 0; d < districts; ++d) {
    std::snprintf(line, sizeof line,
                  "<Style id=\"district%d\"><IconStyle><color>ff%02x%02x%02x</color><scale>1.1</scale>"
                  "<Icon><href>%s</href></Icon></IconStyle><LabelStyle><scale>0.8</scale></LabelStyle></Style>\n",
                  d, (40 + d * 9) & 0xff, (200 - d * 7) & 0xff, (90 + d * 5) & 0xff, shelter_icon);
    s += line;
  }
  for (int i = 0; i < shelters; ++i) {
    const int district = i * districts / shelters;
    if (i == 0 || district != (i - 1) * districts / shelters)
      s += (i ? "</Folder>\n" : "") + std::string("<Folder><name>district ") + std::to_string(district) + "</name>\n";
    std::snprintf(line, sizeof line,
                  "<Placemark><name>shelter %d</name><styleUrl>#district%d</styleUrl><description><![CDATA["
                  "<h3>Shelter %d</h3><table border=\"1\"><tr><th>Capacity</th><td>%d</td></tr>"
                  "<tr><th>Address</th><td>%d Harbour Street</td></tr><tr><th>Phone</th><td>+55 81 3%03d-%04d</td></tr>"
                  "<tr><th>Accessible</th><td>%s</td></tr></table><p><b>Open</b> during flood warnings.</p>]]>"
                  "</description><Point><coordinates>%.6f,%.6f,0</coordinates></Point></Placemark>\n",
                  i, district, i, 50 + i % 400, 1 + i % 900, i % 1000, i, i % 3 ? "yes" : "no",
                  -34.90 + (i % 80) * 0.001, -8.05 + (i / 80) * 0.001);
    s += line;
  }
  s += shelters ? "</Folder></Document></kml>\n" : "</Document></kml>\n";
  return s;
}

// Writes <folder>/shelters.kml and its icon (a white disc with a dark rim,
// which the styles tint); the document's path, empty when a file could not
// be written.
inline std::string write_shelters(const std::string& folder, int shelters = 5000, int districts = 23) {
  std::error_code ec;
  std::filesystem::create_directories(folder + "/icons", ec);
  kwin::image_canvas icon(32, 32);
  icon.FillSolidRect(0, 0, 32, 32, 0x00ffffff);
  icon.Ellipse(4, 4, 28, 28);
  if (ec || !icon.save_png(folder + "/" + shelter_icon)) return "";
  const std::string path = folder + "/shelters.kml";
  const std::string text = shelters_kml(shelters, districts);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return "";
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && written ? path : "";
}

}  // namespace kml_test
