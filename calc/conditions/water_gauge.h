#pragma once
// Water gauges: observation points on a diffusional river. A gauge feeds its
// readings to the river's data assimilation, and its map position serves as
// a rain-gauge point of the run.
#include <cfloat>
#include <cstdint>
#include <vector>

#include "calc/conditions/condition.h"
#include "calc/conditions/project_links.h"
#include "calc/conditions/sub_item_list.h"
#include "calc/conditions/time_series.h"

class CVelRiver;
class IVelRiverAdapter;

// One rainfall sample at a gauge: the time the rate belongs to (kernel time,
// ms), the rate (mm/h) and the seconds since the previous sample (0 as the
// run records them).
struct VelRainSample {
  int64_t time = 0;
  float rate = 0;
  int32_t interval = 0;
  bool operator==(const VelRainSample&) const = default;
};

class CVelWaterGauge : public CVelCondition, public IVelObservedGauge {
 public:
  explicit CVelWaterGauge(CVelProject* project) : CVelCondition(u"waterGauge", project) {}

  Kelo::latlon_range GetRange() const override;
  void Exchange(CVelXmlContext& ctx) override;
  // Sorts the readings and puts the cursor on the first.
  void Appear(CVelSimulation& sim) override;
  // Sends the reading that follows the time t to the river's assimilation.
  void ApplyInputs(CVelSimulation& sim, double t) override;

  void SetOwner(CVelRiver* owner) { m_owner = owner; }
  CVelRiver* Owner() const { return m_owner; }
  // Set by the adapter that registers the gauge with its river's assimilation.
  void Register(IVelRiverAdapter* adapter, int32_t pointIndex, double bedElevation) {
    m_adapter = adapter;
    m_pointIndex = pointIndex;
    m_bedElevation = bedElevation;
  }
  IVelRiverAdapter* Adapter() const { return m_adapter; }
  int32_t PointIndex() const { return m_pointIndex; }
  double BedElevation() const { return m_bedElevation; }

  const CKeloString& StationCode() const override { return m_stationCode.value; }
  const CKeloString& PointCode() const override { return m_pointCode.value; }
  CVelPairTable& ObservedValues() override { return m_observedValue.value; }

  CVelAttr<double> m_distance{u"distance", 0};
  CVelAttr<double> m_baseElevation{u"baseElevation", 0};
  CVelAttr<bool> m_waterGaugeType{u"waterGaugeType", false};  // readings are depths above the bed
  CVelAttr<CVelPairTable> m_observedValue{u"observedValue"};
  CVelAttr<CVelPairTable> m_hqTable{u"HQTable"};
  CVelAttr<CVelFiveDoubles> m_alertLevel{u"alertLevel", {-9999, -9999, -9999, -9999, -9999}};
  CVelAttr<CKeloString> m_stationCode{u"stationCode"};
  CVelAttr<CKeloString> m_pointCode{u"pointCode"};
  CVelAttr<CKeloString> m_color{u"color"};
  CVelAttr<CKeloString> m_textColor{u"textColor"};
  CVelAttr<CKeloString> m_textFrameColor{u"textFrameColor"};

  // Kept by the run for its exchange files.
  float m_runValue = FLT_MAX;
  std::vector<float> m_results;
  // The rainfall at the gauge's point, in time order.
  std::vector<VelRainSample> m_rainSamples;

 private:
  CVelRiver* m_owner = nullptr;
  CVelSeriesReader m_reader{m_observedValue.value};
  IVelRiverAdapter* m_adapter = nullptr;  // not owned; null until registered
  int32_t m_pointIndex = -1;
  double m_bedElevation = 0;
};

class CVelWaterGaugeList : public CVelSubItemListOf<CVelWaterGauge, CVelRiver> {
 public:
  CVelWaterGaugeList(CVelRiver* owner);

  // Builds the valid gauges, then places every gauge on the river as a rain
  // gauge of the run (a gauge that cannot be placed is logged and left out).
  bool Build(CVelSimulation& sim) override;
};
