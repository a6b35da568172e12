/*
 * Closes the cell faces under a line and lets stretches of that line discharge water for part of
 * the run. CVelEmbank is both a condition and the factory of its breaks, and each break it creates
 * keeps a pointer back to it. The embankment's Build fills m_segments before the breaks pick their
 * cells from it, so a break depends on its owner having been rasterised. The embankment does its
 * work in Build, whereas a break also takes part in the time loop, through Appear, ResetInputs,
 * ApplyInputs and Disappear.
 */
#pragma once
// Embankments close the cell faces along their line for the whole run; their
// breaks feed a discharge series into the cells on one side of a stretch of
// the line while they are active.
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "calc/conditions/plane_series.h"
#include "calc/conditions/poly_conditions.h"
#include "calc/geometry/embankment_faces.h"

class CVelEmbank;

class CVelEmbankBreak : public CVelPolyLine {
 public:
  CVelEmbankBreak(CVelProject* project, CVelEmbank* owner) : CVelPolyLine(u"embankBreak", project), m_owner(owner) {}

  void Exchange(CVelXmlContext& ctx) override;
  bool Build(CVelSimulation& sim) override;
  void Appear(CVelSimulation& sim) override;
  void Disappear(CVelSimulation& sim) override;
  void ResetInputs(CVelSimulation& sim) override;
  void ApplyInputs(CVelSimulation& sim, double seconds) override;

  const VelCellList& Cells() const { return m_cells; }

  // Marks a position that was not given. Its count is the largest possible, so it sorts behind any
  // real position.
  static constexpr CVelCountDouble kNoPosition{std::numeric_limits<uint64_t>::max(), 0};
  CVelAttr<CVelPairTable> m_flowRate{u"flowRate"};  // m3/s
  CVelAttr<double> m_length{u"length", 0};
  CVelAttr<bool> m_isLeft{u"isLeft", true};
  CVelAttr<CVelCountDouble> m_pos0{u"pos0", kNoPosition};
  CVelAttr<CVelCountDouble> m_pos1{u"pos1", kNoPosition};

 private:
  // Set by the embankment that creates the break; Build reads the segments through it, so it must
  // still exist then.
  CVelEmbank* m_owner;  // not owned
  VelCellList m_cells;
  // Built from m_flowRate, which therefore has to stay declared above it: members are initialised
  // in declaration order.
  CVelSeriesReader m_reader{m_flowRate.value};
};

class CVelEmbank : public CVelPolyLine, public IVelFactory {
 public:
  explicit CVelEmbank(CVelProject* project) : CVelPolyLine(u"embank", project) {}

  void Load(CVelXmlContext& ctx) override;
  Kelo::dom::node Save(CVelXmlContext& parent) override;
  void CollectConditions(CVelConditionPtrList& runList) override;
  bool Build(CVelSimulation& sim) override;
  void Exchange(CVelXmlContext& ctx) override;
  std::unique_ptr<CVelCondition> CreateCondition() override {
    return std::make_unique<CVelEmbankBreak>(Project(), this);
  }

  CVelObjectList<CVelCondition>& Breaks() { return m_breaks; }
  const std::vector<EmbankSegmentFaces>& Segments() const { return m_segments; }

 private:
  CVelObjectList<CVelCondition> m_breaks;
  std::vector<EmbankSegmentFaces> m_segments;  // kept for the breaks
};

class CVelEmbankMgr : public CVelPolyLineMgr {
 public:
  explicit CVelEmbankMgr(CVelProject* project) : CVelPolyLineMgr(u"embanks", project) {}
  std::unique_ptr<CVelCondition> CreateCondition() override { return std::make_unique<CVelEmbank>(Project()); }
};
