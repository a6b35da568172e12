#pragma once
// The plane part of every output step: the wet units of the engine's plane,
// collected by pointer to the engine's own arrays, and the overlay units that
// river water shown on the plane adds. Each written unit becomes one plane
// unit record of 15316 bytes: the 30 x 30 interior cells with a flag byte,
// depth, level and the two velocities.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "Flowcore.h"

class CVelLogWriter;

inline constexpr size_t kVelPlaneUnitRecordSize = 15316;
inline constexpr int32_t kVelOverlayGroundKind = 10;
inline constexpr size_t kVelOverlayGroundSize = 3608;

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

// The depth and water level at each section of a river shown on the
// plane, in the engine's cell order, refreshed before every output step.
struct VelOverlaySource {
  std::vector<float> depth;
  std::vector<float> level;
};

// A cell of an overlay unit under section pair k of a source: its level is
// w times the level at k plus (1 - w) times that at k + 1.
struct VelOverlayCell {
  const VelOverlaySource* source = nullptr;
  int32_t k = 0;
  float w = 0;
  uint16_t cell = 0;  // 32 x row + column, halo included
};

// A plane unit that river water overlays.
struct VelOverlayUnit {
  int32_t i0 = 0, j0 = 0;  // 30 x unit column - 1, 30 x unit row - 1
  std::array<float, 1024> level{};
  std::array<float, 1024> depth{};
  std::array<float, 1024> ground{};     // the plane's ground levels
  std::array<uint8_t, 1024> covered{};  // cells an overlay cell names
  std::vector<VelOverlayCell> cells;
  const VelWetUnit* matched = nullptr;
  // The cells as the composition walks them: runs of one section pair, and
  // every named cell once.
  struct Run {
    const VelOverlaySource* source;
    int32_t k;
    uint32_t first, last;
  };
  std::vector<Run> runs;
  std::vector<uint16_t> runCells;
  std::vector<float> runWeights;
  std::vector<uint16_t> named;
  size_t compiled = 0;  // cells taken into the runs
  bool needsOutput = false;
};

// The flag byte of interior cell k (halo indexing) of a wet unit.
uint8_t VelWetCellFlags(const VelWetUnit& unit, size_t k);
// The record of a wet unit or of an overlay unit, in out (15316 bytes).
void VelEncodeWetUnit(const VelWetUnit& unit, uint8_t* out);
void VelEncodeOverlayUnit(const VelOverlayUnit& unit, uint8_t* out);

// Unit column and row of a plane cell (floor division, so cells west or
// south of the origin fall in negative units).
inline int32_t VelUnitOf(int32_t cell) { return cell >= 0 ? cell / 30 : int32_t(-((-int64_t(cell) + 29) / 30)); }

class CVelPlaneOutput {
 public:
  // Keys compare as unsigned numbers, column first: the order in which the
  // records of a block are written.
  using Key = std::pair<uint32_t, uint32_t>;
  static Key KeyOf(int32_t unitColumn, int32_t unitRow) { return {uint32_t(unitColumn), uint32_t(unitRow)}; }

  // Ground levels of the 32 x 32 cells of a unit from its first halo cell.
  using GroundFill = std::function<void(int32_t i0, int32_t j0, float* ground)>;

  // Adds cell (i, j) under pair k of source to its overlay unit; a new unit
  // takes its ground levels from fill.
  void RegisterOverlayCell(int32_t i, int32_t j, const VelOverlaySource* source, int32_t k, float w,
                           const GroundFill& fill);
  // Sets the coverage flag of every cell an overlay cell names (before the
  // run, once the rivers have registered their cells).
  void MarkCoverage();
  // One ground record (kind 10) per overlay unit, in key order.
  bool WriteOverlayGround(CVelLogWriter& writer) const;

  // Collects the active units with water in an interior cell, matches them
  // to the overlay units, composes the overlay levels of the rivers and
  // counts the records of this step.
  int32_t ComposeOverlay(FcPlaneHandle* plane);

  // The overlay units in record order, then the wet units in collection
  // order; false at the first record that could not be written whole.
  bool WriteRecords(CVelLogWriter& writer) const;

  std::map<Key, VelOverlayUnit>& Overlays() { return m_overlays; }
  const std::vector<VelWetUnit>& WetUnits() const { return m_wet; }

 private:
  static void CompileRuns(VelOverlayUnit& unit);

  std::map<Key, VelOverlayUnit> m_overlays;
  std::vector<VelWetUnit> m_wet;
};

// Writes one record; nothing (true) for a unit that is not to be written.
bool WriteOverlayUnitRecord(const VelOverlayUnit& unit, CVelLogWriter& writer);
bool WriteWetUnitRecord(const VelWetUnit& unit, CVelLogWriter& writer);
