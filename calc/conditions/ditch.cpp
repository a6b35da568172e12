// The ditch (see ditch.h).
#include "calc/conditions/ditch.h"

#include "calc/conditions/coord_lists.h"
#include "calc/conditions/river_adapter_access.h"
#include "calc/run/model/simulation.h"

// Saves and loads a ditch and builds it for the run. Unlike the diffusional river it has no
// sub-item lists, so building goes straight to the factory's adapter, and the simulation receives
// that adapter only after its river has been created.
CVelDitch::CVelDitch(CVelProject* project) : CVelBaseRiver(u"ditch", project) {
  // Inherited members, so the ditch's own starting values are set here, after the base has been
  // constructed.
  m_maxTransverseInterval = 1.0;
  m_closeDownstreamToe = true;
}

void CVelDitch::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_name);
  ExchangeIntAttribute(ctx, attrs, m_riverId);
  ExchangePairTableAttribute(ctx, attrs, m_inflow);
  // The checks look at the table's contents and so must follow its exchange. The toe water level
  // below gets the time check only; negative levels are not refused.
  RefuseBackwardTimes(ctx, attrs, m_inflow);
  RefuseNegativeTableValues(ctx, attrs, m_inflow, u"holds a negative inflow");
  ExchangePairTableAttribute(ctx, attrs, m_downstreamToeWaterLevel);
  RefuseBackwardTimes(ctx, attrs, m_downstreamToeWaterLevel);
  ExchangeBoolAttribute(ctx, attrs, m_closeDownstreamToe);
  ExchangeBoolAttribute(ctx, attrs, m_enableConnectionToDrain);
  ExchangeDoubleAttribute(ctx, attrs, m_maxTransverseInterval);
  ExchangeOptionalDoubleAttribute(ctx, attrs, m_flowGraphMin);
  ExchangeOptionalDoubleAttribute(ctx, attrs, m_flowGraphMax);
  ExchangeFloatAttribute(ctx, attrs, m_depthValidMin);
  ExchangeFloatAttribute(ctx, attrs, m_areaValidMin);
  ExchangeBoolAttribute(ctx, attrs, m_onewayRtoP);
  ExchangeIntAttribute(ctx, attrs, m_prConnExpressionOfRiverLine);
  ExchangeBoolAttribute(ctx, attrs, m_valid);
  ExchangeStringAttribute(ctx, attrs, m_lineStyle);
  ExchangeDoubleAttribute(ctx, attrs, m_roughness);
  ExchangeIntAttribute(ctx, attrs, m_shapeType);
  // All three sizes are exchanged whatever the shape type, though GetDownstreamEnd uses the
  // diameter for a nonzero type and the width for 0.
  ExchangeDoubleAttribute(ctx, attrs, m_diameter);
  ExchangeDoubleAttribute(ctx, attrs, m_width);
  ExchangeDoubleAttribute(ctx, attrs, m_height);
  ExchangeCoordList3(ctx, m_line.name, m_line.value);
  ExchangeIntAttribute(ctx, attrs, m_upperRiverId);
  ExchangeDoubleAttribute(ctx, attrs, m_upperRiverDistance);
  ExchangeBoolAttribute(ctx, attrs, m_confluenceIsLeft);
  ExchangeBoolAttribute(ctx, attrs, m_upperRiverIsLeft);
  ExchangeOptionalDoubleAttribute(ctx, attrs, m_initialPrecip);
  ExchangeOptionalDoubleAttribute(ctx, attrs, m_precipCorrectionFactor);
}

bool CVelDitch::Build(CVelSimulation& sim) {
  IVelRiverAdapterFactory* factory = RiverAdapterFactory(sim, *this);
  if (!factory) return false;
  std::unique_ptr<IVelRiverAdapter> adapter = factory->MakeDitch(*this);
  // On failure the adapter is freed and the simulation's list stays as it was.
  if (!adapter || !adapter->CreateRiver(sim)) return false;
  sim.rivers.adapters.push_back(std::move(adapter));
  return true;
}
