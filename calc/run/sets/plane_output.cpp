/*
 * Turns water on the plane, and river water laid over it, into fixed-size unit records in the data
 * file. Before the run, overlay cells are registered, their coverage is marked and the ground of
 * their units goes to the extension file. At each output step ComposeOverlay gathers the wet units
 * and fills the overlay units, then WriteRecords encodes both. The two calls must come in that
 * order with no engine step between them, because the wet units only point at the engine's arrays.
 * The count from ComposeOverlay matches the records written, since both follow the same
 * needsOutput and write flags.
 */
#include "calc/run/sets/plane_output.h"

#include <algorithm>
#include <cstring>

#include "calc/run/sets/log_bytes.h"
#include "calc/run/sets/log_writer.h"

namespace {

constexpr float kNoGroundLevel = -99999.0f;
// Byte offsets in a record: a 16-byte head, 900 flag bytes up to 916, then 900 floats each for
// depth and level, and 900 velocity pairs from 8116 to 15316.
constexpr size_t kFlags = 16, kDepth = 916, kLevel = 4516, kVelocity = 8116;

// Maps interior cell n, row by row, into the 32-wide array with its halo: 0 gives 33, 31 gives 66
// and 899 gives 990.
inline size_t HaloIndex(size_t n) { return 32 * (n / 30 + 1) + (n % 30 + 1); }

// The head holds the first interior cell and the cell one past the last, so i0 = -1 gives 0 and
// 30.
void PutHead(uint8_t* out, int32_t i0, int32_t j0) {
  VelBytes::PutI32(out, i0 + 1);
  VelBytes::PutI32(out + 4, j0 + 1);
  VelBytes::PutI32(out + 8, i0 + 31);
  VelBytes::PutI32(out + 12, j0 + 31);
}

void PutWetCell(const VelWetUnit& unit, size_t n, size_t k, uint8_t* out) {
  out[kFlags + n] = VelWetCellFlags(unit, k);
  VelBytes::PutF32(out + kDepth + 4 * n, unit.depth[k]);
  VelBytes::PutF32(out + kLevel + 4 * n, unit.level[k]);
  VelBytes::PutF32(out + kVelocity + 8 * n, unit.u[k]);
  VelBytes::PutF32(out + kVelocity + 8 * n + 4, unit.v[k]);
}

bool WriteWhole(CVelLogWriter& writer, const uint8_t* record) {
  return writer.WriteData(record, kVelPlaneUnitRecordSize);
}

}  // namespace

// Two bits come from the neighbours at k + 1 and k + 32, so k must be an interior cell; the last
// one, 990, still reads inside the 1024 cells.
uint8_t VelWetCellFlags(const VelWetUnit& unit, size_t k) {
  const uint8_t* s = unit.slope;
  uint8_t f = 0;
  f |= uint8_t(s[k + 1] & 1);
  f |= uint8_t(((s[k] >> 1) & 1) << 1);
  f |= uint8_t((s[k] & 1) << 2);
  f |= uint8_t(((s[k + 32] >> 1) & 1) << 3);
  if (unit.depth[k] > 0) f |= 0x10;
  f |= uint8_t(((s[k] >> 2) & 1) << 5);
  return f;
}

void VelEncodeWetUnit(const VelWetUnit& unit, uint8_t* out) {
  PutHead(out, unit.i0, unit.j0);
  for (size_t n = 0; n < 900; ++n) PutWetCell(unit, n, HaloIndex(n), out);
}

void VelEncodeOverlayUnit(const VelOverlayUnit& unit, uint8_t* out) {
  PutHead(out, unit.i0, unit.j0);
  for (size_t n = 0; n < 900; ++n) {
    const size_t k = HaloIndex(n);
    // Cells an overlay cell names keep the overlay, also where it is dry.
    if (unit.matched && !unit.covered[k]) {
      PutWetCell(*unit.matched, n, k, out);
      continue;
    }
    // River water brings no slope bits and no velocities, so only the wet bit can be set and both
    // velocities are zero.
    out[kFlags + n] = unit.depth[k] > 0 ? 0x10 : 0;
    VelBytes::PutF32(out + kDepth + 4 * n, unit.depth[k]);
    VelBytes::PutF32(out + kLevel + 4 * n, unit.level[k]);
    VelBytes::PutF32(out + kVelocity + 8 * n, 0);
    VelBytes::PutF32(out + kVelocity + 8 * n + 4, 0);
  }
}

bool WriteOverlayUnitRecord(const VelOverlayUnit& unit, CVelLogWriter& writer) {
  if (!unit.needsOutput) return true;
  uint8_t record[kVelPlaneUnitRecordSize];
  VelEncodeOverlayUnit(unit, record);
  return WriteWhole(writer, record);
}

bool WriteWetUnitRecord(const VelWetUnit& unit, CVelLogWriter& writer) {
  if (!unit.write) return true;
  uint8_t record[kVelPlaneUnitRecordSize];
  VelEncodeWetUnit(unit, record);
  return WriteWhole(writer, record);
}

int32_t CVelPlaneOutput::ComposeOverlay(FcPlaneHandle* plane) {
  // These pointers lead into m_wet, so they are reset before it is emptied.
  for (auto& [key, unit] : m_overlays) unit.matched = nullptr;
  m_wet.clear();
  if (plane && FcPlane_SetFirstUnit(plane)) {
    do {
      // In a do-while loop, continue still runs the condition, so a skipped unit advances the
      // engine to the next one.
      if (!FcPlane_IsActive(plane)) continue;
      const float* depth = FcPlane_GetDep(plane);
      bool wet = false;
      for (size_t n = 0; n < 900 && !wet; ++n) wet = depth[HaloIndex(n)] > 0;
      if (!wet) continue;
      VelWetUnit unit;
      FcPlane_GetIj0(plane, &unit.i0, &unit.j0);
      unit.depth = depth;
      unit.level = FcPlane_GetWlev(plane);
      unit.u = FcPlane_GetU(plane);
      unit.v = FcPlane_GetV(plane);
      unit.slope = FcPlane_GetIsSlopeUV(plane);
      m_wet.push_back(unit);
    } while (FcPlane_SetNextUnit(plane));
  }
  // Matching waits until m_wet is complete, because a growing vector would move the units that
  // matched points at.
  int32_t count = 0;
  for (VelWetUnit& unit : m_wet) {
    // The first interior cell identifies the unit; the halo cell i0 belongs to the neighbour.
    const auto found = m_overlays.find(KeyOf(VelUnitOf(unit.i0 + 1), VelUnitOf(unit.j0 + 1)));
    if (found == m_overlays.end()) {
      ++count;
      continue;
    }
    found->second.matched = &unit;
    unit.write = false;
  }
  for (auto& [key, unit] : m_overlays) {
    if (unit.compiled != unit.cells.size()) CompileRuns(unit);
    float* level = unit.level.data();
    float* depth = unit.depth.data();
    const float* ground = unit.ground.data();
    // Only cells an overlay cell names ever take a value, so clearing those
    // clears the unit; a unit with many of them is cleared whole.
    if (unit.named.size() > 64) {
      unit.level.fill(0);
      unit.depth.fill(0);
    } else {
      for (uint16_t cell : unit.named) level[cell] = depth[cell] = 0;
    }
    bool taken = false;
    for (const VelOverlayUnit::Run& run : unit.runs) {
      const std::vector<float>& d = run.source->depth;
      const std::vector<float>& l = run.source->level;
      const size_t k = size_t(run.k);
      // A pair needs both its sections: with 10 sections, k may be at most 8.
      if (run.k < 0 || k + 1 >= std::min(d.size(), l.size())) continue;
      if (d[k] <= 0 && d[k + 1] <= 0) continue;
      const float upper = l[k], lower = l[k + 1];
      for (uint32_t n = run.first; n < run.last; ++n) {
        const uint16_t cell = unit.runCells[n];
        const float w = unit.runWeights[n];
        // With w = 0.25, upper 10 and lower 8 the level is 8.5; over ground at 8 the depth becomes
        // 0.5.
        const float h = (1 - w) * lower + w * upper;
        const float was = depth[cell], at = level[cell], g = ground[cell];
        // The higher level wins where pairs or rivers meet; a cell without
        // water yet takes any level, also one below zero.
        if ((!(was > 0) || h > at) && g > kNoGroundLevel && h - g > 0) {
          level[cell] = h;
          depth[cell] = h - g;
          taken = true;
        }
      }
    }
    // A matched unit is written even if no river cell took water, since its wet unit no longer
    // writes itself.
    unit.needsOutput = unit.matched != nullptr || taken;
    if (unit.needsOutput) ++count;
  }
  return count;
}

// Groups neighbouring cells of one section pair, keeping their order: pairs 3, 3, 4 give the runs
// [0, 2) and [2, 3). Composition then checks the sections once per run instead of once per cell.
void CVelPlaneOutput::CompileRuns(VelOverlayUnit& unit) {
  unit.runs.clear();
  unit.runCells.clear();
  unit.runWeights.clear();
  for (const VelOverlayCell& c : unit.cells) {
    if (unit.runs.empty() || unit.runs.back().source != c.source || unit.runs.back().k != c.k)
      unit.runs.push_back({c.source, c.k, uint32_t(unit.runCells.size()), uint32_t(unit.runCells.size())});
    unit.runCells.push_back(c.cell);
    unit.runWeights.push_back(c.w);
    ++unit.runs.back().last;
  }
  unit.named = unit.runCells;
  std::sort(unit.named.begin(), unit.named.end());
  unit.named.erase(std::unique(unit.named.begin(), unit.named.end()), unit.named.end());
  unit.compiled = unit.cells.size();
}

void CVelPlaneOutput::RegisterOverlayCell(int32_t i, int32_t j, const VelOverlaySource* source, int32_t k, float w,
                                          const GroundFill& fill) {
  const int32_t column = VelUnitOf(i), row = VelUnitOf(j);
  const auto [it, added] = m_overlays.try_emplace(KeyOf(column, row));
  VelOverlayUnit& unit = it->second;
  if (added) {
    // Cell i = 35 lies in unit column 1, so i0 is 29 and the cell's halo column is 6; i = -1 gives
    // column -1, i0 = -31 and halo column 30.
    unit.i0 = int32_t(int64_t(column) * 30 - 1);
    unit.j0 = int32_t(int64_t(row) * 30 - 1);
    if (fill) fill(unit.i0, unit.j0, unit.ground.data());
  }
  const int64_t c = int64_t(i) - unit.i0, r = int64_t(j) - unit.j0;
  // Only the source's address is kept, so the source must outlive the unit and stay where it is.
  unit.cells.push_back({source, k, w, uint16_t(r * 32 + c)});
}

void CVelPlaneOutput::MarkCoverage() {
  for (auto& [key, unit] : m_overlays) {
    unit.covered.fill(0);
    for (const VelOverlayCell& c : unit.cells) unit.covered[c.cell] = 1;
  }
}

bool CVelPlaneOutput::WriteOverlayGround(CVelLogWriter& writer) const {
  uint8_t record[kVelOverlayGroundSize];
  for (const auto& [key, unit] : m_overlays) {
    VelBytes::PutI32(record, unit.i0 + 1);
    VelBytes::PutI32(record + 4, unit.j0 + 1);
    // Each row skips the halo and takes 120 bytes after the 8-byte head, which fills the record to
    // 3608.
    for (size_t r = 0; r < 30; ++r) VelBytes::PutF32Array(record + 8 + 120 * r, unit.ground.data() + 32 * (r + 1) + 1, 30);
    if (!writer.WriteRecord(kVelOverlayGroundKind, record, sizeof record)) return false;
  }
  return true;
}

bool CVelPlaneOutput::WriteRecords(CVelLogWriter& writer) const {
  for (const auto& [key, unit] : m_overlays)
    if (!WriteOverlayUnitRecord(unit, writer)) return false;
  for (const VelWetUnit& unit : m_wet)
    if (!WriteWetUnitRecord(unit, writer)) return false;
  return true;
}
