#pragma once
// A mesh layer grid: a rectangle of int32 cell values with a divisor, shared
// by the mesh condition that reads it and the simulation context that looks
// cells up in it.
#include <cstdint>
#include <vector>

#include "kernel/foundation/intrusive_ptr.h"

struct CVelIntGrid {
  std::vector<int32_t> values;
  int32_t rows = 0;
  int32_t columns = 0;

  // Changes nothing when both counts are unchanged; new cells get fill.
  void Resize(int32_t newRows, int32_t newColumns, int32_t fill);
};

class CVelGridLayer : public Kelo::reference_counter_impl<CVelGridLayer> {
 public:
  // Cell rectangle in the layer's resolution; row1 and col1 exclusive.
  int32_t row0 = 0, col0 = 0, row1 = 0, col1 = 0;
  CVelIntGrid grid;
  double divisor = 1.0;
  // The plane cell size it was loaded at, and whether its land-use values
  // are GLCC classes.
  double cellWidth = 0, cellHeight = 0;
  bool isGLCC = false;
  // The digest of the values, kept by the set-up digest.
  uint8_t md5[16] = {};
  bool md5Valid = false;

  bool Contains(int32_t i, int32_t j) const { return i >= col0 && i < col1 && j >= row0 && j < row1; }
  // The stored int32 of cell (i, j); the cell must be inside and the grid
  // must cover it (false otherwise).
  bool RawValue(int32_t i, int32_t j, int32_t& value) const;
  // The value of cell (i, j) divided by the divisor; false outside.
  bool Value(int32_t i, int32_t j, double& value) const;
  // The MD5 of the values as little-endian int32 bytes, kept once made.
  const uint8_t* Digest();
};

using VelGridLayerRef = Kelo::intrusive_ptr<CVelGridLayer>;

// Indexes of the seven layer lists of the context.
enum VelLayerIndex : int {
  kLayerGroundLevel = 1,
  kLayerRoughness = 2,
  kLayerOpenRatio = 3,
  kLayerPermeabilityX = 4,
  kLayerPermeabilityY = 5,
  kLayerLanduseRow = 6,
  kLayerCount = 7,
};

// Lists are walked in registration order and never reordered: the set-up
// digest hashes them in that order.
using VelLayerList = std::vector<VelGridLayerRef>;
const CVelGridLayer* FindLayer(const VelLayerList& list, int32_t i, int32_t j);
