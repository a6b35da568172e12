// Exported functions that act on a river cross section.

#include "Flowcore.h"
#include "traverse.h"

using RiverOne::CRiverTraverse;
using RiverOne::CRiverTraverseArbitrary;

// Forwards exported calls to a river cross section, adapting little more than the way arguments
// and results travel. The shape check needs no section and splits its result struct into a return
// value and two optional outputs, either of which may be null. The other functions call through
// the section pointer at once, so it must not be null.
FLOWCORE_API bool FcRiverTraverse_IsValidShape(const float* points, int numFloats, int leveeIndex1,
                                               int leveeIndex2, int* errorBits, int* badStep) {
  const RiverOne::ShapeCheck r =
      CRiverTraverseArbitrary::IsValidShape(points, numFloats, leveeIndex1, leveeIndex2);
  if (errorBits) *errorBits = r.errorBits;
  if (badStep) *badStep = r.badStep;
  return r.valid;
}

FLOWCORE_API void FcRiverTraverse_SetMode(CRiverTraverse* section, int mode) {
  section->SetMode(mode);
}

FLOWCORE_API void FcRiverTraverse_SetSideOverFlowCoef(CRiverTraverse* section, float coefficient,
                                                      float angleDegrees) {
  // The factor is pi / 180, so 90 degrees is passed on as about 1.5708 radians.
  section->SetSideOverFlowCoef(coefficient, angleDegrees * 0.017453292f);
}

FLOWCORE_API void FcRiverTraverse_SetHqTableCoef(CRiverTraverse* section, float a, float b,
                                                 float dischargeFrom, float dischargeTo) {
  section->SetHqTableCoef(a, b, dischargeFrom, dischargeTo);
}

FLOWCORE_API void FcRiverTraverse_RegisterHqTable(CRiverTraverse* section, float* levels,
                                                  float* discharges, int count) {
  section->RegisterHqTable(levels, discharges, count);
}

FLOWCORE_API int FcRiverTraverse_EnableBackwardCompatibleLeveeIndexes(CRiverTraverse* section,
                                                                      uint8_t flag) {
  const int type = section->GetType();
  // A circle also derives from CRiverTraverseArbitrary but reports type 2, so it is skipped here.
  // The type is returned either way, which tells the caller whether the flag was passed on.
  if (type == 1)
    static_cast<CRiverTraverseArbitrary*>(section)->SetBackwardCompatibleLeveeIndexes(flag);
  return type;
}
