// The recording stand-in for the engine (see recording_engine.h).
#include "calc/run/tests/engine_fake/recording_engine.h"

#include <algorithm>
#include <cstdio>

#include "Flowcore.h"

namespace RecordingEngine {

// Answers the controller, plane, channel network and assimilation calls without computing
// anything. Set-up calls append their name and arguments to one shared State, while the queries
// for channels and catchments read their answers from that same State and leave no record. A test
// therefore resets the State, fills in the networks and failure flags it wants, runs the code and
// compares the call list. Handles are either addresses of dummy bytes or addresses of elements in
// the State's vectors.
State& Get() {
  static State state;
  return state;
}

// Replaces the whole State, so failure flags, channels and catchments go along with the calls.
// Channel and catchment handles fetched earlier must not be used afterwards.
void Reset() { Get() = State{}; }

}  // namespace RecordingEngine

namespace {

using RecordingEngine::Get;

// One byte each for the controller, plane and network. Their addresses are distinct, non-null
// handles, and the bytes themselves are not read.
char g_ctrl, g_plane, g_net;

// Takes up to seven values, all widened to double, so the format must use %g even for ints and
// flags. Values beyond those the format names are ignored. Callers also pass plain words such as
// "set" as the format; such a word must not contain a percent sign.
void Record(const char* name, const char* fmt = "", double a = 0, double b = 0, double c = 0, double d = 0,
            double e = 0, double f = 0, double g = 0) {
  char args[256];
  // Plain %g keeps six significant digits, so 1234567 is recorded as 1.23457e+06 and expected
  // texts must be written that way. Text beyond the 255 characters that fit is cut off.
  snprintf(args, sizeof args, fmt, a, b, c, d, e, f, g);
  Get().calls.push_back(std::string(name) + "(" + args + ")");
}

// Undoes the cast made by FcChannelNetSim_FetchChannel. The handle points into State::channels, so
// it holds only until that vector grows or the State is reset.
RecordingEngine::Channel* ChannelOf(ChannelNet::CChannel* ch) { return reinterpret_cast<RecordingEngine::Channel*>(ch); }
RecordingEngine::Catchment* CatchmentOf(ChannelNet::CCatchment* c) {
  return reinterpret_cast<RecordingEngine::Catchment*>(c);
}

}  // namespace

// Controller.
FLOWCORE_API void FcCtrl_SetPrintLogCallback(PrintLogCallback log) { Record("FcCtrl_SetPrintLogCallback", log ? "set" : "none"); }
FLOWCORE_API Flowcore::CCtrl* FcCtrl_Create(void) {
  Record("FcCtrl_Create");
  // The attempt is recorded before the failure is decided, so a test of a failed start still sees
  // FcCtrl_Create in the list.
  return Get().failCtrl ? nullptr : reinterpret_cast<Flowcore::CCtrl*>(&g_ctrl);
}
FLOWCORE_API void FcCtrl_Destroy(Flowcore::CCtrl* ctrl) { Record("FcCtrl_Destroy", ctrl ? "ctrl" : "null"); }
FLOWCORE_API void FcCtrl_SetDrawHandlers(const DrawHandlers* h) {
  int slots = 0;
  if (h) {
    // Puts the user data and the ten callbacks into one array of plain pointers, so that a single
    // count covers them all. A fully filled struct records "11 slots", and a null struct "0
    // slots".
    const void* entries[] = {h->userData,  (void*)h->drawPoint,  (void*)h->drawLine,       (void*)h->drawRect,
                             (void*)h->drawCrossedRect, (void*)h->flushBlock, (void*)h->clearAll,
                             (void*)h->clearPoints, (void*)h->clearLines, (void*)h->selectTarget,
                             (void*)h->getCallerObject};
    slots = int(std::count_if(std::begin(entries), std::end(entries), [](const void* p) { return p != nullptr; }));
  }
  Record("FcCtrl_SetDrawHandlers", "%g slots", slots);
}

// Plane.
FLOWCORE_API FcPlaneHandle* FcPlane_Create(Flowcore::CCtrl*) {
  Record("FcPlane_Create");
  // As with the controller, the call is already recorded when failPlane makes it return null.
  return Get().failPlane ? nullptr : reinterpret_cast<FcPlaneHandle*>(&g_plane);
}
FLOWCORE_API void FcPlane_SetDxy(FcPlaneHandle*, double dx, double dy) { Record("FcPlane_SetDxy", "%g,%g", dx, dy); }
FLOWCORE_API void FcPlane_SetDtRange(FcPlaneHandle*, float a, float b) { Record("FcPlane_SetDtRange", "%g,%g", a, b); }
FLOWCORE_API void FcPlane_SetDepthValidMin(FcPlaneHandle*, float depth, uint8_t clip) {
  // The clip flag is widened to double and so prints as a number, as in "0.01,1".
  Record("FcPlane_SetDepthValidMin", "%g,%g", depth, clip);
}
FLOWCORE_API void FcPlane_Configurate(FcPlaneHandle*) { Record("FcPlane_Configurate"); }
FLOWCORE_API bool FcPlane_SetCallbackUserData(FcPlaneHandle*, void* user) {
  // Pointers are reduced to "set" or "none", because an address can differ from run to run and
  // could not stand in an expected text.
  Record("FcPlane_SetCallbackUserData", user ? "set" : "none");
  return true;
}
FLOWCORE_API bool FcPlane_SetCallbackGetGroundData(FcPlaneHandle*, PlaneGroundDataCallback cb) {
  Record("FcPlane_SetCallbackGetGroundData", cb ? "set" : "none");
  return true;
}
FLOWCORE_API bool FcPlane_SetCallbackGetGroundDataAhead(FcPlaneHandle*, PlaneGroundDataAheadCallback cb) {
  Record("FcPlane_SetCallbackGetGroundDataAhead", cb ? "set" : "none");
  return true;
}
FLOWCORE_API void FcPlane_SetEquationMode(FcPlaneHandle*, int32_t mode) { Record("FcPlane_SetEquationMode", "%g", mode); }
FLOWCORE_API void FcPlane_SetTimeOfStopCallingCalcEqMotAnyMore(FcPlaneHandle*, double t) {
  Record("FcPlane_SetTimeOfStopCallingCalcEqMotAnyMore", "%g", t);
}
FLOWCORE_API void FcPlane_SetCoefDragBuilding(FcPlaneHandle*, float c) { Record("FcPlane_SetCoefDragBuilding", "%g", c); }
FLOWCORE_API void FcPlane_SetSpeedMax(FcPlaneHandle*, float s) { Record("FcPlane_SetSpeedMax", "%g", s); }
FLOWCORE_API void FcPlane_SetEnableIndependentGammaXY(FcPlaneHandle*, uint8_t f) {
  Record("FcPlane_SetEnableIndependentGammaXY", "%g", f);
}
FLOWCORE_API void FcPlane_SetEnableBuildingSweptAwayIndex(FcPlaneHandle*, uint8_t f) {
  Record("FcPlane_SetEnableBuildingSweptAwayIndex", "%g", f);
}
FLOWCORE_API void FcPlane_SetLogBuildingSweptAwayIndex(FcPlaneHandle*, uint8_t f) {
  Record("FcPlane_SetLogBuildingSweptAwayIndex", "%g", f);
}
FLOWCORE_API void FcPlane_SetCflMinStepsToZero(FcPlaneHandle*, float v) { Record("FcPlane_SetCflMinStepsToZero", "%g", v); }
FLOWCORE_API void FcRiver_SetCflMinStepsToZero(RiverOne::CRiverOneSim* river, float v) {
  // The river picks the format, not a value: v is the first value in both, so a null river with
  // 0.5 gives "0,0.5". This goes through Record, so the quiet switch of the river part does not
  // silence it.
  Record("FcRiver_SetCflMinStepsToZero", river ? "river,%g" : "0,%g", v);
}
FLOWCORE_API void FcPlane_EnableQaEnvMinus(FcPlaneHandle*, uint8_t f) { Record("FcPlane_EnableQaEnvMinus", "%g", f); }

// Channel network.
FLOWCORE_API void FcChannelNetSim_SetCallbackGetPrecip(ChannelNet::CChannelNetSim*, PrecipCallback cb) {
  Record("FcChannelNetSim_SetCallbackGetPrecip", cb ? "set" : "none");
}
FLOWCORE_API void FcChannelNetSim_SetCallbackIsUpdatedPrecip(ChannelNet::CChannelNetSim*, IsUpdatedPrecipCallback cb) {
  Record("FcChannelNetSim_SetCallbackIsUpdatedPrecip", cb ? "set" : "none");
}
FLOWCORE_API void FcChannelNetSim_SetCallbackUserData(ChannelNet::CChannelNetSim*, uint64_t user) {
  // The user data is an integer here, so zero is what counts as "none".
  Record("FcChannelNetSim_SetCallbackUserData", user ? "set" : "none");
}
FLOWCORE_API void FcChannelNetSim_SetDtRange(ChannelNet::CChannelNetSim*, float a, float b) {
  Record("FcChannelNetSim_SetDtRange", "%g,%g", a, b);
}
FLOWCORE_API void FcChannelNetSim_SetEquationMode(ChannelNet::CChannelNetSim*, int mode) {
  Record("FcChannelNetSim_SetEquationMode", "%g", mode);
}
FLOWCORE_API void FcChannelNetSim_SetEntireChannelParametersTachikawa2004(ChannelNet::CChannelNetSim*, float n, float dm,
                                                                         float da, float ka, float beta) {
  Record("FcChannelNetSim_SetEntireChannelParametersTachikawa2004", "%g,%g,%g,%g,%g", n, dm, da, ka, beta);
}
FLOWCORE_API void FcChannelNetSim_SetParametersTachikawa2004ToChannelsFromDrain(ChannelNet::CChannelNetSim*, int first,
                                                                               int last, float n, float dm, float da,
                                                                               float ka, float beta) {
  // Uses all seven value slots of Record; one more parameter would need a wider Record.
  Record("FcChannelNetSim_SetParametersTachikawa2004ToChannelsFromDrain", "%g,%g,%g,%g,%g,%g,%g", first, last, n, dm,
         da, ka, beta);
}
FLOWCORE_API void FcChannelNetSim_Configurate(ChannelNet::CChannelNetSim*) { Record("FcChannelNetSim_Configurate"); }
FLOWCORE_API void FcChannelNetSim_Reconfigurate(ChannelNet::CChannelNetSim*, uint64_t user, ReconfigurateCallback cb) {
  // Reads "set" only if both the user data and the callback are given. The callback is not invoked
  // here.
  Record("FcChannelNetSim_Reconfigurate", user && cb ? "set" : "none");
}
FLOWCORE_API void FcChannelNetSim_Register(Flowcore::CCtrl* ctrl, ChannelNet::CChannelNetSim*) {
  Record("FcChannelNetSim_Register", ctrl ? "ctrl" : "none");
}
// Channels listed in missingChannels are still counted, so a loop up to this number meets null for
// them and has to cope.
FLOWCORE_API int FcChannelNetSim_GetChannelNum(ChannelNet::CChannelNetSim*) { return int(Get().channels.size()); }
FLOWCORE_API ChannelNet::CChannel* FcChannelNetSim_FetchChannel(ChannelNet::CChannelNetSim*, int index) {
  auto& s = Get();
  if (index < 0 || size_t(index) >= s.channels.size()) return nullptr;
  // Lets a test make an index inside the range come back as null, while the channel's data stays
  // in place.
  if (std::find(s.missingChannels.begin(), s.missingChannels.end(), index) != s.missingChannels.end()) return nullptr;
  return reinterpret_cast<ChannelNet::CChannel*>(&s.channels[size_t(index)]);
}
FLOWCORE_API int FcCatchmentNetSim_GetCatchmentNum(ChannelNet::CChannelNetSim*) { return int(Get().catchments.size()); }
// There is no list of missing catchments, so every index inside the range gives a handle.
FLOWCORE_API ChannelNet::CCatchment* FcChannelNetSim_FetchCatchment(ChannelNet::CChannelNetSim*, int index) {
  auto& s = Get();
  if (index < 0 || size_t(index) >= s.catchments.size()) return nullptr;
  return reinterpret_cast<ChannelNet::CCatchment*>(&s.catchments[size_t(index)]);
}
// The count comes from i alone, while callers get bare pointers to i, j and depth. Whoever fills a
// Channel must therefore give the three vectors the same length.
FLOWCORE_API int FcChannelNetChannel_GetChannelCellNum(ChannelNet::CChannel* ch) { return int(ChannelOf(ch)->i.size()); }
FLOWCORE_API int32_t* FcChannelNetChannel_GetI(ChannelNet::CChannel* ch) { return ChannelOf(ch)->i.data(); }
FLOWCORE_API int32_t* FcChannelNetChannel_GetJ(ChannelNet::CChannel* ch) { return ChannelOf(ch)->j.data(); }
// The pointer leads straight into the State, so a depth written through it is what the next reader
// gets.
FLOWCORE_API float* FcChannelNetChannel_GetDep(ChannelNet::CChannel* ch) { return ChannelOf(ch)->depth.data(); }
FLOWCORE_API int FcChannelNetChannel_GetDownChannelI(ChannelNet::CChannel* ch) { return ChannelOf(ch)->downI; }
FLOWCORE_API int FcChannelNetChannel_GetDownChannelJ(ChannelNet::CChannel* ch) { return ChannelOf(ch)->downJ; }
FLOWCORE_API int FcChannelNetChannel_GetDownChannelId(ChannelNet::CChannel* ch) { return ChannelOf(ch)->downId; }
FLOWCORE_API int FcChannelNetChannel_GetDownChannelSeq(ChannelNet::CChannel* ch) { return ChannelOf(ch)->downSeq; }
// One count stands for four vectors, i, j, downI and downJ, which must be equally long.
FLOWCORE_API int FcChannelNetCatchment_GetCellNum(ChannelNet::CCatchment* c) { return int(CatchmentOf(c)->i.size()); }
FLOWCORE_API int32_t* FcChannelNetCatchment_GetI(ChannelNet::CCatchment* c) { return CatchmentOf(c)->i.data(); }
FLOWCORE_API int32_t* FcChannelNetCatchment_GetJ(ChannelNet::CCatchment* c) { return CatchmentOf(c)->j.data(); }
FLOWCORE_API int32_t* FcChannelNetCatchment_GetDownI(ChannelNet::CCatchment* c) { return CatchmentOf(c)->downI.data(); }
FLOWCORE_API int32_t* FcChannelNetCatchment_GetDownJ(ChannelNet::CCatchment* c) { return CatchmentOf(c)->downJ.data(); }
// The downstream channel is given once per catchment, unlike downI and downJ, which hold one entry
// per cell.
FLOWCORE_API int FcChannelNetCatchment_GetDownChannelId(ChannelNet::CCatchment* c) { return CatchmentOf(c)->downId; }
FLOWCORE_API int FcChannelNetCatchment_GetDownChannelSeq(ChannelNet::CCatchment* c) { return CatchmentOf(c)->downSeq; }

// The network handle tests hand to the context.
RECORDING_ENGINE_API ChannelNet::CChannelNetSim* RecordingEngineNetwork() {
  // The same address comes back on each call. The network functions ignore which network they are
  // given and read the one State, so a test cannot hold two different networks at once.
  return reinterpret_cast<ChannelNet::CChannelNetSim*>(&g_net);
}

// River data assimilation.
FLOWCORE_API void FcRiverAssim_UpdateObservation(RiverOne::CAssim*, int point, float depth) {
  // The assimilation pointer is neither recorded nor read, so a test may pass any address. Point 4
  // with depth 4.5 gives "4,4.5".
  Record("FcRiverAssim_UpdateObservation", "%g,%g", point, depth);
}
