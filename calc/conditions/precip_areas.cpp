// Precipitation areas (see precip_areas.h).
#include "calc/conditions/precip_areas.h"

#include <cmath>
#include <limits>

#include "calc/conditions/coord_lists.h"
#include "calc/conditions/read_audit.h"
#include "calc/run/model/simulation.h"

namespace {
// No rain comes near this (the heaviest measured is about 1,900 mm/h over a
// minute), yet an area that stands in for an inflow may: 1,000,000 mm/h on
// a 10 m cell is 28 m3/s. Kept below it, the longest run piles up no more
// than 6 km of water on a cell, which the plane's float depths hold; rates
// near the float's limit overflow them mid-run.
constexpr float kHeaviestRain = 1e6f;  // mm/h
}  // namespace

void CVelPrecip::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_name);
  ExchangeInt64Attribute(ctx, attrs, m_appearTime);
  ExchangeInt64Attribute(ctx, attrs, m_disappearTime);
  ExchangePairTableAttribute(ctx, attrs, m_precip);
  RefuseBackwardTimes(ctx, attrs, m_precip);
  RefuseNegativeTableValues(ctx, attrs, m_precip, u"holds negative rain");
  RefuseTableValuesOutside(ctx, attrs, m_precip, -std::numeric_limits<float>::infinity(), kHeaviestRain,
                           u"holds rain heavier than 1000000 mm/h");
  ExchangeBoolAttribute(ctx, attrs, m_valid);
  ExchangeBoolAttribute(ctx, attrs, m_watershedDelineation);
  ExchangeStringAttribute(ctx, attrs, m_lineStyle);
  ExchangeCoordList2(ctx, m_pts.name, m_pts.value);
}

bool CVelPrecip::Prepare(CVelSimulation& sim) {
  if (m_watershedDelineation.value) sim.AddPrecipHandler(this);
  return true;
}

bool CVelPrecip::Build(CVelSimulation& sim) {
  VelCellList cells;
  if (m_watershedDelineation.value) {
    // Rain on catchments: the area tells how much falls where no catchment
    // is. An area too large to rasterise serves the catchments all the same.
    if (sim.Grid().RasterizePolygon(m_pts.value, cells, nullptr)) m_area = double(cells.size()) * sim.dx * sim.dy;
    return true;
  }
  if (!sim.RasterizePolygon(m_pts.value, cells, nullptr, this)) return false;
  sim.DrawCellOutline(cells, sim.AreaColor());
  return true;
}

void CVelPrecip::Appear(CVelSimulation& sim) {
  if (m_watershedDelineation.value) {
    m_rate = 0;
    sim.SetPrecipHandlersChanged();
  } else {
    sim.RasterizePolygon(m_pts.value, m_cells, nullptr, this);
    m_cellsStamp = CVelSimulation::NewCellsStamp();
  }
  RewindTimeSeries(m_reader);
}

void CVelPrecip::Disappear(CVelSimulation& sim) {
  if (m_watershedDelineation.value) {
    if (m_rate != 0) {
      m_rate = 0;
      sim.SetPrecipUpdated();
      sim.SetPrecipHandlersChanged();
    }
    return;
  }
  sim.SetCellsPrecip(m_cells, 0, m_cellsStamp);
  m_cells.clear();
  m_cellsStamp = 0;
}

void CVelPrecip::ApplyInputs(CVelSimulation& sim, double seconds) {
  const std::optional<float> r = LookupRate(m_reader, seconds);
  if (m_watershedDelineation.value) {
    // Changes below 0.01 mm/h are not passed on, except a drop to 0.
    const float b = r.value_or(0.0f);
    if ((b != 0 && std::fabs(double(b) - double(m_rate)) >= 0.01) || (b == 0 && m_rate != 0)) {
      m_rate = b;
      sim.SetPrecipUpdated();
    }
    return;
  }
  // Before the first row the cells keep what they had.
  if (!r) return;
  sim.SetCellsPrecip(m_cells, *r, m_cellsStamp);
}

int32_t CVelPrecip::Contains(const Kelo::latlon& p) const { return m_pts.value.contains(p) ? 0 : -1; }

std::u16string CVelPrecip::SourceName() const {
  return std::u16string(u"<") + ElementName() + u"> \"" + m_name.value.GetString() + u"\"";
}

void CVelPrecip::EnumerateArea(IVelAreaSink& sink) const {
  sink.OnArea(m_pts.value.data(), m_pts.value.size() * sizeof(Kelo::latlon));
}

bool CVelPrecipMgr::UsesWatershedDelineation() const {
  for (const CVelCondition* child : m_children) {
    const auto* area = dynamic_cast<const CVelPrecip*>(child);
    if (area && area->IsValid() && area->m_watershedDelineation.value) return true;
  }
  return false;
}
