#pragma once
// A stretch of a river that a structure draws on: the level, wetness and
// discharge at the structure's position, the water volume over the covered
// range, and the spreading of an exchange discharge over that range. Spans
// are made by CRiverOneSim::CreateReachSpan and owned by the river.

#include <cmath>
#include <cstdint>
#include <vector>

namespace RiverOne {

class CRiverOneSim;

class RiverReachSpan {
 public:
  explicit RiverReachSpan(CRiverOneSim* owner) : river(owner) {}

  // Clamps x to the river and finds the two cells around it. False on a
  // river with fewer than two cells (nothing changes).
  bool Locate(double x);
  // Covered range [from, to] clamped to the river; weights are lengths
  // divided by `length`. False (nothing changes) for an empty range, a
  // length that is not positive, or a river with fewer than two cells.
  bool SetRange(double from, double to, double length);

  bool IsLocated() const { return located_; }
  bool HasRange() const { return !cells.empty(); }

  float GetWaterLevel() const;
  bool IsWet() const;
  // Current discharge interpolated at the located position.
  float GetDischarge() const;
  // Bed elevation interpolated at the located position.
  float GetBedLevel() const;
  void AddExchangeDischarge(float q) const;
  float GetVolume() const;

  // Cell coordinate of distance x lying in cell c.
  double Coordinate(int c, double x) const;
  // The cells the range touches: from the floor of its start coordinate to
  // the ceiling of its end coordinate.
  int FirstTouchedCell() const { return static_cast<int>(std::floor(startCoordinate)); }
  int LastTouchedCell() const { return static_cast<int>(std::ceil(endCoordinate)); }

  CRiverOneSim* river;
  double referenceLevel = 0.0;
  double locatedDistance = 0.0;
  int lowerCell = 0;
  int upperCell = 0;
  double fraction = 0.0;
  double rangeStart = 0.0;
  double rangeEnd = 0.0;
  double rangeLength = 0.0;
  double startCoordinate = 0.0;
  double endCoordinate = 0.0;
  std::vector<int> cells;
  std::vector<float> weights;
  uint8_t useHqLevels = 0;

 private:
  double LowerFace(int c) const;
  double UpperFace(int c) const;
  // Flow area at distance x, linear between cell centres.
  double AreaAt(double x) const;
  bool located_ = false;
};

}  // namespace RiverOne
