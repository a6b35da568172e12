// The ditch adapter (see sim_ditch.h).
#include "calc/run/rivers/sim_ditch.h"

#include <algorithm>
#include <array>
#include <cfloat>

#include "calc/conditions/ditch.h"
#include "calc/geometry/mesh_cells.h"
#include "calc/run/model/simulation.h"
#include "calc/run/rivers/ditch_geometry.h"
#include "calc/run/rivers/river_records.h"
#include "calc/run/rivers/series_helpers.h"
#include "calc/run/services/calc_log.h"
#include "calc/run/services/messages.h"
#include "calc/run/sets/log_bytes.h"
#include "calc/run/sets/log_writer.h"

namespace {

// Turns a ditch's line into an engine river and ties its ends to the plane. CreateRiver densifies
// the line into m_points, gives the engine one section per point and sets the end conditions;
// BuildBoundaries later adds terminal units to the plane connection made in Connect. Two opposite
// orders meet here: m_points starts at the downstream end, while engine cells start upstream, so
// cell i belongs to point size - 1 - i. The hash and the geometry record read m_points and
// therefore need CreateRiver first.
constexpr size_t kDitchCellRowSize = 52;

}  // namespace

CVelSimDitch::CVelSimDitch(CVelDitch& condition) : CVelBaseSimRiver(condition) {}

CVelDitch& CVelSimDitch::Ditch() const { return static_cast<CVelDitch&>(Condition()); }

// Any shape type other than 0 counts as a pipe, so a new shape value would take the pipe branch in
// the sections, the hash and the records alike.
bool CVelSimDitch::IsPipe() const { return Ditch().m_shapeType.value != 0; }

bool CVelSimDitch::CreateRiver(CVelSimulation& sim) {
  CVelDitch& ditch = Ditch();
  const Kelo::latlonalt_line_t& line = ditch.m_line.value;
  if (line.size() < 2) return false;
  VelDitchLine densified;
  // The line is densified before the engine river exists, so a spacing that is far too small ends
  // here with nothing created.
  if (!VelDensifyDitchLine(line, ditch.m_maxTransverseInterval.value, sim.Proj(), densified)) {
    PrintLog(Kelo::syslog_error, u"%s: maxTransverseInterval %g would add more than %g points to a segment\n",
             ditch.m_name.value.GetString(), ditch.m_maxTransverseInterval.value,
             double(kVelMaxDitchPointsPerSegment));
    return false;
  }
  RiverOne::CRiverOneSim* r = FcRiver_Create(sim.ctrl);
  m_river = r;
  if (!r) return false;
  // The engine knows every ditch as -1; the records carry the condition's id.
  FcRiver_SetRiverId(r, -1);
  FcRiver_SetDtRange(r, sim.riverDtMax, sim.riverDtMin);
  FcRiver_SetDxMax(r, FLT_MAX);
  FcRiver_SetDepthValidMin(r, ditch.m_depthValidMin.value);
  // FLT_MAX leaves dx without a practical upper limit.
  FcRiver_SetAreaValidMin(r, ditch.m_areaValidMin.value);
  for (const VelDitchGridPoint& g : densified.gridPoints) FcRiver_AddLg(r, g.s, g.xy.x, g.xy.y);
  m_points = densified.points;

  // Sections from the last point to the first, so by ascending S.
  const float roughness = float(ditch.m_roughness.value);
  // The test k-- > 0 lets the unsigned index reach 0 without wrapping. With distances 0, 10 and 25
  // the loop visits k = 2, 1, 0 and gives s = -25, -10, 0.
  for (size_t k = m_points.size(); k-- > 0;) {
    const double s = -densified.distances[k], z = m_points[k].alt;
    if (IsPipe()) {
      FcRiver_AddTrCircle(r, s, roughness, float(z), float(ditch.m_diameter.value));
    } else {
      const std::array<float, 8> section = VelDitchRectangle(ditch.m_width.value, ditch.m_height.value, z);
      // The length passed is the number of floats, 8 for the rectangle.
      FcRiver_AddTr(r, s, roughness, section.data(), int(section.size()), sim.traverseParam);
    }
  }
  FcRiver_FinishLgTr(r);
  // The count is checked against the points because cells and points are later matched by index; a
  // negative result gives the ditch up.
  const int32_t n = FinishedCellCount(m_points.size());
  if (n < 0) return false;
  CVelPairTable inflow;
  MakeSeriesPairs(ditch.m_inflow.value, inflow);
  // Cell 0 is the upstream end, the last point of the line. Taking the address of inflow[0] relies
  // on MakeSeriesPairs leaving at least one row.
  FcRiver_AddBCondInletQTs(r, 0, &inflow[0].first, int(inflow.size()));
  sim.water.AddInflow(inflow);
  if (!ditch.HasDownstream()) {
    const CVelPairTable& levels = ditch.m_downstreamToeWaterLevel.value;
    if (ditch.m_closeDownstreamToe.value) {
      FcRiver_AddBCondClose(r, n - 1);
    } else {
      // Without levels the end holds no condition; the water still leaves.
      if (!levels.empty()) FcRiver_AddBCondEstuary(r, n - 1, &levels[0].first, int(levels.size()));
      sim.water.AddOpenEnd(r);
    }
  }
  // A refused configuration is logged and does not change the return value.
  if (FcRiver_Configurate(r) == 0)
    PrintLog(Kelo::syslog_error, u"The ditch \"%s\" cannot be set up: its time step range or its series is unusable.\n",
             ditch.m_name.value.GetString());
  if (ditch.m_enableConnectionToDrain.value && sim.usesWatershedDelineation && !IsPipe())
    BuildDrainPoints(sim, densified.distances);
  return true;
}

// Walks each segment over the terrain grid, whose cell size is separate from the plane's dx and
// dy. The list is cleared first, so a repeated call replaces the points instead of doubling them.
void CVelSimDitch::BuildDrainPoints(CVelSimulation& sim, const std::vector<double>& distances) {
  m_drainPoints.clear();
  std::vector<PlanePoint> xy;
  for (const Kelo::latlonalt& p : m_points) xy.push_back(sim.Proj().ToXY(p));
  std::vector<VelChainCell> chain;
  for (size_t k = 1; k < xy.size() && k < distances.size(); ++k) {
    chain.clear();
    CollectSegmentCells(xy[k - 1], xy[k], sim.terrainDx, sim.terrainDy, chain);
    const double d0 = distances[k - 1], d1 = distances[k];
    // The distance is interpolated by the fraction c.t and the place is the cell's centre. From d0
    // = 10 and d1 = 20, t = 0.25 gives 12.5; column 3 with a terrainDx of 10 gives x = 35.
    for (const VelChainCell& c : chain)
      m_drainPoints.push_back({-1, d0 + (d1 - d0) * c.t, (c.i + 0.5) * sim.terrainDx, (c.j + 0.5) * sim.terrainDy, -1});
  }
}

bool CVelSimDitch::Connect(RiverConnectContext& context) {
  if (!CVelBaseSimRiver::Connect(context)) return false;
  return CreatePlaneConnection(context.sim, true);
}

void CVelSimDitch::BuildBoundaries(CVelSimulation& sim) {
  // Two points are required because a terminal unit takes its direction from the neighbouring
  // point.
  if (!m_prConn || m_points.size() < 2) return;
  const CVelDitch& ditch = Ditch();
  const CVelPairTable& inflow = ditch.m_inflow.value;
  // One positive discharge anywhere in the series is enough: 0, 0, 0.5 counts as fed, all zeros do
  // not. A fed ditch gets its water from the inlet condition, so its upstream end is not opened to
  // the plane.
  const bool fed = std::any_of(inflow.begin(), inflow.end(), [](const CVelTableRow& row) { return row.second > 0; });
  const size_t last = m_points.size() - 1;
  if (!fed) AddTerminalUnit(sim, m_points[last], m_points[last - 1], true);
  // An end not marked closed gets no terminal unit: it either has a downstream or was entered as
  // an open end in CreateRiver.
  if (ditch.m_closeDownstreamToe.value) AddTerminalUnit(sim, m_points[0], m_points[1], false);
  // A pipe exchanges no water with the plane along its sides.
  if (IsPipe()) {
    FcPRConn_SetEnableLateralUnits(m_prConn, 0, false);
    FcPRConn_SetEnableLateralUnits(m_prConn, 1, false);
  }
  FcPRConn_SetEnableRiverWidth(m_prConn, false);
}

// Only the first two statements affect the calculation; the rest draws the chosen cell and its
// face into the recorder.
void CVelSimDitch::AddTerminalUnit(CVelSimulation& sim, const Kelo::latlon& end, const Kelo::latlon& neighbour,
                                   bool atBack) {
  const VelTerminalCell t = VelTerminalCellOf(sim.Proj().ToXY(end), sim.Proj().ToXY(neighbour), sim.dx, sim.dy);
  FcPRConn_SetEnableTerminalUnit(m_prConn, atBack, t.i, t.j, t.xFace);
  // The drawing is shifted by a tenth of a cell. With dx = 10 and t.b = 3 the rectangle runs from
  // x = 31 to 41.
  const double dx = sim.dx, dy = sim.dy, ox = 0.1 * dx, oy = 0.1 * dy;
  sim.recorder.AddRect({t.b * dx + ox, t.c * dy + oy}, {(t.b + 1) * dx + ox, (t.c + 1) * dy + oy},
                       VelColor{0, 0, 0, 255}, false);
  const PlanePoint from{t.i * dx + ox, t.j * dy + oy};
  const PlanePoint to =
      t.xFace ? PlanePoint{(t.i + 1) * dx + ox, t.j * dy + oy} : PlanePoint{t.i * dx + ox, (t.j + 1) * dy + oy};
  sim.recorder.AddLine(from, to, VelColor{255, 0, 0, 255});
}

// The order of the values is part of the digest, so reordering them changes the hash of an
// unchanged ditch. A rectangle with 3 points feeds 2 + 1 + 3 = 6 doubles, adding 48 bytes to the
// returned count.
uint64_t CVelSimDitch::HashSetup(Kelo::MD5_CTX& md5) {
  uint64_t count = CVelBaseSimRiver::HashSetup(md5);
  const CVelDitch& ditch = Ditch();
  std::vector<double> values;
  if (IsPipe()) {
    values.push_back(ditch.m_diameter.value);
  } else {
    values.push_back(ditch.m_width.value);
    values.push_back(ditch.m_height.value);
  }
  values.push_back(ditch.m_roughness.value);
  for (const Kelo::latlonalt& p : m_points) values.push_back(p.alt);
  std::vector<uint8_t> bytes(8 * values.size());
  for (size_t k = 0; k < values.size(); ++k) VelBytes::PutF64(bytes.data() + 8 * k, values[k]);
  Kelo::MD5Update(&md5, bytes.data(), bytes.size());
  return count + bytes.size();
}

void CVelSimDitch::CountOutputs(VelRiverOutputCounts& counts) {
  CVelBaseSimRiver::CountOutputs(counts);
  ++counts.riverSteps;
}

bool CVelSimDitch::WriteStep(CVelLogWriter& writer) { return VelWriteRiverStep(writer, StateRiverId(), m_river); }

bool CVelSimDitch::WriteGeometry(CVelSimulation& sim, CVelLogWriter& writer) {
  const int32_t cells = m_river ? FcRiver_GetCellNum(m_river) : 0;
  // Clamping to both counts keeps the loop inside the engine's array and the points. Without an
  // engine river n is 0 and the record is the header alone.
  const size_t n = std::min(size_t(std::max(cells, 0)), m_points.size());
  const double* s = n ? FcRiver_GetOgs(m_river) : nullptr;
  const CVelDitch& ditch = Ditch();
  // The header takes 12 bytes: id, row count and a zero. A row takes 52: four doubles, one 32-bit
  // shape type and two doubles. Three cells make 12 + 3 * 52 = 168 bytes.
  std::vector<uint8_t> bytes(12 + kDitchCellRowSize * n);
  VelBytes::PutI32(bytes.data(), StateRiverId());
  VelBytes::PutI32(bytes.data() + 4, int32_t(n));
  VelBytes::PutI32(bytes.data() + 8, 0);
  for (size_t i = 0; i < n; ++i) {
    // Engine cells run by ascending S, the points from the downstream end.
    const Kelo::latlonalt& p = m_points[m_points.size() - 1 - i];
    uint8_t* row = bytes.data() + 12 + kDitchCellRowSize * i;
    VelBytes::PutF64(row, s[i]);
    VelBytes::PutF64(row + 8, p.lat);
    VelBytes::PutF64(row + 16, p.lon);
    VelBytes::PutF64(row + 24, p.alt);
    VelBytes::PutI32(row + 32, ditch.m_shapeType.value);
    VelBytes::PutF64(row + 36, IsPipe() ? ditch.m_diameter.value : ditch.m_width.value);
    // A pipe has no height of its own, so the field is 0 and the diameter stands in the width
    // field before it.
    VelBytes::PutF64(row + 44, IsPipe() ? 0.0 : ditch.m_height.value);
  }
  return writer.WriteRecord(kDitchCellsRecord, bytes.data(), bytes.size()) &&
         CVelBaseSimRiver::WriteGeometry(sim, writer);
}
