/*
 * Turns the plane's wet units and the river overlays into the fixed-size records of one output
 * step. ComposeOverlay comes first: it gathers the wet units, pairs overlays with them by unit
 * position and returns the record count. WriteRecords then encodes both sets, following the flags
 * left on the units. The engine must not advance in between, since the wet units hold pointers
 * into its arrays, not copies.
 */
#include "calc/run/plane_output.h"

#include <cstring>

#include "calc/run/log_bytes.h"
#include "calc/run/log_writer.h"

namespace {

// Byte offsets: a 16-byte head, 900 flag bytes, 900 four-byte depths, 900 levels, then 900
// velocity pairs, so 8116 + 7200 ends exactly at 15316.
constexpr size_t kFlags = 16, kDepth = 916, kLevel = 4516, kVelocity = 8116;

// Maps interior cell n (0 to 899) into the 32 x 32 array with its halo: 0 gives 33, 30 gives 65,
// 899 gives 990.
inline size_t HaloIndex(size_t n) { return 32 * (n / 30 + 1) + (n % 30 + 1); }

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

// Two bits come from the neighbours at k + 1 and k + 32, so k must be an interior index. With s[k]
// = 3, s[k + 1] = 1, s[k + 32] = 0 and water present, the result is 0x17.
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
    // Reached for covered cells, and for the whole unit when nothing is matched; an overlay
    // carries no velocities or slope bits, so these are written as zero.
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
  // These pointers lead into m_wet, so they are reset before the clear leaves them dangling.
  for (auto& [key, unit] : m_overlays) unit.matched = nullptr;
  m_wet.clear();
  if (plane && FcPlane_SetFirstUnit(plane)) {
    do {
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
  int32_t count = 0;
  // Element addresses are taken only now that m_wet is complete, as a later push_back could move
  // the elements.
  for (VelWetUnit& unit : m_wet) {
    // i0 is a halo cell of the unit before, hence the + 1: i0 = 29 gives cell 30 and unit 1, not
    // unit 0.
    const auto found = m_overlays.find(KeyOf(VelUnitOf(unit.i0 + 1), VelUnitOf(unit.j0 + 1)));
    if (found == m_overlays.end()) {
      ++count;
      continue;
    }
    found->second.matched = &unit;
    unit.write = false;
  }
  // The overlay values themselves are composed by the rivers shown on the
  // plane; without them a unit is written for its matched plane unit.
  for (auto& [key, unit] : m_overlays) {
    unit.level.fill(0);
    unit.depth.fill(0);
    // A matched pair counts once, through its overlay, because the wet unit's write flag was
    // cleared above.
    unit.needsOutput = unit.matched != nullptr;
    if (unit.needsOutput) ++count;
  }
  return count;
}

bool CVelPlaneOutput::WriteRecords(CVelLogWriter& writer) const {
  for (const auto& [key, unit] : m_overlays)
    if (!WriteOverlayUnitRecord(unit, writer)) return false;
  for (const VelWetUnit& unit : m_wet)
    if (!WriteWetUnitRecord(unit, writer)) return false;
  return true;
}
