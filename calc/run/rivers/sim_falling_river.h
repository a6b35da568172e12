#pragma once
// The adapter of a falling river: a river computed in one dimension whose
// water is also shown on the plane. The plane cells between neighbouring
// sections are covered once while the rivers connect; at every output step
// the sections' levels are laid over them as a flood overlay, also where
// the plane itself is dry or inactive.
#include "calc/run/rivers/sim_river.h"
#include "calc/run/sets/plane_output.h"

class CVelFallingRiver;

class CVelSimFallingRiver : public CVelSimRiver {
 public:
  explicit CVelSimFallingRiver(CVelFallingRiver& condition);

  // Makes the adapter and its engine river and appends it to the context's
  // adapters; false (nothing appended) when the engine river cannot be set up.
  static bool Create(CVelSimulation& sim, CVelFallingRiver& condition);

  // The base body, then the cover of the plane cells.
  bool Connect(RiverConnectContext& context) override;
  // Registers every covered cell with the context's overlay units; false
  // when the run was stopped meanwhile.
  bool CoverPlaneCells(CVelSimulation& sim);
  // The base counts and one river step; takes the step's depths and levels.
  void CountOutputs(VelRiverOutputCounts& counts) override;
  bool WriteStep(CVelLogWriter& writer) override;

  // The depth and level of each section at the last output step, in the
  // engine's cell order.
  const VelOverlaySource& Values() const { return m_values; }

 private:
  VelOverlaySource m_values;
};
