#pragma once
// Precipitation areas: a polygon with one intensity series. Rain falls on the
// plane cells of the polygon, or, when the area uses watershed delineation,
// the area serves the run's catchments as a precipitation handler.
#include <memory>

#include "calc/conditions/plane_series.h"
#include "calc/conditions/poly_conditions.h"
#include "calc/conditions/watershed_source.h"
#include "calc/geometry/mesh_cells.h"
#include "calc/run/model/precip_handler.h"

class CVelPrecip : public CVelPolyLine, public IVelPrecipHandler {
 public:
  explicit CVelPrecip(CVelProject* project) : CVelPolyLine(u"precip", project) {}

  void Exchange(CVelXmlContext& ctx) override;
  bool Prepare(CVelSimulation& sim) override;
  bool Build(CVelSimulation& sim) override;
  void Appear(CVelSimulation& sim) override;
  void Disappear(CVelSimulation& sim) override;
  void ApplyInputs(CVelSimulation& sim, double seconds) override;

  // The handler: one index (0) over the whole polygon.
  int32_t Contains(const Kelo::latlon& p) const override;
  float GetRate(int32_t) const override { return m_rate; }
  double GetRateTime(double t) const override { return t; }
  // In force between Appear and Disappear.
  bool IsActive() const override { return m_active; }
  void EnumerateArea(IVelAreaSink& sink) const override;
  void OnRainfallData(CVelSimulation&) override {}
  double Area() const override { return m_area; }
  double AreaRate() const override { return double(m_rate) / 3600000.0 * m_area; }
  std::u16string SourceName() const override;

  CVelAttr<CVelPairTable> m_precip{u"precip"};  // mm/h
  CVelAttr<bool> m_watershedDelineation{u"watershedDelineation", false};

 private:
  VelCellList m_cells;
  uint64_t m_cellsStamp = 0;  // renewed whenever m_cells changes
  CVelSeriesReader m_reader{m_precip.value};
  float m_rate = 0;
  double m_area = 0;  // m2 of the plane cells of the polygon
};

class CVelPrecipMgr : public CVelPolyLineMgr, public IWatershedDelineationSource {
 public:
  explicit CVelPrecipMgr(CVelProject* project) : CVelPolyLineMgr(u"precips", project) {}
  std::unique_ptr<CVelCondition> CreateCondition() override { return std::make_unique<CVelPrecip>(Project()); }
  bool UsesWatershedDelineation() const override;
};
