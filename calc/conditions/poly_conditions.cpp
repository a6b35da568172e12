// Bases of line and area conditions (see poly_conditions.h).
#include "calc/conditions/poly_conditions.h"

void CVelPolyLineMgr::Exchange(CVelXmlContext& ctx) {
  Kelo::dom::attribute_map attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_defaultLineStyle);
}

// Exchanges the line style itself instead of calling the base version, so an attribute added to
// CVelPolyLineMgr::Exchange must be added here too.
void CVelPolygonMgr::Exchange(CVelXmlContext& ctx) {
  Kelo::dom::attribute_map attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_defaultLineStyle);
  ExchangeStringAttribute(ctx, attrs, m_defaultFillStyle);
}
