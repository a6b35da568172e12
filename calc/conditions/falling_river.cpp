// The falling river (see falling_river.h).
#include "calc/conditions/falling_river.h"

#include "calc/conditions/coord_lists.h"
#include "calc/conditions/river_adapter_access.h"
#include "calc/run/model/simulation.h"

// The same calls serve loading and saving, with the context deciding the direction, so a new
// attribute needs just one line here. The line and section attributes are handled by shared
// helpers, and the river's own follow.
void CVelFallingRiver::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeLineAttributes(ctx, attrs);
  ExchangeSectionAttributes(ctx, attrs);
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
  // The test for a factory comes first, so a run that offers none makes Build fail without a call
  // through a null pointer.
  return factory && factory->CreateFallingRiver(sim, *this);
}

bool CVelFallingRiver::AcceptUpstream(const CVelBaseRiver& other) const {
  // The address test keeps a river from being its own upstream. The cast goes by the object's real
  // type, so classes derived from this one are accepted as well.
  return &other != this && dynamic_cast<const CVelFallingRiver*>(&other) != nullptr;
}
