// The river part of the recording stand-in (see recording_river.h).
#include "calc/run/tests/engine_fake/recording_river.h"

#include "calc/run/tests/engine_fake/recording_structures.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace RecordingEngine {

// Plays the engine's rivers, their sections and connections, and the drains' terrain. Creating a
// river stores a FakeRiver under its handle, section calls collect S values in its pending list,
// and FcRiver_FinishLgTr turns these into sorted cells with fixed results that the getters then
// hand out. Set-up calls are written to the call list shared with the other parts, so the order
// between parts is kept. Counters and switches live in one RiverState, while the units of
// plane-river connections use a few variables of their own.
RiverState& Rivers() {
  static RiverState state;
  return state;
}

// Starts again with no rivers and fresh counters, so handle names count from 1 once more. The
// structures are reset along with it because CellS falls back on them.
void ResetRivers() {
  Rivers() = RiverState{};
  ResetStructures();
}

// Gives null for a handle that FcRiver_Create did not register. CellS relies on this; most other
// callers use the result unchecked and so need a registered river.
FakeRiver* RiverOf(RiverOne::CRiverOneSim* handle) {
  auto it = Rivers().byHandle.find(handle);
  return it == Rivers().byHandle.end() ? nullptr : it->second;
}

}  // namespace RecordingEngine

namespace {

using RecordingEngine::FakeRiver;
using RecordingEngine::Rivers;
using RecordingEngine::RiverOf;

// A handle named prefix1, prefix2, ... shared with the other parts of the
// stand-in, so that their records name it too.
template <class T>
T* MakeHandle(const char* prefix, int& counter) {
  // The counter goes up before it is used: from 0 the first section is "t1" and the counter is
  // left at 1.
  return static_cast<T*>(RecordingEngine::NamedHandle(prefix + std::to_string(++counter)));
}
std::string Name(const void* h) { return RecordingEngine::HandleName(h); }
// Nine significant digits tell any two floats apart. The price is that 0.1f reads 0.100000001 in
// expected texts, while 0.5f stays 0.5.
std::string Num(double v) {
  char b[64];
  snprintf(b, sizeof b, "%.9g", v);
  return b;
}
// Three values read "[1 2 3]" and none read "[]". n is the number of floats, so callers holding
// pairs pass twice their count.
std::string Floats(const float* v, int n) {
  std::string out = "[";
  for (int k = 0; k < n; ++k) out += (k ? " " : "") + Num(v[k]);
  return out + "]";
}

void Call(const std::string& name, const std::string& args = "") {
  // Only the record is skipped; the calling function still does its work and returns its handle.
  if (Rivers().quiet) return;
  RecordingEngine::Get().calls.push_back(name + "(" + args + ")");
}

// The cell S values of a river: the fake's own, else the structures' river.
const std::vector<double>& CellS(RiverOne::CRiverOneSim* r) {
  // Lets the cell count and the S lookups also work for a river made by the structures' part. The
  // getters for depth, level, velocity and discharge have no such fallback.
  FakeRiver* f = RiverOf(r);
  return f ? f->s : RecordingEngine::Structures().s;
}

}  // namespace

FLOWCORE_API RiverOne::CRiverOneSim* FcRiver_Create(Flowcore::CCtrl*) {
  // The handle map keeps the address of this element, so the container must leave its elements in
  // place as it grows.
  FakeRiver& r = Rivers().rivers.emplace_back();
  r.number = int(Rivers().rivers.size());
  // The number of rivers is the counter. Since MakeHandle adds one, the second river passes 1 and
  // is named "r2", matching its number.
  int counter = r.number - 1;
  auto* handle = MakeHandle<RiverOne::CRiverOneSim>("r", counter);
  Rivers().byHandle[handle] = &r;
  Call("FcRiver_Create", Name(handle));
  return handle;
}
FLOWCORE_API void FcRiver_SetRiverId(RiverOne::CRiverOneSim* r, int id) {
  Call("FcRiver_SetRiverId", Name(r) + "," + Num(id));
}
FLOWCORE_API void FcRiver_SetDtRange(RiverOne::CRiverOneSim* r, float a, float b) {
  Call("FcRiver_SetDtRange", Name(r) + "," + Num(a) + "," + Num(b));
}
FLOWCORE_API void FcRiver_SetDxMax(RiverOne::CRiverOneSim* r, float v) { Call("FcRiver_SetDxMax", Name(r) + "," + Num(v)); }
FLOWCORE_API void FcRiver_SetDepthValidMin(RiverOne::CRiverOneSim* r, float v) {
  Call("FcRiver_SetDepthValidMin", Name(r) + "," + Num(v));
}
FLOWCORE_API void FcRiver_SetAreaValidMin(RiverOne::CRiverOneSim* r, float v) {
  Call("FcRiver_SetAreaValidMin", Name(r) + "," + Num(v));
}
FLOWCORE_API void FcRiver_SetSteadyFlowAlpha(RiverOne::CRiverOneSim* r, float v) {
  Call("FcRiver_SetSteadyFlowAlpha", Name(r) + "," + Num(v));
}
FLOWCORE_API void FcRiver_SetSteadyFlowBeta(RiverOne::CRiverOneSim* r, float v) {
  Call("FcRiver_SetSteadyFlowBeta", Name(r) + "," + Num(v));
}
FLOWCORE_API void FcRiver_EnableBackwardCompatiblemUseHq(RiverOne::CRiverOneSim* r, uint8_t f) {
  Call("FcRiver_EnableBackwardCompatiblemUseHq", Name(r) + "," + Num(f));
}
FLOWCORE_API void FcRiver_AddSideLg(RiverOne::CRiverOneSim* r, uint8_t side, double d, double x, double y) {
  Call("FcRiver_AddSideLg", Name(r) + "," + Num(side) + "," + Num(d) + "," + Num(x) + "," + Num(y));
}
FLOWCORE_API RiverOne::CRiverTraverse* FcRiver_AddTrDistributedRoughness(RiverOne::CRiverOneSim* r, double d,
                                                                       const float* points, const float* rough,
                                                                       int numFloats, int l1, int l2, float step) {
  // points holds two floats per point and rough one, so eight floats in points go with four
  // roughness values.
  Call("FcRiver_AddTrDistributedRoughness", Name(r) + "," + Num(d) + "," + Floats(points, numFloats) + "," +
                                                Floats(rough, numFloats / 2) + "," + Num(l1) + "," + Num(l2) + "," +
                                                Num(step));
  // A refused section is recorded but adds no S value and uses up no "t" number, so the cells are
  // built from the accepted sections alone.
  if (Rivers().refuseTraverse) return nullptr;
  RiverOf(r)->pending.push_back(d);
  return MakeHandle<RiverOne::CRiverTraverse>("t", Rivers().traverses);
}
FLOWCORE_API uint8_t FcRiver_FinishLgTr(RiverOne::CRiverOneSim* r) {
  Call("FcRiver_FinishLgTr", Name(r));
  FakeRiver& f = *RiverOf(r);
  // Sections may arrive in any order: 200, 0, 100 become cells 0, 100, 200. The sorting is needed
  // by the binary search in FcRiver_SToI. The pending list is kept, so finishing again rebuilds
  // from all sections added so far.
  f.s = f.pending;
  std::sort(f.s.begin(), f.s.end());
  // Adds cells that have no section, one unit of S apart. Sections at 0 and 100 with two extra
  // cells give 0, 100, 101, 102, which keeps the order sorted; with no sections they start at 0.
  for (int k = 0; k < Rivers().extraCells; ++k) f.s.push_back(f.s.empty() ? 0 : f.s.back() + 1);
  const size_t n = f.s.size();
  f.og.clear();
  // Two coordinates per cell, so the list is twice as long as s: 100, 200 for the first cell, then
  // 101, 199.
  for (size_t k = 0; k < n; ++k) f.og.insert(f.og.end(), {100.0 + double(k), 200.0 - double(k)});
  // Each cell gets the same depth, level, velocity and discharge. Level less depth is 10
  // everywhere.
  f.depth.assign(n, 0.5f);
  f.level.assign(n, 10.5f);
  f.velocity.assign(n, 1.25f);
  f.discharge.assign(n, 3.0f);
  f.depthCode.assign(n, 0x0d);  // (0x0d >> 2) & 3 = 3
  return 1;
}
FLOWCORE_API int FcRiver_Configurate(RiverOne::CRiverOneSim* r) {
  Call("FcRiver_Configurate", Name(r));
  return 1;
}
FLOWCORE_API int FcRiver_AddBCondInletQTs(RiverOne::CRiverOneSim* r, int cell, const float* pairs, int count) {
  // count is the number of pairs, so twice as many floats are read and listed.
  Call("FcRiver_AddBCondInletQTs", Name(r) + "," + Num(cell) + "," + Floats(pairs, 2 * count) + "," + Num(count));
  return 0;
}
FLOWCORE_API int FcRiver_AddBCondClose(RiverOne::CRiverOneSim* r, int cell) {
  Call("FcRiver_AddBCondClose", Name(r) + "," + Num(cell));
  return 0;
}
FLOWCORE_API int FcRiver_AddBCondSemiperU(RiverOne::CRiverOneSim* r, int cell) {
  Call("FcRiver_AddBCondSemiperU", Name(r) + "," + Num(cell));
  return 0;
}
FLOWCORE_API int FcRiver_AddBCondEstuary(RiverOne::CRiverOneSim* r, int cell, const float* pairs, int count) {
  Call("FcRiver_AddBCondEstuary", Name(r) + "," + Num(cell) + "," + Floats(pairs, 2 * count) + "," + Num(count));
  return 0;
}
FLOWCORE_API int FcRiver_GetCellNum(RiverOne::CRiverOneSim* r) { return int(CellS(r).size()); }
// Needs a river from FcRiver_Create, since the structures' fallback supplies S values only.
FLOWCORE_API const double* FcRiver_GetOg(RiverOne::CRiverOneSim* r) { return RiverOf(r)->og.data(); }
FLOWCORE_API const double* FcRiver_GetOgs(RiverOne::CRiverOneSim* r) { return CellS(r).data(); }
FLOWCORE_API double FcRiver_IToS(RiverOne::CRiverOneSim* r, int i) {
  const std::vector<double>& d = CellS(r);
  // An index outside the cells gives 0, which can also be a real S value, so the caller cannot
  // tell the two apart.
  return i < 0 || size_t(i) >= d.size() ? 0.0 : d[size_t(i)];
}
FLOWCORE_API int FcRiver_SToI(RiverOne::CRiverOneSim* r, double s) {
  const std::vector<double>& d = CellS(r);
  // A river without cells also answers 0, so the result is a usable index only when there are
  // cells.
  if (d.empty() || s < d.front()) return 0;
  // Handling the end here also guarantees that the cell i + 1 read below exists.
  if (s >= d.back()) return int(d.size()) - 1;
  // upper_bound finds the first cell beyond s, so the one before it is the last cell at or below
  // s.
  const int i = int(std::upper_bound(d.begin(), d.end(), s) - d.begin()) - 1;
  // Picks the nearer cell, and a tie goes to the upper one: between cells at 0 and 100, 49 gives
  // the first and 50 the second.
  return s - d[size_t(i)] >= d[size_t(i) + 1] - s ? i + 1 : i;
}
// The getters return pointers into the river's vectors. FcRiver_FinishLgTr assigns those anew, so
// fetch the pointers after it.
FLOWCORE_API float* FcRiver_GetDep(RiverOne::CRiverOneSim* r) { return RiverOf(r)->depth.data(); }
FLOWCORE_API float* FcRiver_GetWlev(RiverOne::CRiverOneSim* r) { return RiverOf(r)->level.data(); }
FLOWCORE_API float* FcRiver_GetU(RiverOne::CRiverOneSim* r) { return RiverOf(r)->velocity.data(); }
FLOWCORE_API float* FcRiver_GetQ(RiverOne::CRiverOneSim* r) { return RiverOf(r)->discharge.data(); }
FLOWCORE_API double FcRiver_GetOutflowVolume(RiverOne::CRiverOneSim*) { return 0.0; }
FLOWCORE_API double FcRiver_GetHeldVolume(RiverOne::CRiverOneSim*) { return 0.0; }
FLOWCORE_API uint8_t* FcRiver_GetDepthCode(RiverOne::CRiverOneSim* r) { return RiverOf(r)->depthCode.data(); }

// Sections.
FLOWCORE_API int FcRiverTraverse_EnableBackwardCompatibleLeveeIndexes(RiverOne::CRiverTraverse* t, uint8_t f) {
  Call("FcRiverTraverse_EnableBackwardCompatibleLeveeIndexes", Name(t) + "," + Num(f));
  return 1;
}
FLOWCORE_API void FcRiverTraverse_SetHqTableCoef(RiverOne::CRiverTraverse* t, float a, float b, float from, float to) {
  Call("FcRiverTraverse_SetHqTableCoef",
       Name(t) + "," + Num(a) + "," + Num(b) + "," + Num(from) + "," + Num(to));
}
FLOWCORE_API void FcRiverTraverse_RegisterHqTable(RiverOne::CRiverTraverse* t, float* levels, float* discharges,
                                                  int count) {
  // Levels and discharges are two separate arrays of count values each, unlike the interleaved
  // pairs of the boundary conditions.
  Call("FcRiverTraverse_RegisterHqTable",
       Name(t) + "," + Floats(levels, count) + "," + Floats(discharges, count) + "," + Num(count));
}
FLOWCORE_API void FcRiverTraverse_SetSideOverFlowCoef(RiverOne::CRiverTraverse* t, float c, float angle) {
  Call("FcRiverTraverse_SetSideOverFlowCoef", Name(t) + "," + Num(c) + "," + Num(angle));
}

// River-river connections (the structures' part makes, joins and configures
// them) and the intake of a diversion.
FLOWCORE_API bool FcRRConn_Connect(Flowcore::CRRConn* q, int cell) {
  Call("FcRRConn_Connect", Name(q) + "," + Num(cell));
  return true;
}
FLOWCORE_API bool FcRRConn_ConnectAsDiversionWithIntake(Flowcore::CRRConn* q, double ref, double from, double to,
                                                        bool right, BldgZero::CIntake** intake) {
  *intake = MakeHandle<BldgZero::CIntake>("in", Rivers().intakes);
  // The intake is made before the record is written so that its name can close the argument list.
  // It is handed out in quiet mode too.
  Call("FcRRConn_ConnectAsDiversionWithIntake",
       Name(q) + "," + Num(ref) + "," + Num(from) + "," + Num(to) + "," + Num(right) + "," +
           Name(*intake));
  return true;
}
FLOWCORE_API void FcBldgZeroIntake_SetRateFunctionOfUpperDischarge(BldgZero::CIntake* in, const float* keys,
                                                                   const float* values, int count) {
  Call("FcBldgZeroIntake_SetRateFunctionOfUpperDischarge",
       Name(in) + "," + Floats(keys, count) + "," + Floats(values, count) + "," + Num(count));
}
FLOWCORE_API void FcBldgZeroIntake_SetUpperLimitDischarge(BldgZero::CIntake* in, float q) {
  Call("FcBldgZeroIntake_SetUpperLimitDischarge", Name(in) + "," + Num(q));
}

// Plane-river connections: units k = 0 .. prUnits - 1 join river cell k,
// side k % 2, plane cell (10 + k, 20 + k); unit k exchanged 0.5 (k + 1).
namespace {
// One sum per unit, filled by FcPRConn_GetFirstConnUnit and shared by all connections.
std::vector<float> g_sumQa;
// There is a single cursor for all connections, so two walks over units must not be interleaved.
size_t g_unitCursor = 0;
// The address of byte k is the handle of unit k, which limits a walk to 1024 units.
char g_units[1024];
}  // namespace
FLOWCORE_API Flowcore::CPRConn* FcPRConn_Create(Flowcore::CCtrl*) {
  Flowcore::CPRConn* p = MakeHandle<Flowcore::CPRConn>("pr", Rivers().prConns);
  Call("FcPRConn_Create", Name(p));
  return p;
}
FLOWCORE_API bool FcPRConn_SetSims(Flowcore::CPRConn* p, RiverOne::CRiverOneSim* r, FcPlaneHandle* plane) {
  Call("FcPRConn_SetSims", Name(p) + "," + Name(r) + "," + (plane ? "plane" : "0"));
  return true;
}
FLOWCORE_API bool FcPRConn_Configurate(Flowcore::CPRConn* p) {
  Call("FcPRConn_Configurate", Name(p));
  return true;
}
FLOWCORE_API void FcPRConn_SetLinkUpdateInterval(Flowcore::CPRConn* p, double v) {
  Call("FcPRConn_SetLinkUpdateInterval", Name(p) + "," + Num(v));
}
FLOWCORE_API void FcPRConn_SetRiverConnectionMode(Flowcore::CPRConn* p, int32_t v) {
  Call("FcPRConn_SetRiverConnectionMode", Name(p) + "," + Num(v));
}
FLOWCORE_API void FcPRConn_SetSideOverFlowCoefThetaMode(Flowcore::CPRConn* p, int32_t v) {
  Call("FcPRConn_SetSideOverFlowCoefThetaMode", Name(p) + "," + Num(v));
}
FLOWCORE_API void FcPRConn_SetExpressionOfRiverLine(Flowcore::CPRConn* p, int32_t v) {
  Call("FcPRConn_SetExpressionOfRiverLine", Name(p) + "," + Num(v));
}
FLOWCORE_API void FcPRConn_SetEnable(Flowcore::CPRConn* p, uint8_t v) { Call("FcPRConn_SetEnable", Name(p) + "," + Num(v)); }
FLOWCORE_API void FcPRConn_SetOnewayRToP(Flowcore::CPRConn* p, uint8_t v) {
  Call("FcPRConn_SetOnewayRToP", Name(p) + "," + Num(v));
}
FLOWCORE_API void FcPRConn_SetEnableRiverWidth(Flowcore::CPRConn* p, uint8_t v) {
  Call("FcPRConn_SetEnableRiverWidth", Name(p) + "," + Num(v));
}
FLOWCORE_API int32_t FcPRConn_GetUnitNum(Flowcore::CPRConn*) { return Rivers().prUnits; }
FLOWCORE_API bool FcPRConn_GetState(Flowcore::CPRConn*, int32_t k, void* record) {
  // Outside the range the caller's record is left untouched.
  if (k < 0 || k >= Rivers().prUnits) return false;
  const int32_t row[4] = {k, k % 2, 10 + k, 20 + k};
  // Copies the four 32-bit values as 16 raw bytes, so the record must have room for them. Unit 3
  // gives 3, 1, 13, 23.
  std::copy(reinterpret_cast<const uint8_t*>(row), reinterpret_cast<const uint8_t*>(row) + 16,
            static_cast<uint8_t*>(record));
  return true;
}
FLOWCORE_API Flowcore::CPRConnUnit* FcPRConn_GetFirstConnUnit(Flowcore::CPRConn*) {
  g_unitCursor = 0;
  // The sums are filled only when the number of units has changed. Otherwise a new walk would
  // bring back amounts that FcPRConnUnit_ClearSumQa had set to zero.
  if (g_sumQa.size() != size_t(Rivers().prUnits)) {
    g_sumQa.resize(size_t(Rivers().prUnits));
    for (size_t k = 0; k < g_sumQa.size(); ++k) g_sumQa[k] = 0.5f * float(k + 1);
  }
  return Rivers().prUnits > 0 ? reinterpret_cast<Flowcore::CPRConnUnit*>(&g_units[0]) : nullptr;
}
FLOWCORE_API Flowcore::CPRConnUnit* FcPRConn_GetNextConnUnit(Flowcore::CPRConn*) {
  // The first unit was already given out, so the cursor moves before it is used. With three units
  // a walk yields units 0, 1 and 2 and then null.
  ++g_unitCursor;
  return g_unitCursor < size_t(Rivers().prUnits) && g_unitCursor < sizeof g_units
             ? reinterpret_cast<Flowcore::CPRConnUnit*>(&g_units[g_unitCursor])
             : nullptr;
}
FLOWCORE_API float FcPRConnUnit_GetSumQa(Flowcore::CPRConnUnit* u) {
  // The distance from the start of g_units is the unit's index, so unit 2 reads 1.5 before it is
  // cleared. An index with no stored sum reads 0.
  const size_t k = size_t(reinterpret_cast<char*>(u) - g_units);
  return k < g_sumQa.size() ? g_sumQa[k] : 0.0f;
}
FLOWCORE_API void FcPRConnUnit_ClearSumQa(Flowcore::CPRConnUnit* u) {
  const size_t k = size_t(reinterpret_cast<char*>(u) - g_units);
  // Clears this unit alone; the others keep their amounts.
  if (k < g_sumQa.size()) g_sumQa[k] = 0;
}

// Channel-network terrain of the drains.
FLOWCORE_API ChannelNet::CTerrain* FcChannelNetTerrain_Create(void) {
  ChannelNet::CTerrain* t = MakeHandle<ChannelNet::CTerrain>("terrain", Rivers().terrains);
  Call("FcChannelNetTerrain_Create", Name(t));
  return t;
}
FLOWCORE_API void FcChannelNetTerrain_Destroy(ChannelNet::CTerrain* t) {
  // Only records the call. The terrain counter is not lowered, so the next terrain gets a new
  // number.
  Call("FcChannelNetTerrain_Destroy", Name(t));
}
FLOWCORE_API void FcChannelNetTerrain_SetResol(ChannelNet::CTerrain* t, double v) {
  Call("FcChannelNetTerrain_SetResol", Name(t) + "," + Num(v));
}
FLOWCORE_API bool FcChannelNetTerrain_EnableAnisotropicCell(ChannelNet::CTerrain* t, bool on, double ratio) {
  // The switch prints as 1 or 0 because Num takes it as a double.
  Call("FcChannelNetTerrain_EnableAnisotropicCell", Name(t) + "," + Num(on) + "," + Num(ratio));
  return true;
}
FLOWCORE_API void FcChannelNetTerrain_SetAnimationMode(ChannelNet::CTerrain* t, int v) {
  Call("FcChannelNetTerrain_SetAnimationMode", Name(t) + "," + Num(v));
}
FLOWCORE_API void FcChannelNetTerrain_SetMaxCatchmentCellNum(ChannelNet::CTerrain* t, int v) {
  Call("FcChannelNetTerrain_SetMaxCatchmentCellNum", Name(t) + "," + Num(v));
}
FLOWCORE_API void FcChannelNetTerrain_SetTruncateByDrainGlev(ChannelNet::CTerrain* t, bool v) {
  Call("FcChannelNetTerrain_SetTruncateByDrainGlev", Name(t) + "," + Num(v));
}
FLOWCORE_API void FcChannelNetTerrain_SetWatershedGlevError(ChannelNet::CTerrain* t, float v) {
  Call("FcChannelNetTerrain_SetWatershedGlevError", Name(t) + "," + Num(v));
}
FLOWCORE_API void FcChannelNetTerrain_SetDefaultEbot(ChannelNet::CTerrain* t, float v) {
  Call("FcChannelNetTerrain_SetDefaultEbot", Name(t) + "," + Num(v));
}
FLOWCORE_API void FcChannelNetTerrain_SetDefaultEffPrecipRate(ChannelNet::CTerrain* t, float v) {
  Call("FcChannelNetTerrain_SetDefaultEffPrecipRate", Name(t) + "," + Num(v));
}
FLOWCORE_API void FcChannelNetTerrain_SetCallbackUserData(ChannelNet::CTerrain* t, uint64_t v) {
  // The value itself is left out, since user data may hold an address that changes between runs.
  Call("FcChannelNetTerrain_SetCallbackUserData", Name(t) + "," + (v ? "set" : "none"));
}
FLOWCORE_API void FcChannelNetTerrain_SetCallbackGetGroundData(ChannelNet::CTerrain* t, FcTerrainGroundDataCallback cb) {
  Call("FcChannelNetTerrain_SetCallbackGetGroundData", Name(t) + "," + (cb ? "set" : "none"));
}
FLOWCORE_API int32_t FcChannelNetSim_SetDrain(ChannelNet::CTerrain* t, double x, double y, bool build) {
  Call("FcChannelNetSim_SetDrain", Name(t) + "," + Num(x) + "," + Num(y) + "," + Num(build));
  // Returns the number before counting up, so drains are numbered 0, 1, 2 and so on, in one
  // sequence across all terrains.
  return Rivers().drains++;
}
