#pragma once
// Fills on the mesh: the band of cells under a fill line, each with the
// fill's height where the line passes, and wedges on the outer side of bends.
#include <cstdint>
#include <map>
#include <vector>

#include "calc/geometry/mesh_cells.h"

struct VelFillPoint {
  double lat = 0, lon = 0;
  double z = 0;
  double extra = 0;  // kept with the point, not used for the band
};

struct VelFillCell {
  int32_t i = 0;
  int32_t j = 0;
  double z = 0;
  bool operator==(const VelFillCell&) const = default;
};

// Cells to heights; the first height written for a cell stays.
using VelFillHeightMap = std::map<VelCell, double>;

struct VelFillPlanePoint {
  double x = 0, y = 0, z = 0;
};

// The band of one segment, w plane units wide.
void RasterizeFillSegment(double dx, double dy, const VelFillPlanePoint& p1, const VelFillPlanePoint& p2, double w,
                          VelFillHeightMap& map);
// The wedge at p1 between the segments p0-p1 and p1-p2; h is the half width
// in cells.
void FillBendWedge(double dx, double dy, const VelFillPlanePoint& p0, const VelFillPlanePoint& p1,
                   const VelFillPlanePoint& p2, int32_t h, VelFillHeightMap& map);
// The whole fill: out is replaced unless fewer than two distinct points
// remain, when it is left as it was.
void RasterizeFill(const VelMeshGrid& grid, const std::vector<VelFillPoint>& points, double w,
                   std::vector<VelFillCell>& out);
