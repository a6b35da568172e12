#pragma once
// The ditch (folder "ditches", element "ditch"): a drain channel along one
// line with elevations and a fixed section (width and height, or a circular
// pipe). It is never linked to or from another river.
#include "calc/conditions/river_base.h"
#include "calc/conditions/watershed_sink.h"
#include "kernel/geo/latlon_line.h"

class CVelDitch : public CVelBaseRiver, public IWatershedDelineationSink {
 public:
  explicit CVelDitch(CVelProject* project);

  Kelo::latlon_range GetRange() const override { return m_line.value.get_bounds(); }
  void Exchange(CVelXmlContext& ctx) override;
  // Builds the engine river through the run's ditch adapter.
  bool Build(CVelSimulation& sim) override;
  // The pipe's diameter, or the section's width.
  double GetDownstreamEnd() const override { return m_shapeType.value != 0 ? m_diameter.value : m_width.value; }

  const bool* GetDelineationOnlyFlag() const override { return &m_delineationOnly; }
  double GetInitialPrecip() const override { return m_initialPrecip.has ? m_initialPrecip.value : 0; }
  double GetPrecipCorrectionFactor() const override {
    return m_precipCorrectionFactor.has ? m_precipCorrectionFactor.value : -1;
  }
  const std::vector<CVelThreeLayerParams>* GetThreeLayerParams() const override { return nullptr; }
  bool IsDelineationEnabled() const override { return true; }

  CVelAttr<Kelo::latlonalt_line_t> m_line{u"line"};
  CVelAttr<CKeloString> m_lineStyle{u"lineStyle"};
  CVelAttr<CVelPairTable> m_inflow{u"inflow"};
  CVelAttr<double> m_roughness{u"roughness", 0};
  CVelAttr<int32_t> m_shapeType{u"shapeType", 0};  // 0 width and height, else a pipe
  CVelAttr<double> m_diameter{u"diameter", 0};
  CVelAttr<double> m_width{u"width", 0};
  CVelAttr<double> m_height{u"height", 0};
  CVelOptAttr<double> m_initialPrecip{u"initialPrecip", 0, false};
  CVelOptAttr<double> m_precipCorrectionFactor{u"precipCorrectionFactor", 1.0, false};

 private:
  bool m_delineationOnly = false;  // a ditch never serves delineation only
};
