// Detention basins, river dams and their links (see storages.h).
#include "calc/conditions/storages.h"

#include <algorithm>

#include "calc/conditions/coord_lists.h"
#include "calc/conditions/project.h"
#include "calc/run/model/simulation.h"
#include "kernel/geo/spheroid.h"

// The rows must be in ascending order of level, as the binary search relies on it.
float VelTableVolume(const CVelPairTable& t, float level) {
  // First row whose level is greater.
  const auto above = std::upper_bound(t.begin(), t.end(), level,
                                      [](float v, const CVelTableRow& row) { return v < row.first; });
  size_t hi = size_t(above - t.begin());
  // The clamps keep both hi - 1 and hi inside the table. With rows (0, 0), (10, 100), (20, 300),
  // level 15 gives 100 + 5 * 200 / 10 = 200; level 25 uses the last segment and gives 400; level
  // -5 uses the first, gives -50 and returns 0.
  if (hi == 0) hi = 1;
  if (hi >= t.size()) hi = t.size() - 1;
  const CVelTableRow& a = t[hi - 1];
  const CVelTableRow& b = t[hi];
  float volume = a.second;
  if (b.first != a.first) volume = a.second + (level - a.first) * (b.second - a.second) / (b.first - a.first);
  return volume > 0 ? volume : 0.0f;
}

void CVelReservoirBase::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_name);
  ExchangeIntAttribute(ctx, attrs, m_id);
  ExchangeFloatAttribute(ctx, attrs, m_minWaterLevel);
  ExchangeFloatAttribute(ctx, attrs, m_maxWaterLevel);
  ExchangeFloatAttribute(ctx, attrs, m_initialWaterLevel);
  ExchangePairTableAttribute(ctx, attrs, m_hvTable);
  RefuseNegativeTableValues(ctx, attrs, m_hvTable, u"holds a negative volume");
  ExchangeBoolAttribute(ctx, attrs, m_valid);
  ExchangeStringAttribute(ctx, attrs, m_lineStyle);
  ExchangeStringAttribute(ctx, attrs, m_fillStyle);
  ExchangeCoordList2(ctx, m_pts.name, m_pts.value);
}

bool CVelReservoirBase::Build(CVelSimulation&) {
  // One row makes no segment to interpolate on, so the basin is then taken as a prism: with levels
  // 0 to 15 and an area of 2000, the capacity is 30000.
  if (m_hvTable.value.size() < 2) {
    const double area = Kelo::CSpheroid::GRS80().GeodeticArea(m_pts.value, nullptr);
    m_capacity = float(double(m_maxWaterLevel.value - m_minWaterLevel.value) * area);
  } else {
    m_capacity = VelTableVolume(m_hvTable.value, m_maxWaterLevel.value);
  }
  return true;
}

bool CVelDetentionBasin::Build(CVelSimulation& sim) {
  CVelReservoirBase::Build(sim);
  // The simulation receives a bare pointer, so the basin must outlive its use there.
  sim.basins.push_back({this});
  return true;
}

bool CVelRiverDam::Build(CVelSimulation& sim) {
  CVelReservoirBase::Build(sim);
  sim.storages.push_back({this});
  return true;
}

CVelCondition* CVelStorageLink::FindRiver() const {
  // Without this test, an unset link would match a river whose own id is -1.
  if (m_riverId.value == -1) return nullptr;
  // If two rivers share an id, the order of the managers, then of their children, decides which
  // one is returned.
  for (CVelConditionMgr* manager : Project()->RiverManagers())
    for (CVelCondition* river : manager->Children())
      if (auto* identity = dynamic_cast<IVelRiverIdentity*>(river); identity && identity->RiverId() == m_riverId.value)
        return river;
  return nullptr;
}

void CVelDetentionBasinLink::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_name);
  ExchangeIntAttribute(ctx, attrs, m_riverId);
  ExchangeIntAttribute(ctx, attrs, m_deversoirId);
  ExchangeBoolAttribute(ctx, attrs, m_valid);
  ExchangeStringAttribute(ctx, attrs, m_lineStyle);
}

void CVelRiverDamLink::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_name);
  ExchangeIntAttribute(ctx, attrs, m_riverId);
  ExchangeBoolAttribute(ctx, attrs, m_isUpper);
  ExchangeIntAttribute(ctx, attrs, m_dischargeMode);
  ExchangePairTableAttribute(ctx, attrs, m_hqTable);
  ExchangePairTableAttribute(ctx, attrs, m_qinQoutTable);
  ExchangePairTableAttribute(ctx, attrs, m_timeQoutTable);
  // Only this table has times in its first column, so the order check is not applied to the other
  // two.
  RefuseBackwardTimes(ctx, attrs, m_timeQoutTable);
  ExchangeBoolAttribute(ctx, attrs, m_valid);
  ExchangeStringAttribute(ctx, attrs, m_lineStyle);
}
