/*
 * Moves water between a stretch of a river and a gauge of a storage, through hydraulic structures
 * or over a plain link without one. Configurate connects each structure to its unit's two side
 * states and has to run before the first step. In a step, AdvanceTo sets the elapsed time and
 * Apply then reads both sides, obtains a discharge, limits it and books it with opposite signs on
 * the river span and the storage gauge. The connection owns its units and they own their
 * structures, so the pointers handed out by the exported functions are only borrowed.
 */
#include "conn/storage_river_conn.h"

#include <algorithm>
#include <cmath>

#include "Flowcore.h"
#include "core/callbacks.h"
#include "conn/pr_conn.h"
#include "core/ctrl.h"
#include "river/river_reach_span.h"
#include "river/river_sim.h"

namespace Flowcore {

using RiverOne::RiverReachSpan;

// ---- unit

bool CBRConnUnit::IsApplicable() const {
  // A missing structure does not count here, because a direct link has none; the unit's own Apply
  // tests for it separately.
  return span && span->IsLocated() && span->HasRange() && storageGauge;
}

// Both ends of the touched cells are included: with cells 4 to 6, plane-river units at 4 and 6 are
// switched off and those at 3 and 7 stay as they are. Nothing here switches a unit on again, so a
// later change of the range leaves the earlier ones off.
void CBRConnUnit::SetPriorityThanPRConn(CPRConn& prConn) const {
  if (!span || !span->IsLocated() || !span->HasRange()) return;
  const int lo = span->FirstTouchedCell();
  const int hi = span->LastTouchedCell();
  for (const auto& u : prConn.units) {
    if (u->riverCell >= lo && u->riverCell <= hi) u->enabled = 0;
  }
}

void CBRConnUnit::Configurate() {
  // Cleared before the test, so that a unit that cannot exchange reports zero and not an old
  // value.
  exchangeDischarge = 0.0f;
  if (!IsApplicable()) return;
  const float zb = span->GetBedLevel();
  upperInput = StructureSideState{};
  // Level equal to ground means zero depth until Apply brings in the real levels.
  upperInput.waterLevel = upperInput.groundLevel = zb;
  upperInput.sideVolume = span->GetVolume();
  upperInput.bits = 0x1C5;
  lowerInput = StructureSideState{};
  lowerInput.waterLevel = lowerInput.groundLevel = storageGauge->groundLevel;
  lowerInput.sideVolume = storageGauge->volume;
  lowerInput.wet = storageGauge->wet;
  lowerInput.bits = 0x185;
  if (structure) {
    // Apply later calls Calc without arguments, so the structure works from these addresses. The
    // unit must therefore stay where it is in memory, which holding units by unique_ptr ensures
    // even when the vector grows.
    structure->SetUpperInput(&upperInput);
    structure->SetLowerInput(&lowerInput);
  }
}

void CBRConnUnit::Apply() {
  // A unit without a located stretch or without a storage gauge would read
  // and write cells that were never chosen: it exchanges nothing.
  if (!IsApplicable() || !structure) return;
  // References, not copies: the values written below must land in the members the structure was
  // given.
  StructureSideState& riverSide = riverIsLower ? lowerInput : upperInput;
  StructureSideState& storageSide = riverIsLower ? upperInput : lowerInput;
  if (riverIsLower)
    upperInput.sideDischarge = storage->reportedInflow;
  else
    upperInput.sideDischarge = span->GetDischarge();
  riverSide.waterLevel = span->GetWaterLevel();
  riverSide.sideVolume = span->GetVolume();
  riverSide.wet = span->IsWet() ? 1 : 0;
  storageSide.waterLevel = storageGauge->waterLevel;
  storageSide.sideVolume = storageGauge->volume;
  storageSide.wet = storageGauge->wet;

  structure->Calc();
  float q = structure->GetUpperState()->discharge;
  // The structure counts from its upper to its lower side, the unit from river to storage. With
  // the river as the lower side, a structure discharge of 3 becomes -3: the storage loses 3 and
  // the river gains 3.
  if (riverIsLower) q = -q;

  // The storage can give no more than it holds, and, under a ceiling,
  // take no more than it has room for, over the interval.
  const float inv = dt > 0.0 ? static_cast<float>(1.0 / dt) : 0.0f;
  // With 10 m3 stored and an interval of 5 s, at most 2 m3/s can leave, so -3 becomes -2. A zero
  // interval makes inv zero and stops the outflow altogether.
  if (q < 0.0f) q = std::max(q, -(std::max(storageGauge->volume, 0.0f) * inv));
  // With room for 4 m3 and an interval of 2 s, an inflow of 5 is cut to 2. A storage already above
  // its maximum has its room taken as zero, not as negative, so it gets no inflow and the sign
  // cannot flip.
  if (q > 0.0f && storageGauge->hasCeiling)
    q = std::min(q, std::max(storageGauge->maxVolume - storageGauge->volume, 0.0f) * inv);

  exchangeDischarge = q;
  span->AddExchangeDischarge(-q);
  storageGauge->SetDischarge(q);
}

// ---- connection

bool CBRConn::SetSims(CBaseSim* sim0, CBaseSim* sim1) {
  // The kind is checked before each cast, so a null or a simulation of another kind leaves a null
  // pointer. The result is true even then; the ids of -1 reveal it. Units copy these pointers when
  // created, so this has to be called first.
  storage = sim0 && sim0->GetKind() == kKindBldgZeroSim ? static_cast<BldgZero::CBldgZeroSim*>(sim0) : nullptr;
  river = sim1 && sim1->GetKind() == kKindRiverSim ? static_cast<RiverOne::CRiverOneSim*>(sim1) : nullptr;
  return true;
}

int CBRConn::GetSim0Id() const { return storage ? storage->GetId() : -1; }
int CBRConn::GetSim1Id() const { return river ? river->GetId() : -1; }

// The unit is appended even when its range is refused, so the index and the returned pointer stay
// usable and the unit merely idles.
CBRConnUnit* CBRConn::CreateUnit(std::unique_ptr<BldgZero::CBaseHydraulicStructure> structure, double x,
                                 double from, double to, uint8_t flag, int gaugeIndex, int* indexOut) {
  auto unit = std::make_unique<CBRConnUnit>();
  unit->structure = std::move(structure);
  unit->storage = storage;
  unit->river = river;
  if (river) unit->span = river->GetReachSpan(river->CreateReachSpan());
  // The first gauge is the default, and a gaugeIndex outside the list leaves it in place.
  if (storage && !storage->gauges.empty()) unit->storageGauge = storage->gauges.front().get();
  CBRConnUnit* u = unit.get();
  units.push_back(std::move(unit));
  if (indexOut) *indexOut = static_cast<int>(units.size()) - 1;

  const int n = river ? river->CellCount() : 0;
  // The position is tested before clamping. On a river from 0 to 40, a range of -10 to 50 around
  // 20 becomes 0 to 40, while 50 to 60 around 55 shrinks to 40 to 40 and fails the second from <
  // to.
  if (from < to && from <= x && x < to && n >= 2) {
    const double s0 = river->distances.front(), sN = river->distances.back();
    from = std::clamp(from, s0, sN);
    to = std::clamp(to, s0, sN);
    x = std::clamp(x, s0, sN);
    if (from < to && u->span->Locate(x) && u->span->SetRange(from, to, to - from)) u->flag = flag;
  }
  if (!u->span || !u->span->HasRange())
    Log("Storage-river connection %d: unit %d at %g has no valid range [%g, %g] on the river; it will not "
        "exchange water\n",
        id, static_cast<int>(units.size()) - 1, x, from, to);
  if (storage && gaugeIndex >= 0 && static_cast<size_t>(gaugeIndex) < storage->gauges.size())
    u->storageGauge = storage->gauges[static_cast<size_t>(gaugeIndex)].get();
  return u;
}

void CBRConn::DirectConnect(double x, uint8_t flag, int gaugeIndex) {
  // This switches the whole connection: from now on Apply serves only the first unit.
  directLink = 1;
  // A span needs a range with some length, so the point is widened by about 5 cm each way: x = 100
  // gives 99.95 to 100.05.
  const double half = static_cast<double>(0.05f);
  double from = x - half, to = x + half;
  if (river && river->CellCount() >= 2) {
    const double s0 = river->distances.front(), sN = river->distances.back();
    from = std::clamp(from, s0, sN);
    to = std::clamp(to, s0, sN);
    x = std::clamp(x, s0, sN);
  }
  CBRConnUnit* u = CreateUnit(nullptr, x, from, to, flag, gaugeIndex, nullptr);
  // CreateUnit falls back on the first gauge for a bad index; checking again here keeps that
  // gauge's ground level from being overwritten.
  if (!storage || gaugeIndex < 0 || static_cast<size_t>(gaugeIndex) >= storage->gauges.size()) {
    Log("Storage-river connection %d: direct link names storage gauge %d, which does not exist\n", id,
        gaugeIndex);
    return;
  }
  if (!u->span || !u->span->IsLocated()) return;
  // The gauge is going to show the river's level, so its ground is put at the river bed to match.
  storage->gauges[static_cast<size_t>(gaugeIndex)]->SetGroundLevel(u->span->GetBedLevel());
}

void CBRConn::Configurate() {
  if (!storage || !river) return;
  for (auto& u : units) {
    u->Configurate();
    if (u->span) u->span->useHqLevels = useMainRiverWaterLevelWithHq;
  }
}

// The interval is measured from the previous call, starting at time 0. A second call with the same
// time gives an interval of 0, after which a structure unit can draw nothing from the storage.
void CBRConn::AdvanceTo(double t) {
  const double dt = t - previousTime;
  previousTime = t;
  for (auto& u : units) {
    if (u->structure) u->structure->Update(t);
    u->dt = dt;
  }
}

void CBRConn::Apply() {
  if (!directLink) {
    for (auto& u : units) u->Apply();
    return;
  }
  if (units.empty()) return;
  CBRConnUnit& u = *units.front();
  if (!u.IsApplicable()) return;
  // Everything the storage received in its last step passes on to the river.
  const float q = -storage->reportedInflow;
  // A reported inflow of 2 gives q = -2, so the span receives +2 and the gauge -2.
  u.exchangeDischarge = q;
  u.storageGauge->waterLevel = u.span->GetWaterLevel();
  u.storageGauge->wet = u.span->IsWet() ? 1 : 0;
  u.span->AddExchangeDischarge(-q);
  u.storageGauge->SetDischarge(q);
}

}  // namespace Flowcore

using Flowcore::CBRConn;
using Flowcore::CBRConnUnit;

namespace {

// The raw pointer is taken before ownership moves into the unit; it stays valid while the unit
// keeps this structure.
template <class S>
S* CreateStructureUnit(CBRConn* conn, double x, double from, double to, uint8_t flag, int gauge, int* index) {
  auto s = std::make_unique<S>();
  S* raw = s.get();
  conn->CreateUnit(std::move(s), x, from, to, flag, gauge, index);
  return raw;
}

}  // namespace

FLOWCORE_API CBRConn* FcBRConn_Create(Flowcore::CCtrl* ctrl) {
  return ctrl->RegisterConn(std::make_unique<CBRConn>());
}

FLOWCORE_API bool FcBRConn_SetSims(CBRConn* conn, BldgZero::CBldgZeroSim* storage, RiverOne::CRiverOneSim* river) {
  return conn->SetSims(storage, river);
}

FLOWCORE_API BldgZero::CWeir* FcBRConn_CreateWeir(CBRConn* conn, double position, double from, double to,
                                                  uint8_t flag, int gaugeIndex, int* unitIndex) {
  return CreateStructureUnit<BldgZero::CWeir>(conn, position, from, to, flag, gaugeIndex, unitIndex);
}

FLOWCORE_API BldgZero::CSluice* FcBRConn_CreateSluice(CBRConn* conn, double position, double from, double to,
                                                      uint8_t flag, int gaugeIndex, int* unitIndex) {
  return CreateStructureUnit<BldgZero::CSluice>(conn, position, from, to, flag, gaugeIndex, unitIndex);
}

FLOWCORE_API BldgZero::CIntake* FcBRConn_CreateIntake(CBRConn* conn, double position, double from, double to,
                                                      uint8_t flag, int gaugeIndex, int* unitIndex) {
  return CreateStructureUnit<BldgZero::CIntake>(conn, position, from, to, flag, gaugeIndex, unitIndex);
}

FLOWCORE_API void FcBRConn_DirectConnect(CBRConn* conn, double position, uint8_t flag, int gaugeIndex) {
  conn->DirectConnect(position, flag, gaugeIndex);
}

FLOWCORE_API void FcBRConn_Configurate(CBRConn* conn) { conn->Configurate(); }

// Only stored here; the spans take it over at the next Configurate.
FLOWCORE_API void FcBRConn_SetUseMainRiverWaterLevelWithHq(CBRConn* conn, int use) {
  conn->useMainRiverWaterLevelWithHq = static_cast<uint8_t>(use);
}

FLOWCORE_API CBRConnUnit* FcBRConn_GetUnit(CBRConn* conn, int index) {
  if (index < 0 || static_cast<size_t>(index) >= conn->units.size()) return nullptr;
  return conn->units[static_cast<size_t>(index)].get();
}

FLOWCORE_API int FcBRConn_GetUnitNum(CBRConn* conn) { return static_cast<int>(conn->units.size()); }

FLOWCORE_API void FcBRConn_SetPriorityThanPRConn(CBRConn* conn, Flowcore::CPRConn* prConn) {
  if (!conn || !prConn) return;
  for (const auto& unit : conn->units) unit->SetPriorityThanPRConn(*prConn);
}

FLOWCORE_API void FcBRConnUnit_SetPriorityThanPRConn(CBRConnUnit* unit, Flowcore::CPRConn* prConn) {
  if (unit && prConn) unit->SetPriorityThanPRConn(*prConn);
}

// Apply reads this on each step, so a change takes effect at the next one.
FLOWCORE_API void FcBRConnUnit_SetRiverIsLower(CBRConnUnit* unit, int lower) {
  unit->riverIsLower = static_cast<uint8_t>(lower);
}
