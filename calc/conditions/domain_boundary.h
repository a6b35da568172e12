#pragma once
// Domain boundaries: a calculation nested in an earlier, larger one. The
// polygon is the present domain; the ring of cells around it becomes fixed
// water-level boundaries of the plane, fed block by block from the earlier
// calculation's log set (the source).
#include <memory>
#include <vector>

#include "calc/conditions/domain_boundary_cells.h"
#include "calc/conditions/poly_conditions.h"
#include "calc/conditions/source_log_tiles.h"
#include "calc/run/sets/log_reader.h"

class CVelDomainBoundary : public CVelPolyLine {
 public:
  explicit CVelDomainBoundary(CVelProject* project) : CVelPolyLine(u"domainBoundary", project) {}

  void Exchange(CVelXmlContext& ctx) override;
  bool Prepare(CVelSimulation& sim) override;
  void Appear(CVelSimulation& sim) override;
  void ApplyInputs(CVelSimulation& sim, double seconds) override;

  // The last sample given to a record's boundary.
  struct Sample {
    double time = 0;
    float level = 0, depth = 0, u = 0, v = 0;
    bool sent = false;
  };
  const std::vector<VelBoundaryRecord>& Records() const { return m_records; }
  const std::vector<Sample>& Samples() const { return m_samples; }
  int32_t BlockIndex() const { return m_blockIndex; }
  double BlockTime() const { return m_blockTime; }

  CVelAttr<CKeloString> m_source{u"source"};

 private:
  bool ReadInitialValues(CVelSimulation& sim);
  bool SetUpBoundary(CVelSimulation& sim);
  void LoadNextBlock(CVelSimulation& sim);
  float Interpolate(const VelStencil& stencil, int which) const;

  CVelLogReader m_reader;
  CVelSourceGround m_ground;
  CVelSourceBlock m_block;
  std::vector<VelBoundaryRecord> m_records;
  std::vector<Sample> m_samples;
  int32_t m_blockIndex = -1;
  double m_blockTime = 0;
  bool m_repeat = false;
};

class CVelDomainBoundaryMgr : public CVelPolyLineMgr {
 public:
  explicit CVelDomainBoundaryMgr(CVelProject* project) : CVelPolyLineMgr(u"domainBoundaries", project) {}
  std::unique_ptr<CVelCondition> CreateCondition() override {
    return std::make_unique<CVelDomainBoundary>(Project());
  }
};
