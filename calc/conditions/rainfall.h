#pragma once
// Gridded rainfall: frames of rainfall intensity on a latitude/longitude grid
// read from a rainfall grid file. A rainfall either sets the precipitation of
// the plane cells under its grid or, with watershed delineation, serves as a
// precipitation handler that the run samples. Its appear and disappear times
// come from the file's frame times.
#include <array>
#include <memory>
#include <vector>

#include "calc/conditions/poly_conditions.h"
#include "calc/conditions/project_links.h"
#include "calc/conditions/rainfall_grid_file.h"
#include "calc/conditions/watershed_source.h"
#include "calc/geometry/mesh_cells.h"
#include "calc/run/model/precip_handler.h"
#include "calc/run/sets/draw_recorder.h"
#include "kernel/foundation/stdio_file.h"

// The drawing colour of an intensity (floor of mm/h, 80 and more alike).
VelColor VelRainfallColor(float mmPerHour);

class CVelRainfall : public CVelPolyLine, public IVelPrecipHandler, public IVelRainfallCondition {
 public:
  // inputs: the project's data files and start time; not owned.
  CVelRainfall(CVelProject* project, IVelProjectInputs* inputs)
      : CVelPolyLine(u"rainfall", project), m_inputs(inputs) {}

  void Exchange(CVelXmlContext& ctx) override;
  bool Prepare(CVelSimulation& sim) override;
  bool Build(CVelSimulation& sim) override;
  void Appear(CVelSimulation& sim) override;
  void Disappear(CVelSimulation& sim) override;
  void ApplyInputs(CVelSimulation& sim, double seconds) override;
  bool IsValid() const override { return CVelPolyLine::IsValid(); }

  // Precipitation handler.
  int32_t Contains(const Kelo::latlon& p) const override;
  float GetRate(int32_t index) const override;
  double GetRateTime(double seconds) const override { return m_frameEndSeconds >= 0 ? m_frameEndSeconds : seconds; }
  bool IsActive() const override { return m_active; }
  // The grid's two corners (minimum, maximum).
  void EnumerateArea(IVelAreaSink& sink) const override;
  // Draws every cell of the current frame with rain as a point in its colour.
  void OnRainfallData(CVelSimulation& sim) override;

  void SetExtraRainfall(const CVelExtraRainfall& request) override { m_extra = request; }

  bool HandlerMode() const { return m_watershedDelineation.value; }
  const VelRainfallGrid& Grid() const { return m_grid; }
  const std::vector<int64_t>& FrameTimes() const { return m_times; }
  // The current frame as stored in the file (GetRate gives the rates).
  const std::vector<float>& Frame() const { return m_frame; }
  int32_t FrameIndex() const { return m_frameIndex; }
  double FrameEndSeconds() const { return m_frameEndSeconds; }
  const VelCellList& Cells() const { return m_cells; }
  const std::vector<int32_t>& CellIndices() const { return m_cellIndex; }

  CVelAttr<bool> m_watershedDelineation{u"watershedDelineation", false};
  CVelAttr<CKeloString> m_data{u"data"};

 private:
  void SetCellRates(CVelSimulation& sim, bool zero) const;

  IVelProjectInputs* m_inputs;
  Kelo::stdio_file_ex m_file;
  std::unique_ptr<CVelFileSource> m_source;
  VelRainfallGrid m_grid;
  std::vector<int64_t> m_times;
  std::vector<float> m_frame, m_scratch;
  bool m_open = false;  // prepared and not yet disappeared
  int32_t m_frameIndex = -1;
  double m_frameEndSeconds = -1;
  VelCellList m_cells;
  std::vector<int32_t> m_cellIndex;
  std::array<VelColor, 81> m_colors{};
  bool m_hasColors = false;
  CVelExtraRainfall m_extra;
};

class CVelRainfallMgr : public CVelPolyLineMgr, public IVelRainfallManager, public IWatershedDelineationSource {
 public:
  explicit CVelRainfallMgr(CVelProject* project) : CVelPolyLineMgr(u"rainfalls", project) {}
  std::unique_ptr<CVelCondition> CreateCondition() override {
    return std::make_unique<CVelRainfall>(Project(), m_inputs);
  }
  bool UsesWatershedDelineation() const override;
  void SetProjectInputs(IVelProjectInputs* inputs) override { m_inputs = inputs; }

 private:
  IVelProjectInputs* m_inputs = nullptr;
};
