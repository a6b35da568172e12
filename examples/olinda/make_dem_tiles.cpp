// Makes a DEM dataset from a UTM grid (ESRI ASCII, its projection in the .prj
// beside it): "!DEM" tiles of level 11 (the level hydrorun reads for 100 m
// cells) around the grid, each sample the height of the grid cell that holds
// it, found with the kernel's UTM; samples off the grid or in its NODATA cells
// have no data. Writes <out>/dataset.ini and <out>/tiles/<x>_<y>.dem.
//
//   make_dem_tiles <grid.asc> <out folder>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ascii_grid.h"
#include "kernel/data/tile_grid.h"
#include "kernel/geo/transverse_mercator.h"

namespace {

constexpr int kLevel = 11;
constexpr int kSamples = 35;  // 32 intervals across the tile and one sample of halo on each side
constexpr uint16_t kScale = 100;
constexpr int32_t kOffset = 999900;

bool ReadGrid(const char* path, AsciiGrid& g, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = std::string(path) + ": cannot open";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  return ReadAsciiGrid(text.str(), path, g, error);
}

// The UTM zone of a grid from its .prj (WKT): a transverse Mercator with the
// UTM scale and false easting whose central meridian is a zone's; south when
// the false northing is 10,000 km.
struct Zone {
  unsigned number = 0;
  bool south = false;
};

bool WktParameter(const std::string& wkt, const std::string& name, double& value) {
  std::string lower = wkt;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  const std::string key = "parameter[\"" + name + "\",";
  const size_t at = lower.find(key);
  if (at == std::string::npos) return false;
  char* end = nullptr;
  value = std::strtod(wkt.c_str() + at + key.size(), &end);
  return end != wkt.c_str() + at + key.size();
}

bool ReadZone(const std::filesystem::path& prj, Zone& zone, std::string& error) {
  std::ifstream in(prj);
  if (!in) {
    error = prj.string() + ": cannot open (the grid's projection is read from it)";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  const std::string wkt = text.str();
  double meridian = 0, scale = 0, easting = 0, northing = 0, origin = 0;
  if (wkt.find("Transverse_Mercator") == std::string::npos || !WktParameter(wkt, "central_meridian", meridian) ||
      !WktParameter(wkt, "scale_factor", scale) || !WktParameter(wkt, "false_easting", easting) ||
      !WktParameter(wkt, "false_northing", northing) || !WktParameter(wkt, "latitude_of_origin", origin) ||
      scale != 0.9996 || easting != 500000 || origin != 0 || (northing != 0 && northing != 10000000)) {
    error = prj.string() + ": not a UTM projection (transverse Mercator, scale 0.9996, false easting 500 km)";
    return false;
  }
  const double number = (meridian + 183) / 6;
  if (number < 1 || number > 60 || number != std::floor(number)) {
    error = prj.string() + ": central meridian " + std::to_string(meridian) + " is not a UTM zone's";
    return false;
  }
  zone.number = unsigned(number);
  zone.south = northing != 0;
  return true;
}

void Put(std::string& out, const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }
template <class T>
void PutLe(std::string& out, T v) {
  unsigned char b[sizeof(T)];
  std::memcpy(b, &v, sizeof v);  // the host is little-endian (x86-64)
  Put(out, b, sizeof b);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_dem_tiles <grid.asc> <out folder>\n";
    return 2;
  }
  AsciiGrid grid;
  std::string error;
  Zone zone;
  const std::filesystem::path source(argv[1]);
  if (!ReadGrid(argv[1], grid, error) || !ReadZone(std::filesystem::path(source).replace_extension(".prj"), zone, error)) {
    std::cerr << error << "\n";
    return 1;
  }
  const Kelo::CTmUTM utm(zone.number, zone.south);
  // The grid's corners give the tiles to make.
  double minLat = 1e9, maxLat = -1e9, minLon = 1e9, maxLon = -1e9;
  for (int k = 0; k < 4; ++k) {
    const Kelo::point_2<double> xy{grid.x0 + (k & 1) * grid.columns * grid.cell,
                                   grid.y0 + (k >> 1) * grid.rows * grid.cell};
    const Kelo::latlon p = utm.xy2bl(xy);
    minLat = std::min(minLat, p.lat);
    maxLat = std::max(maxLat, p.lat);
    minLon = std::min(minLon, p.lon);
    maxLon = std::max(maxLon, p.lon);
  }
  const Kelo::tile_position sw = Kelo::tile_of_position({minLat, minLon}, kLevel);
  const Kelo::tile_position ne = Kelo::tile_of_position({maxLat, maxLon}, kLevel);
  const uint32_t x0 = sw.id.x(), x1 = ne.id.x(), y0 = ne.id.y(), y1 = sw.id.y();  // rows run southward

  const std::filesystem::path out(argv[2]);
  std::filesystem::create_directories(out / "tiles");
  int written = 0;
  long long noData = 0;
  for (uint32_t y = y0; y <= y1; ++y)
    for (uint32_t x = x0; x <= x1; ++x) {
      const Kelo::datum_id id(kLevel, x, y);
      const Kelo::latlon_range b = Kelo::tile_bounds(id);
      const double dLat = b.height() / (kSamples - 3), dLon = b.width() / (kSamples - 3);
      std::vector<uint32_t> raw(size_t(kSamples) * kSamples, 0);
      double lo = 1e9, hi = -1e9;
      for (int r = 0; r < kSamples; ++r)
        for (int c = 0; c < kSamples; ++c) {
          const Kelo::latlon p(b.min.lat + (r - 1) * dLat, b.min.lon + (c - 1) * dLon);
          double v = 0;
          if (!grid.At(utm.bl2xy(p).x, utm.bl2xy(p).y, v)) {
            ++noData;
            continue;
          }
          raw[size_t(r) * kSamples + size_t(c)] = uint32_t(int32_t(std::floor(v * kScale + 0.5)) + kOffset);
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
      std::string bytes = "!DEM";
      PutLe<uint16_t>(bytes, kSamples);
      PutLe<uint16_t>(bytes, kSamples);
      PutLe<uint16_t>(bytes, kScale);
      PutLe<uint16_t>(bytes, 32);
      PutLe<int32_t>(bytes, 0);
      PutLe<int16_t>(bytes, int16_t(hi > lo ? std::ceil(hi) : 0));
      PutLe<int16_t>(bytes, int16_t(hi > lo ? std::floor(lo) : 0));
      PutLe<int32_t>(bytes, 0);
      PutLe<int32_t>(bytes, 0);
      PutLe<int32_t>(bytes, kOffset);
      for (double v : {b.min.lat, b.max.lat, b.min.lon, b.max.lon}) PutLe<double>(bytes, v);
      for (uint32_t v : raw) PutLe<uint32_t>(bytes, v);
      const std::string name = Kelo::to_utf8(Kelo::tile_file_name(id, 0, u".dem"));
      std::ofstream(out / "tiles" / name, std::ios::binary) << bytes;
      ++written;
    }
  std::ostringstream ini;
  const std::string zoneName = "UTM zone " + std::to_string(zone.number) + (zone.south ? " south" : " north");
  ini << "; DEM tiles of " << source.filename().string() << " (" << zoneName << "), made by make_dem_tiles\n"
      << "[metadata]\ndataType=dem\nlevel=" << kLevel << "\nlocation=tiles\nextension=dem\n"
      << "bounds=" << x0 << "," << y0 << "," << x1 + 1 << "," << y1 + 1 << "\n";
  std::ofstream(out / "dataset.ini", std::ios::binary) << ini.str();
  std::cout << written << " tiles of " << zoneName << ", x " << x0 << ".." << x1 << ", y " << y0 << ".." << y1
            << "; " << noData << " samples without ground data (off the grid or in its NODATA cells)\n";
  return 0;
}
