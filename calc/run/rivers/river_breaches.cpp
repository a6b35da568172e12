// Levee breaches (see river_breaches.h).
#include "calc/run/rivers/river_breaches.h"

#include "calc/run/rivers/series_helpers.h"

namespace {

// The count handed over is in rows, not floats: three rows are six floats and a count of 3.
void SetSeries(void (*set)(LeveeOne::CBreach*, const float*, int), LeveeOne::CBreach* b, const CVelPairTable& rows) {
  CVelPairTable pairs;
  MakeSeriesPairs(rows, pairs);
  set(b, reinterpret_cast<const float*>(pairs.data()), int(pairs.size()));
}

}  // namespace

// The records follow the list order but leave out invalid and refused items, so a record's index
// need not match the item's index in the list.
std::vector<BreachRecord> AddBreaches(Flowcore::CCtrl* ctrl, Flowcore::CPRConn* planeRiver,
                                      const CVelRiverBreachList& breaches) {
  std::vector<BreachRecord> records;
  if (!planeRiver) return records;
  LeveeOne::CLeveeOneSim* models[2] = {nullptr, nullptr};
  for (const CVelCondition* item : breaches) {
    if (!item->IsValid()) continue;
    const auto& breach = static_cast<const CVelRiverBreach&>(*item);
    const int side = breach.m_direction.value ? 1 : 0;
    if (!models[side]) models[side] = FcRiver_CreateLeveeOneSim(ctrl, planeRiver, side);
    if (!models[side]) continue;  // the connection has no river
    // The engine position is the negated distance: a breach at distance 400 is added at -400.
    LeveeOne::CBreach* b = FcLeveeOneSim_AddBreach(models[side], -breach.m_distance.value);
    if (!b) continue;
    // The engine works out the flag for this breach, and the result is written back as its
    // setting.
    FcLeveeOneBreach_SetPwriEqIsConfluenceZone(b, FcLeveeOneBreach_CalcPwriEqIsConfluenceZone(b) ? 1 : 0);
    SetSeries(FcLeveeOneBreach_SetBreachLengthTs, b, breach.m_length.value);
    FcLeveeOneBreach_SetBreachingRiverWlev(b, float(breach.m_wlev.value));
    // The condition stores the opposite of the engine's flag, so a true m_notOneway gives 0;
    // m_reverseBreach is turned round in the same way.
    FcLeveeOneBreach_SetOnewayRToP(b, breach.m_notOneway.value ? 0 : 1);
    FcLeveeOneBreach_SetBreachingOnewayRToP(b, breach.m_reverseBreach.value ? 0 : 1);
    SetSeries(FcLeveeOneBreach_SetBreachedLeveeGlevTs, b, breach.m_leveeGlev.value);
    // An unset theta is passed as -1, while alpha is passed as it stands.
    FcLeveeOneBreach_SetSideOverFlowCoef(
        b, float(breach.m_dischargeCoefAlpha.value),
        breach.m_dischargeCoefTheta.has ? float(breach.m_dischargeCoefTheta.value) : -1.0f);
    if (breach.m_planeGlev.has) FcLeveeOneBreach_SetPlaneGlev(b, float(breach.m_planeGlev.value));
    records.push_back({b, breach.m_distance.value, uint8_t(side)});
  }
  // A model whose breaches were all refused is still configured and attached; a bank that never
  // got a model is skipped.
  for (LeveeOne::CLeveeOneSim* model : models) {
    if (!model) continue;
    FcLeveeOneSim_Configurate(model);
    FcPRConn_AddLeveeOneSim(planeRiver, model);
    FcPRConn_ConfigurateWithLeveeOneSim(planeRiver, model);
  }
  return records;
}
