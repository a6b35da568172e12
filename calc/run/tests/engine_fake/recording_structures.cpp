// The recording stand-in for a river's structures (see recording_structures.h).
#include "calc/run/tests/engine_fake/recording_structures.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <type_traits>

#include "Flowcore.h"

// Stands in for the engine's river structures by writing calls down and answering from preset
// values; no hydraulics are computed. Creators and setters pass through Rec, which adds a line to
// the shared call list, and creators then return a named handle from Make. Numeric getters leave
// no line and look up Structures().values by getter and handle name, while the cell calls read the
// S and bed arrays of the same state. A setter does not change what a getter answers here.
// ResetStructures drops the state and the handles together, so handles must not be kept across it.
#define WEAK __attribute__((weak))

namespace RecordingEngine {

namespace {
// Registry behind the opaque pointers given to callers. Each name has one pointer and each pointer
// one name, and both maps are filled together in NamedHandle.
struct Handles {
  // Owns one char per handle, which serves as a unique address. It is not an object of the engine
  // type, so a handle must not be dereferenced.
  std::vector<std::unique_ptr<char>> cells;
  // Looked up by HandleName to write a handle into a call line or a value key.
  std::map<const void*, std::string> names;
  // Lets NamedHandle return the existing pointer when a name is asked for again.
  std::map<std::string, void*> byName;
  // Next number for each kind. "point" and "unit" are counted here too, though their numbers are
  // returned as plain ints.
  std::map<std::string, int> counts;
};
// Built on first use, so it is ready even if a call comes during static initialization.
Handles& TheHandles() {
  static Handles h;
  return h;
}
}  // namespace

// One state for the whole process, returned by reference: a change made through it is seen by the
// next engine call.
StructureState& Structures() {
  static StructureState state;
  return state;
}

// Numbering starts again at 0 and preset values are gone. The old cells are freed, so earlier
// handles are dangling, and a new handle may even get the same address. The call list is not
// touched here.
void ResetStructures() {
  Structures() = StructureState{};
  TheHandles() = Handles{};
}

// Finds or creates: asking twice for "tr3" gives the same pointer. Calls that derive a name from
// an index or another handle rely on this to return a stable handle without storing it themselves.
void* NamedHandle(const std::string& name) {
  Handles& h = TheHandles();
  auto it = h.byName.find(name);
  if (it != h.byName.end()) return it->second;
  // Each char has its own heap block, so when the vector grows the owners move but the addresses
  // already handed out stay valid.
  h.cells.push_back(std::make_unique<char>(0));
  void* p = h.cells.back().get();
  h.names[p] = name;
  h.byName[name] = p;
  return p;
}

// Compares the address without reading through it. Null gives "0", and a pointer that is not in
// the registry gives "?".
std::string HandleName(const void* handle) {
  if (!handle) return "0";
  auto it = TheHandles().names.find(handle);
  return it == TheHandles().names.end() ? "?" : it->second;
}

}  // namespace RecordingEngine

namespace {

using RecordingEngine::HandleName;
using RecordingEngine::NamedHandle;
using RecordingEngine::Structures;

// A new handle named kind0, kind1, ...
template <class T>
T* Make(const std::string& kind) {
  // A missing kind starts at 0 and the old value is used, so the second storage becomes
  // "storage1". The number depends on the kind text and not on T.
  const int n = RecordingEngine::TheHandles().counts[kind]++;
  return static_cast<T*>(NamedHandle(kind + std::to_string(n)));
}

// Chosen over the template for strings, such as rows already joined by the caller; the template
// would try to convert them to double.
std::string Text(const std::string& s) { return s; }
template <class T>
std::string Text(const T& v) {
  if constexpr (std::is_pointer_v<T>) {
    return HandleName(v);
  } else {
    char b[40];
    snprintf(b, sizeof b, "%g", double(v));
    return b;
  }
}

// Builds one line such as "FcRiverTraverse_SetMode(tr3,1)". The fold uses the comma operator,
// which runs left to right, so arguments appear in the order they were passed.
template <class... A>
void Rec(const char* name, const A&... args) {
  std::string s = std::string(name) + "(";
  // Keeps the comma away from the first argument; the fold clears it after each one.
  bool first = true;
  ((s += (first ? "" : ",") + Text(args), first = false), ...);
  RecordingEngine::Get().calls.push_back(s + ")");
}

// A series as its pairs: "[t v t v]".
std::string Series(const float* pairs, int count) {
  std::string s = "[";
  // The count is in pairs, so 2 * count floats are read: 0, 1.5, 3600, 2 with count 2 gives "[0
  // 1.5 3600 2]". A null pointer ends the loop at once and gives "[]".
  for (int k = 0; pairs && k < 2 * count; ++k) s += (k ? " " : "") + Text(pairs[k]);
  return s + "]";
}

// The key joins both parts, as in "FcBldgZeroDrainagePump_GetStatus:pump0". Using find leaves the
// map unchanged on a miss, and the answer is then 0.
double Value(const char* getter, const void* handle) {
  auto& values = Structures().values;
  auto it = values.find(std::string(getter) + ":" + HandleName(handle));
  return it == values.end() ? 0.0 : it->second;
}

int CellCount() { return int(Structures().s.size()); }

}  // namespace

// River cells.
// One section per cell, whichever part answers for the cells.
FLOWCORE_API WEAK int FcRiver_GetTrN(RiverOne::CRiverOneSim* r) { return FcRiver_GetCellNum(r); }
// The river handle is ignored: every river answered here has the same cells. FcRiver_GetTrN and
// FcRiver_GetTr go through this function by name, so a definition that replaces it also sets their
// count.
FLOWCORE_API WEAK int FcRiver_GetCellNum(RiverOne::CRiverOneSim*) { return CellCount(); }
// An index outside the cells gives 0.0, which can't be told apart from a cell lying at S 0.
FLOWCORE_API WEAK double FcRiver_IToS(RiverOne::CRiverOneSim*, int i) {
  return i < 0 || i >= CellCount() ? 0.0 : Structures().s[size_t(i)];
}
// Nearest cell to s, with a tie going to the higher index. With cells at 0, 100 and 250, s = 120
// gives 1 and s = 175, midway, gives 2. Values beyond the ends are clamped to the first or last
// cell, and an empty river gives 0. The S values must be ascending.
FLOWCORE_API WEAK int FcRiver_SToI(RiverOne::CRiverOneSim*, double s) {
  const std::vector<double>& d = Structures().s;
  if (d.empty() || s < d.front()) return 0;
  if (s >= d.back()) return int(d.size()) - 1;
  // The last cell at or below s. The two returns above ensure that i is at least 0 and that cell i
  // + 1 exists for the comparison below.
  const int i = int(std::upper_bound(d.begin(), d.end(), s) - d.begin()) - 1;
  return s - d[size_t(i)] >= d[size_t(i) + 1] - s ? i + 1 : i;
}
// Sections are named by index alone, so tr3 is the same handle for every river and every call. An
// index outside the cell count gives null.
FLOWCORE_API WEAK RiverOne::CRiverTraverse* FcRiver_GetTr(RiverOne::CRiverOneSim* r, int i) {
  if (i < 0 || i >= FcRiver_GetCellNum(r)) return nullptr;
  return static_cast<RiverOne::CRiverTraverse*>(NamedHandle("tr" + std::to_string(i)));
}

// Points straight into the state, not at a copy: growing or resetting the vector makes the pointer
// stale.
FLOWCORE_API WEAK const double* FcRiver_GetOgs(RiverOne::CRiverOneSim*) { return Structures().s.data(); }
// Writable, so what a caller stores here changes the state itself. The length is that of bed,
// which is not tied to the number of cells here.
FLOWCORE_API WEAK float* FcRiver_GetBedz(RiverOne::CRiverOneSim*) { return Structures().bed.data(); }

// Assimilation.
FLOWCORE_API WEAK Flowcore::CAssimCtrl* FcAssimCtrl_Create(Flowcore::CCtrl* ctrl) {
  // Recorded before the handle is made. The new handle is not part of the line; its number follows
  // from the order of the creating calls.
  Rec("FcAssimCtrl_Create", ctrl);
  return Make<Flowcore::CAssimCtrl>("assimctrl");
}
FLOWCORE_API WEAK RiverOne::CAssim* FcRiver_CreateAssim(Flowcore::CAssimCtrl* a, RiverOne::CRiverOneSim* r) {
  Rec("FcRiver_CreateAssim", a, r);
  return Make<RiverOne::CAssim>("assim");
}
// Points are numbered 0, 1, 2 in one sequence over all assimilation handles, not per handle. The
// number is what FcRiverAssim_RegisterHQTable then records as its point.
FLOWCORE_API WEAK int FcRiverAssim_Register(RiverOne::CAssim* a, int cell, int tag) {
  Rec("FcRiverAssim_Register", a, cell, tag);
  return RecordingEngine::TheHandles().counts["point"]++;
}
FLOWCORE_API WEAK void FcRiverAssim_RegisterHQTable(RiverOne::CAssim* a, int point, float* levels, float* q,
                                                    int count) {
  std::string rows = "[";
  // Levels and discharges come as separate arrays, unlike the paired series elsewhere: levels 1
  // and 2 with q 10 and 30 give "[1:10 2:30]". Both arrays must hold count values, as there is no
  // null check.
  for (int k = 0; k < count; ++k) rows += (k ? " " : "") + Text(levels[k]) + ":" + Text(q[k]);
  Rec("FcRiverAssim_RegisterHQTable", a, point, rows + "]", count);
}
FLOWCORE_API WEAK void FcRiverAssim_FinishRegister(RiverOne::CAssim* a) { Rec("FcRiverAssim_FinishRegister", a); }

// Catchment-river connections.
FLOWCORE_API WEAK Flowcore::CCaRConn* FcCaRConn_Create(Flowcore::CCtrl* ctrl) {
  Rec("FcCaRConn_Create", ctrl);
  return Make<Flowcore::CCaRConn>("carconn");
}
FLOWCORE_API WEAK void FcCaRConn_SetSims(Flowcore::CCaRConn* c, RiverOne::CRiverOneSim* r,
                                         ChannelNet::CChannelNetSim* net) {
  Rec("FcCaRConn_SetSims", c, r, net);
}
// Returns a unit id from one sequence shared by all catchment connections. No handle is made yet;
// FcCaRConn_GetUnit makes it from the id when asked.
FLOWCORE_API WEAK int FcCaRConn_Connect(Flowcore::CCaRConn* c, double x, double y, int cell, float loss, float ratio,
                                        bool catchments, bool channels) {
  Rec("FcCaRConn_Connect", c, x, y, cell, loss, ratio, catchments, channels);
  return RecordingEngine::TheHandles().counts["unit"]++;
}
FLOWCORE_API WEAK void FcCaRConn_Configurate(Flowcore::CCaRConn* c) { Rec("FcCaRConn_Configurate", c); }
// Ids listed in missingUnits give null, which lets a caller's handling of an absent unit be
// exercised. Any other id gets a handle, whether or not FcCaRConn_Connect returned it. The
// connection plays no part in the answer.
FLOWCORE_API WEAK Flowcore::CCaRConnUnit* FcCaRConn_GetUnit(Flowcore::CCaRConn*, int id) {
  const std::vector<int>& missing = Structures().missingUnits;
  if (std::find(missing.begin(), missing.end(), id) != missing.end()) return nullptr;
  return static_cast<Flowcore::CCaRConnUnit*>(NamedHandle("unit" + std::to_string(id)));
}

// Walls.
FLOWCORE_API WEAK void FcRiverTraverse_SetMode(RiverOne::CRiverTraverse* t, int mode) {
  Rec("FcRiverTraverse_SetMode", t, mode);
}
// The two uint8_t arguments are written as numbers, through the conversion in Text.
FLOWCORE_API WEAK void FcRiver_SetEnableOverflowSection(RiverOne::CRiverOneSim* r, double from, double to,
                                                        uint8_t a, uint8_t b) {
  Rec("FcRiver_SetEnableOverflowSection", r, from, to, a, b);
}
FLOWCORE_API WEAK void FcRiver_SetEnableReverseOverflow(RiverOne::CRiverOneSim* r, uint8_t flag) {
  Rec("FcRiver_SetEnableReverseOverflow", r, flag);
}

// Lateral inflows and movable weirs.
FLOWCORE_API WEAK int FcRiver_AddBCondQaTs(RiverOne::CRiverOneSim* r, int cell, const float* pairs, int count) {
  // The count is recorded next to the series, so it shows even when a null pointer leaves the
  // series as "[]".
  Rec("FcRiver_AddBCondQaTs", r, cell, Series(pairs, count), count);
  return 0;
}
// With refuseWeirs set, the call is still recorded but out becomes null and the result is -1; no
// weir number is used up. Otherwise out gets the next weir and the result is 0. The out pointer
// itself must not be null.
FLOWCORE_API WEAK int FcRiver_AddBcondMovableWeir(RiverOne::CRiverOneSim* r, int cell, RiverOne::CBCond** out) {
  Rec("FcRiver_AddBcondMovableWeir", r, cell);
  *out = Structures().refuseWeirs ? nullptr : Make<RiverOne::CBCond>("weir");
  return *out ? 0 : -1;
}
FLOWCORE_API WEAK void FcRiverBCondMovableWeir_SetActionWaterDepth(RiverOne::CBCond* w, float lower, float upper) {
  Rec("FcRiverBCondMovableWeir_SetActionWaterDepth", w, lower, upper);
}
FLOWCORE_API WEAK void FcRiverBCondMovableWeir_SetSpeed(RiverOne::CBCond* w, float raising, float lowering) {
  Rec("FcRiverBCondMovableWeir_SetSpeed", w, raising, lowering);
}
FLOWCORE_API WEAK void FcRiverBCondMovableWeir_SetUsualHeight(RiverOne::CBCond* w, float h) {
  Rec("FcRiverBCondMovableWeir_SetUsualHeight", w, h);
}
FLOWCORE_API WEAK void FcRiverBCondMovableWeir_SetWidth(RiverOne::CBCond* w, float width) {
  Rec("FcRiverBCondMovableWeir_SetWidth", w, width);
}
// Answers the value stored for this weir, for example under
// "FcRiverBCondMovableWeir_GetElevation:weir0", and 0 without one. Heights passed to the setters
// above do not reach it.
FLOWCORE_API WEAK float FcRiverBCondMovableWeir_GetElevation(RiverOne::CBCond* w) {
  return float(Value("FcRiverBCondMovableWeir_GetElevation", w));
}

// Breaches.
FLOWCORE_API WEAK LeveeOne::CLeveeOneSim* FcRiver_CreateLeveeOneSim(Flowcore::CCtrl* ctrl, Flowcore::CPRConn* conn,
                                                                    int side) {
  Rec("FcRiver_CreateLeveeOneSim", ctrl, conn, side);
  return Make<LeveeOne::CLeveeOneSim>("levee");
}
// Breaches are numbered over all levees: one breach on each of two levees gives breach0 and
// breach1. The line records which levee each belongs to.
FLOWCORE_API WEAK LeveeOne::CBreach* FcLeveeOneSim_AddBreach(LeveeOne::CLeveeOneSim* sim, double distance) {
  Rec("FcLeveeOneSim_AddBreach", sim, distance);
  return Make<LeveeOne::CBreach>("breach");
}
// Records the moment of the call and nothing else. No order is enforced here, so a wrong sequence
// shows up in the call list and not as a failure.
FLOWCORE_API WEAK void FcLeveeOneSim_Configurate(LeveeOne::CLeveeOneSim* sim) { Rec("FcLeveeOneSim_Configurate", sim); }
FLOWCORE_API WEAK void FcLeveeOneBreach_SetBreachLengthTs(LeveeOne::CBreach* b, const float* pairs, int count) {
  Rec("FcLeveeOneBreach_SetBreachLengthTs", b, Series(pairs, count), count);
}
FLOWCORE_API WEAK void FcLeveeOneBreach_SetBreachedLeveeGlevTs(LeveeOne::CBreach* b, const float* pairs, int count) {
  Rec("FcLeveeOneBreach_SetBreachedLeveeGlevTs", b, Series(pairs, count), count);
}
FLOWCORE_API WEAK void FcLeveeOneBreach_SetBreachingRiverWlev(LeveeOne::CBreach* b, float z) {
  Rec("FcLeveeOneBreach_SetBreachingRiverWlev", b, z);
}
FLOWCORE_API WEAK void FcLeveeOneBreach_SetSideOverFlowCoef(LeveeOne::CBreach* b, float c, float angle) {
  Rec("FcLeveeOneBreach_SetSideOverFlowCoef", b, c, angle);
}
FLOWCORE_API WEAK void FcLeveeOneBreach_SetOnewayRToP(LeveeOne::CBreach* b, int flag) {
  Rec("FcLeveeOneBreach_SetOnewayRToP", b, flag);
}
FLOWCORE_API WEAK void FcLeveeOneBreach_SetBreachingOnewayRToP(LeveeOne::CBreach* b, int flag) {
  Rec("FcLeveeOneBreach_SetBreachingOnewayRToP", b, flag);
}
FLOWCORE_API WEAK void FcLeveeOneBreach_SetPlaneGlev(LeveeOne::CBreach* b, float z) {
  Rec("FcLeveeOneBreach_SetPlaneGlev", b, z);
}
// Any stored value other than 0 counts as true, and no stored value means false. The setter below
// records its flag without changing this answer.
FLOWCORE_API WEAK bool FcLeveeOneBreach_CalcPwriEqIsConfluenceZone(LeveeOne::CBreach* b) {
  return Value("FcLeveeOneBreach_CalcPwriEqIsConfluenceZone", b) != 0;
}
FLOWCORE_API WEAK void FcLeveeOneBreach_SetPwriEqIsConfluenceZone(LeveeOne::CBreach* b, int flag) {
  Rec("FcLeveeOneBreach_SetPwriEqIsConfluenceZone", b, flag);
}
FLOWCORE_API WEAK bool FcLeveeOneBreach_GetIsBreachedAndActive(LeveeOne::CBreach* b) {
  return Value("FcLeveeOneBreach_GetIsBreachedAndActive", b) != 0;
}
// The breach getters from here on read one stored number each. Those that return float narrow the
// stored double, so a comparison should allow for float precision.
FLOWCORE_API WEAK double FcLeveeOneBreach_GetCurrentBreachLength(LeveeOne::CBreach* b) {
  return Value("FcLeveeOneBreach_GetCurrentBreachLength", b);
}
FLOWCORE_API WEAK double FcLeveeOneBreach_GetBreachQa(LeveeOne::CBreach* b) {
  return Value("FcLeveeOneBreach_GetBreachQa", b);
}
FLOWCORE_API WEAK float FcLeveeOneBreach_GetCurrentBreachedLeveeGlev(LeveeOne::CBreach* b) {
  return float(Value("FcLeveeOneBreach_GetCurrentBreachedLeveeGlev", b));
}
FLOWCORE_API WEAK float FcLeveeOneBreach_GetCurrentRiverWlev(LeveeOne::CBreach* b) {
  return float(Value("FcLeveeOneBreach_GetCurrentRiverWlev", b));
}
FLOWCORE_API WEAK float FcLeveeOneBreach_GetRiverBedGlev(LeveeOne::CBreach* b) {
  return float(Value("FcLeveeOneBreach_GetRiverBedGlev", b));
}
FLOWCORE_API WEAK float FcLeveeOneBreach_GetCurrentPlaneWlev(LeveeOne::CBreach* b) {
  return float(Value("FcLeveeOneBreach_GetCurrentPlaneWlev", b));
}
FLOWCORE_API WEAK float FcLeveeOneBreach_GetPlaneGlev(LeveeOne::CBreach* b) {
  return float(Value("FcLeveeOneBreach_GetPlaneGlev", b));
}
// Both levee calls on a plane-river connection succeed whatever they are given, so a caller's
// failure branch is not reached through them.
FLOWCORE_API WEAK bool FcPRConn_AddLeveeOneSim(Flowcore::CPRConn* conn, LeveeOne::CLeveeOneSim* levee) {
  Rec("FcPRConn_AddLeveeOneSim", conn, levee);
  return true;
}
FLOWCORE_API WEAK bool FcPRConn_ConfigurateWithLeveeOneSim(Flowcore::CPRConn* conn, LeveeOne::CLeveeOneSim* levee) {
  Rec("FcPRConn_ConfigurateWithLeveeOneSim", conn, levee);
  return true;
}

// Storages of the pumps.
FLOWCORE_API WEAK BldgZero::CBldgZeroSim* FcBldgZero_CreateSim(Flowcore::CCtrl* ctrl) {
  Rec("FcBldgZero_CreateSim", ctrl);
  return Make<BldgZero::CBldgZeroSim>("storage");
}
FLOWCORE_API WEAK void FcBldgZeroSim_SetDt(BldgZero::CBldgZeroSim* s, float dt) { Rec("FcBldgZeroSim_SetDt", s, dt); }
// Answers 0 however often it is called, so callers that pass the result on reach the gauge named
// like "storage0.gauge0".
FLOWCORE_API WEAK int FcBldgZeroSim_AddWaterLevelGauge(BldgZero::CBldgZeroSim* s) {
  Rec("FcBldgZeroSim_AddWaterLevelGauge", s);
  return 0;
}
// The name is derived from the storage and the index, with no check that the gauge was added.
// Repeated calls give the same handle, and values for it are stored under that name.
FLOWCORE_API WEAK BldgZero::CBldgZeroWaterLevelGauge* FcBldgZeroSim_GetWaterLevelGauge(BldgZero::CBldgZeroSim* s,
                                                                                       int index) {
  return static_cast<BldgZero::CBldgZeroWaterLevelGauge*>(NamedHandle(HandleName(s) + ".gauge" + std::to_string(index)));
}
FLOWCORE_API WEAK void FcBldgZeroWaterLevelGauge_Invalidate(BldgZero::CBldgZeroWaterLevelGauge* g) {
  Rec("FcBldgZeroWaterLevelGauge_Invalidate", g);
}
FLOWCORE_API WEAK void FcBldgZeroSim_Configurate(BldgZero::CBldgZeroSim* s) { Rec("FcBldgZeroSim_Configurate", s); }
FLOWCORE_API WEAK float FcBldgZeroSim_GetDischargeIn(BldgZero::CBldgZeroSim* s) {
  return float(Value("FcBldgZeroSim_GetDischargeIn", s));
}
// Serves gauges from a storage and from a storage-plane connection alike; their names, such as
// "storage0.gauge0" and "bpconn0.storage", keep the stored values apart.
FLOWCORE_API WEAK float FcBldgZeroWaterLevelGauge_GetWaterLevel(BldgZero::CBldgZeroWaterLevelGauge* g) {
  return float(Value("FcBldgZeroWaterLevelGauge_GetWaterLevel", g));
}
FLOWCORE_API WEAK float FcBldgZeroWaterLevelGauge_GetWaterDepth(BldgZero::CBldgZeroWaterLevelGauge* g) {
  return float(Value("FcBldgZeroWaterLevelGauge_GetWaterDepth", g));
}
FLOWCORE_API WEAK float FcPlaneTwoWaterLevelGauge_GetWaterLevel(FcPlaneGaugeHandle* g) {
  return float(Value("FcPlaneTwoWaterLevelGauge_GetWaterLevel", g));
}
FLOWCORE_API WEAK float FcPlaneTwoWaterLevelGauge_GetWaterDepth(FcPlaneGaugeHandle* g) {
  return float(Value("FcPlaneTwoWaterLevelGauge_GetWaterDepth", g));
}

// Storage-river and storage-plane connections.
FLOWCORE_API WEAK Flowcore::CBRConn* FcBRConn_Create(Flowcore::CCtrl* ctrl) {
  Rec("FcBRConn_Create", ctrl);
  return Make<Flowcore::CBRConn>("brconn");
}
// Like the other bool calls of the connections, it reports success whatever the handles are; a
// null one appears as 0 in the line.
FLOWCORE_API WEAK bool FcBRConn_SetSims(Flowcore::CBRConn* c, BldgZero::CBldgZeroSim* s, RiverOne::CRiverOneSim* r) {
  Rec("FcBRConn_SetSims", c, s, r);
  return true;
}
FLOWCORE_API WEAK void FcBRConn_DirectConnect(Flowcore::CBRConn* c, double position, uint8_t flag, int gauge) {
  Rec("FcBRConn_DirectConnect", c, position, flag, gauge);
}
FLOWCORE_API WEAK void FcBRConn_SetUseMainRiverWaterLevelWithHq(Flowcore::CBRConn* c, int use) {
  Rec("FcBRConn_SetUseMainRiverWaterLevelWithHq", c, use);
}
FLOWCORE_API WEAK void FcBRConn_Configurate(Flowcore::CBRConn* c) { Rec("FcBRConn_Configurate", c); }
FLOWCORE_API WEAK Flowcore::CBPConn* FcBPConn_Create(Flowcore::CCtrl* ctrl) {
  Rec("FcBPConn_Create", ctrl);
  return Make<Flowcore::CBPConn>("bpconn");
}
FLOWCORE_API WEAK bool FcBPConn_SetSims(Flowcore::CBPConn* c, BldgZero::CBldgZeroSim* s, FcPlaneHandle* plane) {
  Rec("FcBPConn_SetSims", c, s, plane);
  return true;
}
// Draws from the same "pump" sequence as FcRRConn_ConnectAsConfluenceWithDrainagePump, so pump
// numbers follow the order of creation over both kinds of connection.
FLOWCORE_API WEAK BldgZero::CDrainagePump* FcBPConn_CreateDrainagePump(Flowcore::CBPConn* c, int gauge, int i, int j) {
  Rec("FcBPConn_CreateDrainagePump", c, gauge, i, j);
  return Make<BldgZero::CDrainagePump>("pump");
}
FLOWCORE_API WEAK bool FcBPConn_AddPlaneCell(Flowcore::CBPConn* c, int i, int j) {
  Rec("FcBPConn_AddPlaneCell", c, i, j);
  return true;
}
FLOWCORE_API WEAK bool FcBPConn_Configurate(Flowcore::CBPConn* c) {
  Rec("FcBPConn_Configurate", c);
  return true;
}
// Named after the connection, as in "bpconn0.plane". The lookup is not recorded, and the handle
// exists from the first request on.
FLOWCORE_API WEAK FcPlaneGaugeHandle* FcBPConn_GetPlaneTwoWaterLevelGauge(Flowcore::CBPConn* c) {
  return static_cast<FcPlaneGaugeHandle*>(NamedHandle(HandleName(c) + ".plane"));
}
FLOWCORE_API WEAK BldgZero::CBldgZeroWaterLevelGauge* FcBPConn_GetBldgZeroWaterLevelGauge(Flowcore::CBPConn* c) {
  return static_cast<BldgZero::CBldgZeroWaterLevelGauge*>(NamedHandle(HandleName(c) + ".storage"));
}

// River-river connections.
FLOWCORE_API WEAK Flowcore::CRRConn* FcRRConn_Create(Flowcore::CCtrl* ctrl) {
  Rec("FcRRConn_Create", ctrl);
  return Make<Flowcore::CRRConn>("rrconn");
}
FLOWCORE_API WEAK bool FcRRConn_SetSims(Flowcore::CRRConn* c, RiverOne::CRiverOneSim* main,
                                        RiverOne::CRiverOneSim* second) {
  Rec("FcRRConn_SetSims", c, main, second);
  return true;
}
FLOWCORE_API WEAK bool FcRRConn_ConnectAsConfluenceWithDrainagePump(Flowcore::CRRConn* c, int cell,
                                                                    BldgZero::CDrainagePump** pump) {
  // The line leaves out the pump pointer, because it is an output. It is written through without a
  // check, so the caller must supply one.
  Rec("FcRRConn_ConnectAsConfluenceWithDrainagePump", c, cell);
  *pump = Make<BldgZero::CDrainagePump>("pump");
  return true;
}
FLOWCORE_API WEAK void FcRRConn_SetUseMainRiverWaterLevelWithHq(Flowcore::CRRConn* c, bool use) {
  Rec("FcRRConn_SetUseMainRiverWaterLevelWithHq", c, use);
}
FLOWCORE_API WEAK void FcRRConn_Configurate(Flowcore::CRRConn* c) { Rec("FcRRConn_Configurate", c); }
// The river-river getters take the connection as their key, so each connection needs its own
// stored values; without them the answer is 0.
FLOWCORE_API WEAK float FcRRConn_GetCurrentConnQa(Flowcore::CRRConn* c) {
  return float(Value("FcRRConn_GetCurrentConnQa", c));
}
FLOWCORE_API WEAK float FcRRConn_GetRiver0CurrentWaterLevel(Flowcore::CRRConn* c) {
  return float(Value("FcRRConn_GetRiver0CurrentWaterLevel", c));
}
FLOWCORE_API WEAK float FcRRConn_GetRiver0CurrentDepth(Flowcore::CRRConn* c) {
  return float(Value("FcRRConn_GetRiver0CurrentDepth", c));
}
FLOWCORE_API WEAK float FcRRConn_GetRiver1CurrentWaterLevel(Flowcore::CRRConn* c) {
  return float(Value("FcRRConn_GetRiver1CurrentWaterLevel", c));
}
FLOWCORE_API WEAK float FcRRConn_GetRiver1CurrentDepth(Flowcore::CRRConn* c) {
  return float(Value("FcRRConn_GetRiver1CurrentDepth", c));
}

// The pump stations.
FLOWCORE_API WEAK void FcBldgZeroDrainagePump_SetMode(BldgZero::CDrainagePump* p, int mode) {
  // The pump setters below follow one pattern: they write the pump's name and the arguments, and
  // keep nothing for later calls.
  Rec("FcBldgZeroDrainagePump_SetMode", p, mode);
}
FLOWCORE_API WEAK void FcBldgZeroDrainagePump_SetOperationRule(BldgZero::CDrainagePump* p, int rule) {
  Rec("FcBldgZeroDrainagePump_SetOperationRule", p, rule);
}
FLOWCORE_API WEAK void FcBldgZeroDrainagePump_SetPumpDischargeMax(BldgZero::CDrainagePump* p, float q) {
  Rec("FcBldgZeroDrainagePump_SetPumpDischargeMax", p, q);
}
FLOWCORE_API WEAK void FcBldgZeroDrainagePump_SetPumpDischargeTimeseries(BldgZero::CDrainagePump* p,
                                                                         const float* pairs, int count) {
  // Time series are recorded as flat pairs followed by the pair count, the same form as for the
  // lateral inflows and breaches.
  Rec("FcBldgZeroDrainagePump_SetPumpDischargeTimeseries", p, Series(pairs, count), count);
}
FLOWCORE_API WEAK void FcBldgZeroDrainagePump_SetPumpStoppingWaterLevel(BldgZero::CDrainagePump* p, float z) {
  Rec("FcBldgZeroDrainagePump_SetPumpStoppingWaterLevel", p, z);
}
FLOWCORE_API WEAK void FcBldgZeroDrainagePump_SetPumpBreakingWaterLevel(BldgZero::CDrainagePump* p, float z) {
  Rec("FcBldgZeroDrainagePump_SetPumpBreakingWaterLevel", p, z);
}
FLOWCORE_API WEAK void FcBldgZeroDrainagePump_SetSluiceOpenRateTimeseries(BldgZero::CDrainagePump* p,
                                                                          const float* pairs, int count) {
  Rec("FcBldgZeroDrainagePump_SetSluiceOpenRateTimeseries", p, Series(pairs, count), count);
}
FLOWCORE_API WEAK void FcBldgZeroDrainagePump_SetSluiceStoppingWaterLevel(BldgZero::CDrainagePump* p, float z) {
  Rec("FcBldgZeroDrainagePump_SetSluiceStoppingWaterLevel", p, z);
}
FLOWCORE_API WEAK void FcBldgZeroDrainagePump_SetSluiceClosingWaterLevel(BldgZero::CDrainagePump* p, float z) {
  Rec("FcBldgZeroDrainagePump_SetSluiceClosingWaterLevel", p, z);
}
FLOWCORE_API WEAK void FcBldgZeroDrainagePump_SetSluiceOpeningWaterLevel(BldgZero::CDrainagePump* p, float z) {
  Rec("FcBldgZeroDrainagePump_SetSluiceOpeningWaterLevel", p, z);
}
FLOWCORE_API WEAK void FcBldgZeroDrainagePump_SetSluiceBreakingWaterLevel(BldgZero::CDrainagePump* p, float z) {
  Rec("FcBldgZeroDrainagePump_SetSluiceBreakingWaterLevel", p, z);
}
FLOWCORE_API WEAK void FcBldgZeroDrainagePump_SetSluiceWidth(BldgZero::CDrainagePump* p, float w) {
  Rec("FcBldgZeroDrainagePump_SetSluiceWidth", p, w);
}
FLOWCORE_API WEAK void FcBldgZeroDrainagePump_SetSluiceHeight(BldgZero::CDrainagePump* p, float h) {
  Rec("FcBldgZeroDrainagePump_SetSluiceHeight", p, h);
}
FLOWCORE_API WEAK void FcBldgZeroDrainagePump_SetSluiceGroundLevel(BldgZero::CDrainagePump* p, float z) {
  Rec("FcBldgZeroDrainagePump_SetSluiceGroundLevel", p, z);
}
FLOWCORE_API WEAK void FcBldgZeroDrainagePump_SetSluiceDischargeLowerBound(BldgZero::CDrainagePump* p, float q) {
  Rec("FcBldgZeroDrainagePump_SetSluiceDischargeLowerBound", p, q);
}
FLOWCORE_API WEAK void FcBldgZeroDrainagePump_SetSluiceEnableOneway(BldgZero::CDrainagePump* p, int oneWay) {
  Rec("FcBldgZeroDrainagePump_SetSluiceEnableOneway", p, oneWay);
}
FLOWCORE_API WEAK void FcBldgZeroDrainagePump_SetWeirWidth(BldgZero::CDrainagePump* p, float w) {
  Rec("FcBldgZeroDrainagePump_SetWeirWidth", p, w);
}
FLOWCORE_API WEAK void FcBldgZeroDrainagePump_SetWeirGroundLevel(BldgZero::CDrainagePump* p, float z) {
  Rec("FcBldgZeroDrainagePump_SetWeirGroundLevel", p, z);
}
FLOWCORE_API WEAK void FcBldgZeroDrainagePump_SetWeirGlevMode(BldgZero::CDrainagePump* p, int mode) {
  Rec("FcBldgZeroDrainagePump_SetWeirGlevMode", p, mode);
}
// The stored double is cut to an int toward zero, and a pump without a stored status answers 0.
// Setting the mode or the rule does not change it.
FLOWCORE_API WEAK int FcBldgZeroDrainagePump_GetStatus(BldgZero::CDrainagePump* p) {
  return int(Value("FcBldgZeroDrainagePump_GetStatus", p));
}
