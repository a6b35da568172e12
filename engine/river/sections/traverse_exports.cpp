// Exported functions that act on a river cross section.

#include "Flowcore.h"
#include "traverse.h"

using RiverOne::CRiverTraverse;
using RiverOne::CRiverTraverseArbitrary;

namespace {

CRiverTraverse* AsSection(FcRiverTraverse* handle) {
  return reinterpret_cast<CRiverTraverse*>(handle);
}

}  // namespace

FLOWCORE_API bool FcRiverTraverse_IsValidShape(const float* points, int numFloats, int leveeIndex1,
                                               int leveeIndex2, int* errorBits, int* badStep) {
  const RiverOne::ShapeCheck r =
      CRiverTraverseArbitrary::IsValidShape(points, numFloats, leveeIndex1, leveeIndex2);
  if (errorBits) *errorBits = r.errorBits;
  if (badStep) *badStep = r.badStep;
  return r.valid;
}

FLOWCORE_API void FcRiverTraverse_SetMode(FcRiverTraverse* section, int mode) {
  AsSection(section)->SetMode(mode);
}

FLOWCORE_API void FcRiverTraverse_SetSideOverFlowCoef(FcRiverTraverse* section, float coefficient,
                                                      float angleDegrees) {
  AsSection(section)->SetSideOverFlowCoef(coefficient, angleDegrees * 0.017453292f);
}

FLOWCORE_API void FcRiverTraverse_SetHqTableCoef(FcRiverTraverse* section, float a, float b,
                                                 float dischargeFrom, float dischargeTo) {
  AsSection(section)->SetHqTableCoef(a, b, dischargeFrom, dischargeTo);
}

FLOWCORE_API void FcRiverTraverse_RegisterHqTable(FcRiverTraverse* section, float* levels,
                                                  float* discharges, int count) {
  AsSection(section)->RegisterHqTable(levels, discharges, count);
}

FLOWCORE_API int FcRiverTraverse_EnableBackwardCompatibleLeveeIndexes(FcRiverTraverse* section,
                                                                      uint8_t flag) {
  CRiverTraverse* s = AsSection(section);
  const int type = s->GetType();
  if (type == 1) static_cast<CRiverTraverseArbitrary*>(s)->SetBackwardCompatibleLeveeIndexes(flag);
  return type;
}
