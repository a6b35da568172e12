// Surges (see surge.h).
#include "calc/conditions/surge.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "calc/conditions/coord_lists.h"
#include "calc/conditions/project.h"
#include "calc/run/model/simulation.h"
#include "calc/run/services/calc_log.h"
#include "calc/run/services/messages.h"
#include "kernel/foundation/syslog.h"
#include "kernel/geo/spheroid.h"
#include "kernel/geo/transverse_mercator.h"

// Builds the table once, on the first call, and returns the same vector afterwards. The first
// entry is (0, 0), so a data cell that has values itself is found before its neighbours; then come
// (1, 0), (0, 1), (-1, 0) and (0, -1).
const std::vector<std::pair<int32_t, int32_t>>& VelSurgeSearchOffsets() {
  static const std::vector<std::pair<int32_t, int32_t>> offsets = [] {
    struct Entry {
      double distance, angle;
      int32_t ox, oy;
    };
    std::vector<Entry> entries;
    for (int32_t oy = -5; oy <= 5; ++oy)
      for (int32_t ox = -5; ox <= 5; ++ox) {
        const double d = std::hypot(double(ox), double(oy));
        // Cuts the 11 x 11 square to a disc: (3, 4) at distance 5 stays, (4, 4) at about 5.66
        // goes.
        if (d > 5) continue;
        double a = std::atan2(double(oy), double(ox));
        // atan2 gives negative angles below the x axis. Without the shift (0, -1), at -pi/2, would
        // sort ahead of (1, 0); with it the angle is 3 pi/2 and it comes last of its distance.
        if (a < 0) a += 2 * std::numbers::pi;
        entries.push_back({d, a, ox, oy});
      }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) {
      return x.distance != y.distance ? x.distance < y.distance : x.angle < y.angle;
    });
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const Entry& e : entries) out.emplace_back(e.ox, e.oy);
    return out;
  }();
  return offsets;
}

void CVelSurge::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_name);
  ExchangePairTableAttribute(ctx, attrs, m_tideLevel);
  RefuseBackwardTimes(ctx, attrs, m_tideLevel);
  ExchangeFloatAttribute(ctx, attrs, m_peil);
  ExchangeStringAttribute(ctx, attrs, m_data);
  ExchangeOptionalBoolAttribute(ctx, attrs, m_useData);
  ExchangeBoolAttribute(ctx, attrs, m_completeLand);
  ExchangeBoolAttribute(ctx, attrs, m_inlandWatersAsLand);
  ExchangeBoolAttribute(ctx, attrs, m_closeBoundary);
  ExchangeBoolAttribute(ctx, attrs, m_valid);
  ExchangeStringAttribute(ctx, attrs, m_lineStyle);
  ExchangeCoordList2(ctx, m_pts.name, m_pts.value);
}

void CVelSurge::LogDataFailure(unsigned message) const {
  PrintLog(Kelo::syslog_error, u"%s\n", VelMessageText(message, m_data.value.GetString()).GetString());
}

// With a data file, reads the header and frame times and leaves the source at the first frame,
// which is where Build starts reading. With the tide series there is nothing to open. A missing
// useData attribute counts as off.
bool CVelSurge::Prepare(CVelSimulation&) {
  m_usingData = m_useData.has && m_useData.value;
  if (!m_usingData) return true;
  // The old source was made from m_file, so it is dropped before the file is closed and opened
  // again.
  m_source.reset();
  m_file.close();
  if (!Project()->OpenGzipDataFile(m_file, m_data.value)) return false;
  m_source = std::make_unique<CVelGzipSource>(m_file);
  VelDataFault fault;
  if (!ReadSurgeHeader(*m_source, m_grid, m_times, fault)) {
    LogDataFailure(VelMsg::invalidDataFileFormat);
    PrintLog(Kelo::syslog_error, u"%s\n", Kelo::from_utf8(fault.Describe()).GetString());
    return false;
  }
  m_framesAt = m_source->Pos();
  m_cursor = 0;
  // -1 matches no frame, so frame 0 counts as new on the first ApplyInputs.
  m_applied = -1;
  m_framesRead = 0;
  return true;
}

// Reads the next frame in the stream, so each successful call moves the source on by one frame.
// Build and ApplyInputs share it. Without a source it takes the failure path, and the fault then
// has no detail to log.
bool CVelSurge::ReadFrameInto(std::vector<float>& frame) {
  VelDataFault fault;
  if (m_source && ReadSurgeFrame(*m_source, m_grid, frame, fault)) return true;
  LogDataFailure(VelMsg::readDataFileFailed);
  if (!fault.detail.empty()) PrintLog(Kelo::syslog_error, u"%s\n", Kelo::from_utf8(fault.Describe()).GetString());
  return false;
}

// Makes the boundary cells, then for a data file ties each one to a data cell in three passes:
// scan the frames for cells with data, locate each boundary cell on the data grid, and move those
// without data to the nearest cell that has some.
bool CVelSurge::Build(CVelSimulation& sim) {
  m_indexes.clear();
  m_records.clear();
  std::vector<VelCell> cells;
  if (!sim.AddFixedWaterLevelLine(m_pts.value, m_completeLand.value, m_inlandWatersAsLand.value,
                                  m_closeBoundary.value, kSeaFloor, m_indexes, m_usingData ? &cells : nullptr, this))
    return false;
  if (!m_usingData) return true;

  // The data cells that have a level and a depth in some frame. The table is
  // made once a whole frame has arrived: the header's cell count alone is no
  // reason to allocate.
  const size_t count = size_t(m_grid.Cells());
  std::vector<uint8_t> valid;
  for (int32_t k = 0; k < m_grid.frames; ++k) {
    if (!ReadFrameInto(m_frame)) return false;
    if (valid.empty()) valid.assign(count, 0);
    for (size_t c = 0; c < count; ++c)
      if (m_frame[4 * c] != kVelSurgeNoData && m_frame[4 * c + 1] != kVelSurgeNoData) valid[c] = 1;
  }
  // The scan has used up all the frames. ApplyInputs reads them again from frame 0, so the source
  // must go back to the position Prepare stored.
  if (!m_source->Seek(m_framesAt)) {
    LogDataFailure(VelMsg::readDataFileFailed);
    return false;
  }

  const bool latlon = m_grid.IsLatLon();
  const Kelo::CSpheroid spheroid(m_grid.semiMajor, m_grid.inverseFlattening);
  const Kelo::CTransverseMercator tm(spheroid, Kelo::latlon(m_grid.originLat, m_grid.originLon), m_grid.scale,
                                     {m_grid.offsetX, m_grid.offsetY});
  // x0 and y0 are the centre of cell (0, 0), so half a cell leads to the grid's corner. With x0 =
  // 100 and width = 50, left is 75, and X from 75 up to but not including 125 falls in column 0.
  const double left = m_grid.x0 - m_grid.width / 2, bottom = m_grid.y0 - m_grid.height / 2;
  for (size_t n = 0; n < cells.size() && n < m_indexes.size(); ++n) {
    const double cx = (cells[n].i + 0.5) * sim.dx, cy = (cells[n].j + 0.5) * sim.dy;
    const Kelo::latlon p = sim.Proj().ToLatLon({cx, cy});
    double X, Y, cosTheta = 1, sinTheta = 0;
    if (latlon) {
      X = p.lon, Y = p.lat;
    } else {
      const Kelo::point_2<double> a = tm.bl2xy(p);
      const Kelo::point_2<double> b = tm.bl2xy(sim.Proj().ToLatLon({cx + 1, cy}));
      X = a.x, Y = a.y;
      // The second point lies one unit along the present +x, so its direction on the data grid
      // gives the turn between the axes. The minus sign makes theta turn data components into
      // present ones: if the present x runs along the data y, theta is -90 degrees and ApplyInputs
      // gets qx = v, qy = -u.
      const double theta = std::atan2(-(b.y - a.y), b.x - a.x);
      cosTheta = std::cos(theta), sinTheta = std::sin(theta);
    }
    const double column = std::floor((X - left) / m_grid.width);
    const double row = std::floor((Y - bottom) / m_grid.height);
    // The test is made on doubles and in negated form, so NaN or a far-off position is dropped
    // before the conversion to int32_t. A dropped cell stays in m_indexes but has no record, so it
    // gets no frame data.
    if (!(column >= 0 && column < m_grid.columns && row >= 0 && row < m_grid.rows)) continue;
    m_records.push_back({uint32_t(m_indexes[n]), cells[n].i, cells[n].j, int32_t(row), int32_t(column), float(cosTheta), float(sinTheta)});
  }

  if (m_records.empty() && !m_indexes.empty())
    sim.LogHoldsNoCell(this, Kelo::FormatCString(u"has none of its %d cells held at a level on the grid of its data "
                                                 u"file %s",
                                                 int(m_indexes.size()), m_data.value.GetString()));
  for (VelSurgeRecord& rec : m_records) {
    // The break follows the change of rec, so r and c are always counted from the original cell.
    // If no offset finds data, the record keeps its own cell and ApplyInputs skips it by the
    // no-data mark.
    for (auto [ox, oy] : VelSurgeSearchOffsets()) {
      const int64_t r = int64_t(rec.row) + oy, c = int64_t(rec.column) + ox;
      if (r < 0 || r >= m_grid.rows || c < 0 || c >= m_grid.columns) continue;
      if (!valid[size_t(r * m_grid.columns + c)]) continue;
      rec.row = int32_t(r), rec.column = int32_t(c);
      break;
    }
  }
  return true;
}

void CVelSurge::Appear(CVelSimulation& sim) {
  if (!m_usingData) {
    CVelPairTable& t = m_runSeries;
    t = m_tideLevel.value;
    std::stable_sort(t.begin(), t.end(), [](const CVelTableRow& a, const CVelTableRow& b) { return a.first < b.first; });
    if (t.empty()) {
      t.push_back({0, 0});
    } else {
      // Holds the last level for one more second. A series that starts late gets zero rows up to a
      // second before its start: (600, 2), (1200, 3) gains (1201, 3), (0, 0), (599, 0) and, below,
      // (-1, 0). These zeros are still raised by m_peil when they are sent.
      t.push_back({t.back().first + 1, t.back().second});
      if (t.front().first > 0) {
        const float first = t.front().first;
        t.push_back({0, 0});
        t.push_back({first - 1, 0});
      }
    }
    t.push_back({-1, 0});
    RewindTimeSeries(m_series);
    m_feed = CVelSampleFeed{};
  }
  // Second -1 is the time of the row just added to the tide series. With a data file it lies
  // before frame 0, so the cursor stays at 0 and frame 0 is sent.
  ApplyInputs(sim, -1);
}

void CVelSurge::ApplyInputs(CVelSimulation& sim, double seconds) {
  if (!m_usingData) {
    const std::optional<CVelTableRow> row = m_feed.Next(m_series, seconds);
    if (!row) return;
    // The depth is counted from kSeaFloor: a level of 1.5 goes out with a depth of 1001.5 and no
    // discharge.
    const float level = row->second + m_peil.value;
    for (int32_t index : m_indexes)
      sim.planeCalls->UpdateBCondFixedWaterLevel(sim.plane, index, double(row->first), level, level - kSeaFloor, 0, 0);
    return;
  }
  const int32_t n = int32_t(m_times.size());
  if (m_cursor >= n) return;
  // Frame times are in milliseconds and count from the first frame. The cursor moves to the first
  // frame still ahead: with frames at 0, 600 and 1200 s, second 0 selects the one at 600, and from
  // second 1200 on nothing more is sent.
  const int64_t first = m_times.front();
  while (m_cursor < n && seconds >= double(m_times[size_t(m_cursor)] - first) / 1000.0) ++m_cursor;
  if (m_cursor >= n || m_cursor == m_applied) return;
  m_applied = m_cursor;
  // Frames can only be reached in order, so skipped ones are read and overwritten. Afterwards
  // m_frame holds frame m_cursor.
  while (m_framesRead <= m_cursor) {
    if (!ReadFrameInto(m_frame)) {
      // Puts the cursor at the end, so later steps return early instead of reading and logging the
      // failure again.
      m_cursor = n;
      return;
    }
    ++m_framesRead;
  }
  const double time = double(m_times[size_t(m_cursor)] - first) / 1000.0;
  for (const VelSurgeRecord& rec : m_records) {
    const size_t at = 4 * (size_t(rec.row) * size_t(m_grid.columns) + size_t(rec.column));
    const float level = m_frame[at], depth = m_frame[at + 1], u = m_frame[at + 2], v = m_frame[at + 3];
    // A cell chosen in Build had data in some frame, not necessarily in this one; without data it
    // gets no update from this frame.
    if (level == kVelSurgeNoData || depth == kVelSurgeNoData) continue;
    const float qx = u * rec.cosTheta - v * rec.sinTheta;
    const float qy = v * rec.cosTheta + u * rec.sinTheta;
    sim.planeCalls->UpdateBCondFixedWaterLevel(sim.plane, int32_t(rec.index), time, level, depth, qx, qy);
  }
}
