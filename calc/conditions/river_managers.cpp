// The river managers (see river_managers.h).
#include "calc/conditions/river_managers.h"

#include "calc/conditions/diffusional_river.h"
#include "calc/conditions/ditch.h"
#include "calc/conditions/falling_river.h"

// The new river is bound to this manager's project and passes to the caller, who becomes its sole
// owner.
std::unique_ptr<CVelCondition> CVelFallingRiverMgr::CreateCondition() {
  return std::make_unique<CVelFallingRiver>(Project());
}

std::unique_ptr<CVelCondition> CVelDiffusionalRiverMgr::CreateCondition() {
  return std::make_unique<CVelDiffusionalRiver>(Project());
}

void CVelDiffusionalRiverMgr::Exchange(CVelXmlContext& ctx) {
  // The base attributes go first, then the one this manager adds.
  CVelRiverMgr::Exchange(ctx);
  auto attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_riverWallLineStyle);
}

std::unique_ptr<CVelCondition> CVelDitchMgr::CreateCondition() { return std::make_unique<CVelDitch>(Project()); }

// The base Exchange is not called, so a base attribute would have to be exchanged here as well.
void CVelDitchMgr::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_defaultLineStyle);
}
