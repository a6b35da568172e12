// The recording stand-in's storage calls beyond those of the river
// structures (recording_structures.h): the level table and volume of a
// storage, the weirs, sluices and intakes of storage-river connections and
// their units. Handles are named like the structures' ones ("weir0",
// "brconn0.unit1"); a volume set is what the volume getter answers, the
// other getters answer from the structures' values. Weak like those, so
// that another part may define the same names.
#include <cstdio>
#include <string>

#include "Flowcore.h"
#include "calc/run/tests/engine_fake/recording_structures.h"

// Turns engine calls on storages and their river connections into lines of text, without computing
// any flow. Setters and creators append "name(args)" to the shared call list; getters, the unit
// lookup and the time step answer without leaving a line. Structures().values carries what later
// calls depend on: set volumes, the unit count of each connection and the next number of each kind
// of handle. ResetStructures clears that map, so volumes and numbering restart together.
#define WEAK __attribute__((weak))

namespace {

using RecordingEngine::HandleName;
using RecordingEngine::NamedHandle;
using RecordingEngine::Structures;

// %g keeps six significant digits and drops trailing zeros: 2.50 reads "2.5" and 1234567 reads
// "1.23457e+06". Values that differ only beyond the sixth digit give the same recorded text.
std::string G(double v) {
  char text[40];
  snprintf(text, sizeof text, "%g", v);
  return text;
}

void Record(const std::string& name, const std::string& args) {
  RecordingEngine::Get().calls.push_back(name + "(" + args + ")");
}

// Keys look like "FcBldgZeroSim_GetWaterVolume:storage0". A missing entry is created as 0, so a
// value that was not set reads 0, and the returned reference lets callers write through it.
double& Value(const std::string& getter, const void* handle) {
  return Structures().values[getter + ":" + HandleName(handle)];
}

// The next handle of a kind: weir0, weir1 ...
template <class T>
T* Next(const std::string& kind) {
  // The count is kept under "count:weir" and the like. The handle takes the old value: the first
  // weir is weir0 and leaves the count at 1.
  double& count = Structures().values["count:" + kind];
  return static_cast<T*>(NamedHandle(kind + std::to_string(int(count++))));
}

// Rows are written a:b, so volumes 0 and 10 with levels 1 and 2.5 give "[0:1 10:2.5]". With n at 0
// neither array is read and the text is "[]".
std::string Table(const float* a, const float* b, int n) {
  std::string text = "[";
  for (int k = 0; k < n; ++k) text += (k ? " " : "") + G(a[k]) + ":" + G(b[k]);
  return text + "]";
}

// Shared path of the three creators. Units are counted per connection whatever their kind, while
// handles are numbered per kind over all connections: a first weir and then a first sluice on
// brconn0 are units 0 and 1, but weir0 and sluice0.
template <class T>
T* Structure(const char* kind, const char* name, Flowcore::CBRConn* q, double at, double from, double to,
             uint8_t flag, int gauge, int* unit) {
  double& units = Value("units", q);
  // Taken before the count goes up, so it is the index FcBRConn_GetUnit accepts for this unit. The
  // pointer may be null when the caller does not want it.
  if (unit) *unit = int(units);
  ++units;
  // G takes a double, so the uint8_t flag is written as a number and not as a character.
  Record(name, HandleName(q) + "," + G(at) + "," + G(from) + "," + G(to) + "," + G(flag) + "," + G(gauge));
  return Next<T>(kind);
}

}  // namespace

// Storages.
FLOWCORE_API WEAK void FcBldgZeroSim_SetWaterVolume(BldgZero::CBldgZeroSim* s, float v) {
  // Stored under the getter's name, so that FcBldgZeroSim_GetWaterVolume finds it for the same
  // handle.
  Value("FcBldgZeroSim_GetWaterVolume", s) = v;
  Record("FcBldgZeroSim_SetWaterVolume", HandleName(s) + "," + G(v));
}
FLOWCORE_API WEAK float FcBldgZeroSim_GetWaterVolume(BldgZero::CBldgZeroSim* s) {
  return float(Value("FcBldgZeroSim_GetWaterVolume", s));
}
// No setter here feeds this; it answers 0 unless a value is put in Structures().values under this
// name and handle.
FLOWCORE_API WEAK float FcBldgZeroSim_GetDischargeOut(BldgZero::CBldgZeroSim* s) {
  return float(Value("FcBldgZeroSim_GetDischargeOut", s));
}
FLOWCORE_API WEAK void FcBldgZeroWaterLevelGauge_SetGroundLevel(BldgZero::CBldgZeroWaterLevelGauge* g, float z) {
  Record("FcBldgZeroWaterLevelGauge_SetGroundLevel", HandleName(g) + "," + G(z));
}
FLOWCORE_API WEAK void FcBldgZeroWaterLevelGauge_SetMaxWaterVolume(BldgZero::CBldgZeroWaterLevelGauge* g, float v) {
  Record("FcBldgZeroWaterLevelGauge_SetMaxWaterVolume", HandleName(g) + "," + G(v));
}
FLOWCORE_API WEAK void FcBldgZeroWaterLevelGauge_SetVolumeWaterLevelTable(BldgZero::CBldgZeroWaterLevelGauge* g,
                                                                          const float* volumes, const float* levels,
                                                                          int count) {
  Record("FcBldgZeroWaterLevelGauge_SetVolumeWaterLevelTable", HandleName(g) + "," + Table(volumes, levels, count));
}

// Structures of storage-river units.
FLOWCORE_API WEAK void FcBldgZeroWeir_SetWidth(BldgZero::CWeir* w, float v) {
  Record("FcBldgZeroWeir_SetWidth", HandleName(w) + "," + G(v));
}
FLOWCORE_API WEAK void FcBldgZeroWeir_SetGroundLevel(BldgZero::CWeir* w, float z) {
  Record("FcBldgZeroWeir_SetGroundLevel", HandleName(w) + "," + G(z));
}
FLOWCORE_API WEAK void FcBldgZeroWeir_SetCoef(BldgZero::CWeir* w, float a, float b, float c) {
  Record("FcBldgZeroWeir_SetCoef", HandleName(w) + "," + G(a) + "," + G(b) + "," + G(c));
}
FLOWCORE_API WEAK void FcBldgZeroSluice_SetWidth(BldgZero::CSluice* w, float v) {
  Record("FcBldgZeroSluice_SetWidth", HandleName(w) + "," + G(v));
}
FLOWCORE_API WEAK void FcBldgZeroSluice_SetHeight(BldgZero::CSluice* w, float h) {
  Record("FcBldgZeroSluice_SetHeight", HandleName(w) + "," + G(h));
}
FLOWCORE_API WEAK void FcBldgZeroSluice_SetGroundLevel(BldgZero::CSluice* w, float z) {
  Record("FcBldgZeroSluice_SetGroundLevel", HandleName(w) + "," + G(z));
}
FLOWCORE_API WEAK void FcBldgZeroSluice_SetCoef(BldgZero::CSluice* w, float a, float b, float c, float d, float e) {
  Record("FcBldgZeroSluice_SetCoef", HandleName(w) + "," + G(a) + "," + G(b) + "," + G(c) + "," + G(d) + "," + G(e));
}
FLOWCORE_API WEAK void FcBldgZeroIntake_SetFixedRate(BldgZero::CIntake* i, float r) {
  Record("FcBldgZeroIntake_SetFixedRate", HandleName(i) + "," + G(r));
}
FLOWCORE_API WEAK void FcBldgZeroIntake_SetFunctionOfUpperDischarge(BldgZero::CIntake* i, const float* k,
                                                                    const float* v, int n) {
  Record("FcBldgZeroIntake_SetFunctionOfUpperDischarge", HandleName(i) + "," + Table(k, v, n));
}
FLOWCORE_API WEAK void FcBldgZeroIntake_SetFunctionOfUpperWaterLevel(BldgZero::CIntake* i, const float* k,
                                                                     const float* v, int n) {
  Record("FcBldgZeroIntake_SetFunctionOfUpperWaterLevel", HandleName(i) + "," + Table(k, v, n));
}
FLOWCORE_API WEAK void FcBldgZeroIntake_SetFunctionOfTime(BldgZero::CIntake* i, const float* k, const float* v, int n) {
  Record("FcBldgZeroIntake_SetFunctionOfTime", HandleName(i) + "," + Table(k, v, n));
}
FLOWCORE_API WEAK void FcBldgZeroIntake_SetWaterLevelOfExceptionalOperation(BldgZero::CIntake* i, float z) {
  Record("FcBldgZeroIntake_SetWaterLevelOfExceptionalOperation", HandleName(i) + "," + G(z));
}

// Storage-river units.
FLOWCORE_API WEAK BldgZero::CWeir* FcBRConn_CreateWeir(Flowcore::CBRConn* q, double at, double from, double to,
                                                       uint8_t flag, int gauge, int* unit) {
  return Structure<BldgZero::CWeir>("weir", "FcBRConn_CreateWeir", q, at, from, to, flag, gauge, unit);
}
FLOWCORE_API WEAK BldgZero::CSluice* FcBRConn_CreateSluice(Flowcore::CBRConn* q, double at, double from, double to,
                                                           uint8_t flag, int gauge, int* unit) {
  return Structure<BldgZero::CSluice>("sluice", "FcBRConn_CreateSluice", q, at, from, to, flag, gauge, unit);
}
FLOWCORE_API WEAK BldgZero::CIntake* FcBRConn_CreateIntake(Flowcore::CBRConn* q, double at, double from, double to,
                                                           uint8_t flag, int gauge, int* unit) {
  return Structure<BldgZero::CIntake>("intake", "FcBRConn_CreateIntake", q, at, from, to, flag, gauge, unit);
}
// Bounded by the units created on this connection, so one without units gives null for every
// index. The same index returns the same handle until the structures are reset.
FLOWCORE_API WEAK Flowcore::CBRConnUnit* FcBRConn_GetUnit(Flowcore::CBRConn* q, int index) {
  if (index < 0 || index >= int(Value("units", q))) return nullptr;
  return static_cast<Flowcore::CBRConnUnit*>(NamedHandle(HandleName(q) + ".unit" + std::to_string(index)));
}
FLOWCORE_API WEAK void FcBRConnUnit_SetRiverIsLower(Flowcore::CBRConnUnit* u, int lower) {
  Record("FcBRConnUnit_SetRiverIsLower", HandleName(u) + "," + G(lower));
}
// A null handle is recorded as 0, one without a name as "?".
FLOWCORE_API WEAK void FcBRConn_SetPriorityThanPRConn(Flowcore::CBRConn* q, Flowcore::CPRConn* p) {
  Record("FcBRConn_SetPriorityThanPRConn", HandleName(q) + "," + HandleName(p));
}
FLOWCORE_API WEAK void FcBRConnUnit_SetPriorityThanPRConn(Flowcore::CBRConnUnit* u, Flowcore::CPRConn* p) {
  Record("FcBRConnUnit_SetPriorityThanPRConn", HandleName(u) + "," + HandleName(p));
}

// The step of an output block.
FLOWCORE_API WEAK double FcCtrl_GetDt(Flowcore::CCtrl*) { return 0.5; }
