#pragma once
// Surges: the sea side of the floodplain. The polygon encloses the sea; the
// cells where it meets the land become fixed water-level boundaries of the
// plane, fed either from the condition's tide series raised by a reference
// level, or from the frames of a gzip surge data file interpolated by
// position and rotated into the present grid's axes.
#include <cfloat>
#include <memory>
#include <vector>

#include "calc/conditions/byte_source.h"
#include "calc/conditions/plane_series.h"
#include "calc/conditions/poly_conditions.h"
#include "calc/conditions/surge_data_file.h"
#include "calc/conditions/time_series.h"
#include "calc/geometry/mesh_cells.h"
#include "kernel/foundation/stdio_file.h"

// A boundary cell fed from the data file: its engine index, its data cell
// and the rotation from the data grid's axes to the present grid's.
struct VelSurgeRecord {
  uint32_t index = 0;
  int32_t i = 0, j = 0;  // the boundary cell
  int32_t row = 0, column = 0;
  float cosTheta = 1, sinTheta = 0;
};

// The offsets within five cells, nearest first and at equal distance by
// their angle from +x in [0, 2 pi): the order in which a boundary cell
// without data looks for a data cell that has some.
const std::vector<std::pair<int32_t, int32_t>>& VelSurgeSearchOffsets();

class CVelSurge : public CVelPolyLine {
 public:
  explicit CVelSurge(CVelProject* project) : CVelPolyLine(u"surge", project) {}

  void Exchange(CVelXmlContext& ctx) override;
  bool Prepare(CVelSimulation& sim) override;
  bool Build(CVelSimulation& sim) override;
  void Appear(CVelSimulation& sim) override;
  void ApplyInputs(CVelSimulation& sim, double seconds) override;

  bool UsingData() const { return m_usingData; }
  const std::vector<int32_t>& Indexes() const { return m_indexes; }
  const std::vector<VelSurgeRecord>& Records() const { return m_records; }
  // The tide rows the run uses (the saved series is left as it was).
  const CVelPairTable& RunSeries() const { return m_runSeries; }

  CVelAttr<CVelPairTable> m_tideLevel{u"tideLevel"};
  CVelAttr<float> m_peil{u"peil", 0};
  CVelAttr<CKeloString> m_data{u"data"};
  CVelOptAttr<bool> m_useData{u"useData", false, false};
  CVelAttr<bool> m_completeLand{u"completeLand", true};
  CVelAttr<bool> m_inlandWatersAsLand{u"inlandWatersAsLand", true};
  CVelAttr<bool> m_closeBoundary{u"closeBoundary", true};

  static constexpr float kSeaFloor = -1000.0f;

 private:
  void LogDataFailure(unsigned message) const;
  bool ReadFrameInto(std::vector<float>& frame);

  // Tide series.
  CVelPairTable m_runSeries;
  CVelSeriesReader m_series{m_runSeries};
  CVelSampleFeed m_feed;
  std::vector<int32_t> m_indexes;

  // Data file.
  bool m_usingData = false;
  Kelo::gzip_file m_file;
  std::unique_ptr<CVelGzipSource> m_source;
  VelSurgeGrid m_grid;
  std::vector<int64_t> m_times;
  int64_t m_framesAt = 0;  // the position after the frame times
  int32_t m_cursor = 0;
  int32_t m_applied = -1;
  int32_t m_framesRead = 0;
  std::vector<float> m_frame;
  std::vector<VelSurgeRecord> m_records;
};

class CVelSurgeMgr : public CVelPolyLineMgr {
 public:
  explicit CVelSurgeMgr(CVelProject* project) : CVelPolyLineMgr(u"surges", project) {}
  std::unique_ptr<CVelCondition> CreateCondition() override { return std::make_unique<CVelSurge>(Project()); }
};
