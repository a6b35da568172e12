// The river adapter (see sim_river.h).
#include "calc/run/rivers/sim_river.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "calc/conditions/river.h"
#include "calc/geometry/river_lines.h"
#include "calc/run/model/simulation.h"
#include "calc/run/rivers/river_records.h"
#include "calc/run/rivers/series_helpers.h"
#include "calc/run/services/calc_log.h"
#include "calc/run/services/messages.h"
#include "calc/run/sets/log_bytes.h"
#include "calc/run/sets/log_writer.h"
#include "kernel/geo/spheroid.h"

namespace {

// Builds an engine river from bank lines and cross sections. CreateRiver finds where each section
// crosses both banks, derives a river distance for every bank vertex from those crossings, fills
// wide gaps with interpolated sections and hands everything to the engine with S as the negated
// distance. A section that misses a bank or cannot be added fails the whole river. The hash and
// the geometry records read m_sections and m_banks, so they need CreateRiver first.
bool IsSet(double v) { return std::isfinite(v); }

// More interpolated sections than this between two given ones is taken as
// a spacing given in error (it would exhaust memory rather than refine).
constexpr double kMaxInterpolatedPerGap = 100000;

CKeloString Utf16(const std::string& s) { return Kelo::from_utf8(s); }

// The river distance of each vertex of a bank line, as InterpolateCrossSection
// gives it, with every section's crossing and the line's geodetic lengths
// found once for the whole line rather than once per vertex; the crossings
// serve the section entries too.
class BankDistances {
 public:
  // The lines, projection and both forms of the bank line are held by reference and must outlive
  // this object. The polyline must already be projected, as the crossings are searched here. Kind
  // 1, the left bank, becomes mode -1 and kind 2, the right bank, mode 1.
  BankDistances(const CVelTransverseLineList& lines, const Projection::IProjection& local,
                const std::vector<PlanePoint>& polyline, const Kelo::latlon_line_t& line, int kind)
      : m_lines(lines), m_local(local), m_polyline(polyline), m_line(line), m_cumulative(line.size(), 0.0),
        m_mode(kind == 1 ? -1 : kind == 2 ? 1 : 0), m_byLine(lines.size()) {
    const Kelo::CSpheroid& grs80 = Kelo::CSpheroid::GRS80();
    // Element k is the length from the start to vertex k: segments of 10 and 15 give 0, 10 and 25.
    for (size_t k = 1; k < line.size(); ++k)
      m_cumulative[k] = m_cumulative[k - 1] + grs80.GeodeticDistance(line[k - 1], line[k]);
    // Without a usable projection or any section there are no crossings, and At falls back to the
    // plain length along the line.
    m_valid = local.IsValid() && !lines.empty();
    if (!m_valid) return;
    for (size_t k = 0; k < lines.size(); ++k) {
      // This also fills the slot that CreateRiver reads again for the section entries.
      const std::optional<VelLineCrossing>& c = CrossingOf(k);
      if (c) m_crossings.push_back({c->position, lines[k]->Data().distance, Along(c->position)});
    }
    // Equal places keep the sections' order: the first of them counts.
    std::stable_sort(m_crossings.begin(), m_crossings.end(),
                     [](const Crossing& a, const Crossing& b) { return a.position < b.position; });
  }

  double At(size_t vertex) const {
    Kelo::latlon_position position(vertex, 0.0);
    // The last vertex is expressed as the end of the last segment. Along returns 0 for an index of
    // n - 1 or more, so the plain form would put the line's end at its start.
    if (m_line.size() >= 2 && vertex == m_line.size() - 1) position = {m_line.size() - 2, 1.0};
    const double g = Along(position);
    if (!m_valid) return g;
    // After: the first crossing not before the vertex; before: the first of
    // the crossings at the last place before it.
    const auto after = std::lower_bound(m_crossings.begin(), m_crossings.end(), position,
                                        [](const Crossing& c, const Kelo::latlon_position& p) { return c.position < p; });
    auto before = m_crossings.end();
    if (after != m_crossings.begin()) {
      before = after - 1;
      while (before != m_crossings.begin() && !((before - 1)->position < before->position)) --before;
    }
    const bool hasBefore = before != m_crossings.end(), hasAfter = after != m_crossings.end();
    if (hasBefore && hasAfter) {
      // Two crossings at the same length would make the division below divide by zero.
      if (after->along == before->along) return before->distance;
      // Linear between the two crossings. With distance 0 at length 100 and distance 150 at length
      // 300, a vertex at length 200 gets 0 + 150 * 100 / 200 = 75.
      return before->distance + (after->distance - before->distance) * (g - before->along) / (after->along - before->along);
    }
    // Past the outermost crossing the distance goes on one to one with the length. In the same
    // example a vertex at length 340 gets 150 + 340 - 300 = 190, and one at length 40 gets 0 + 40
    // - 100 = -60.
    if (hasBefore) return before->distance + g - before->along;
    if (hasAfter) return after->distance + g - after->along;
    return g;
  }

  // Where section k crosses the line; none when it misses it.
  const std::optional<VelLineCrossing>& CrossingOf(size_t k) {
    std::optional<std::optional<VelLineCrossing>>& slot = m_byLine[k];
    if (!slot) {
      VelLineCrossing c;
      const CVelTransverseLine* t = m_lines[k].get();
      const bool hit = t && IntersectLineWithPolyline(m_local, m_polyline, m_line, t->Data().left, t->Data().right,
                                                      m_mode, c);
      slot.emplace(hit ? std::optional<VelLineCrossing>(c) : std::nullopt);
    }
    return *slot;
  }

 private:
  struct Crossing {
    Kelo::latlon_position position;
    double distance;
    double along;  // geodetic length of the line up to the crossing
  };
  // The geodetic length from the line's start to the position, summed as
  // the spheroid sums it along a line.
  double Along(const Kelo::latlon_position& p) const {
    const size_t n = m_line.size();
    // Covers the empty and the one-point line as well as an index with no segment after it.
    if (n == 0 || p.index >= n - 1) return 0.0;
    const Kelo::CSpheroid& grs80 = Kelo::CSpheroid::GRS80();
    if (p.index == 0) return grs80.GeodeticDistance(m_line[Kelo::latlon_position(0, 0.0)], m_line[p]);
    // The whole segments come from the running sum, so only the part inside the current segment is
    // measured.
    return m_cumulative[p.index] + grs80.GeodeticDistance(m_line[p.index], m_line[p]);
  }

  const CVelTransverseLineList& m_lines;
  const Projection::IProjection& m_local;
  const std::vector<PlanePoint>& m_polyline;
  const Kelo::latlon_line_t& m_line;
  std::vector<double> m_cumulative;
  int m_mode;
  // One slot per section, in the order of m_lines.
  std::vector<std::optional<std::optional<VelLineCrossing>>> m_byLine;
  std::vector<Crossing> m_crossings;
  bool m_valid = false;
};

void PrintSectionError(const char16_t* fmt, const CVelRiver& river, const std::string& line, unsigned message) {
  PrintLog(Kelo::syslog_error, fmt, river.m_name.value.GetString(), Utf16(line).GetString(),
           VelMessageText(message).GetString());
}

}  // namespace

CVelSimRiver::CVelSimRiver(CVelRiver& condition) : CVelBaseSimRiver(condition) {}

CVelSimRiver::~CVelSimRiver() = default;

CVelRiver& CVelSimRiver::River() const { return static_cast<CVelRiver&>(Condition()); }

bool CVelSimRiver::CreateRiver(CVelSimulation& sim) {
  CVelRiver& river = River();
  const CVelTransverseLineList& lines = river.m_transverseLines;
  if (lines.size() < 2) return false;
  // The sections are dereferenced without further checks below, so one null entry refuses the
  // river before the engine is touched.
  for (const CVelTransverseLinePtr& t : lines)
    if (!t) return false;
  // A working line: the console keeps to what a person acts on.
  PrintLogFileOnly(Kelo::syslog_info, u"%s\n",
                   VelMessageText(VelMsg::initializing, river.m_name.value.GetString()).GetString());

  RiverOne::CRiverOneSim* r = FcRiver_Create(sim.ctrl);
  // Set before any section is added, because AddSection and AddDownstreamBoundary reach the engine
  // through the member.
  m_river = r;
  if (!r) return false;
  FcRiver_SetRiverId(r, river.m_riverId.value);
  FcRiver_SetDtRange(r, sim.riverDtMax, sim.riverDtMin);
  FcRiver_SetDxMax(r, FLT_MAX);
  FcRiver_SetDepthValidMin(r, river.m_depthValidMin.value);
  FcRiver_SetAreaValidMin(r, river.m_areaValidMin.value);
  FcRiver_EnableBackwardCompatiblemUseHq(r, sim.enableBackwardCompatibleUseHq);

  // This projection serves the search for crossings and the interpolated sections. Coordinates
  // given to the engine come from sim.Proj() instead, so the two must not be mixed.
  std::unique_ptr<Projection::IProjection> local;
  if (sim.Proj().GetType() == 1)
    local = std::make_unique<Projection::CLatLon>(sim.Proj().GetOrigin());
  else
    local = std::make_unique<Projection::CUtm>(river.GetRange().center());

  // Side 0 is left and side 1 right, here, in m_banks and in the engine calls.
  const Kelo::latlon_line_t* bankLines[2] = {&river.m_leftLine.value, &river.m_rightLine.value};
  std::vector<PlanePoint> banks[2];
  std::optional<BankDistances> distances[2];
  for (int side = 0; side < 2; ++side) {
    const Kelo::latlon_line_t& line = *bankLines[side];
    ProjectLine(*local, line, banks[side]);
    std::vector<BankPoint>& out = m_banks[size_t(side)];
    out.clear();
    // The object refers to banks[side], which is why both arrays are declared outside the loop:
    // the section loop still asks for crossings.
    distances[side].emplace(lines, *local, banks[side], line, side + 1);
    for (size_t i = 0; i < line.size(); ++i) {
      const double d = distances[side]->At(i);
      const PlanePoint xy = sim.Proj().ToXY(line[i]);
      // A vertex at river distance 120 is passed as S = -120, so S rises in the flow direction.
      FcRiver_AddSideLg(r, uint8_t(side), -d, xy.x, xy.y);
      out.push_back({-d, line[i]});
    }
    // Only the kept copy is sorted; the engine received the vertices in line order.
    std::stable_sort(out.begin(), out.end(), [](const BankPoint& a, const BankPoint& b) { return a.s < b.s; });
  }

  m_sections.clear();
  for (size_t k = 0; k < lines.size(); ++k) {
    const CVelTransverseLine& t = *lines[k];
    // The crossings of the bank distances: the same lines, the same projection.
    const std::optional<VelLineCrossing>& left = distances[0]->CrossingOf(k);
    if (!left) {
      PrintSectionError(u"%s: %s: %s\n", river, t.Data().id, VelMsg::notIntersectWithLeftLine);
      return false;
    }
    const std::optional<VelLineCrossing>& right = distances[1]->CrossingOf(k);
    if (!right) {
      PrintSectionError(u"%s: %s: %s\n", river, t.Data().id, VelMsg::notIntersectWithRightLine);
      return false;
    }
    // The given section is entered before the interpolated ones that precede it, which leaves
    // m_sections out of order until the sort below. Sections at 0 and 100 with a step of 25 arrive
    // as 0, 100, 25, 50, 75.
    m_sections.push_back({lines[k], left->point, right->point});
    if (k > 0 && !Densify(*local, *lines[k - 1], t)) return false;
  }
  std::stable_sort(m_sections.begin(), m_sections.end(), [](const RiverSectionEntry& a, const RiverSectionEntry& b) {
    return a.line->Data().distance < b.line->Data().distance;
  });
  for (const RiverSectionEntry& entry : m_sections)
    if (!AddSection(sim, entry)) return false;

  FcRiver_FinishLgTr(r);
  FcRiver_SetSteadyFlowAlpha(r, river.m_steadyFlowAlpha.value);
  FcRiver_SetSteadyFlowBeta(r, river.m_steadyFlowBeta.value);
  // The count is checked against all sections, interpolated ones included; a negative result gives
  // the river up.
  const int32_t n = FinishedCellCount(m_sections.size());
  if (n < 0) return false;
  CVelPairTable inflow;
  MakeSeriesPairs(river.m_inflow.value, inflow);
  // Cell 0 has the lowest S, hence the largest distance: the upstream end.
  FcRiver_AddBCondInletQTs(r, 0, &inflow[0].first, int(inflow.size()));
  sim.water.AddInflow(inflow);
  if (!river.HasDownstream()) {
    // A virtual call, so a derived river can set a different end condition; n - 1 is the
    // downstream cell.
    AddDownstreamBoundary(n);
    if (!river.m_closeDownstreamToe.value) sim.water.AddOpenEnd(r);
  }
  // A river the engine refuses fails the first step with an arithmetic
  // error; name it here, where its name is known.
  if (FcRiver_Configurate(r) == 0)
    PrintLog(Kelo::syslog_error, u"The river \"%s\" (river id %d) cannot be set up: its time step range or its "
                                 u"inflow series is unusable.\n",
             river.m_name.value.GetString(), int(river.m_riverId.value));
  return true;
}

// Adds evenly spaced sections between two neighbours given in the condition's order. True also
// covers the case where nothing needs adding; false makes CreateRiver fail.
bool CVelSimRiver::Densify(const Projection::IProjection& local, const CVelTransverseLine& previous,
                           const CVelTransverseLine& next) {
  CVelRiver& river = River();
  const double m = river.m_maxTransverseInterval.value;
  const double p = previous.Data().distance, t = next.Data().distance;
  const double g = t - p;
  // Written as negations so that a NaN interval or distance also means no interpolation.
  // Neighbours given in descending distance have a negative gap and are left alone.
  if (!(m > 0) || !(g > m)) return true;
  if (g / m > kMaxInterpolatedPerGap) {
    PrintLog(Kelo::syslog_error, u"%s: %s: maxTransverseInterval %g would add more than %g sections here\n",
             river.m_name.value.GetString(), Utf16(next.Data().id).GetString(), m, kMaxInterpolatedPerGap);
    return false;
  }
  // Rounding the number of parts up keeps the step within the interval: a gap of 100 with m = 30
  // gives 4 parts of 25.
  const double step = g / std::ceil(g / m);
  // Stopping half a step short keeps rounding from placing a section on top of the next given one.
  // For sections at 0 and 100 with a step of 25 the limit is 87.5, which leaves 25, 50 and 75.
  const double limit = t - step / 2;
  if (p + step >= limit) return true;

  VelSectionRecord a, b;
  a.distance = p;
  a.leftEnd = previous.Data().left;
  a.rightEnd = previous.Data().right;
  b.distance = t;
  b.leftEnd = next.Data().left;
  b.rightEnd = next.Data().right;
  std::vector<VelSectionRecord> records;
  const int flags = IntersectTransverseLines(local, river.m_leftLine.value, river.m_rightLine.value, a, b, p + step,
                                             limit, step, records);
  if (flags != 0) {
    // Bit 1 blames the next section, otherwise the previous one; bit 4 tells the left bank from
    // the right.
    const std::string& name = (flags & 1) ? next.Data().id : previous.Data().id;
    PrintSectionError(u"*%s: %s: %s\n", river, name,
                      (flags & 4) ? VelMsg::notIntersectWithLeftLine : VelMsg::notIntersectWithRightLine);
    return false;
  }
  for (const VelSectionRecord& rec : records) {
    CVelTransverseLineData data;
    data.distance = rec.distance;
    data.left = rec.leftEnd;
    data.right = rec.rightEnd;
    data.interpolated = true;
    // No rating table is passed on. The coefficients and the gradient below are copied from the
    // next section, not blended; Interpolate is what draws on both neighbours.
    data.useHQTable = false;
    data.dischargeCoefTheta = next.Data().dischargeCoefTheta;
    data.dischargeCoefAlpha = next.Data().dischargeCoefAlpha;
    data.invDesignedGradient = next.Data().invDesignedGradient;
    CVelTransverseLinePtr line(new CVelTransverseLine(data));
    line->Interpolate(previous, next);
    // The bank points are stored rather than the ends of the line, as for the given sections.
    m_sections.push_back({line, rec.leftBank, rec.rightBank});
  }
  return true;
}

namespace {

// Levels and discharges of a rating table, a row whose level repeats the last
// kept one left out; no rows give (0, 0).
size_t SplitHqTable(const std::vector<Kelo::point_2<float>>& table, std::vector<float>& levels,
                    std::vector<float>& discharges) {
  // x is the level and y the discharge. Rows (1, 5), (1, 6), (2, 9) give levels 1, 2 and
  // discharges 5, 9, so the returned count can be below the table's size.
  CVelPairTable rows;
  rows.reserve(table.size());
  for (const Kelo::point_2<float>& p : table) rows.push_back({p.x, p.y});
  return MakeSeriesArrays(rows, levels, discharges, false);
}

}  // namespace

// Passes one section to the engine: its profile, its two bank points, its rating and its overflow
// coefficients. False stops CreateRiver.
bool CVelSimRiver::AddSection(CVelSimulation& sim, const RiverSectionEntry& entry) {
  const CVelTransverseLine& t = *entry.line;
  const std::vector<VelProfilePoint>& points = t.Points();
  if (points.size() < 3) {
    PrintLog(Kelo::syslog_error, u"%s: %s: a cross section needs at least 3 points\n",
             River().m_name.value.GetString(), Utf16(t.Data().id).GetString());
    return false;
  }
  std::vector<float> xy, roughness;
  xy.reserve(points.size() * 2);
  int32_t left = -1, right = -1;
  for (size_t k = 0; k < points.size(); ++k) {
    xy.push_back(float(points[k].offset));
    xy.push_back(float(points[k].elevation));
    roughness.push_back(points[k].roughness);
    // The first point of type 1 marks the left side and the first of type 2 the right; later marks
    // are ignored. Types 0, 1, 0, 2, 0 give 1 and 3.
    if (left < 0 && points[k].type == 1) left = int32_t(k);
    if (right < 0 && points[k].type == 2) right = int32_t(k);
  }
  // An unmarked side falls back to the end of the profile, so five points without marks give 0 and
  // 4.
  if (left < 0) left = 0;
  if (right < 0) right = int32_t(points.size()) - 1;
  const double s = -t.Data().distance;
  const PlanePoint r = sim.Proj().ToXY(entry.right), l = sim.Proj().ToXY(entry.left);
  // The crossing points join the bank vertices added in CreateRiver, so both sides have a point at
  // exactly this section's S.
  FcRiver_AddSideLg(m_river, 1, s, r.x, r.y);
  FcRiver_AddSideLg(m_river, 0, s, l.x, l.y);
  // The length counts floats, two per point, while roughness holds one value per point.
  RiverOne::CRiverTraverse* section = FcRiver_AddTrDistributedRoughness(
      m_river, s, xy.data(), roughness.data(), int(xy.size()), left, right, sim.traverseParam);
  if (!section) return false;
  FcRiverTraverse_EnableBackwardCompatibleLeveeIndexes(section, sim.enableBackwardCompatibleLeveeIndexes);

  const CVelTransverseLineData& d = t.Data();
  // A table takes precedence over the coefficients and needs two rows; a smaller one falls through
  // to them.
  if (d.useHQTable && d.hqTable.size() >= 2) {
    std::vector<float> levels, discharges;
    const size_t rows = SplitHqTable(d.hqTable, levels, discharges);
    // The first and last discharges become the range, which relies on the table running from low
    // to high. Both exist because even an empty table yields one row.
    FcRiverTraverse_SetHqTableCoef(section, 1.0f, 0.0f, discharges.front(), discharges.back());
    FcRiverTraverse_RegisterHqTable(section, levels.data(), discharges.data(), int(rows));
  } else if (IsSet(d.hqCoefA) && IsSet(d.hqCoefB)) {
    // A limit that is not finite counts as unset. The lower one then becomes 0 in the backward
    // compatible mode and otherwise -FLT_MAX, which bounds nothing; the upper one becomes FLT_MAX.
    const double from = IsSet(d.hqLimitQ) ? d.hqLimitQ : sim.enableBackwardCompatibleUseHq ? 0.0 : -FLT_MAX;
    const double to = IsSet(d.hqUpperLimitQ) ? d.hqUpperLimitQ : FLT_MAX;
    FcRiverTraverse_SetHqTableCoef(section, float(d.hqCoefA), float(d.hqCoefB), float(from), float(to));
  }
  // An unset theta is passed as -1.
  FcRiverTraverse_SetSideOverFlowCoef(section, float(d.dischargeCoefAlpha),
                                      float(IsSet(d.dischargeCoefTheta) ? d.dischargeCoefTheta : -1.0));
  return true;
}

// A closed toe wins over given water levels, and the levels are used only when the table has rows.
// Called from CreateRiver for a river without a downstream.
void CVelSimRiver::AddDownstreamBoundary(int32_t cellCount) {
  const CVelRiver& river = River();
  const int32_t last = cellCount - 1;
  const CVelPairTable& levels = river.m_downstreamToeWaterLevel.value;
  if (river.m_closeDownstreamToe.value)
    FcRiver_AddBCondClose(m_river, last);
  else if (levels.empty())
    FcRiver_AddBCondSemiperU(m_river, last);
  else
    FcRiver_AddBCondEstuary(m_river, last, &levels[0].first, int(levels.size()));
}

// Feeds every section, interpolated ones included, in the order sorted by CreateRiver; the result
// is the number of bytes hashed, the base's included.
uint64_t CVelSimRiver::HashSetup(Kelo::MD5_CTX& md5) {
  uint64_t count = CVelBaseSimRiver::HashSetup(md5);
  std::vector<uint8_t> bytes;
  for (const RiverSectionEntry& entry : m_sections) {
    const std::vector<VelProfilePoint>& points = entry.line->Points();
    // Each point takes 20 bytes, two doubles and a float, and the two marks 16, so a section of 5
    // points takes 116.
    bytes.assign(points.size() * 20 + 16, 0);
    // A side without a mark stays UINT64_MAX here, unlike in AddSection, so the digest tells an
    // unmarked profile from one marked at its end points.
    uint64_t left = UINT64_MAX, right = UINT64_MAX;
    for (size_t k = 0; k < points.size(); ++k) {
      uint8_t* p = bytes.data() + 20 * k;
      VelBytes::PutF64(p, points[k].offset);
      VelBytes::PutF64(p + 8, points[k].elevation);
      VelBytes::PutF32(p + 16, points[k].roughness);
      if (left == UINT64_MAX && points[k].type == 1) left = k;
      if (right == UINT64_MAX && points[k].type == 2) right = k;
    }
    VelBytes::PutU64(bytes.data() + 20 * points.size(), left);
    VelBytes::PutU64(bytes.data() + 20 * points.size() + 8, right);
    Kelo::MD5Update(&md5, bytes.data(), bytes.size());
    count += bytes.size();
  }
  return count;
}

// The records go out as cells, bank lines, then the base's; the first failure keeps the later ones
// from being written.
bool CVelSimRiver::WriteGeometry(CVelSimulation& sim, CVelLogWriter& writer) {
  return VelWriteRiverCells(writer, StateRiverId(), m_river, m_sections) &&
         VelWriteBankLines(writer, StateRiverId(), m_banks) && CVelBaseSimRiver::WriteGeometry(sim, writer);
}
