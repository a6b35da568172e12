#pragma once
// The walled bowl of the whole-run tests: 40 x 40 cells of 100 m in UTM zone
// 25 south, a floor at 5 m inside a rim of 30 m, its western columns a sea
// without ground data where asked; and its points as a project holds them.
#include <cstdio>
#include <string>

#include "calc/run/tests/example_run.h"
#include "calc/run/tests/run_fixture.h"
#include "kernel/geo/transverse_mercator.h"

namespace calc_test::bowl {

constexpr int kCells = 40;
constexpr double kCell = 100, kWest = 288800, kSouth = 9110800;  // UTM 25 south

// The bowl's grid and its tiles (data/dataset.ini); the first `seaColumns`
// columns have no ground data.
inline void MakeBowl(const ScratchFolder& scratch, int seaColumns = 0) {
  std::string grid = "ncols 40\nnrows 40\nxllcorner " + std::to_string(kWest) + "\nyllcorner " +
                     std::to_string(kSouth) + "\ncellsize 100\nNODATA_value -9999\n";
  for (int row = 0; row < kCells; ++row) {
    for (int column = 0; column < kCells; ++column) {
      const bool rim = row == 0 || row == kCells - 1 || column == 0 || column == kCells - 1;
      grid += column < seaColumns ? "-9999 " : rim ? "30 " : "5 ";
    }
    grid += "\n";
  }
  MakeTilesOf(scratch, "bowl", grid);
}

inline Kelo::latlon LatLon(double x, double y) { return Kelo::CTmUTM(25, true).xy2bl({x, y}); }

// A point of the bowl's UTM grid as the project holds it: "lat lon" in
// radians.
inline std::string Coord(double x, double y) {
  const Kelo::latlon p = LatLon(x, y);
  char text[96];
  std::snprintf(text, sizeof text, "<coord>%.12f %.12f</coord>", p.lat, p.lon);
  return text;
}

}  // namespace calc_test::bowl
