// The falling river adapter (see sim_falling_river.h).
#include "calc/run/rivers/sim_falling_river.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "calc/conditions/falling_river.h"
#include "calc/run/model/simulation.h"
#include "calc/run/rivers/overlay_cover.h"
#include "calc/run/rivers/river_records.h"

// Keeps a river's latest depths and levels in m_values and ties plane cells to them. Create sizes
// the arrays, Connect registers the cells with the address of m_values, and CountOutputs refreshes
// the values that WriteStep then writes. CountOutputs must therefore run before WriteStep in an
// output step.
CVelSimFallingRiver::CVelSimFallingRiver(CVelFallingRiver& condition) : CVelSimRiver(condition) {}

bool CVelSimFallingRiver::Create(CVelSimulation& sim, CVelFallingRiver& condition) {
  auto adapter = std::make_unique<CVelSimFallingRiver>(condition);
  if (!adapter->CreateRiver(sim)) return false;
  // The arrays are sized after CreateRiver because only then are the interpolated sections counted
  // too.
  adapter->m_values.depth.assign(adapter->m_sections.size(), 0.0f);
  adapter->m_values.level.assign(adapter->m_sections.size(), 0.0f);
  sim.rivers.adapters.push_back(std::move(adapter));
  return true;
}

bool CVelSimFallingRiver::Connect(RiverConnectContext& context) {
  return CVelBaseSimRiver::Connect(context) && CoverPlaneCells(context.sim);
}

bool CVelSimFallingRiver::CoverPlaneCells(CVelSimulation& sim) {
  std::vector<VelSectionEnds> ends;
  ends.reserve(m_sections.size());
  for (const RiverSectionEntry& entry : m_sections)
    ends.push_back({sim.Proj().ToXY(entry.line->Data().left), sim.Proj().ToXY(entry.line->Data().right)});
  const auto ground = [&sim](int32_t i0, int32_t j0, float* levels) {
    sim.GetElevationBlock(i0 * sim.dx, j0 * sim.dy, levels);
  };
  // The flag is read atomically for each check, since another thread may clear it while the cells
  // are being covered.
  return VelCoverSections(
      ends, sim.dx, sim.dy, [&sim] { return std::atomic_ref<bool>(sim.running).load(); },
      [&](const VelCoverCell& c) { sim.planeOutput.RegisterOverlayCell(c.i, c.j, &m_values, c.k, c.w, ground); });
}

void CVelSimFallingRiver::CountOutputs(VelRiverOutputCounts& counts) {
  CVelBaseSimRiver::CountOutputs(counts);
  ++counts.riverSteps;
  const int32_t n = m_river ? FcRiver_GetCellNum(m_river) : 0;
  // The smaller of the two counts keeps the copies inside the arrays; with no engine river it is 0
  // and the old values stay.
  const size_t count = std::min(size_t(std::max(n, 0)), m_values.depth.size());
  // The engine's float getters share one buffer: each is copied at once.
  const float* depth = count ? FcRiver_GetDep(m_river) : nullptr;
  if (depth) std::copy(depth, depth + count, m_values.depth.begin());
  const float* level = count ? FcRiver_GetWlev(m_river) : nullptr;
  if (level) std::copy(level, level + count, m_values.level.begin());
}

bool CVelSimFallingRiver::WriteStep(CVelLogWriter& writer) {
  return VelWriteRiverStep(writer, StateRiverId(), m_river, m_values.depth.data(), m_values.level.data());
}
