#pragma once
// The plane part of every output step: the wet units of the engine's plane,
// collected by pointer to the engine's own arrays, and the overlay units that
// river water shown on the plane adds. Each written unit becomes one plane
// unit record of 15316 bytes: the 30 x 30 interior cells with a flag byte,
// depth, level and the two velocities.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Flowcore.h"

class CVelLogWriter;

inline constexpr size_t kVelPlaneUnitRecordSize = 15316;

// A unit of the plane with water on it; the arrays (1024 cells, halo
// included) stay valid until the engine advances again.
struct VelWetUnit {
  int32_t i0 = 0, j0 = 0;  // first halo cell
  const float* depth = nullptr;
  const float* level = nullptr;
  const float* u = nullptr;
  const float* v = nullptr;
  const uint8_t* slope = nullptr;
  bool write = true;  // cleared when an overlay unit takes the unit over
};

// A plane unit that river water overlays.
struct VelOverlayUnit {
  int32_t i0 = 0, j0 = 0;  // 30 x unit column - 1, 30 x unit row - 1
  std::array<float, 1024> level{};
  std::array<float, 1024> depth{};
  std::array<uint8_t, 1024> covered{};  // cells an overlay cell names
  const VelWetUnit* matched = nullptr;
  bool needsOutput = false;
};

// The flag byte of interior cell k (halo indexing) of a wet unit.
uint8_t VelWetCellFlags(const VelWetUnit& unit, size_t k);
// The record of a wet unit or of an overlay unit, in out (15316 bytes).
void VelEncodeWetUnit(const VelWetUnit& unit, uint8_t* out);
void VelEncodeOverlayUnit(const VelOverlayUnit& unit, uint8_t* out);

// Unit column and row of a plane cell (floor division, so cells west or
// south of the origin fall in negative units).
inline int32_t VelUnitOf(int32_t cell) { return cell >= 0 ? cell / 30 : -((-cell + 29) / 30); }

class CVelPlaneOutput {
 public:
  // Keys compare as unsigned numbers, column first: the order in which the
  // records of a block are written.
  using Key = std::pair<uint32_t, uint32_t>;
  static Key KeyOf(int32_t unitColumn, int32_t unitRow) { return {uint32_t(unitColumn), uint32_t(unitRow)}; }

  // Collects the active units with water in an interior cell, matches them
  // to the overlay units and counts the records of this step.
  int32_t ComposeOverlay(FcPlaneHandle* plane);

  // The overlay units in record order, then the wet units in collection
  // order; false at the first record that could not be written whole.
  bool WriteRecords(CVelLogWriter& writer) const;

  std::map<Key, VelOverlayUnit>& Overlays() { return m_overlays; }
  const std::vector<VelWetUnit>& WetUnits() const { return m_wet; }

 private:
  std::map<Key, VelOverlayUnit> m_overlays;
  std::vector<VelWetUnit> m_wet;
};

// Writes one record; nothing (true) for a unit that is not to be written.
bool WriteOverlayUnitRecord(const VelOverlayUnit& unit, CVelLogWriter& writer);
bool WriteWetUnitRecord(const VelWetUnit& unit, CVelLogWriter& writer);
