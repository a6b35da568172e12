// The ditch's part of the recording stand-in: longitudinal grid points, the
// circle and rectangle sections (cells like the other sections) and the
// plane-river connection's end and side switches.
#include <cstdio>
#include <string>

#include "calc/run/tests/engine_fake/recording_river.h"

namespace {

std::string Num(double v) {
  char b[64];
  snprintf(b, sizeof b, "%.9g", v);
  return b;
}

// Rivers are numbered from 1 in the order of creation, so the first reads "r1" and null reads "0".
// A non-null handle must come from FcRiver_Create, since the lookup result is used unchecked.
std::string RiverName(RiverOne::CRiverOneSim* r) {
  return r ? "r" + std::to_string(RecordingEngine::RiverOf(r)->number) : "0";
}

// Quiet mode drops only the text; AddCell still runs, so the cells are the same either way.
void Call(const std::string& name, const std::string& args) {
  if (RecordingEngine::Rivers().quiet) return;
  RecordingEngine::Get().calls.push_back(name + "(" + args + ")");
}

// Only the addresses of these bytes are used, as section handles. The index wraps after 65536
// sections.
char g_sections[1 << 16];

RiverOne::CRiverTraverse* AddCell(RiverOne::CRiverOneSim* r, double s) {
  RecordingEngine::RiverOf(r)->pending.push_back(s);
  ++RecordingEngine::Rivers().traverses;
  return reinterpret_cast<RiverOne::CRiverTraverse*>(&g_sections[RecordingEngine::Rivers().traverses % (1 << 16)]);
}

}  // namespace

FLOWCORE_API void FcRiver_AddLg(RiverOne::CRiverOneSim* r, double s, double x, double y) {
  Call("FcRiver_AddLg", RiverName(r) + "," + Num(s) + "," + Num(x) + "," + Num(y));
}
FLOWCORE_API RiverOne::CRiverTraverse* FcRiver_AddTr(RiverOne::CRiverOneSim* r, double s, float roughness,
                                                     const float* points, int numFloats, float step) {
  std::string p = "[";
  // numFloats counts single floats, not points; three of them read "[1 2 3]".
  for (int k = 0; k < numFloats; ++k) p += (k ? " " : "") + Num(points[k]);
  Call("FcRiver_AddTr", RiverName(r) + "," + Num(s) + "," + Num(roughness) + "," + p + "]," + Num(numFloats) + "," +
                            Num(step));
  return AddCell(r, s);
}
FLOWCORE_API RiverOne::CRiverTraverse* FcRiver_AddTrCircle(RiverOne::CRiverOneSim* r, double s, float roughness,
                                                           float bed, float diameter) {
  Call("FcRiver_AddTrCircle", RiverName(r) + "," + Num(s) + "," + Num(roughness) + "," + Num(bed) + "," + Num(diameter));
  return AddCell(r, s);
}
FLOWCORE_API void FcPRConn_SetEnableTerminalUnit(Flowcore::CPRConn* p, uint8_t end, int32_t i, int32_t j,
                                                 uint8_t axis) {
  // Connections are written as plain "pr" without a number, so two of them read alike here.
  Call("FcPRConn_SetEnableTerminalUnit",
       std::string(p ? "pr" : "0") + "," + Num(end) + "," + Num(i) + "," + Num(j) + "," + Num(axis));
}
FLOWCORE_API void FcPRConn_SetEnableLateralUnits(Flowcore::CPRConn* p, uint8_t side, uint8_t value) {
  Call("FcPRConn_SetEnableLateralUnits", std::string(p ? "pr" : "0") + "," + Num(side) + "," + Num(value));
}
