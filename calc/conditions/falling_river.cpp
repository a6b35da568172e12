// The falling river (see falling_river.h).
#include "calc/conditions/falling_river.h"

#include "calc/conditions/coord_lists.h"
#include "calc/conditions/river_adapter_access.h"
#include "calc/run/simulation.h"

void CVelFallingRiver::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_name);
  ExchangeIntAttribute(ctx, attrs, m_riverId);
  ExchangeUIntAttribute(ctx, attrs, m_viewItems);
  ExchangePairTableAttribute(ctx, attrs, m_inflow);
  ExchangePairTableAttribute(ctx, attrs, m_downstreamToeWaterLevel);
  ExchangeBoolAttribute(ctx, attrs, m_closeDownstreamToe);
  ExchangeBoolAttribute(ctx, attrs, m_enableConnectionToDrain);
  ExchangeCoordList2(ctx, m_centerLine.name, m_centerLine.value);
  ExchangeCoordList2(ctx, m_leftLine.name, m_leftLine.value);
  ExchangeCoordList2(ctx, m_rightLine.name, m_rightLine.value);
  ExchangeBoolAttribute(ctx, attrs, m_valid);
  ExchangeStringAttribute(ctx, attrs, m_centerLineStyle);
  ExchangeStringAttribute(ctx, attrs, m_leftLineStyle);
  ExchangeStringAttribute(ctx, attrs, m_rightLineStyle);
  ExchangeStringAttribute(ctx, attrs, m_transverseLineStyle);
  ExchangeTransverseLines(ctx);
  ExchangeDoubleAttribute(ctx, attrs, m_maxTransverseInterval);
  ExchangeFloatAttribute(ctx, attrs, m_depthValidMin);
  ExchangeFloatAttribute(ctx, attrs, m_areaValidMin);
  ExchangeOptionalDoubleAttribute(ctx, attrs, m_flowGraphMin);
  ExchangeOptionalDoubleAttribute(ctx, attrs, m_flowGraphMax);
  ExchangeIntAttribute(ctx, attrs, m_upperRiverId);
  ExchangeDoubleAttribute(ctx, attrs, m_upperRiverDistance);
  ExchangeBoolAttribute(ctx, attrs, m_confluenceIsLeft);
  ExchangeBoolAttribute(ctx, attrs, m_upperRiverIsLeft);
  ExchangeIntAttribute(ctx, attrs, m_mainstreamRiverId);
  ExchangeDoubleAttribute(ctx, attrs, m_mainstreamRiverDistance);
  ExchangeBoolAttribute(ctx, attrs, m_distributaryIsLeft);
  ExchangeBoolAttribute(ctx, attrs, m_mainstreamRiverIsLeft);
  ExchangePairTableAttribute(ctx, attrs, m_distributaryRatio);
  ExchangeOptionalDoubleAttribute(ctx, attrs, m_distributaryLimit);
  ExchangeFloatAttribute(ctx, attrs, m_steadyFlowAlpha);
  ExchangeFloatAttribute(ctx, attrs, m_steadyFlowBeta);
}

bool CVelFallingRiver::Build(CVelSimulation& sim) {
  IVelRiverAdapterFactory* factory = RiverAdapterFactory(sim, *this);
  return factory && factory->CreateFallingRiver(sim, *this);
}

bool CVelFallingRiver::AcceptUpstream(const CVelBaseRiver& other) const {
  return &other != this && dynamic_cast<const CVelFallingRiver*>(&other) != nullptr;
}
