// The river base and the river managers (see river_base.h).
#include "calc/conditions/river_base.h"

#include "calc/conditions/project.h"

CVelBaseRiver::CVelBaseRiver(const char16_t* elementName, CVelProject* project)
    : CVelCondition(elementName, project) {}

bool CVelBaseRiver::AcceptUpstream(const CVelBaseRiver&) const { return false; }

namespace {

// The first river of the id in manager and list order decides: a later river
// with the same id is never considered.
CVelBaseRiver* FindLink(const CVelBaseRiver& self, int32_t id, const std::vector<CVelConditionMgr*>& managers) {
  if (id == -1) return nullptr;
  for (CVelConditionMgr* manager : managers) {
    for (CVelCondition* condition : manager->Children()) {
      auto* river = dynamic_cast<CVelBaseRiver*>(condition);
      if (!river || river->m_riverId.value != id) continue;
      return river->IsValid() && river->AcceptUpstream(self) ? river : nullptr;
    }
  }
  return nullptr;
}

}  // namespace

void CVelBaseRiver::LinkDownstream(const std::vector<CVelConditionMgr*>& riverManagers) {
  if (m_upperRiverId.value != -1) m_downstream = FindLink(*this, m_upperRiverId.value, riverManagers);
  if (m_mainstreamRiverId.value != -1) m_mainstream = FindLink(*this, m_mainstreamRiverId.value, riverManagers);
}

CVelBaseRiverMgr::CVelBaseRiverMgr(const char16_t* elementName, CVelProject* project)
    : CVelConditionMgr(elementName, project) {
  if (project) project->RegisterRiverManager(this);
}

void CVelRiverMgr::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_centerLineStyle);
  ExchangeStringAttribute(ctx, attrs, m_leftLineStyle);
  ExchangeStringAttribute(ctx, attrs, m_rightLineStyle);
  ExchangeStringAttribute(ctx, attrs, m_transverseLineStyle);
}
