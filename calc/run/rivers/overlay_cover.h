#pragma once
// The plane cells that a river shown on the plane covers: for each pair of
// neighbouring sections, the cells whose centre lies inside the quadrilateral
// of their transverse lines or within 1 of its edges, each with the weight of
// the nearer section.
#include <cstdint>
#include <functional>
#include <vector>

#include "calc/conditions/projection.h"

// The plane end points of one section's transverse line.
struct VelSectionEnds {
  Projection::PlanePoint left, right;
};

// Cell (i, j) under pair k (sections n - 1 - k and n - 2 - k, so k counts
// from the river's last section, as the engine counts its cells); the
// level there is w times the level at k plus (1 - w) times that at k + 1.
struct VelCoverCell {
  int32_t i = 0, j = 0;
  int32_t k = 0;
  float w = 0;
  bool operator==(const VelCoverCell&) const = default;
};

// Walks the pairs from the last section towards the first and hands every
// covered cell to emit. keepGoing is asked before each pair; false ends the
// walk with false. A pair with a non-finite end or a box of more cells than
// a shape may span is skipped.
bool VelCoverSections(const std::vector<VelSectionEnds>& sections, double dx, double dy,
                      const std::function<bool()>& keepGoing, const std::function<void(const VelCoverCell&)>& emit);
