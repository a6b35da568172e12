#pragma once
// The plain geometry of a ditch: its line densified where two points lie
// further apart than the interval (in three dimensions, so the elevation
// follows the line), the distances along it, the rectangle section and the
// plane cells that carry its terminal units.
#include <array>
#include <cstdint>
#include <vector>

#include "calc/conditions/projection.h"
#include "kernel/geo/latlon_line.h"

// A longitudinal grid point of the engine river: minus its distance along
// the line and its plane position.
struct VelDitchGridPoint {
  double s = 0;
  Projection::PlanePoint xy;
};

struct VelDitchLine {
  Kelo::latlonalt_line_t points;             // line order; the first point is the downstream end
  std::vector<double> distances;             // geodetic distance of each point from the first
  std::vector<VelDitchGridPoint> gridPoints;  // one per point of the condition's own line
};

// More points than this in one segment come from an interval given in error
// (they would exhaust memory rather than refine the ditch).
inline constexpr int64_t kVelMaxDitchPointsPerSegment = 100000;

// Densifies line into out: a segment of geodetic length L gets
// ceil(L / interval) - 1 points at equal steps of L / ceil(L / interval)
// along the segment's 3-D direction in plane coordinates. A non-positive
// interval adds none. False when a segment would need more points than the
// limit.
bool VelDensifyDitchLine(const Kelo::latlonalt_line_t& line, double interval, const Projection::IProjection& projection,
                         VelDitchLine& out);

// The rectangle section of width w and height h under the top elevation z:
// (offset, elevation) pairs from the left top corner down, across and up.
std::array<float, 8> VelDitchRectangle(double w, double h, double z);

// The cell of a ditch end E and the neighbouring cell its terminal unit
// opens into, away from the neighbour point N.
struct VelTerminalCell {
  int32_t b = 0, c = 0;  // the end's cell
  int32_t i = 0, j = 0;  // the target cell
  bool xFace = false;    // the unit's face runs along x (width dx)
  bool operator==(const VelTerminalCell&) const = default;
};
VelTerminalCell VelTerminalCellOf(const Projection::PlanePoint& end, const Projection::PlanePoint& neighbour, double dx,
                                  double dy);
