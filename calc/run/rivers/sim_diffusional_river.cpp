// The diffusional river adapter (see sim_diffusional_river.h).
#include "calc/run/rivers/sim_diffusional_river.h"

#include <cfloat>
#include <vector>

#include "calc/conditions/diffusional_river.h"
#include "calc/run/model/simulation.h"
#include "calc/run/rivers/diffusional_river_links.h"
#include "calc/run/rivers/river_records.h"
#include "calc/run/rivers/river_structure_records.h"
#include "calc/run/rivers/river_walls.h"
#include "calc/run/services/calc_log.h"
#include "calc/run/sets/log_writer.h"

// Extends the base river with the parts a diffusional river adds. CreateRiver comes first, as the
// bank crossings, walls and bank records all read the sections and banks it fills. Connect then
// runs the base connection, applies the walls, joins the river to the plane and adds inflows,
// breaches, pumps and weirs. The records kept in m_breaches, m_pumps and m_weirs are what
// CountOutputs and the writing methods read afterwards, so those belong after Connect.
CVelSimDiffusionalRiver::CVelSimDiffusionalRiver(CVelDiffusionalRiver& condition) : CVelSimRiver(condition) {}

CVelSimDiffusionalRiver::~CVelSimDiffusionalRiver() = default;

// The cast is unchecked and rests on the constructor, which accepts no other kind of condition.
CVelDiffusionalRiver& CVelSimDiffusionalRiver::Diffusional() const {
  return static_cast<CVelDiffusionalRiver&>(Condition());
}

void CVelSimDiffusionalRiver::ConnectBankLines(CVelSimulation& sim) {
  std::vector<VelBankCrossing> crossings;
  crossings.reserve(m_sections.size());
  // Each crossing carries the section's positive distance, not the negated S the engine is given.
  for (const RiverSectionEntry& e : m_sections) crossings.push_back({e.line->Data().distance, e.left, e.right});
  // The points are appended to what m_drainPoints already holds, so a second call would enter them
  // twice.
  for (const VelBankDrainCell& c : BankLineDrainCells(sim, crossings))
    m_drainPoints.push_back(DrainPoint{-1, c.distance, c.x, c.y, -1});
}

void CVelSimDiffusionalRiver::SetupAssimilation(CVelSimulation& sim) {
  m_assimilation = SetupRiverAssimilation(sim, m_river, Diffusional(), this);
}

bool CVelSimDiffusionalRiver::Connect(RiverConnectContext& context) {
  if (!CVelSimRiver::Connect(context)) return false;
  CVelSimulation& sim = context.sim;
  // The walls go in before the plane connection is made, and their result becomes its second
  // argument.
  const bool keep = ApplyRiverWalls();
  if (!CreatePlaneConnection(sim, keep)) return false;
  const CVelDiffusionalRiver& river = Diffusional();
  AddLateralInflows(m_river, river.m_lateralInflows, sim.water);
  // Breaches are built on m_prConn, so this has to stay behind CreatePlaneConnection.
  AddBreaches(sim);
  AddDrainagePumps(sim, context.claimedCells);
  m_weirs = AddMovableWeirs(m_river, river.m_movableWeirs);
  return true;
}

// The leading :: below is needed: inside the class the plain name finds this method and hides the
// free function.
bool CVelSimDiffusionalRiver::ApplyRiverWalls() {
  const CVelDiffusionalRiver& river = Diffusional();
  if (!m_sections.empty())
    ::ApplyRiverWalls(m_river, river.m_wallData, river.m_riverWallAllowReverseOverFlow.value);
  return true;
}

void CVelSimDiffusionalRiver::AddBreaches(CVelSimulation& sim) {
  m_breaches = ::AddBreaches(sim.ctrl, m_prConn, Diffusional().m_riverBreaches);
}

// A pump that is not at the flow end works between the river and the plane and shares
// claimedCells, which comes from the connect context. A flow-end pump lifts water into the
// receiving river and claims no plane cell.
void CVelSimDiffusionalRiver::AddDrainagePumps(CVelSimulation& sim, std::set<std::pair<int32_t, int32_t>>& claimedCells) {
  const CVelDiffusionalRiver& river = Diffusional();
  for (const CVelCondition* item : river.m_drainagePumps) {
    if (!item->IsValid()) continue;
    const auto& pump = static_cast<const CVelDrainagePump&>(*item);
    if (!pump.m_isFlowEnd.value) {
      m_pumps.push_back(AddPlanePump(sim, m_river, pump, claimedCells));
      continue;
    }
    // FindReceivingRiverCell fills the cell; it is used only after a river was found.
    int32_t cell = -1;
    CVelBaseSimRiver* receiving = FindReceivingRiverCell(sim, cell);
    if (!receiving) {
      // The pump stands where the river joins another; without that river
      // there is nothing to pump into.
      PrintLog(Kelo::syslog_warning, u"%s: drainage pump %d: the river flows into no river of the calculation; the pump is not connected\n",
               river.m_name.value.GetString(), int(pump.m_id.value));
      continue;
    }
    m_pumps.push_back(AddFlowEndPump(sim, receiving->EngineRiver(), cell, m_river, pump));
  }
}

// The base CreateRiver calls this through the virtual method when the river has no downstream,
// which is before Connect fills m_pumps. The pump conditions are scanned for that reason. With a
// valid flow-end pump the closed-toe setting is not consulted.
void CVelSimDiffusionalRiver::AddDownstreamBoundary(int32_t cellCount) {
  const CVelDiffusionalRiver& river = Diffusional();
  bool flowEnd = false;
  for (const CVelCondition* item : river.m_drainagePumps)
    if (item->IsValid() && static_cast<const CVelDrainagePump*>(item)->m_isFlowEnd.value) flowEnd = true;
  if (!flowEnd) {
    CVelSimRiver::AddDownstreamBoundary(cellCount);
    return;
  }
  const CVelPairTable& levels = river.m_downstreamToeWaterLevel.value;
  if (!levels.empty()) {
    FcRiver_AddBCondEstuary(m_river, cellCount - 1, &levels[0].first, int(levels.size()));
  } else {
    // One row of 0 and -FLT_MAX stands in for missing levels, a level below any bed. The last
    // argument counts rows, not floats, so it is 1 for these two values.
    const float open[2] = {0.0f, -FLT_MAX};
    FcRiver_AddBCondEstuary(m_river, cellCount - 1, open, 1);
  }
}

// The units are found on a copy and written back by index, so drains must keep the length and
// order of m_drainPoints.
void CVelSimDiffusionalRiver::ConnectCatchments(CVelSimulation& sim) {
  std::vector<VelCatchmentDrain> drains;
  drains.reserve(m_drainPoints.size());
  for (const DrainPoint& d : m_drainPoints) drains.push_back({d.distance, d.x, d.y, d.catchmentUnit});
  m_catchments = ConnectRiverCatchments(sim, m_river, Diffusional(), drains);
  for (size_t k = 0; k < drains.size(); ++k) m_drainPoints[k].catchmentUnit = drains[k].unit;
}

void CVelSimDiffusionalRiver::CountOutputs(VelRiverOutputCounts& counts) {
  CVelBaseSimRiver::CountOutputs(counts);
  // WriteStep tests the same flag; the two must change together or the count will differ from the
  // records written.
  if (!Diffusional().m_watershedDelineationOnly.value) ++counts.riverSteps;
  counts.breaches += int32_t(m_breaches.size());
  counts.pumps += int32_t(m_pumps.size());
  counts.movableWeirs += int32_t(m_weirs.size());
}

namespace {

std::vector<VelBankSample> Samples(const std::vector<BankPoint>& bank) {
  std::vector<VelBankSample> out;
  out.reserve(bank.size());
  for (const BankPoint& p : bank) out.push_back({p.s, p.point});
  return out;
}

// An empty buffer counts as success and never reaches the writer, so false means a failed write.
bool WriteBytes(CVelLogWriter& writer, const std::vector<uint8_t>& bytes) {
  return bytes.empty() || writer.WriteData(bytes.data(), bytes.size());
}

}  // namespace

// Index 0 of m_banks is the left bank and index 1 the right, each sorted by ascending S in
// CreateRiver.
bool CVelSimDiffusionalRiver::WriteGeometry(CVelSimulation& sim, CVelLogWriter& writer) {
  if (!WriteStructureRecords(writer, Diffusional().m_riverId.value, m_breaches, m_pumps, m_weirs, Samples(m_banks[0]),
                             Samples(m_banks[1])))
    return false;
  return CVelSimRiver::WriteGeometry(sim, writer);
}

bool CVelSimDiffusionalRiver::WriteStep(CVelLogWriter& writer) {
  if (Diffusional().m_watershedDelineationOnly.value) return true;
  return VelWriteRiverStep(writer, Diffusional().m_riverId.value, m_river);
}

// The step's rows are gathered in one buffer and written by a single call; the pump and weir steps
// work the same way.
bool CVelSimDiffusionalRiver::WriteBreachStep(CVelLogWriter& writer) {
  std::vector<uint8_t> bytes;
  AppendBreachStep(m_breaches, bytes);
  return WriteBytes(writer, bytes);
}

bool CVelSimDiffusionalRiver::WritePumpStep(CVelLogWriter& writer) {
  std::vector<uint8_t> bytes;
  AppendPumpStep(m_pumps, bytes);
  return WriteBytes(writer, bytes);
}

bool CVelSimDiffusionalRiver::WriteWeirStep(CVelLogWriter& writer) {
  std::vector<uint8_t> bytes;
  AppendWeirStep(m_weirs, bytes);
  return WriteBytes(writer, bytes);
}
