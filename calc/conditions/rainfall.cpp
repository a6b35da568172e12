// Gridded rainfall (see rainfall.h).
#include "calc/conditions/rainfall.h"

#include <cmath>

#include "calc/conditions/coord_lists.h"
#include "calc/run/model/simulation.h"
#include "calc/run/services/calc_log.h"
#include "kernel/foundation/syslog.h"

// Feeds gridded rainfall from a data file into the simulation, frame by frame. Prepare must
// succeed first, since it reads the grid and frame times that the other steps use. Outside handler
// mode, Build ties each covered mesh cell to a grid index and ApplyInputs writes rates into those
// cells; in handler mode ApplyInputs only raises a flag, and rates are looked up through Contains
// and GetRate. Disappear ends the rain and drops the frame.
VelColor VelRainfallColor(float mmPerHour) {
  const double f = std::floor(double(mmPerHour));
  // Rates are floored and held to 0 to 80, so 12.7 becomes level 12 and anything below 1, or not a
  // number, becomes level 0.
  const int level = f >= 80 ? 80 : f > 0 ? int(f) : 0;
  uint32_t bgr;
  if (level == 0) bgr = 0xFFCC99;
  else if (level < 5) bgr = 0xFF6633;
  else if (level < 10) bgr = 0xFF0000;
  else if (level < 20) bgr = 0x00FF00;
  else if (level < 30) bgr = 0x00FFFF;
  else if (level < 50) bgr = 0x0099FF;
  else if (level < 80) bgr = 0xFF00FF;
  else bgr = 0x0000FF;
  // The lowest byte goes first: 0xFF6633 yields 0x33, 0x66, 0xFF.
  return VelColor{uint8_t(bgr), uint8_t(bgr >> 8), uint8_t(bgr >> 16), 0x80};
}

void CVelRainfall::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_name);
  ExchangeBoolAttribute(ctx, attrs, m_valid);
  ExchangeBoolAttribute(ctx, attrs, m_watershedDelineation);
  ExchangeStringAttribute(ctx, attrs, m_lineStyle);
  ExchangeCoordList2(ctx, m_pts.name, m_pts.value);
  ExchangeStringAttribute(ctx, attrs, m_data);
}

bool CVelRainfall::Prepare(CVelSimulation& sim) {
  m_file.close();
  m_source.reset();
  if (!m_inputs->OpenDataFile(m_file, m_data.value)) return false;
  // One entry per level, 81 in all, so drawing can index the table directly.
  for (int level = 0; level <= 80; ++level) m_colors[size_t(level)] = VelRainfallColor(float(level));
  m_hasColors = true;
  m_source = std::make_unique<CVelFileSource>(m_file);
  VelDataFault fault;
  if (!ReadRainfallHeader(*m_source, m_grid, m_times, fault)) {
    LogDataFault(m_file, fault);
    return false;
  }
  m_pts.value.clear();
  // The header's rectangle replaces any loaded outline, and Build rasterizes these corners.
  m_pts.value.push_back(Kelo::latlon(m_grid.minLat, m_grid.minLon));
  m_pts.value.push_back(Kelo::latlon(m_grid.minLat, m_grid.maxLon));
  m_pts.value.push_back(Kelo::latlon(m_grid.maxLat, m_grid.maxLon));
  m_pts.value.push_back(Kelo::latlon(m_grid.maxLat, m_grid.minLon));
  // The frame is sized when one is read: the file may hold fewer frames than
  // its header counts, and those are skipped.
  m_frame.clear();
  m_open = true;
  m_frameIndex = -1;
  m_frameEndSeconds = -1;

  const int64_t t0 = m_times.front();
  // A frame's time marks its end, so rain starts one interval before the first: times 10:10 and
  // 10:20 give 10:00. A single frame has no interval to subtract.
  m_appearTime = m_times.size() > 1 ? t0 - (m_times[1] - t0) : t0;
  // Extra rainfall can outlast the last frame, so the end time is then left alone.
  if (!m_extra.enabled) m_disappearTime = m_times.back();
  if (HandlerMode()) sim.AddPrecipHandler(this);
  return true;
}

bool CVelRainfall::Build(CVelSimulation& sim) {
  if (HandlerMode()) return true;
  m_cells.clear();
  m_cellIndex.clear();
  if (!sim.RasterizePolygon(m_pts.value, m_cells, nullptr, this)) return false;
  m_cellIndex.reserve(m_cells.size());
  for (const VelCell& c : m_cells) {
    // The half steps give the cell's centre: with dx 10, cell 3 is looked up at x 35.
    const Kelo::latlon p = sim.Proj().ToLatLon({(c.i + 0.5) * sim.dx, (c.j + 0.5) * sim.dy});
    // Kept parallel to m_cells, so a new frame needs no further projection.
    m_cellIndex.push_back(m_grid.IndexOf(p));
  }
  sim.DrawCellOutline(m_cells, sim.AreaColor());
  return true;
}

void CVelRainfall::Appear(CVelSimulation& sim) {
  // Makes the next ApplyInputs search from the first frame.
  m_frameIndex = -1;
  if (HandlerMode()) sim.gaugesChanged = true;
}

void CVelRainfall::ApplyInputs(CVelSimulation& sim, double seconds) {
  if (!m_open || m_times.empty()) return;
  const int64_t start = m_inputs->SimTime();
  const double now = seconds * 1000.0 + double(start);
  if (m_extra.enabled && now >= double(m_extra.startTime)) {
    if (m_extra.rate < 0) return;
    m_frame.assign(size_t(m_grid.Cells()), m_extra.rate);
    // The negative rate marks the uniform frame as applied, so later calls return early and no
    // file frame replaces it.
    m_extra.rate = -1;
    m_frameEndSeconds = -1;
  } else {
    const int32_t n = int32_t(m_times.size());
    // Finds the first frame ending after now. With ends at 600 and 1200 seconds, 600 already
    // selects the second; past the last end, the current frame stays.
    int32_t k = m_frameIndex < 0 ? 0 : m_frameIndex;
    while (k < n && seconds >= double(m_times[size_t(k)] - start) / 1000.0) ++k;
    if (k == m_frameIndex || k >= n) return;
    // Set before reading, so a frame that fails is not tried again on the next call.
    m_frameIndex = k;
    m_frameEndSeconds = double(m_times[size_t(k)] - start) / 1000.0;
    VelDataFault fault;
    // Reading into m_scratch protects m_frame, which is swapped only after success.
    if (!m_source || !ReadRainfallFrame(*m_source, m_grid, k, m_scratch, fault)) {
      // The grid keeps the frame read before.
      LogDataFault(m_file, fault);
      return;
    }
    std::swap(m_frame, m_scratch);
  }
  if (HandlerMode()) sim.precipUpdated = true;
  else SetCellRates(sim, false);
}

void CVelRainfall::SetCellRates(CVelSimulation& sim, bool zero) const {
  for (size_t k = 0; k < m_cells.size(); ++k) {
    const int32_t index = m_cellIndex[k];
    // Cells outside the grid, or beyond the frame's size, get zero.
    const float rate = zero || index < 0 || size_t(index) >= m_frame.size() ? 0.0f : VelRainRate(m_frame[size_t(index)]);
    sim.SetCellPrecip(m_cells[k].i, m_cells[k].j, rate);
  }
}

void CVelRainfall::Disappear(CVelSimulation& sim) {
  if (!m_open) return;
  m_open = false;
  if (!HandlerMode()) {
    // Must come before the cell lists are cleared, or the last rates would stay in the mesh.
    SetCellRates(sim, true);
    m_cells.clear();
    m_cellIndex.clear();
  } else if (m_frameIndex >= 0) {
    sim.precipUpdated = true;
    sim.gaugesChanged = true;
  }
  m_frame.clear();
  // Gives the memory back; GetRate then returns 0 for any index.
  m_frame.shrink_to_fit();
}

int32_t CVelRainfall::Contains(const Kelo::latlon& p) const {
  // Before a header is read, rows is 0 and the answer is -1, which GetRate turns into a zero rate.
  return m_grid.rows > 0 && m_grid.Contains(p) ? m_grid.IndexOf(p) : -1;
}

float CVelRainfall::GetRate(int32_t index) const {
  return index >= 0 && size_t(index) < m_frame.size() ? VelRainRate(m_frame[size_t(index)]) : 0.0f;
}

void CVelRainfall::EnumerateArea(IVelAreaSink& sink) const {
  const Kelo::latlon corners[2] = {Kelo::latlon(m_grid.minLat, m_grid.minLon), Kelo::latlon(m_grid.maxLat, m_grid.maxLon)};
  // The size passed is in bytes, covering both opposite corners.
  sink.OnArea(corners, sizeof corners);
}

void CVelRainfall::OnRainfallData(CVelSimulation& sim) {
  if (m_frame.empty() || !m_hasColors) return;
  const double dLat = (m_grid.maxLat - m_grid.minLat) / m_grid.rows;
  const double dLon = (m_grid.maxLon - m_grid.minLon) / m_grid.columns;
  for (int32_t r = 0; r < m_grid.rows; ++r) {
    for (int32_t c = 0; c < m_grid.columns; ++c) {
      // Frames are stored row by row, starting at the minimum latitude.
      const float v = m_frame[size_t(int64_t(r) * m_grid.columns + c)];
      if (!(v > 0)) continue;
      const double f = std::floor(double(v));
      // The same floor and cap as VelRainfallColor keep the index within the table; 0.4 is still
      // drawn, at level 0.
      const size_t level = f >= 80 ? 80 : size_t(f);
      sim.recorder.AddLatLonPoint(Kelo::latlon(m_grid.minLat + (r + 0.5) * dLat, m_grid.minLon + (c + 0.5) * dLon),
                                  m_colors[level]);
    }
  }
}

bool CVelRainfallMgr::UsesWatershedDelineation() const {
  for (const CVelCondition* child : m_children) {
    const auto* rainfall = dynamic_cast<const CVelRainfall*>(child);
    // Rainfalls that are not valid are passed over, even with the flag set.
    if (rainfall && rainfall->IsValid() && rainfall->m_watershedDelineation.value) return true;
  }
  return false;
}
