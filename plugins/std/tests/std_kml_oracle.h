/*
 * Runs the ogrinfo command and turns its text output into compact lines that a test can compare as
 * one string. gdal_marks hands its command to run, then goes through the captured output line by
 * line, gathering one feature's fields until the next feature or layer starts. have_ogrinfo lets a
 * test skip the comparison where the tool is not installed.
 */
#pragma once
// GDAL's reading of a KML file through ogrinfo: one line per feature,
// "layer|name|description|x y" with the point's coordinates at 7 decimals.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace std_kml_oracle {

inline bool have_ogrinfo() { return std::system("command -v ogrinfo >/dev/null 2>&1") == 0; }

inline std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

inline std::string gdal_marks(const std::string& file) {
  std::istringstream in(run("ogrinfo -al -q '" + file + "' 2>&1"));
  std::string line, layer, name, description, point, out;
  bool in_feature = false, in_description = false;
  // Writes the gathered feature, if one was begun, and clears its fields. The layer name stays, as
  // it serves the features that follow.
  auto flush = [&] {
    if (in_feature) out += layer + "|" + name + "|" + description + "|" + point + "\n";
    name.clear(), description.clear(), point.clear();
    in_feature = in_description = false;
  };
  while (std::getline(in, line)) {
    if (line.rfind("Layer name: ", 0) == 0) {
      flush();
      layer = line.substr(12);
    } else if (line.rfind("OGRFeature(", 0) == 0) {
      flush();
      in_feature = true;
    } else if (line.rfind("  Name (String) = ", 0) == 0) {
      name = line.substr(18), in_description = false;
    } else if (line.rfind("  description (String) = ", 0) == 0) {
      description = line.substr(25), in_description = true;
    } else if (line.rfind("  POINT", 0) == 0) {
      double x = 0, y = 0;
      const std::size_t open = line.find('(');
      if (open != std::string::npos && std::sscanf(line.c_str() + open + 1, "%lf %lf", &x, &y) == 2) {
        char text[64];
        std::snprintf(text, sizeof text, "%.7f %.7f", x, y);
        point = text;
      }
      in_description = false;
    } else if (line.rfind("  ", 0) == 0 && line.find(" (") != std::string::npos && line.find(") = ") != std::string::npos) {
      // Another field, in the form "name (type) = value", ends a description that ran over several
      // lines.
      in_description = false;
    } else if (in_description && !line.empty()) {
      description += "\n" + line;
    }
  }
  // No line follows the last feature, so it is written here.
  flush();
  return out;
}

}  // namespace std_kml_oracle
