// Water gauges (see water_gauge.h).
#include "calc/conditions/water_gauge.h"

#include <memory>

#include "calc/conditions/river.h"
#include "calc/run/model/simulation.h"
#include "calc/run/services/calc_log.h"
#include "calc/run/services/messages.h"

Kelo::latlon_range CVelWaterGauge::GetRange() const {
  Kelo::latlon_range r;
  r.invalidate();
  return r;
}

// The context's storing flag sets the direction, so this one list serves both loading and saving;
// a field left out here would be neither written nor read back.
void CVelWaterGauge::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_name);
  ExchangeDoubleAttribute(ctx, attrs, m_distance);
  ExchangeDoubleAttribute(ctx, attrs, m_baseElevation);
  ExchangeBoolAttribute(ctx, attrs, m_waterGaugeType);
  ExchangePairTableAttribute(ctx, attrs, m_observedValue);
  ExchangePairTableAttribute(ctx, attrs, m_hqTable);
  ExchangeFiveDoublesAttribute(ctx, attrs, m_alertLevel);
  ExchangeBoolAttribute(ctx, attrs, m_valid);
  ExchangeStringAttribute(ctx, attrs, m_stationCode);
  ExchangeStringAttribute(ctx, attrs, m_pointCode);
  ExchangeStringAttribute(ctx, attrs, m_color);
  ExchangeStringAttribute(ctx, attrs, m_textColor);
  ExchangeStringAttribute(ctx, attrs, m_textFrameColor);
}

void CVelWaterGauge::Appear(CVelSimulation&) { RewindTimeSeries(m_reader); }

// The cursor only moves forward, past the rows whose time is not after t, so Appear has to rewind
// it first and t must not run backwards. The row sent is the next one: with times 0, 10 and 20, t
// = 10 sends the row of 20, and t = 25 sends the last row again. Before the first time, or with an
// empty table, nothing is sent.
void CVelWaterGauge::ApplyInputs(CVelSimulation&, double t) {
  if (!m_adapter) return;
  const CVelPairTable& rows = m_observedValue.value;
  const float now = float(t);
  while (m_reader.cursor < rows.size() && !(rows[m_reader.cursor].first > now)) ++m_reader.cursor;
  if (m_reader.cursor == 0) return;  // no reading at or before t
  const float reading = m_reader.cursor < rows.size() ? rows[m_reader.cursor].second : rows.back().second;
  // With base elevation 12, bed 10 and reading 1.5, the observation is 3.5 when the flag is set
  // and 13.5 when it is not.
  const double base = m_waterGaugeType.value ? m_baseElevation.value - m_bedElevation : m_baseElevation.value;
  const float observation = float(base) + reading;
  if (RiverOne::CAssim* assim = m_adapter->Assimilation())
    FcRiverAssim_UpdateObservation(assim, m_pointIndex, observation);
}

CVelWaterGaugeList::CVelWaterGaugeList(CVelRiver* owner)
    : CVelSubItemListOf<CVelWaterGauge, CVelRiver>(u"waterGauges", owner) {}

bool CVelWaterGaugeList::Build(CVelSimulation& sim) {
  if (!CVelSubItemListOf<CVelWaterGauge, CVelRiver>::Build(sim)) return false;
  for (CVelCondition* item : *this) {
    auto* gauge = static_cast<CVelWaterGauge*>(item);
    const CVelRiver* river = gauge->Owner();
    std::unique_ptr<Projection::IProjection> local;
    // A type 1 projection of the run is matched by a latitude-longitude one on the same origin;
    // otherwise UTM is centred on the river's own range, which needs a river. With neither, local
    // stays null and the gauge is only logged.
    if (sim.projection && sim.projection->GetType() == 1)
      local = std::make_unique<Projection::CLatLon>(sim.projection->GetOrigin());
    else if (river)
      local = std::make_unique<Projection::CUtm>(river->GetRange().center());
    Kelo::latlon position;
    if (river && local && river->GetPositionAtDistance(*local, gauge->m_distance.value, position))
      sim.AddRainGauge(gauge, position);
    else
      PrintLog(Kelo::syslog_warning, u"%s\n",
               VelMessageText(VelMsg::getWaterGaugeLocationFailed, gauge->m_name.value.GetString()).GetString());
  }
  return true;
}
