#pragma once
// Fills: raised lines such as road or railway banks. A narrow fill becomes a
// wall along its crest line; a wide one raises the ground of the cells under
// its foot to the crest height. Fills act only when built.
#include <memory>

#include "calc/conditions/coord_lists.h"
#include "calc/conditions/poly_conditions.h"

class CVelFill : public CVelCondition {
 public:
  explicit CVelFill(CVelProject* project) : CVelCondition(u"fill", project) {}

  Kelo::latlon_range GetRange() const override;
  bool Build(CVelSimulation& sim) override;
  void Exchange(CVelXmlContext& ctx) override;

  // Latitude, longitude, crest height and a value the calculation keeps only.
  CVelAttr<CVelLatLonValuesLine> m_line{u"line"};
  CVelAttr<double> m_upperWidth{u"upperWidth", 0};
  CVelAttr<double> m_lowerWidth{u"lowerWidth", 0};
  CVelAttr<CKeloString> m_lineStyle{u"lineStyle"};
  CVelAttr<bool> m_display3d{u"display3d", false};
};

class CVelFillMgr : public CVelConditionMgr {
 public:
  explicit CVelFillMgr(CVelProject* project) : CVelConditionMgr(u"fills", project) {}
  std::unique_ptr<CVelCondition> CreateCondition() override { return std::make_unique<CVelFill>(Project()); }
  void Exchange(CVelXmlContext& ctx) override;

  CVelAttr<double> m_defaultHeight{u"defaultHeight", 5.0};
  CVelAttr<CKeloString> m_defaultLineStyle{u"defaultLineStyle"};
};
