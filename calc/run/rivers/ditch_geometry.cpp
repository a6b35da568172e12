// The plain geometry of a ditch (see ditch_geometry.h).
#include "calc/run/rivers/ditch_geometry.h"

#include <cmath>

#include "calc/geometry/mesh_cells.h"
#include "kernel/geo/spheroid.h"

bool VelDensifyDitchLine(const Kelo::latlonalt_line_t& line, double interval, const Projection::IProjection& projection,
                         VelDitchLine& out) {
  // Because out is cleared first, line must not refer to out.points. After a false return, out
  // keeps the points made so far.
  out = {};
  double sum = 0;
  for (size_t k = 0; k < line.size(); ++k) {
    const Kelo::latlonalt& p = line[k];
    const Projection::PlanePoint xy = projection.ToXY(p);
    if (k > 0) {
      const Kelo::latlonalt& q = line[k - 1];
      const double length = Kelo::GRS80::geodetic_distance(q, p);
      sum += length;
      const double parts = interval > 0 ? std::ceil(length / interval) : 0;
      // A non-finite length (points gone wrong) gets no points in between.
      if (!std::isfinite(length) || parts > double(kVelMaxDitchPointsPerSegment)) return false;
      // A length of 25 at an interval of 10 gives 3 parts and two added points, at 8.33 and 16.67.
      if (parts > 1) {
        const Projection::PlanePoint from = projection.ToXY(q);
        double vx = xy.x - from.x, vy = xy.y - from.y, vz = p.alt - q.alt;
        const double norm = std::sqrt(vx * vx + vy * vy + vz * vz);
        // Points that coincide in the plane and in altitude keep a zero direction instead of
        // dividing by zero.
        if (norm != 0) vx /= norm, vy /= norm, vz /= norm;
        const int64_t count = int64_t(parts);
        for (int64_t i = 1; i < count; ++i) {
          const double a = double(i) * length / parts;
          const Kelo::latlon at = projection.ToLatLon({from.x + vx * a, from.y + vy * a});
          out.points.push_back(Kelo::latlonalt(at, q.alt + vz * a));
        }
      }
    }
    out.points.push_back(p);
    // sum follows the condition's own points only: segments of 25 and 10 give s = 0, -25 and -35.
    out.gridPoints.push_back({-sum, xy});
  }
  out.distances.reserve(out.points.size());
  double along = 0;
  for (size_t k = 0; k < out.points.size(); ++k) {
    if (k > 0) along += Kelo::GRS80::geodetic_distance(out.points[k - 1], out.points[k]);
    out.distances.push_back(along);
  }
  return true;
}

// For w = 2, h = 1.5 and z = 10 the pairs are (-1, 10), (-1, 8.5), (1, 8.5), (1, 10).
std::array<float, 8> VelDitchRectangle(double w, double h, double z) {
  const float half = float(w / 2), top = float(z), bottom = float(z - h);
  return {-half, top, -half, bottom, half, bottom, half, top};
}

// The target lies one cell on along the axis with the larger difference, x on a tie. With 10 x 10
// cells, end (25, 12) and neighbour (5, 8), the end's cell is (2, 1) and the target (3, 1).
VelTerminalCell VelTerminalCellOf(const Projection::PlanePoint& end, const Projection::PlanePoint& neighbour, double dx,
                                  double dy) {
  VelTerminalCell cell;
  cell.b = VelFloorIndex(end.x / dx);
  cell.c = VelFloorIndex(end.y / dy);
  const double ex = end.x - neighbour.x, ey = end.y - neighbour.y;
  cell.i = cell.b, cell.j = cell.c;
  if (std::fabs(ex) >= std::fabs(ey))
    cell.i += ex > 0 ? 1 : -1;
  else
    cell.j += ey > 0 ? 1 : -1;
  // Depends on where the end lies in its cell, not on the direction chosen above: in that example
  // it is 3 off centre in y and 0 in x, so true.
  cell.xFace = std::fabs(end.y - (cell.c + 0.5) * dy) >= std::fabs(end.x - (cell.b + 0.5) * dx);
  return cell;
}
