/*
 * Each manager ties an element name, fixed in its constructor, to a CreateCondition that makes the
 * one condition type it holds. Exchange moves a manager's own attributes; the falling-river
 * manager adds none and inherits it. The diffusional manager also implements
 * IVelGaugedRiverManager, so code that knows only that interface can work with it.
 */
#pragma once
// The three river managers of the conditions folder: "rivers",
// "diffusionalRivers" and "ditches".
#include <memory>

#include "calc/conditions/project_links.h"
#include "calc/conditions/river_base.h"

class CVelFallingRiverMgr : public CVelRiverMgr {
 public:
  explicit CVelFallingRiverMgr(CVelProject* project) : CVelRiverMgr(u"rivers", project) {}
  std::unique_ptr<CVelCondition> CreateCondition() override;
};

class CVelDiffusionalRiverMgr : public CVelRiverMgr, public IVelGaugedRiverManager {
 public:
  explicit CVelDiffusionalRiverMgr(CVelProject* project) : CVelRiverMgr(u"diffusionalRivers", project) {}
  std::unique_ptr<CVelCondition> CreateCondition() override;
  void Exchange(CVelXmlContext& ctx) override;

  CVelAttr<CKeloString> m_riverWallLineStyle{u"riverWallLineStyle"};
};

class CVelDitchMgr : public CVelBaseRiverMgr {
 public:
  explicit CVelDitchMgr(CVelProject* project) : CVelBaseRiverMgr(u"ditches", project) {}
  std::unique_ptr<CVelCondition> CreateCondition() override;
  void Exchange(CVelXmlContext& ctx) override;

  CVelAttr<CKeloString> m_defaultLineStyle{u"defaultLineStyle"};
};
