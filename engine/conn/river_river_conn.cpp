/*
 * Links two river models at a confluence, a diversion or a pump station and moves water between
 * them. A connection holds a single unit, and the Connect call chooses its type; the rivers must
 * be set before that, because the unit takes them when it is built. Configurate then checks the
 * cells and marks the unit configured or refused, and Apply does nothing unless it is configured.
 * In a run, AdvanceTo sets the interval and Apply reads the levels on both sides, works out the
 * exchange and posts it to the rivers. In all units a positive discharge means water entering the
 * main river.
 */
#include "conn/river_river_conn.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "Flowcore.h"
#include "core/callbacks.h"
#include "core/ctrl.h"
#include "river/river_bcond.h"
#include "river/river_reach_span.h"
#include "river/river_sim.h"
#include "river/river_steady_start.h"

namespace Flowcore {

using RiverOne::CConfluence;
using RiverOne::CRiverOneSim;
using RiverOne::CRiverOneSimUnit;

// ---- confluence unit

CRRConnUnit::CRRConnUnit(CRiverOneSim* main, CRiverOneSim* second, int mc, int sc)
    : mainRiver(main), secondRiver(second), mainCell(mc), secondCell(sc) {
  // A river-wide cell number is resolved once to a unit and a local index. A cell that is not
  // found leaves a null unit and index -1, which the getters and Configurate test for.
  if (second) {
    const RiverOne::CellRef r = second->Cell(sc);
    secondUnit = r.unit;
    secondLocal = r.unit ? r.j : -1;
  }
  if (main) {
    const RiverOne::CellRef r = main->Cell(mc);
    mainUnit = r.unit;
    mainLocal = r.unit ? r.j : -1;
  }
}

// The alternative levels are used only if asked for and the unit has them; otherwise the current
// state is read. These helpers do not test the unit pointer, so callers must.
float CRRConnUnit::Level(const CRiverOneSimUnit* u, int j, bool hq) {
  return hq && u->alt ? u->alt->level[j] : u->cur->H[j];
}
float CRRConnUnit::Depth(const CRiverOneSimUnit* u, int j, bool hq) {
  return hq && u->alt ? u->alt->depth[j] : u->cur->h[j];
}
float CRRConnUnit::Area(const CRiverOneSimUnit* u, int j) { return u->cur->A[j]; }
float CRRConnUnit::CellVolume(const CRiverOneSimUnit* u, int j) { return u->cur->A[j] * u->cellLength[j]; }
uint8_t CRRConnUnit::Wet(const CRiverOneSimUnit* u, int j) { return u->cur->W[j]; }

// Without a resolved cell the getters return 0, which a caller cannot tell from a real level of 0.
float CRRConnUnit::GetRiver0WaterLevel() const { return mainUnit ? Level(mainUnit, mainLocal, useHq) : 0.0f; }
float CRRConnUnit::GetRiver0Depth() const { return mainUnit ? Depth(mainUnit, mainLocal, useHq) : 0.0f; }
float CRRConnUnit::GetRiver1WaterLevel() const {
  return secondUnit ? Level(secondUnit, secondLocal, useHq) : 0.0f;
}
float CRRConnUnit::GetRiver1Depth() const { return secondUnit ? Depth(secondUnit, secondLocal, useHq) : 0.0f; }

// A pump station without a main river does not count, since it joins no second river to a network;
// nor does a diversion.
bool CRRConnUnit::IsConfluence() const {
  const uint8_t k = GetKind();
  return mainRiver && (k == kKindRRConnUnit || k == kKindRRConnUnitConfluenceWithStructure);
}

// The boundary is looked up by index at each use rather than held as a pointer, and callers must
// expect null. An estuary is accepted too, because a pump station without a main river works on
// one.
CConfluence* CRRConnUnit::Boundary() const {
  if (!secondRiver || boundaryIndex < 0 || static_cast<size_t>(boundaryIndex) >= secondRiver->bconds.size())
    return nullptr;
  RiverOne::CBCond* b = secondRiver->bconds[static_cast<size_t>(boundaryIndex)].get();
  // A later registration at the same cell may have replaced it.
  const int k = b->GetKind();
  return k == RiverOne::kBcConfluence || k == RiverOne::kBcEstuary ? static_cast<CConfluence*>(b) : nullptr;
}

namespace {

// Whether water leaving `from` reaches `target` through the configured
// confluences of the controller (following tributary -> main links).
bool FlowsInto(CCtrl* ctrl, const CRiverOneSim* from, const CRiverOneSim* target) {
  std::vector<const CRiverOneSim*> todo{from};
  std::set<const CRiverOneSim*> seen;
  while (!todo.empty()) {
    const CRiverOneSim* r = todo.back();
    todo.pop_back();
    // Testing before following links means a river joined to itself is found at once. If A already
    // flows into B, joining B to A starts at A, follows its link to B and returns true.
    if (r == target) return true;
    // Each river is expanded once, so the walk ends even where several paths meet again.
    if (!seen.insert(r).second) continue;
    for (CBaseConn* c : ctrl->conns) {
      if (!c || c->GetKind() != kKindRRConn) continue;
      const CRRConnUnit* u = static_cast<CRRConn*>(c)->unit.get();
      // Only links already configured count, so of the links that would form a cycle it is the
      // last one configured that is refused.
      if (u && u->state == CRRConnUnit::kConfigured && u->IsConfluence() && u->secondRiver == r)
        todo.push_back(u->mainRiver);
    }
  }
  return false;
}

}  // namespace

// Checks both cells before touching the second river, so a refused link leaves no boundary behind.
// Without a main river it returns true but registers nothing, and the caller has to supply
// boundaryIndex.
bool CRRConnUnit::MakeConfluenceBoundary() {
  const int n2 = secondRiver ? secondRiver->CellCount() : 0;
  if (!secondUnit || secondCell < 0 || secondCell >= n2) {
    Log("River-river connection: cell %d of the second river does not exist; the link is refused\n", secondCell);
    state = kRefused;
    return false;
  }
  if (mainRiver && (!mainUnit || mainCell < 0 || mainCell >= mainRiver->CellCount())) {
    Log("River-river connection: cell %d of the main river does not exist; the link is refused\n", mainCell);
    state = kRefused;
    return false;
  }
  // A river that would become, through confluences, its own tributary has
  // no flow order: the steady-flow start could never finish weighting it.
  if (mainRiver && ctrl && FlowsInto(ctrl, mainRiver, secondRiver)) {
    Log("River-river connection: river %d joining river %d would close a cycle of confluences; the link is "
        "refused\n",
        secondRiver->GetId(), mainRiver->GetId());
    state = kRefused;
    return false;
  }
  if (mainRiver) {
    boundaryIndex =
        secondRiver->RegisterBCond(std::make_unique<CConfluence>(), secondCell, nullptr, 0);
  }
  return true;
}

void CRRConnUnit::Configurate() {
  if (!MakeConfluenceBoundary()) return;
  // A negative index means there is no boundary to drive, so the link is refused rather than left
  // half set up.
  state = boundaryIndex >= 0 ? kConfigured : kRefused;
}

void CRRConnUnit::Apply() {
  if (state != kConfigured) return;
  CConfluence* b = Boundary();
  if (!b) return;
  b->targetLevel = Level(mainUnit, mainLocal, useHq);
  b->receivingDepth = Depth(mainUnit, mainLocal, useHq);
  b->receivingWet = Wet(mainUnit, mainLocal);
  const float dtm = static_cast<float>(mainRiver->GetStableDt());
  // Limits reverse flow to what the main river's cell holds over one of its own stable steps: a
  // volume of 50 and a step of 5 give -10. The outer min keeps the limit from turning positive.
  b->qMin = std::min(-CellVolume(mainUnit, mainLocal) / dtm, 0.0f);
  // The main river gets what the second river's end gave up since the last
  // hand-over, flow and held level alike, whatever steps either took.
  const double v = b->outVolume - handedVolume;
  // Remembering the total makes the hand-over a difference: if outVolume grows from 120 to 150, 30
  // is passed on, and a second Apply without new outflow passes 0.
  handedVolume = b->outVolume;
  mainRiver->AddExchangeVolume(mainUnit, mainLocal, static_cast<float>(v));
  volume += v;
  // The rate is only for reporting. The test avoids dividing by zero before the first AdvanceTo
  // has set an interval.
  discharge = static_cast<float>(v * (interval > 0.0 ? 1.0 / interval : 0.0));
}

// ---- diversion unit

CRRConnUnitDiversion::CRRConnUnitDiversion(CRiverOneSim* main, CRiverOneSim* second, int mc,
                                           RiverOne::RiverReachSpan* sp,
                                           std::unique_ptr<BldgZero::CBaseHydraulicStructure> s)
    : CRRConnUnit(main, second, mc, 0), span(sp), structure(std::move(s)) {
  useHq = false;
}

// The structure is given the addresses of the two input members, and Apply only rewrites their
// fields before calling Calc. The unit must therefore stay at one address while the structure is
// in use.
void CRRConnUnitDiversion::Configurate() {
  if (!span || !secondUnit || !span->HasRange()) {
    Log("River-river connection: the diversion has no reach on the main river or no second river; refused\n");
    state = kRefused;
    return;
  }
  upperInput = StructureSideState{};
  upperInput.bits = 0x1C5;
  // Level equal to bed means both sides start with no water until the first Apply fills in real
  // values.
  upperInput.groundLevel = upperInput.waterLevel = span->GetBedLevel();
  structure->SetUpperInput(&upperInput);
  lowerInput = StructureSideState{};
  lowerInput.bits = 0x105;
  lowerInput.groundLevel = lowerInput.waterLevel = secondUnit->bed[secondLocal];
  structure->SetLowerInput(&lowerInput);
  // The reach copies the flag here, while the second river's side reads useHq at each Apply.
  // Changing it later reaches the main river's side only after another Configurate.
  span->useHqLevels = useHq ? 1 : 0;
  structure->Prepare();
  state = kConfigured;
}

void CRRConnUnitDiversion::Apply() {
  if (state != kConfigured) return;
  upperInput.waterLevel = span->GetWaterLevel();
  upperInput.sideDischarge = span->GetDischarge();
  upperInput.sideVolume = span->GetVolume();
  upperInput.wet = span->IsWet() ? 1 : 0;
  lowerInput.waterLevel = Level(secondUnit, secondLocal, useHq);
  lowerInput.wet = Wet(secondUnit, secondLocal);
  structure->Calc();
  // Only what the reach holds can leave the main river over the interval.
  const float q = std::min(structure->GetLowerState()->discharge, upperInput.sideVolume * InverseInterval());
  // The same q is taken from one river and given to the other, which keeps the total volume
  // unchanged.
  span->AddExchangeDischarge(-q);
  CRiverOneSim::AddExchangeDischarge(secondUnit, secondLocal, q);
  discharge = -q;
}

// ---- pump-station unit

CRRConnUnitConfluenceWithBaseHydraulicStructure::CRRConnUnitConfluenceWithBaseHydraulicStructure(
    CRiverOneSim* main, CRiverOneSim* second, int mc, std::unique_ptr<BldgZero::CDrainagePump> pump)
    : CRRConnUnitDiversion(main, second, mc, nullptr, std::move(pump)) {
  // The base constructor resolved cell 0 of the second river, where a diversion delivers. A pump
  // station sits at the downstream end, so the cell is resolved again for the last one.
  secondCell = second ? second->CellCount() - 1 : -1;
  if (second) {
    const RiverOne::CellRef r = second->Cell(secondCell);
    secondUnit = r.unit;
    secondLocal = r.unit ? r.j : -1;
  }
}

void CRRConnUnitConfluenceWithBaseHydraulicStructure::Configurate() {
  if (!MakeConfluenceBoundary()) return;
  // With no main river the station needs a receiving level from elsewhere, and takes over the
  // estuary already registered at the last cell.
  if (!mainRiver) {
    boundaryIndex = secondRiver->FindEstuary(secondCell);
    if (boundaryIndex < 0) {
      Log("River-river connection: a pump station without a main river needs an estuary at cell %d of the "
          "second river; refused\n",
          secondCell);
      state = kRefused;
      return;
    }
  }
  CConfluence* b = Boundary();
  if (!b) {
    state = kRefused;
    return;
  }
  b->type = 3;
  upperInput = StructureSideState{};
  upperInput.bits = 0x1C5;
  if (mainRiver) {
    // The main river is the upper side and the second river the lower, so a positive upper
    // discharge runs from the main river into the second.
    upperInput.groundLevel = upperInput.waterLevel = mainUnit->bed[mainLocal];
  } else {
    upperInput.waterLevel = b->targetLevel;
    // The outside water has no bed of its own; a ground level this low makes it count as
    // practically bottomless, and it is wet from the start.
    upperInput.groundLevel = -kFloatMax;
    upperInput.wet = 1;
  }
  structure->SetUpperInput(&upperInput);
  lowerInput = StructureSideState{};
  lowerInput.bits = 0x011;
  lowerInput.groundLevel = lowerInput.waterLevel = secondUnit->bed[secondLocal];
  structure->SetLowerInput(&lowerInput);
  structure->Prepare();
  state = kConfigured;
}

void CRRConnUnitConfluenceWithBaseHydraulicStructure::AdvanceTo(double t) {
  lastTime = t;
  if (structure->GetKind() == kKindDrainagePump) structure->Update(t);
}

// Copies the current state even when useHq is set. Without a main river it leaves the boundary
// alone, so the estuary keeps its own level.
void CRRConnUnitConfluenceWithBaseHydraulicStructure::FollowMainRiver(CConfluence* b) const {
  if (!mainRiver) return;
  b->targetLevel = mainUnit->cur->H[mainLocal];
  b->receivingDepth = mainUnit->cur->h[mainLocal];
  b->receivingWet = mainUnit->cur->W[mainLocal];
}

// Used when water passes without pumping. The flow is cut to what the giving cell holds over the
// interval, and the velocity is then recomputed from the cut flow and that cell's area.
void CRRConnUnitConfluenceWithBaseHydraulicStructure::Gravity(BldgZero::CDrainagePump& pump, CConfluence* b) {
  const StructureSideState& up = *pump.GetUpperState();
  float a = up.discharge;
  float v = up.coefficient;
  const float inv = InverseInterval();
  if (!(a > 0.0f)) {
    // Here the second river gives water and both numbers are negative, so max picks the smaller
    // flow: a volume of 40 with an inverse interval of 0.1 turns -7 into -4. An area of 2 then
    // gives a velocity of -2.
    a = std::max(-CellVolume(secondUnit, secondLocal) * inv, a);
    const float area = Area(secondUnit, secondLocal);
    v = area > 0.0f ? a / area : 0.0f;
    if (a == 0.0f) pump.status = BldgZero::CDrainagePump::kSluiceOpenNoFlow;
  } else if (mainRiver) {
    a = std::min(CellVolume(mainUnit, mainLocal) * inv, a);
    const float area = Area(mainUnit, mainLocal);
    v = area > 0.0f ? a / area : 0.0f;
    if (a == 0.0f) pump.status = BldgZero::CDrainagePump::kSluiceOpenNoFlow;
  }
  if (mainRiver) {
    CRiverOneSim::AddExchangeDischarge(mainUnit, mainLocal, -a);
    FollowMainRiver(b);
  }
  // The boundary counts flow out of the second river as positive, the opposite of the structure's
  // sign, hence the negation.
  b->forcedQ = -a;
  b->forcedU = -v;
  discharge = -a;
}

void CRRConnUnitConfluenceWithBaseHydraulicStructure::Apply() {
  if (state != kConfigured) return;
  CConfluence* b = Boundary();
  if (!b) return;
  if (mainRiver) {
    upperInput.waterLevel = Level(mainUnit, mainLocal, useHq);
    upperInput.depth = Depth(mainUnit, mainLocal, useHq);
    upperInput.wet = Wet(mainUnit, mainLocal);
  } else {
    upperInput.waterLevel = b->targetLevel;
    upperInput.depth = upperInput.waterLevel - upperInput.groundLevel;
    upperInput.wet = 1;
  }
  lowerInput.waterLevel = Level(secondUnit, secondLocal, useHq);
  lowerInput.depth = Depth(secondUnit, secondLocal, useHq);
  lowerInput.wet = Wet(secondUnit, secondLocal);

  // The cast holds because the constructor accepts nothing but a drainage pump. Calc must run
  // before the switch, which works on the status it leaves.
  auto& pump = static_cast<BldgZero::CDrainagePump&>(*structure);
  pump.Calc();
  using P = BldgZero::CDrainagePump;
  switch (pump.status) {
    case P::kPumping: {
      // A negative cell volume counts as empty, so the cap cannot turn the pump's direction
      // around.
      const float cap = std::max(CellVolume(secondUnit, secondLocal), 0.0f) * InverseInterval();
      const float q = std::min(cap, pump.PumpingDischarge());
      if (q == 0.0f) pump.status = P::kPumpingNoCell;
      CRiverOneSim::AddExchangeDischarge(secondUnit, secondLocal, -q);
      if (mainRiver) CRiverOneSim::AddExchangeDischarge(mainUnit, mainLocal, q);
      FollowMainRiver(b);
      // The pumped water is already moved between the cells as an exchange; a forced boundary flow
      // on top would count it twice.
      b->forcedQ = b->forcedU = 0.0f;
      discharge = q;
      break;
    }
    case P::kSluiceOpen:
      Gravity(pump, b);
      break;
    case P::kWeirFlowing:
      Gravity(pump, b);
      // Gravity reports an absent flow with the sluice's status, so it is changed here to the
      // weir's own.
      if (pump.status == P::kSluiceOpenNoFlow) pump.status = P::kWeirNoFlow;
      break;
    case P::kOutOfService:
    case P::kPumpStopped:
    case P::kSluiceClosed:
    case P::kSluiceBroken:
    case 7:
    case P::kPumpingNoCell:
    case P::kSluiceOpenNoFlow:
    case P::kWeirNoFlow:
      // With no flow the forced values are cleared as well, or the boundary would go on passing
      // the last step's water.
      discharge = 0.0f;
      FollowMainRiver(b);
      b->forcedQ = b->forcedU = 0.0f;
      break;
    default:
      break;
  }
}

// ---- connection

bool CRRConn::SetSims(CBaseSim* sim0, CBaseSim* sim1) {
  mainRiver = sim0 && sim0->GetKind() == kKindRiverSim ? static_cast<CRiverOneSim*>(sim0) : nullptr;
  secondRiver = sim1 && sim1->GetKind() == kKindRiverSim ? static_cast<CRiverOneSim*>(sim1) : nullptr;
  return true;
}

int CRRConn::GetSim0Id() const { return mainRiver ? mainRiver->GetId() : -1; }
int CRRConn::GetSim1Id() const { return secondRiver ? secondRiver->GetId() : -1; }

// A new unit destroys the previous one together with its structure, so handles given out for that
// structure end here. The controller is set now because the cycle check in Configurate needs it.
void CRRConn::Install(std::unique_ptr<CRRConnUnit> u) {
  u->ctrl = ctrl;
  unit = std::move(u);
}

// The tributary joins with its last cell. Cell numbers are not checked until Configurate.
bool CRRConn::Connect(int mainCell) {
  const int last = secondRiver ? secondRiver->CellCount() - 1 : -1;
  Install(std::make_unique<CRRConnUnit>(mainRiver, secondRiver, mainCell, last));
  return true;
}

bool CRRConn::ConnectAsDiversion(double refPosition, double from, double to,
                                 std::unique_ptr<BldgZero::CBaseHydraulicStructure> structure) {
  if (from >= to) return false;
  // Locating needs two cells; without them the structure would hang on a
  // unit that can never act.
  if (!mainRiver || mainRiver->CellCount() < 2) {
    Log("River-river connection %d: the diversion needs a main river with at least two cells\n", id);
    return false;
  }
  const double s0 = mainRiver->distances.front(), sN = mainRiver->distances.back();
  // A range that overhangs an end is shifted inside with its length kept, so the untouched bound
  // must be computed first. On a river from 0 to 1000, 950 to 1050 becomes 900 to 1000, and -50 to
  // 50 becomes 0 to 100.
  if (to > sN) {
    from = sN - (to - from);
    to = sN;
  } else if (from < s0) {
    to = to - from + s0;
    from = s0;
  }
  const double ref = std::clamp(refPosition, s0, sN);
  RiverOne::RiverReachSpan* span = mainRiver->GetReachSpan(mainRiver->CreateReachSpan());
  const bool located = span->Locate(ref);
  const bool ranged = span->SetRange(from, to, to - from);
  // Rounds to the nearer cell: lower cell 4 with fraction 0.6 gives 5, with 0.4 gives 4.
  const int mainCell = static_cast<int>(std::floor(span->lowerCell + span->fraction + 0.5));
  // The unit is installed even if locating or setting the range failed; the false result then
  // reports a connection that still owns its structure.
  Install(std::make_unique<CRRConnUnitDiversion>(mainRiver, secondRiver, mainCell, span, std::move(structure)));
  return located && ranged;
}

bool CRRConn::ConnectAsConfluenceWithDrainagePump(int mainCell, std::unique_ptr<BldgZero::CDrainagePump> pump) {
  Install(std::make_unique<CRRConnUnitConfluenceWithBaseHydraulicStructure>(mainRiver, secondRiver, mainCell,
                                                                           std::move(pump)));
  return true;
}

void CRRConn::Configurate() {
  if (unit) unit->Configurate();
}

void CRRConn::AdvanceTo(double t) {
  const double dt = t - previousTime;
  previousTime = t;
  if (!unit) return;
  unit->AdvanceTo(t);
  unit->interval = dt;
  // A confluence counts the volumes it hands over; the others a rate held
  // over the step.
  if (unit->GetKind() != kKindRRConnUnit) unit->volume += static_cast<double>(unit->discharge) * dt;
}

void CRRConn::Apply() {
  if (unit) unit->Apply();
}

std::vector<RiverOne::SteadyConfluence> CollectSteadyConfluences(CCtrl* ctrl) {
  std::vector<RiverOne::SteadyConfluence> out;
  for (CBaseConn* c : ctrl->conns) {
    if (!c || c->GetKind() != kKindRRConn) continue;
    auto* conn = static_cast<CRRConn*>(c);
    CRRConnUnit* u = conn->unit.get();
    // Links not yet configured are listed too, unlike in the cycle check; their callback does
    // nothing until they are configured.
    if (!u || !u->IsConfluence() || u->state == CRRConnUnit::kRefused) continue;
    // The callback captures the bare connection pointer, so the list must not outlive the
    // connections.
    out.push_back({u->mainRiver, u->mainCell, u->secondRiver, [conn] { conn->Apply(); }});
  }
  return out;
}

}  // namespace Flowcore

using Flowcore::CRRConn;

namespace {

template <class S, class Out>
bool Diversion(CRRConn* conn, double ref, double from, double to, Out** out) {
  auto s = std::make_unique<S>();
  S* raw = s.get();
  // Repeats the conditions under which ConnectAsDiversion returns before installing a unit, and
  // must be changed along with them. A false result alone is no proof that the structure is gone,
  // since a failed Locate still keeps it.
  const bool made = from < to && conn->mainRiver && conn->mainRiver->CellCount() >= 2;
  const bool ok = conn->ConnectAsDiversion(ref, from, to, std::move(s));
  // A refused Connect has freed the structure: hand out nothing.
  if (out) *out = made ? raw : nullptr;
  return ok;
}

}  // namespace

FLOWCORE_API CRRConn* FcRRConn_Create(Flowcore::CCtrl* ctrl) {
  auto conn = std::make_unique<CRRConn>();
  conn->ctrl = ctrl;
  return ctrl->RegisterConn(std::move(conn));
}

FLOWCORE_API bool FcRRConn_SetSims(CRRConn* conn, RiverOne::CRiverOneSim* mainRiver,
                                   RiverOne::CRiverOneSim* secondRiver) {
  return conn->SetSims(mainRiver, secondRiver);
}

FLOWCORE_API bool FcRRConn_Connect(CRRConn* conn, int mainCell) { return conn->Connect(mainCell); }

FLOWCORE_API bool FcRRConn_ConnectAsDiversionWithWeir(CRRConn* conn, double refPosition, double from, double to,
                                                      bool unused, BldgZero::CWeir** weir) {
  (void)unused;
  return Diversion<BldgZero::CWeir>(conn, refPosition, from, to, weir);
}

FLOWCORE_API bool FcRRConn_ConnectAsDiversionWithSluice(CRRConn* conn, double refPosition, double from,
                                                        double to, bool unused, BldgZero::CSluice** sluice) {
  (void)unused;
  return Diversion<BldgZero::CSluice>(conn, refPosition, from, to, sluice);
}

FLOWCORE_API bool FcRRConn_ConnectAsDiversionWithIntake(CRRConn* conn, double refPosition, double from,
                                                        double to, bool unused, BldgZero::CIntake** intake) {
  (void)unused;
  return Diversion<BldgZero::CIntake>(conn, refPosition, from, to, intake);
}

FLOWCORE_API bool FcRRConn_ConnectAsConfluenceWithDrainagePump(CRRConn* conn, int mainCell,
                                                               BldgZero::CDrainagePump** pump) {
  auto p = std::make_unique<BldgZero::CDrainagePump>();
  // This Connect installs its unit in every case, so the handle can be given out beforehand. It
  // stays valid until another Connect replaces the unit.
  if (pump) *pump = p.get();
  return conn->ConnectAsConfluenceWithDrainagePump(mainCell, std::move(p));
}

// A connection whose Connect was refused has no unit: these then do nothing
// and read 0.
FLOWCORE_API void FcRRConn_SetUseMainRiverWaterLevelWithHq(CRRConn* conn, bool use) {
  // The flag belongs to the unit, so it has to be set after Connect and is lost when a later
  // Connect replaces the unit.
  if (conn->unit) conn->unit->useHq = use;
}

FLOWCORE_API void FcRRConn_Configurate(CRRConn* conn) { conn->Configurate(); }

FLOWCORE_API float FcRRConn_GetCurrentConnQa(CRRConn* conn) { return conn->unit ? conn->unit->discharge : 0.0f; }

FLOWCORE_API float FcRRConn_GetRiver0CurrentWaterLevel(CRRConn* conn) {
  return conn->unit ? conn->unit->GetRiver0WaterLevel() : 0.0f;
}
FLOWCORE_API float FcRRConn_GetRiver0CurrentDepth(CRRConn* conn) {
  return conn->unit ? conn->unit->GetRiver0Depth() : 0.0f;
}
FLOWCORE_API float FcRRConn_GetRiver1CurrentWaterLevel(CRRConn* conn) {
  return conn->unit ? conn->unit->GetRiver1WaterLevel() : 0.0f;
}
FLOWCORE_API float FcRRConn_GetRiver1CurrentDepth(CRRConn* conn) {
  return conn->unit ? conn->unit->GetRiver1Depth() : 0.0f;
}
