// The run's count of water in and out (see water_tally.h).
#include "calc/run/model/water_tally.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>

#include "calc/run/model/engine_callbacks.h"
#include "calc/run/services/calc_log.h"

namespace {

int64_t Key(int32_t a, int32_t b) { return int64_t(uint64_t(uint32_t(a)) << 32 | uint32_t(b)); }

// Interior cells of a plane unit: 30 x 30 starting at a multiple of 30.
int32_t UnitOf(int32_t i) { return i >= 0 ? i / 30 : -((29 - i) / 30); }

// Every terrain cell (i, j) of the channel network's catchments.
template <class F>
void ForEachCatchmentCell(ChannelNet::CChannelNetSim* net, F&& each) {
  const int count = net ? FcCatchmentNetSim_GetCatchmentNum(net) : 0;
  for (int c = 0; c < count; ++c) {
    ChannelNet::CCatchment* catchment = FcChannelNetSim_FetchCatchment(net, c);
    if (!catchment) continue;
    const int cells = FcChannelNetCatchment_GetCellNum(catchment);
    const int32_t* ci = FcChannelNetCatchment_GetI(catchment);
    const int32_t* cj = FcChannelNetCatchment_GetJ(catchment);
    for (int k = 0; k < cells; ++k) each(ci[k], cj[k]);
  }
}

double Line(const CVelTableRow& p, const CVelTableRow& q, double t) {
  if (q.first == p.first) return p.second;
  return p.second + (double(q.second) - p.second) / (double(q.first) - p.first) * (t - p.first);
}

}  // namespace

double VelSeriesIntegral(const CVelPairTable& s, double t0, double t1) {
  if (s.empty() || !(t1 > t0)) return 0;
  double sum = 0;
  // Before the first point and after the last the series holds its end values.
  if (t0 < s.front().first) sum += s.front().second * (std::min(t1, double(s.front().first)) - t0);
  if (t1 > s.back().first) sum += s.back().second * (t1 - std::max(t0, double(s.back().first)));
  for (size_t k = 1; k < s.size(); ++k) {
    const double a = std::max(t0, double(s[k - 1].first)), b = std::min(t1, double(s[k].first));
    if (!(b > a)) continue;
    sum += (Line(s[k - 1], s[k], a) + Line(s[k - 1], s[k], b)) / 2 * (b - a);
  }
  return sum;
}

VelWaterTally::Unit& VelWaterTally::UnitOfCell(int32_t i, int32_t j, size_t& n) {
  // Inside the last unit asked for: no division, no lookup.
  if (m_last && uint32_t(i - m_lastI0) < 30u && uint32_t(j - m_lastJ0) < 30u) {
    n = size_t((j - m_lastJ0) * 30 + (i - m_lastI0));
    return *m_last;
  }
  const int32_t iu = UnitOf(i), ju = UnitOf(j);
  m_lastI0 = 30 * iu;
  m_lastJ0 = 30 * ju;
  n = size_t((j - m_lastJ0) * 30 + (i - m_lastI0));
  m_last = &m_units[Key(iu, ju)];  // the map's nodes stay where they are
  return *m_last;
}

double& VelWaterTally::RateOf(uint8_t kind) {
  // Rain on a sink enters the plane and leaves it through the sink, which
  // the plane measures.
  if (!(kind & kHolds)) return kind & kTakesOut ? m_planeRainRate : m_notTakenRainRate;
  return kind & kClosedByPlane ? m_closedRainRate : m_planeRainRate;
}

void VelWaterTally::NoteUnitCells(int32_t i0, int32_t j0, const uint8_t* valid, const float* negativeInflow) {
  size_t first = 0;
  Unit& unit = UnitOfCell(i0 + 1, j0 + 1, first);
  for (int n = 0; n < 900; ++n) {
    const int k = 32 * (n / 30 + 1) + n % 30 + 1;
    const bool sink = negativeInflow[k] == -FLT_MAX;
    uint8_t kind = valid[k] && !sink ? kHolds : 0;
    if (valid[k] && negativeInflow[k] < 0) kind |= kTakesOut;
    m_takingOut += int64_t((kind & kTakesOut) != 0) - int64_t((unit.kind[size_t(n)] & kTakesOut) != 0);
    // Rain set before the cell was described moves with it.
    const double rain = unit.rain[size_t(n)];
    if (rain != 0) {
      RateOf(unit.kind[size_t(n)]) -= rain;
      RateOf(kind) += rain;
    }
    unit.kind[size_t(n)] = kind;
  }
}

uint8_t VelWaterTally::CellKindAt(int32_t i, int32_t j) const {
  const int32_t iu = UnitOf(i), ju = UnitOf(j);
  const auto found = m_units.find(Key(iu, ju));
  if (found == m_units.end()) return kHolds;
  return found->second.kind[size_t((j - 30 * ju) * 30 + (i - 30 * iu))];
}

void VelWaterTally::SetCellRain(int32_t i, int32_t j, double rate) {
  size_t n = 0;
  Unit& unit = UnitOfCell(i, j, n);
  if (unit.rain[n] != rate) ++m_rainChanges;
  double& sum = RateOf(unit.kind[n]);
  sum -= unit.rain[n];
  sum += rate;
  unit.rain[n] = rate;
}

void VelWaterTally::SetCellsRain(const int32_t* cells, size_t count, double rate, uint64_t cellsStamp) {
  // An area's rain is set again at every advance, mostly as it was: its
  // cells are known by their stamp, or compared as a whole, not looked up
  // one by one.
  const auto same = [&](const AreaRain& a) {
    if (a.cells.size() != 2 * count) return false;
    if (cellsStamp != 0 && a.stamp == cellsStamp) return true;
    return std::equal(a.cells.begin(), a.cells.end(), cells);
  };
  for (const AreaRain& a : m_areas)
    if (a.changes == m_rainChanges && a.rate == rate && same(a)) return;
  bool changed = false;
  for (size_t k = 0; k < count; ++k) {
    size_t n = 0;
    Unit& unit = UnitOfCell(cells[2 * k], cells[2 * k + 1], n);
    // Cells that already have the rate leave the sums as they are.
    if (unit.rain[n] == rate) continue;
    changed = true;
    double& sum = RateOf(unit.kind[n]);
    sum -= unit.rain[n];
    sum += rate;
    unit.rain[n] = rate;
  }
  if (changed) ++m_rainChanges;
  constexpr size_t kAreasKept = 8;
  auto kept = std::find_if(m_areas.begin(), m_areas.end(), same);
  if (kept == m_areas.end()) {
    if (m_areas.size() < kAreasKept) {
      kept = m_areas.emplace(m_areas.end());
    } else {
      kept = m_areas.begin() + std::ptrdiff_t(m_nextArea);
      m_nextArea = (m_nextArea + 1) % kAreasKept;
    }
    kept->cells.assign(cells, cells + 2 * count);
  }
  kept->stamp = cellsStamp;
  kept->rate = rate;
  kept->changes = m_rainChanges;
}

void VelWaterTally::SumRates() {
  m_planeRainRate = m_closedRainRate = m_notTakenRainRate = 0;
  for (const auto& [key, unit] : m_units)
    for (size_t n = 0; n < 900; ++n)
      if (unit.rain[n] != 0) RateOf(unit.kind[n]) += unit.rain[n];
}

void VelWaterTally::NotePlaneCells(FcPlaneHandle* plane) {
  if (!plane || !FcPlane_SetFirstUnit(plane)) return;
  do {
    const uint8_t* valid = FcPlane_GetValidS(plane);
    int32_t i0 = 0, j0 = 0;
    FcPlane_GetIj0(plane, &i0, &j0);
    const auto found = m_units.find(Key(UnitOf(i0 + 1), UnitOf(j0 + 1)));
    if (!valid || found == m_units.end()) continue;
    for (int n = 0; n < 900; ++n)
      if (!valid[32 * (n / 30 + 1) + n % 30 + 1]) found->second.kind[size_t(n)] |= kClosedByPlane;
  } while (FcPlane_SetNextUnit(plane));
  SumRates();
}

void VelWaterTally::CountCatchments(const VelTallyInputs& in) {
  if (m_catchmentsCounted || !in.channelNet) return;
  m_catchmentsCounted = true;
  const double area = in.terrainDx * in.terrainDy;
  ForEachCatchmentCell(in.channelNet, [&](int32_t i, int32_t j) {
    const int32_t id = OnGetCellPrecipitationId(VelEngineUser(*in.engine), i, j);
    if (id < 0) return;
    if (m_catchmentArea.size() <= size_t(id)) m_catchmentArea.resize(size_t(id) + 1, 0.0);
    m_catchmentArea[size_t(id)] += area;
  });
}

double VelWaterTally::ChannelRainRate(const VelTallyInputs& in) {
  if (!in.channelNet) return 0;
  CountCatchments(in);
  double rate = 0;
  for (size_t id = 0; id < m_catchmentArea.size(); ++id)
    if (m_catchmentArea[id] > 0)
      rate += m_catchmentArea[id] * in.precipCorrectionFactor * OnGetPrecipitation(VelEngineUser(*in.engine), int32_t(id));
  return rate;
}

double VelWaterTally::NowhereRainRate(const VelTallyInputs& in) {
  // A run that computes the rivers' initial state sets no rain on catchments.
  if (in.saveRiverState) return 0;
  if (!m_nowhereChecked) {
    m_nowhereChecked = true;
    CountCatchments(in);
    // The catchment area under each source: every group of sources that
    // covers a catchment cell counts it for each of its sources.
    std::map<const IVelPrecipHandler*, double> under;
    for (const auto& [pairs, id] : *in.precipAreas)
      if (size_t(id) < m_catchmentArea.size())
        for (const auto& pair : pairs) under[pair.first] += m_catchmentArea[size_t(id)];
    for (const IVelPrecipHandler* h : *in.precipHandlers) {
      if (h->SourceName().empty()) continue;
      const double area = h->Area(), served = under.count(h) ? under[h] : 0.0;
      if (served > 0) {
        // The area's cells and the catchments' cells are drawn apart: an
        // area the catchments cover whole may show a sliver beside them.
        const double share = area > 0 ? std::max(0.0, 1 - served / area) : 0.0;
        if (share < kUnservedShareSaid || share * area < kUnservedCellsSaid * in.dx * in.dy) continue;
        m_nowhere.push_back({h, share});
        PrintLog(Kelo::syslog_warning,
                 u"%s rains on catchments (watershedDelineation=\"True\"), but %.2f of its %.2f km2 lie over no "
                 u"river's catchment: the rain there has nowhere to go and does not enter the model; the "
                 u"summary shows its volume.\n",
                 h->SourceName().c_str(), share * area / 1e6, area / 1e6);
        continue;
      }
      m_nowhere.push_back({h, 1.0});
      PrintLog(Kelo::syslog_warning,
               u"%s rains on catchments (watershedDelineation=\"True\"), but no river's catchment lies in its area: "
               u"its rain has nowhere to go and does not enter the model; the summary shows its volume.\n",
               h->SourceName().c_str());
    }
  }
  double rate = 0;
  for (const auto& [h, share] : m_nowhere)
    if (h->IsActive()) rate += share * h->AreaRate();
  return rate;
}

void VelWaterTally::Advance(const VelTallyInputs& in, double t0, double t1) {
  const double dt = t1 - t0;
  if (!(dt > 0)) return;
  // New units bring their closed cells; the plane closes none of an
  // existing unit during the run.
  if (in.plane && FcPlane_GetUnitNum(in.plane) != m_planeUnitsNoted) {
    m_planeUnitsNoted = FcPlane_GetUnitNum(in.plane);
    NotePlaneCells(in.plane);
  }
  const double nowhere = NowhereRainRate(in);
  rain += (m_planeRainRate + m_closedRainRate + m_notTakenRainRate + ChannelRainRate(in) + nowhere) * dt;
  nowhereRain += nowhere * dt;
  closedCellRain += m_closedRainRate * dt;
  notTakenRain += m_notTakenRainRate * dt;
  for (const CVelPairTable& series : m_inflows) inflow += VelSeriesIntegral(series, t0, t1);
  for (OpenEnd& end : m_openEnds) {
    const double out = FcRiver_GetOutflowVolume(end.river);
    outflow += out - end.counted;
    end.counted = out;
  }
}

double VelRiverVolume(RiverOne::CRiverOneSim* river) {
  const int n = river ? FcRiver_GetCellNum(river) : 0;
  if (n < 2) return 0;
  const float* a = FcRiver_GetA(river);
  const double* s = FcRiver_GetOgs(river);
  if (!a || !s) return 0;
  // The engine's cell lengths: half-way to each neighbour, the end cells
  // reaching their own section only.
  // Water handed to the river that its next step takes in counts as held.
  double volume = FcRiver_GetHeldVolume(river);
  for (int c = 0; c < n; ++c) {
    const double upper = c + 1 >= n ? s[c] : (s[c] + s[c + 1]) / 2;
    const double lower = c <= 0 ? s[0] : (s[c - 1] + s[c]) / 2;
    volume += double(a[c]) * std::fabs(upper - lower);
  }
  return volume;
}

double VelChannelNetworkVolume(ChannelNet::CChannelNetSim* net, double cellArea) {
  if (!net) return 0;
  double depth = 0;
  const int count = FcChannelNetSim_GetChannelNum(net);
  for (int c = 0; c < count; ++c) {
    ChannelNet::CChannel* channel = FcChannelNetSim_FetchChannel(net, c);
    if (!channel) continue;
    const int cells = FcChannelNetChannel_GetChannelCellNum(channel);
    const float* d = cells > 0 ? FcChannelNetChannel_GetDep(channel) : nullptr;
    for (int k = 0; d && k < cells; ++k) depth += d[k];
  }
  return depth * cellArea;
}
