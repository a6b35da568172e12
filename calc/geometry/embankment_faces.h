#pragma once
// Embankments on the mesh: the walk of a line from grid node to grid node
// (node (i, j) is the lower-left corner of cell (i, j)), the cell faces it
// closes and the cells on each side of it, and the cells of a break chosen
// by positions along the line.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "calc/geometry/mesh_cells.h"
#include "kernel/geo/latlon.h"

// The faces and side cells of one segment of an embankment line. A U face
// (i, j) is the edge x = i*dx of cell (i, j), a V face its edge y = j*dy.
struct EmbankSegmentFaces {
  std::vector<VelCell> uFaces;
  std::vector<VelCell> vFaces;
  std::vector<VelChainCell> leftCells;   // left of the direction of travel
  std::vector<VelChainCell> rightCells;

  // Drops every cell that lies on both sides somewhere along the line, then
  // starts each non-empty side list at t = 0.
  static void RemoveCellsOnBothSides(std::vector<EmbankSegmentFaces>& segments);
};

// Walk state of one segment in index coordinates (x/dx, y/dy).
struct GridWalkLine {
  double a = 0, b = 0, c = 0;
  bool verticalMajor = false;
  int32_t si = 1, sj = 1;
  int32_t ei = 0, ej = 0;
  // false at the end node; otherwise moves the node one step.
  bool Step(VelCell& node) const;
};

// Index of the first segment from k upwards whose side list is not empty,
// else the nearest below k down to lower; the count when there is none.
size_t FindSegmentWithSideCells(const std::vector<EmbankSegmentFaces>& segments, bool left, size_t k, size_t lower);

// The side cells between two positions (pos0 <= pos1) along the line,
// ordered by i then j; empty when either position is past the segments.
void CollectBreakCells(const std::vector<EmbankSegmentFaces>& segments, const Kelo::latlon_position& pos0,
                       const Kelo::latlon_position& pos1, bool left, VelCellList& out);

// One record per segment of the plane line (already projected).
void RasterizeEmbankmentPoints(double dx, double dy, const std::vector<PlanePoint>& points,
                               std::vector<EmbankSegmentFaces>& segments);
