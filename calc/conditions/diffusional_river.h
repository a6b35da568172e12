#pragma once
// The diffusional river (folder "diffusionalRivers", element
// "diffusionalRiver"): the river that carries structures and observations
// along its course as six sub-item lists, and the data with which it takes
// part in watershed delineation (soil layers, walls, conditional inflow).
#include <cstdint>
#include <vector>

#include "calc/conditions/project_links.h"
#include "calc/conditions/river.h"
#include "calc/conditions/river_sub_items.h"
#include "calc/conditions/sub_item_list.h"
#include "calc/conditions/watershed_sink.h"
#include "calc/conditions/water_gauge.h"

// A river wall over a range of river distance; the run reads the bits of
// value 1 and 2 of type separately.
struct CVelRiverWall {
  int32_t type = 0;
  double kpStart = 0;
  double kpEnd = 0;
  friend bool operator==(const CVelRiverWall&, const CVelRiverWall&) = default;
};

// A conditional-inflow rule over a range of river distance.
struct CVelConditionalInflow {
  float precip = 0;  // mm/h
  float rate = 0;
  double kpStart = 0;
  double kpEnd = 0;
  bool catchment = true;
  bool channel = false;
  friend bool operator==(const CVelConditionalInflow&, const CVelConditionalInflow&) = default;
};

class CVelDiffusionalRiver : public CVelSubItemListContainer<CVelRiver>,
                             public IWatershedDelineationSink,
                             public IVelGaugedRiver {
 public:
  explicit CVelDiffusionalRiver(CVelProject* project);

  void Exchange(CVelXmlContext& ctx) override;
  // Builds the sub-item lists, then the river through the run's adapter.
  bool Build(CVelSimulation& sim) override;
  // Another diffusional river.
  bool AcceptUpstream(const CVelBaseRiver& other) const override;
  // A valid flow-end drainage pump takes the place of the downstream join.
  bool HasDownstream() const override;

  const bool* GetDelineationOnlyFlag() const override { return &m_watershedDelineationOnly.value; }
  double GetInitialPrecip() const override { return m_initialPrecip.has ? m_initialPrecip.value : 0; }
  double GetPrecipCorrectionFactor() const override {
    return m_precipCorrectionFactor.has ? m_precipCorrectionFactor.value : -1;
  }
  const std::vector<CVelThreeLayerParams>* GetThreeLayerParams() const override { return &m_threeLayerParams; }
  bool IsDelineationEnabled() const override { return !m_conditionalInflow.value; }

  std::vector<CVelCondition*> WaterGauges() const override;

  CVelOptAttr<double> m_initialPrecip{u"initialPrecip", 0, false};
  CVelOptAttr<double> m_precipCorrectionFactor{u"precipCorrectionFactor", 1.0, false};
  CVelAttr<bool> m_watershedDelineationOnly{u"watershedDelineationOnly", false};
  std::vector<CVelThreeLayerParams> m_threeLayerParams;  // "threeLayerParams"
  std::vector<CVelRiverWall> m_wallData;                 // "wallData"
  CVelAttr<bool> m_riverWallAllowReverseOverFlow{u"riverWallAllowReverseOverFlow", false};
  CVelAttr<CKeloString> m_riverWallLineStyle{u"riverWallLineStyle"};
  CVelAttr<bool> m_conditionalInflow{u"conditionalInflow", false};
  std::vector<CVelConditionalInflow> m_conditionalInflowData;  // "conditionalInflowData"

  CVelWaterGaugeList m_waterGauges;
  CVelRiverBreachList m_riverBreaches;
  CVelDeversoirList m_deversoirs;
  CVelDrainagePumpList m_drainagePumps;
  CVelLateralInflowList m_lateralInflows;
  CVelMovableWeirList m_movableWeirs;
};
