#pragma once
// The geometry of a nested calculation's boundary: the ring of cells around
// the domain, the boundary records of its cells and faces, and the stencils
// that interpolate the source calculation's coarser or offset cells onto
// them.
#include <cstdint>
#include <vector>

#include "calc/geometry/mesh_cells.h"
#include "kernel/foundation/bitvec.h"

// The four source cells around a point: lower-left (c, r), the fractions
// from its centre and the usable corners (bit k: corner k; 0 is (c, r), 1
// (c+1, r), 2 (c, r+1), 3 (c+1, r+1)).
struct VelStencil {
  int32_t c = 0, r = 0;
  float fx = 0, fy = 0;
  uint8_t mask = 0;
};

struct VelBoundaryRecord {
  enum Flags : uint8_t { kLevel = 1, kUFace = 2, kVFace = 4 };
  int32_t i = 0, j = 0;
  int32_t f = 0, e = 0;  // the source cell holding the centre
  uint8_t flags = 0;
  VelStencil centre, u, v;
  int32_t engineIndex = -1;
  float startLevel = 0;
};

// The widened cell range and the cells that stay active: the domain and its
// ring (columns i0 .. i1 - 1, rows j0 .. j1 - 1).
struct VelBoundaryMask {
  int32_t i0 = 0, j0 = 0, i1 = 0, j1 = 0;
  Kelo::bitvec bits;
  int32_t stride = 0;
};

// The records of a domain given by its cells and their inclusive range,
// with their stencils for a plane cell (dx, dy) and a source cell (sx, sy)
// in plane units; the active cells go to mask.
void BuildBoundaryRecords(const VelCellList& cells, const VelCellRange& range, double dx, double dy, double sx,
                          double sy, std::vector<VelBoundaryRecord>& records, VelBoundaryMask& mask);
// The stencils of one record's cell.
void ComputeStencils(VelBoundaryRecord& record, double dx, double dy, double sx, double sy);

// Bilinear interpolation of four corners of which `mask` are usable; the
// others are first filled from the usable ones, their edge neighbours with
// weight 1 and their diagonal with 0.70710677, divided by the weights' sum.
// An empty mask gives 0.
float CornerInterpolate(float fx, float fy, const float corners[4], uint8_t mask);
