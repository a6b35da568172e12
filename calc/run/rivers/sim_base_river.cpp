// The adapter base (see sim_base_river.h).
#include "calc/run/rivers/sim_base_river.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "calc/conditions/river_base.h"
#include "calc/conditions/watershed_sink.h"
#include "calc/run/model/engine_callbacks.h"
#include "calc/run/model/simulation.h"
#include "calc/run/rivers/river_drains.h"
#include "calc/run/rivers/series_helpers.h"
#include "calc/run/services/calc_log.h"
#include "calc/run/services/messages.h"
#include "calc/run/sets/log_bytes.h"
#include "calc/run/sets/log_writer.h"

CVelBaseSimRiver::CVelBaseSimRiver(CVelBaseRiver& condition) : m_condition(&condition) {}

CVelBaseSimRiver::~CVelBaseSimRiver() = default;

int32_t CVelBaseSimRiver::StateRiverId() const { return m_condition->m_riverId.value; }

// Matches by the address of the condition, not by its id. A null condition, or one for which no
// adapter is listed, gives null, so callers can pass an optional link straight in.
CVelBaseSimRiver* VelFindRiverAdapter(CVelSimulation& sim, const CVelBaseRiver* condition) {
  if (!condition) return nullptr;
  for (const std::unique_ptr<IVelRiverAdapter>& adapter : sim.rivers.adapters) {
    auto* river = dynamic_cast<CVelBaseSimRiver*>(adapter.get());
    if (river && &river->Condition() == condition) return river;
  }
  return nullptr;
}

bool VelNameBrokenRiver(CVelSimulation& sim) {
  for (const std::unique_ptr<IVelRiverAdapter>& adapter : sim.rivers.adapters) {
    const auto* river = dynamic_cast<const CVelBaseSimRiver*>(adapter.get());
    RiverOne::CRiverOneSim* engine = river ? river->EngineRiver() : nullptr;
    // A river whose engine part was not built counts as having no cells and is passed over.
    const int n = engine ? FcRiver_GetCellNum(engine) : 0;
    for (float* (*values)(RiverOne::CRiverOneSim*) : {&FcRiver_GetA, &FcRiver_GetQ, &FcRiver_GetWlev, &FcRiver_GetU, &FcRiver_GetDep}) {
      const float* v = n > 0 ? values(engine) : nullptr;
      for (int c = 0; v && c < n; ++c) {
        // Infinities are caught here as well as NaN. The search ends at the first bad value, so
        // one call logs at most one river.
        if (std::isfinite(v[c])) continue;
        const CVelBaseRiver& condition = river->Condition();
        PrintLog(Kelo::syslog_error, u"The arithmetic error is in the river \"%s\" (river id %d): its state at "
                                     u"cell %d is not a number.\n",
                 condition.m_name.value.GetString(), int(condition.m_riverId.value), c);
        return true;
      }
    }
  }
  return false;
}

// Expects S to rise with the cell index. With cells at 0, 100 and 200, a = 140 first stops at cell
// 2 and steps back to 1, while a = 150 is a tie and stays at 2. Values beyond either end give the
// end cell. A river without cells also returns 0, so the result alone does not prove that a cell
// exists.
int32_t VelNearestRiverCell(RiverOne::CRiverOneSim* river, double a) {
  const int32_t n = FcRiver_GetCellNum(river);
  if (n <= 0) return 0;
  int32_t i = 0;
  while (i < n && a > FcRiver_IToS(river, i)) ++i;
  if (i > 0 && i < n && FcRiver_IToS(river, i) - a > a - FcRiver_IToS(river, i - 1)) --i;
  return std::min(i, n - 1);
}

CVelBaseSimRiver* CVelBaseSimRiver::FindReceivingRiverCell(CVelSimulation& sim, int32_t& cell) const {
  cell = -1;
  // The adapter may be listed while its engine river is still null, so both are checked before the
  // cell search reads the engine river.
  CVelBaseSimRiver* receiving = VelFindRiverAdapter(sim, m_condition->Downstream());
  if (!receiving || !receiving->m_river) return nullptr;
  // The stored distance is measured along the receiving river, and its sign is flipped because the
  // engine's S is minus the river distance.
  cell = VelNearestRiverCell(receiving->m_river, -m_condition->m_upperRiverDistance.value);
  return receiving;
}

// Links are made between engine rivers, so the receiving and main rivers must be built before this
// runs. A link to a river that was not built is left out and the result is still true.
bool CVelBaseSimRiver::Connect(RiverConnectContext& context) {
  CVelSimulation& sim = context.sim;
  if (m_condition->HasDownstream()) {
    int32_t cell = -1;
    if (CVelBaseSimRiver* receiving = FindReceivingRiverCell(sim, cell)) {
      Flowcore::CRRConn* q = FcRRConn_Create(sim.ctrl);
      // The receiving river goes first and this one second; the cell given to the connect call
      // indexes the receiving river.
      FcRRConn_SetSims(q, receiving->m_river, m_river);
      FcRRConn_Connect(q, cell);
      FcRRConn_SetUseMainRiverWaterLevelWithHq(q, sim.useMainRiverWaterLevelWithHq);
      FcRRConn_Configurate(q);
    }
  }
  ConnectDiversion(sim);
  RegisterDrains(sim, context.terrainFactory);
  return true;
}

void CVelBaseSimRiver::ConnectDiversion(CVelSimulation& sim) {
  CVelBaseSimRiver* main = VelFindRiverAdapter(sim, m_condition->Mainstream());
  if (!main || !main->m_river) return;
  Flowcore::CRRConn* q = FcRRConn_Create(sim.ctrl);
  FcRRConn_SetSims(q, main->m_river, m_river);
  const double s = -m_condition->m_mainstreamRiverDistance.value;
  // The diversion is given the S of the cell before the one at s, and the opening from s to s + w.
  // At cell 0 there is no earlier cell, so the index is held at 0.
  const int32_t k = FcRiver_SToI(main->m_river, s);
  const double s0 = FcRiver_IToS(main->m_river, std::max(k - 1, 0));
  const double w = m_condition->GetDownstreamEnd();
  BldgZero::CIntake* intake = nullptr;
  // The side argument is true for the right bank, hence the negated left flag. The intake comes
  // back through the last argument and is configured only when it is not null.
  FcRRConn_ConnectAsDiversionWithIntake(q, s0, s, s + w, !m_condition->m_mainstreamRiverIsLeft.value, &intake);
  if (intake) {
    std::vector<float> discharges, ratios;
    // Padding gives the rate function at least two points: a single row (100, 30) becomes 30
    // percent at both 100 and 101. An empty table becomes a ratio of 0 throughout.
    const size_t rows = MakeSeriesArrays(m_condition->m_distributaryRatio.value, discharges, ratios, true);
    for (float& r : ratios) r = float(double(r) * 0.01);  // percent; the nearest float
    FcBldgZeroIntake_SetRateFunctionOfUpperDischarge(intake, discharges.data(), ratios.data(), int(rows));
    const CVelOptAttr<double>& limit = m_condition->m_distributaryLimit;
    // A limit of 0 is passed on as a real limit; only an absent or negative one leaves the intake
    // without it.
    if (limit.has && limit.value >= 0) FcBldgZeroIntake_SetUpperLimitDischarge(intake, float(limit.value));
  }
  FcRRConn_SetUseMainRiverWaterLevelWithHq(q, sim.useDrainageWaterLevelWithHq);
  FcRRConn_Configurate(q);
}

// When the project switches plane connections off, m_prConn stays null, and the counting and
// writing methods take that as no units.
bool CVelBaseSimRiver::CreatePlaneConnection(CVelSimulation& sim, bool keepEnabled) {
  if (!sim.enablePRConn) return true;
  Flowcore::CPRConn* p = FcPRConn_Create(sim.ctrl);
  m_prConn = p;
  FcPRConn_SetSims(p, m_river, sim.plane);
  const bool oneway = m_condition->m_onewayRtoP.value;
  FcPRConn_SetOnewayRToP(p, oneway);
  FcPRConn_SetEnableRiverWidth(p, true);
  FcPRConn_SetLinkUpdateInterval(p, double(sim.linkUpdateInterval));
  FcPRConn_SetRiverConnectionMode(p, sim.riverConnectionMode);
  FcPRConn_SetSideOverFlowCoefThetaMode(p, sim.sideOverFlowCoefThetaMode);
  FcPRConn_SetExpressionOfRiverLine(p, m_condition->m_prConnExpressionOfRiverLine.value);
  // This is the hook where a subclass adds its boundaries. It runs once the connection has its
  // sims and modes, and before the configuration step.
  BuildBoundaries(sim);
  FcPRConn_Configurate(p);
  // A one-way river is disabled unless the caller asks to keep it, and a run that saves the river
  // state disables every river's connection. The connection object still exists in both cases, so
  // its units continue to be counted and logged.
  const bool disabled = (!keepEnabled && oneway) || sim.saveRiverState;
  FcPRConn_SetEnable(p, !disabled);
  return true;
}

namespace {

// The condition as a watershed-delineation sink that takes part in
// delineation; null otherwise.
const IWatershedDelineationSink* DelineatingSink(const CVelBaseRiver& condition) {
  // The sink interface is looked up on the condition's actual type, so a river kind that does not
  // implement it gives null here.
  const auto* sink = dynamic_cast<const IWatershedDelineationSink*>(&condition);
  return sink && sink->IsDelineationEnabled() ? sink : nullptr;
}

}  // namespace

// Fills in the drain ids that ConnectChannelNetwork later relies on, so it has to run first.
// Rivers without drain points or with delineation off add nothing, not even to the cache key.
void CVelBaseSimRiver::RegisterDrains(CVelSimulation& sim, CTerrainFactory& factory) {
  const IWatershedDelineationSink* sink = DelineatingSink(*m_condition);
  if (m_drainPoints.empty() || !sink) return;
  // The terrain is shared: the first river to get here sets it up from the simulation's settings,
  // and later rivers only add their drains to it.
  if (!factory.terrain) {
    ChannelNet::CTerrain* t = FcChannelNetTerrain_Create();
    const double dx = sim.terrainDx, dy = sim.terrainDy;
    FcChannelNetTerrain_SetResol(t, dx);
    // The cell ratio matters only for unequal sides and is held between 0.1 and 10: dx = 10 and dy
    // = 5 give 0.5.
    FcChannelNetTerrain_EnableAnisotropicCell(t, dx != dy, std::clamp(dy / dx, 0.1, 10.0));
    FcChannelNetTerrain_SetAnimationMode(t, 2);
    // The size limit is an area turned into a cell count, rounded up: 1,000,000 over cells of 10
    // by 10 gives 10,000.
    FcChannelNetTerrain_SetMaxCatchmentCellNum(t, int(std::ceil(double(sim.maxCatchmentSize) / (dx * dy))));
    FcChannelNetTerrain_SetWatershedGlevError(t, 300.0f);
    FcChannelNetTerrain_SetDefaultEbot(t, 0.7f);
    FcChannelNetTerrain_SetDefaultEffPrecipRate(t, 1.0f);
    FcChannelNetTerrain_SetCallbackUserData(t, VelEngineUser(sim));
    FcChannelNetTerrain_SetCallbackGetGroundData(t, &OnGetTerrainGroundData);
    FcChannelNetTerrain_SetTruncateByDrainGlev(t, sim.truncateByDrainGlev);
    factory.terrain = t;
  }
  const bool buildNetwork = !*sink->GetDelineationOnlyFlag();
  // The flag is negated: a river marked for delineation only registers its drains without building
  // the network.
  for (DrainPoint& d : m_drainPoints) d.drainId = FcChannelNetSim_SetDrain(factory.terrain, d.x, d.y, buildNetwork);
  // The factory doubles as the cache key's sink, so the order in which rivers connect is part of
  // the key.
  HashWatershedInputs(factory);
  // The context's list of drains: river ids of the catchments and the
  // three-layer parameters by distance.
  m_threeLayerRows.clear();
  // The rows are rebuilt from scratch, so a repeated call does not double them. A sink without
  // parameters leaves the list empty.
  if (const std::vector<CVelThreeLayerParams>* params = sink->GetThreeLayerParams())
    for (const CVelThreeLayerParams& p : *params)
      m_threeLayerRows.push_back(
          {p.layer1Depth, p.coefPermeability21, p.layer2Depth, p.layer2CoefPermeability, p.layer3Ebot, p.kp});
  // The sort is stable, so rows with the same distance limit keep the order of the condition's
  // table.
  std::stable_sort(m_threeLayerRows.begin(), m_threeLayerRows.end(),
                   [](const VelThreeLayerRow& a, const VelThreeLayerRow& b) { return a.distanceLimit < b.distanceLimit; });
  // Drains the terrain refused have a negative id and are left out. The entries point at
  // m_threeLayerRows itself, so this adapter must outlive the list's use, and later changes to the
  // rows show through it.
  for (const DrainPoint& d : m_drainPoints)
    if (d.drainId >= 0) sim.delineationDrains.push_back({d.drainId, StateRiverId(), d.distance, true, &m_threeLayerRows, d.x, d.y});
}

// Uses the same guard as RegisterDrains, so a river feeds the key exactly when it registers
// drains. Moving, adding or reordering a drain point changes the key.
void CVelBaseSimRiver::HashWatershedInputs(CCacheUpdater& sink) {
  const IWatershedDelineationSink* s = DelineatingSink(*m_condition);
  if (m_drainPoints.empty() || !s) return;
  CacheWriteU8(sink, *s->GetDelineationOnlyFlag() ? 1 : 0);
  for (const DrainPoint& d : m_drainPoints) {
    CacheWriteF64(sink, d.x);
    CacheWriteF64(sink, d.y);
  }
}

uint64_t CVelBaseSimRiver::HashSetup(Kelo::MD5_CTX& md5) {
  const int32_t n = m_river ? FcRiver_GetCellNum(m_river) : 0;
  uint8_t count[4];
  VelBytes::PutI32(count, n);
  // The count is hashed even when it is zero, so an unbuilt river still feeds 4 bytes.
  Kelo::MD5Update(&md5, count, 4);
  if (n <= 0) return 4;
  const double* og = FcRiver_GetOg(m_river);
  const double* ogs = FcRiver_GetOgs(m_river);
  // Each cell has 24 bytes: two position doubles and one S. All positions come first and the S
  // values start at 16 * n, so ten cells return 244 with the count. Changing this layout makes
  // saved river states stop matching.
  std::vector<uint8_t> bytes(size_t(n) * 24);
  for (size_t k = 0; k < size_t(n) * 2; ++k) VelBytes::PutF64(bytes.data() + 8 * k, og[k]);
  for (size_t k = 0; k < size_t(n); ++k) VelBytes::PutF64(bytes.data() + 16 * size_t(n) + 8 * k, ogs[k]);
  Kelo::MD5Update(&md5, bytes.data(), bytes.size());
  return 4 + 24 * uint64_t(n);
}

// Adds to the totals instead of setting them, since one counts object is passed through all rivers
// in turn.
void CVelBaseSimRiver::CountOutputs(VelRiverOutputCounts& counts) {
  if (m_prConn) counts.prConnUnits += FcPRConn_GetUnitNum(m_prConn);
  if (m_drConn) counts.drConnUnits += FcDRConn_GetUnitNum(m_drConn);
}

bool CVelBaseSimRiver::WriteGeometry(CVelSimulation&, CVelLogWriter& writer) {
  const int32_t units = m_prConn ? FcPRConn_GetUnitNum(m_prConn) : 0;
  if (units <= 0) return true;
  // The river id is followed by 16 bytes per unit, so three units make 52 bytes. A river without
  // units writes no record and still succeeds.
  std::vector<uint8_t> bytes(4 + 16 * size_t(units));
  VelBytes::PutI32(bytes.data(), StateRiverId());
  for (int32_t u = 0; u < units; ++u) {
    uint8_t row[16] = {};
    FcPRConn_GetState(m_prConn, u, row);
    std::copy(row, row + 16, bytes.data() + 4 + 16 * size_t(u));
  }
  return writer.WriteRecord(9, bytes.data(), bytes.size());
}

// These defaults let rivers without breaches, pumps, weirs, catchments or boundaries go through
// the common sequence; the write steps report success with nothing written.
bool CVelBaseSimRiver::WriteBreachStep(CVelLogWriter&) { return true; }
bool CVelBaseSimRiver::WritePumpStep(CVelLogWriter&) { return true; }
bool CVelBaseSimRiver::WriteWeirStep(CVelLogWriter&) { return true; }
void CVelBaseSimRiver::ConnectCatchments(CVelSimulation&) {}
void CVelBaseSimRiver::BuildBoundaries(CVelSimulation&) {}

void CVelBaseSimRiver::ConnectChannelNetwork(CVelSimulation& sim) {
  // The drains hand their outlets' water to this river, and the river's
  // catchments take their sump water and rain factor.
  const IWatershedDelineationSink* sink = DelineatingSink(*m_condition);
  // Needs the finished channel network and the ids set by RegisterDrains. If no drain was
  // accepted, m_drConn stays null and the drain exchange step writes nothing.
  if (sink && sim.channelNet) {
    VelRiverDrains drains;
    drains.river = m_river;
    for (const DrainPoint& d : m_drainPoints)
      if (d.drainId >= 0) drains.drains.push_back({d.drainId, StateRiverId(), d.distance, true, &m_threeLayerRows});
    drains.initialPrecip = sink->GetInitialPrecip();
    drains.precipCorrectionFactor = sink->GetPrecipCorrectionFactor();
    if (!drains.drains.empty()) m_drConn = ConnectRiverDrains(sim, drains);
  }
  // Catchments are connected even when the river has no drains or the run has no channel network.
  ConnectCatchments(sim);
}

bool CVelBaseSimRiver::WritePlaneExchangeStep(CVelLogWriter& writer) {
  if (!m_prConn || FcPRConn_GetUnitNum(m_prConn) <= 0) return true;
  std::vector<uint8_t> bytes;
  for (Flowcore::CPRConnUnit* u = FcPRConn_GetFirstConnUnit(m_prConn); u; u = FcPRConn_GetNextConnUnit(m_prConn)) {
    uint8_t v[4];
    VelBytes::PutF32(v, FcPRConnUnit_GetSumQa(u));
    // Clearing right after reading makes each block hold only the exchange since the previous one.
    // The sums are gone even if the write below fails.
    FcPRConnUnit_ClearSumQa(u);
    bytes.insert(bytes.end(), v, v + 4);
  }
  return bytes.empty() || writer.WriteData(bytes.data(), bytes.size());
}

bool CVelBaseSimRiver::WriteDrainExchangeStep(CVelLogWriter& writer) {
  if (!m_drConn) return true;
  std::vector<uint8_t> bytes;
  // Works as the plane exchange does, with one float per unit in the engine's list order, so a
  // reader has to rely on position.
  for (Flowcore::CDRConnUnit* u = FcDRConn_GetFirstConnUnit(m_drConn); u; u = FcDRConn_GetNextConnUnit(m_drConn)) {
    uint8_t v[4];
    VelBytes::PutF32(v, FcDRConnUnit_GetSumQa(u));
    FcDRConnUnit_ClearSumQa(u);
    bytes.insert(bytes.end(), v, v + 4);
  }
  return bytes.empty() || writer.WriteData(bytes.data(), bytes.size());
}

bool VelConnectRivers(CVelSimulation& sim, CTerrainFactory& factory) {
  // The list is rebuilt before any river connects, so a second call does not list a river twice.
  // It holds plain pointers that stay valid only while the adapters live.
  sim.cachedRivers.clear();
  for (const std::unique_ptr<IVelRiverAdapter>& adapter : sim.rivers.adapters)
    if (auto* river = dynamic_cast<CVelBaseSimRiver*>(adapter.get())) sim.cachedRivers.push_back(river);
  // Shared by all rivers of this call through the context, so a plane cell claimed by one river's
  // pump is seen by the rivers after it.
  std::set<std::pair<int32_t, int32_t>> claimed;
  RiverConnectContext context{sim, factory, claimed};
  for (const std::unique_ptr<IVelRiverAdapter>& adapter : sim.rivers.adapters) {
    auto* river = dynamic_cast<CVelBaseSimRiver*>(adapter.get());
    if (!river) continue;
    if (!river->Connect(context)) return false;
    // Geometry comes after Connect because it reads units of connections that may only be made
    // there. Without a log writer the rivers are still connected.
    if (sim.logWriter && !river->WriteGeometry(sim, *sim.logWriter)) return false;
  }
  return true;
}

int32_t CVelBaseSimRiver::FinishedCellCount(size_t expected) const {
  const int32_t n = FcRiver_GetCellNum(m_river);
  // The sign is tested before the cast, since a negative count would turn into a huge unsigned
  // number. Callers must check for -1 before using the result as a size.
  if (n >= 0 && size_t(n) == expected) return n;
  CKeloString cells, sections;
  cells.Format(u"%d", n);
  sections.Format(u"%llu", static_cast<unsigned long long>(expected));
  PrintLog(Kelo::syslog_error, u"%s\n",
           VelMessageText(VelMsg::riverCellCountMismatch, cells.GetString(), sections.GetString()).GetString());
  return -1;
}

// Starts from zeros and lets each river add its share; the base class supplies only the two
// connection counts, and the other fields stay zero unless an override fills them.
VelRiverOutputCounts VelCountRiverOutputs(CVelSimulation& sim) {
  VelRiverOutputCounts counts;
  for (const std::unique_ptr<IVelRiverAdapter>& adapter : sim.rivers.adapters)
    if (auto* river = dynamic_cast<CVelBaseSimRiver*>(adapter.get())) river->CountOutputs(counts);
  return counts;
}
