#pragma once
// Analysis domains: polygons that limit where the channel network analyses
// the terrain. Building one hands its plane outline to the simulation.
#include <memory>

#include "calc/conditions/poly_conditions.h"

class CVelAnalysisDomain : public CVelPolyLine {
 public:
  explicit CVelAnalysisDomain(CVelProject* project) : CVelPolyLine(u"analysisDomain", project) {}

  void Exchange(CVelXmlContext& ctx) override;
  // false with fewer than three vertices.
  bool Build(CVelSimulation& sim) override;
};

class CVelAnalysisDomainMgr : public CVelPolyLineMgr {
 public:
  explicit CVelAnalysisDomainMgr(CVelProject* project) : CVelPolyLineMgr(u"analysisDomains", project) {}

  std::unique_ptr<CVelCondition> CreateCondition() override {
    return std::make_unique<CVelAnalysisDomain>(Project());
  }
};
