#pragma once
// Cells of the calculation mesh: cell (i, j) covers x in [i*dx, (i+1)*dx) and
// y in [j*dy, (j+1)*dy) of the plane. Indices are signed and may be negative
// west or south of the plane origin.
#include <compare>
#include <cstdint>
#include <set>
#include <vector>

#include "calc/conditions/projection.h"

using PlanePoint = Projection::PlanePoint;

struct VelCell {
  int32_t i = 0;
  int32_t j = 0;
  auto operator<=>(const VelCell&) const = default;
};
using VelCellList = std::vector<VelCell>;
// Ordered by i, then j.
using VelCellSet = std::set<VelCell>;

// Inclusive cell range {first column, first row, last column, last row}.
struct VelCellRange {
  int32_t i0 = 0, j0 = 0, i1 = 0, j1 = 0;
  bool operator==(const VelCellRange&) const = default;
};

// A cell and its position t along a segment (0 at the segment's start).
struct VelChainCell {
  int32_t i = 0;
  int32_t j = 0;
  double t = 0;
  bool operator==(const VelChainCell&) const = default;
};

// a*x + b*y + c = 0 through two points, normalised unless the points (nearly)
// coincide.
struct VelLineEquation {
  double a = 0, b = 0, c = 0;
  VelLineEquation(const PlanePoint& p1, const PlanePoint& p2);
  bool Degenerate() const { return a == 0 && b == 0; }
  bool XMajor() const;  // |b| > |a|
};

struct VelBounds {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// floor(v), held within the 32-bit range (non-finite values give 0) so that
// wild input cannot overflow an index.
int32_t VelFloorIndex(double v);

// The most cells a shape may span along one axis; farther spans come only
// from coordinates gone wrong and are ignored rather than walked.
constexpr int64_t kVelMaxCellSpan = int64_t(1) << 24;
// Whether first..last stays within that span.
inline bool VelSpanOk(int32_t first, int32_t last) {
  const int64_t d = int64_t(last) - int64_t(first);
  return d < kVelMaxCellSpan && -d < kVelMaxCellSpan;
}

// The most cells one polygon may cover. The engine keeps some 200 bytes for
// each plane cell, so a plane of more cells than this never fits in memory:
// a polygon that asks for more comes from a bad shape or extent, and is
// refused before its cell list is built.
constexpr int64_t kVelMaxPolygonCells = int64_t(1) << 27;

// The cells along the segment, sampled at whole cell sizes from p1.
void RasterizeSegment(double dx, double dy, const PlanePoint& p1, const PlanePoint& p2, VelCellSet& cells);
// The chain of cells along the segment with their positions along it.
void CollectSegmentCells(const PlanePoint& p1, const PlanePoint& p2, double dx, double dy,
                         std::vector<VelChainCell>& chain);
// Even-odd test against the implicitly closed ring; lower and left edges are
// inside, upper and right edges outside.
bool PointInPolygon(const std::vector<PlanePoint>& polygon, const PlanePoint& p);
VelBounds GetPointsBounds(const std::vector<PlanePoint>& points);

// The mesh of a calculation as the geometry needs it: the cell size in plane
// units and the projection.
class VelMeshGrid {
 public:
  VelMeshGrid(double dx, double dy, const Projection::IProjection& projection)
      : m_dx(dx), m_dy(dy), m_projection(projection) {}

  double Dx() const { return m_dx; }
  double Dy() const { return m_dy; }
  const Projection::IProjection& Proj() const { return m_projection; }
  PlanePoint ToXY(const Kelo::latlon& p) const { return m_projection.ToXY(p); }
  std::vector<PlanePoint> Project(const Kelo::latlon_line_t& line) const;

  void RasterizeSegment(const PlanePoint& p1, const PlanePoint& p2, VelCellSet& cells) const {
    ::RasterizeSegment(m_dx, m_dy, p1, p2, cells);
  }
  void RasterizePolyline(const Kelo::latlon_line_t& line, VelCellList& out) const;
  void RasterizePolylineAlt(const Kelo::latlonalt_line_t& line, VelCellList& out) const;
  // Cells whose centre lies inside, row by row; at least one cell for three or
  // more points. The range is written only when there are three points.
  // False, with no cells and no range, when the polygon spans more cells
  // than kVelMaxPolygonCells (or more than kVelMaxCellSpan along an axis).
  bool RasterizePolygon(const Kelo::latlon_line_t& polygon, VelCellList& out, VelCellRange* range = nullptr) const;
  // The same on plane points.
  bool RasterizePlanePolygon(const std::vector<PlanePoint>& polygon, VelCellList& out,
                             VelCellRange* range = nullptr) const;

 private:
  void RasterizePlanePoints(const std::vector<PlanePoint>& points, VelCellList& out) const;

  double m_dx;
  double m_dy;
  const Projection::IProjection& m_projection;
};
