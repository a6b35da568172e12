// Fills (see fills.h).
#include "calc/conditions/fills.h"

#include "calc/run/model/simulation.h"

// Starts from an invalidated range so that the box grows from the points alone and does not take
// in the origin. A fill without points returns the range still invalidated.
Kelo::latlon_range CVelFill::GetRange() const {
  Kelo::latlon_range range;
  range.invalidate();
  for (const CVelLatLonValues& p : m_line.value) range.update_range(p.pos);
  return range;
}

void CVelFill::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_name);
  ExchangeCoordList4(ctx, m_line.name, m_line.value);
  ExchangeDoubleAttribute(ctx, attrs, m_upperWidth);
  ExchangeDoubleAttribute(ctx, attrs, m_lowerWidth);
  ExchangeBoolAttribute(ctx, attrs, m_valid);
  ExchangeStringAttribute(ctx, attrs, m_lineStyle);
  ExchangeBoolAttribute(ctx, attrs, m_display3d);
}

bool CVelFill::Build(CVelSimulation& sim) {
  // The lower width alone decides the form: with a mesh size of 10, a width of 15 is rasterised
  // and 14.9 gives a wall. The default width of 0 also gives a wall.
  const double w = m_lowerWidth.value;
  // Narrower than one and a half cells (NaN included): a wall.
  if (!(w >= 1.5 * sim.meshSizeX)) {
    sim.AddWalls(m_line.value);
    return true;
  }
  std::vector<VelFillPoint> points;
  points.reserve(m_line.value.size());
  for (const CVelLatLonValues& p : m_line.value) points.push_back({p.pos.lat, p.pos.lon, p.first, p.second});
  std::vector<VelFillCell> cells;
  // Yields the cells under the foot with their levels, which are then set as ground.
  sim.RasterizeFill(points, w, cells);
  sim.SetGroundLevels(cells);
  return true;
}

void CVelFillMgr::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeDoubleAttribute(ctx, attrs, m_defaultHeight);
  ExchangeStringAttribute(ctx, attrs, m_defaultLineStyle);
}
