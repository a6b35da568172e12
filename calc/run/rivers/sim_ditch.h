#pragma once
// The adapter of a ditch: one polyline whose points carry an elevation, with
// one section along it, a circle (a pipe) or a rectangle. The engine river
// has one cell per point of the line densified in three dimensions; the
// ends open into the plane through terminal units, and a rectangle ditch
// takes water from the channel network at the terrain cells it crosses.
#include <cstdint>
#include <vector>

#include "calc/run/rivers/sim_base_river.h"
#include "kernel/geo/latlon.h"
#include "kernel/geo/latlon_line.h"

class CVelDitch;

class CVelSimDitch : public CVelBaseSimRiver {
 public:
  explicit CVelSimDitch(CVelDitch& condition);

  // Builds and configures the engine river; false for a line of fewer than
  // two points or when the engine's cells do not match the points.
  bool CreateRiver(CVelSimulation& sim) override;
  // The base body, then the plane-river connection kept enabled.
  bool Connect(RiverConnectContext& context) override;
  // Terminal units at the ends, no lateral exchange for a pipe.
  void BuildBoundaries(CVelSimulation& sim) override;
  // Kind 4, then the base records.
  bool WriteGeometry(CVelSimulation& sim, CVelLogWriter& writer) override;
  void CountOutputs(VelRiverOutputCounts& counts) override;
  bool WriteStep(CVelLogWriter& writer) override;
  // The base digest, then the section's sizes, the roughness and every
  // point's elevation.
  uint64_t HashSetup(Kelo::MD5_CTX& md5) override;

  // One drain point per terrain cell each segment crosses.
  void BuildDrainPoints(CVelSimulation& sim, const std::vector<double>& distances);
  // The terminal unit at end E, opening away from its neighbour N; atBack
  // names the river's first cell (the last point of the line).
  void AddTerminalUnit(CVelSimulation& sim, const Kelo::latlon& end, const Kelo::latlon& neighbour, bool atBack);

  CVelDitch& Ditch() const;
  // The densified line, in line order (the first point downstream).
  const Kelo::latlonalt_line_t& Points() const { return m_points; }
  bool IsPipe() const;

 private:
  Kelo::latlonalt_line_t m_points;
};
