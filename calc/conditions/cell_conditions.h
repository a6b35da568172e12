/*
 * Declares four kinds of plane condition and, for each, a manager that makes its items. A
 * manager's CreateCondition supplies a blank item, Exchange fills it from the project element, and
 * Build sets it up against the simulation. After that the timeline drives it: Appear once, then
 * ResetInputs and ApplyInputs on each step while it is active, then Disappear. The types with a
 * time series pair a stored table with a private reader over it, and keep the cells or boundaries
 * they work on as private state.
 */
#pragma once
// Conditions that act on cells of the plane directly: columns (an initial
// depth over an area), swamps (an inflow along a line), sewerage lines
// (drainage along a line) and water depths (fixed-level cells along a line).
#include <memory>
#include <vector>

#include "calc/conditions/plane_series.h"
#include "calc/conditions/poly_conditions.h"
#include "calc/geometry/mesh_cells.h"
#include "kernel/geo/latlon_line.h"

// Declares Appear but no Disappear, ResetInputs or ApplyInputs of its own, unlike the other types
// here: a column has a single height and no table to follow over time.
class CVelColumn : public CVelPolyLine {
 public:
  explicit CVelColumn(CVelProject* project) : CVelPolyLine(u"column", project) {}

  void Exchange(CVelXmlContext& ctx) override;
  bool Build(CVelSimulation& sim) override;
  void Appear(CVelSimulation& sim) override;

  CVelAttr<float> m_height{u"height", 0};
};

class CVelSwamp : public CVelPolyLine {
 public:
  explicit CVelSwamp(CVelProject* project) : CVelPolyLine(u"swamp", project) {}

  void Exchange(CVelXmlContext& ctx) override;
  bool Build(CVelSimulation& sim) override;
  void Appear(CVelSimulation& sim) override;
  void Disappear(CVelSimulation& sim) override;
  void ResetInputs(CVelSimulation& sim) override;
  void ApplyInputs(CVelSimulation& sim, double seconds) override;

  CVelAttr<CVelPairTable> m_flowRate{u"flowRate"};  // m3/s

 private:
  VelCellList m_cells;
  // Must stay declared after m_flowRate: members are initialised in declaration order, and this
  // initializer uses the table's value.
  CVelSeriesReader m_reader{m_flowRate.value};
};

// Derives from CVelCondition directly because its line carries altitudes, so it declares its own
// line, line style and range where the other types build on CVelPolyLine.
class CVelSewerage : public CVelCondition {
 public:
  explicit CVelSewerage(CVelProject* project) : CVelCondition(u"sewerage", project) {}

  Kelo::latlon_range GetRange() const override { return m_line.value.get_bounds(); }
  void Exchange(CVelXmlContext& ctx) override;
  bool Build(CVelSimulation& sim) override;
  void Appear(CVelSimulation& sim) override;
  void Disappear(CVelSimulation& sim) override;
  void ResetInputs(CVelSimulation& sim) override;
  void ApplyInputs(CVelSimulation& sim, double seconds) override;

  CVelAttr<Kelo::latlonalt_line_t> m_line{u"line"};
  // Same attribute name as the swamp's table but another unit, so rows cannot be moved between the
  // two types unconverted.
  CVelAttr<CVelPairTable> m_flowRate{u"flowRate"};  // mm/h
  CVelAttr<CKeloString> m_lineStyle{u"lineStyle"};
  CVelAttr<bool> m_display3d{u"display3d", false};
  CVelAttr<double> m_diameter{u"diameter", 0};

 private:
  VelCellList m_cells;
  CVelSeriesReader m_reader{m_flowRate.value};
};

class CVelWaterDepth : public CVelPolyLine {
 public:
  explicit CVelWaterDepth(CVelProject* project) : CVelPolyLine(u"waterDepth", project) {}

  void Exchange(CVelXmlContext& ctx) override;
  bool Build(CVelSimulation& sim) override;
  void Appear(CVelSimulation& sim) override;
  void Disappear(CVelSimulation& sim) override;
  void ApplyInputs(CVelSimulation& sim, double seconds) override;

  CVelAttr<CVelPairTable> m_waterDepth{u"waterDepth"};  // metres above the ground

 private:
  struct Boundary {
    int32_t index;
    float elevation;
  };
  std::vector<Boundary> m_boundaries;
  CVelSeriesReader m_reader{m_waterDepth.value};
  CVelSampleFeed m_feed;
  bool m_firstSample = true;
};

class CVelColumnMgr : public CVelPolyLineMgr {
 public:
  explicit CVelColumnMgr(CVelProject* project) : CVelPolyLineMgr(u"columns", project) {}
  // LoadChildren calls this for each child element before it compares tags and drops the item on a
  // mismatch, so construction must stay cheap and free of side effects.
  std::unique_ptr<CVelCondition> CreateCondition() override { return std::make_unique<CVelColumn>(Project()); }
};

class CVelSwampMgr : public CVelPolyLineMgr {
 public:
  explicit CVelSwampMgr(CVelProject* project) : CVelPolyLineMgr(u"swamps", project) {}
  std::unique_ptr<CVelCondition> CreateCondition() override { return std::make_unique<CVelSwamp>(Project()); }
};

class CVelWaterDepthMgr : public CVelPolyLineMgr {
 public:
  explicit CVelWaterDepthMgr(CVelProject* project) : CVelPolyLineMgr(u"waterDepths", project) {}
  std::unique_ptr<CVelCondition> CreateCondition() override { return std::make_unique<CVelWaterDepth>(Project()); }
};

class CVelSewerageMgr : public CVelConditionMgr {
 public:
  explicit CVelSewerageMgr(CVelProject* project) : CVelConditionMgr(u"sewerages", project) {}
  std::unique_ptr<CVelCondition> CreateCondition() override { return std::make_unique<CVelSewerage>(Project()); }
  void Exchange(CVelXmlContext& ctx) override;

  CVelAttr<CKeloString> m_defaultLineStyle{u"defaultLineStyle"};
};
