/*
 * Looks up cells of integer grids placed on a rectangle of cell indexes, and digests their values.
 * FindLayer returns the first layer whose rectangle holds a cell, and Value divides what RawValue
 * finds. The digest is cached, so values changed later keep the old one until md5Valid is cleared.
 */
#include "calc/run/sets/grid_layer.h"

#include "calc/run/sets/log_bytes.h"
#include "kernel/foundation/md5.h"

// Cells present in both the old and the new size keep their row and column; negative counts become
// zero.
void CVelIntGrid::Resize(int32_t newRows, int32_t newColumns, int32_t fill) {
  if (newRows == rows && newColumns == columns) return;
  newRows = newRows < 0 ? 0 : newRows;
  newColumns = newColumns < 0 ? 0 : newColumns;
  std::vector<int32_t> resized(size_t(newRows) * size_t(newColumns), fill);
  for (int32_t r = 0; r < newRows && r < rows; ++r)
    for (int32_t c = 0; c < newColumns && c < columns; ++c)
      resized[size_t(r) * size_t(newColumns) + size_t(c)] = values[size_t(r) * size_t(columns) + size_t(c)];
  values.swap(resized);
  rows = newRows;
  columns = newColumns;
}

bool CVelGridLayer::RawValue(int32_t i, int32_t j, int32_t& value) const {
  if (!Contains(i, j)) return false;
  // Values lie row by row: with col0 10, row0 20 and 5 columns, cell (12, 21) gives c 2, r 1 and k
  // 7. The 64-bit differences cannot overflow.
  const int64_t c = int64_t(i) - col0, r = int64_t(j) - row0;
  if (c >= grid.columns || r >= grid.rows) return false;
  const size_t k = size_t(c + r * int64_t(grid.columns));
  if (k >= grid.values.size()) return false;
  value = grid.values[k];
  return true;
}

bool CVelGridLayer::Value(int32_t i, int32_t j, double& value) const {
  int32_t raw = 0;
  if (!RawValue(i, j, raw)) return false;
  value = double(raw) / divisor;
  return true;
}

const CVelGridLayer* FindLayer(const VelLayerList& list, int32_t i, int32_t j) {
  for (const VelGridLayerRef& layer : list)
    if (layer && layer->Contains(i, j)) return layer.get();
  return nullptr;
}

const uint8_t* CVelGridLayer::Digest() {
  if (md5Valid) return md5;
  Kelo::MD5_CTX context;
  Kelo::MD5Init(&context);
  uint8_t chunk[4096];
  size_t used = 0;
  for (int32_t v : grid.values) {
    VelBytes::PutI32(chunk + used, v);
    used += 4;
    // 4096 is a multiple of 4, so the chunk fills exactly.
    if (used == sizeof chunk) {
      Kelo::MD5Update(&context, chunk, used);
      used = 0;
    }
  }
  Kelo::MD5Update(&context, chunk, used);
  Kelo::MD5Final(md5, &context);
  md5Valid = true;
  return md5;
}
