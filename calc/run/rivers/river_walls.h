#pragma once
// River walls of a diffusional river: the wall rows (ranges of river
// distance with a side bit set) become section modes that tell the engine
// which levee to leave out of a section's depth code, and overflow ranges.
#include <cstdint>
#include <vector>

#include "calc/conditions/diffusional_river.h"
#include "Flowcore.h"

// A closed range over the engine's S (minus the river distance).
struct VelSRange {
  double start = 0;
  double end = 0;
  bool operator==(const VelSRange&) const = default;
};

// The ranges [-kpEnd, -kpStart] of the rows whose type has the bit, sorted,
// overlapping or touching ranges merged; empty ranges are left out.
std::vector<VelSRange> WallRanges(const std::vector<CVelRiverWall>& rows, int32_t bit);

// The mode of each engine section with the given S values (ascending): 1
// when a right wall (bit 2) spans the section, 2 for a left wall (bit 1), 3
// for both, 0 for none. A section spans half way to its neighbours; the
// outer edges of the first and last sections snap to a wall end within 0.1.
std::vector<int32_t> WallSectionModes(const std::vector<double>& s, const std::vector<CVelRiverWall>& rows);

// Section modes, reverse overflow and overflow ranges for the river's walls;
// nothing without rows or without sections.
void ApplyRiverWalls(RiverOne::CRiverOneSim* river, const std::vector<CVelRiverWall>& rows, bool allowReverseOverflow);
