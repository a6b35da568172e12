// Columns, swamps, sewerage lines and water depths (see cell_conditions.h).
#include "calc/conditions/cell_conditions.h"

#include "calc/conditions/coord_lists.h"
#include "calc/run/model/simulation.h"

namespace {

// The attributes of a line with one series, shared by swamps and water
// depths: the series sits between the times and the valid flag.
void ExchangeSeriesLine(CVelXmlContext& ctx, CVelPolyLine& line, CVelAttr<CVelPairTable>& series) {
  auto attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, line.m_name);
  ExchangeInt64Attribute(ctx, attrs, line.m_appearTime);
  ExchangeInt64Attribute(ctx, attrs, line.m_disappearTime);
  ExchangePairTableAttribute(ctx, attrs, series);
  // Comes after the exchange of the series, so that the check sees the values just read.
  RefuseBackwardTimes(ctx, attrs, series);
  ExchangeBoolAttribute(ctx, attrs, line.m_valid);
  ExchangeStringAttribute(ctx, attrs, line.m_lineStyle);
  ExchangeCoordList2(ctx, line.m_pts.name, line.m_pts.value);
}

}  // namespace

void CVelColumn::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_name);
  ExchangeInt64Attribute(ctx, attrs, m_appearTime);
  ExchangeInt64Attribute(ctx, attrs, m_disappearTime);
  ExchangeFloatAttribute(ctx, attrs, m_height);
  ExchangeBoolAttribute(ctx, attrs, m_valid);
  ExchangeStringAttribute(ctx, attrs, m_lineStyle);
  ExchangeCoordList2(ctx, m_pts.name, m_pts.value);
}

bool CVelColumn::Build(CVelSimulation& sim) {
  VelCellList cells;
  // A polygon that cannot be rasterized makes the build fail; the cells serve only the outline and
  // are not kept.
  if (!sim.RasterizePolygon(m_pts.value, cells, nullptr, this)) return false;
  sim.DrawCellOutline(cells, sim.AreaColor());
  return true;
}

void CVelColumn::Appear(CVelSimulation& sim) {
  VelCellList cells;
  // Rasterizes again because Build kept no cells. Every covered cell gets the same depth,
  // m_height.
  sim.RasterizePolygon(m_pts.value, cells, nullptr, this);
  for (const VelCell& c : cells) sim.planeCalls->SetDepth(sim.plane, c.i, c.j, m_height.value);
}

void CVelSwamp::Exchange(CVelXmlContext& ctx) { ExchangeSeriesLine(ctx, *this, m_flowRate); }

// Only draws the outline; the cells that receive the flow are collected in Appear.
bool CVelSwamp::Build(CVelSimulation& sim) {
  VelCellList cells;
  sim.RasterizePolyline(m_pts.value, cells);
  sim.DrawCellOutline(cells, sim.AreaColor());
  return true;
}

void CVelSwamp::Appear(CVelSimulation& sim) {
  // Fills the list that ResetInputs and ApplyInputs work on until Disappear empties it. The reader
  // is rewound so that each appearance reads the series from its start.
  sim.RasterizePolyline(m_pts.value, m_cells);
  RewindTimeSeries(m_reader);
}

void CVelSwamp::Disappear(CVelSimulation&) { m_cells.clear(); }

void CVelSwamp::ResetInputs(CVelSimulation& sim) {
  // Clears the value that ApplyInputs then adds to. Resets have to come before the applies of a
  // step: a later reset would wipe what another condition had already added to a shared cell.
  for (const VelCell& c : m_cells) sim.planeCalls->SetQaVar(sim.plane, c.i, c.j, 0);
}

void CVelSwamp::ApplyInputs(CVelSimulation& sim, double seconds) {
  // Without a rate for this time nothing is added, and the zero from ResetInputs stands.
  if (const std::optional<float> q = LookupRate(m_reader, seconds)) sim.AddQaVar(m_cells, *q);
}

void CVelSewerage::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_name);
  ExchangeInt64Attribute(ctx, attrs, m_appearTime);
  ExchangeInt64Attribute(ctx, attrs, m_disappearTime);
  ExchangeCoordList3(ctx, m_line.name, m_line.value);
  ExchangePairTableAttribute(ctx, attrs, m_flowRate);
  RefuseBackwardTimes(ctx, attrs, m_flowRate);
  ExchangeBoolAttribute(ctx, attrs, m_valid);
  ExchangeStringAttribute(ctx, attrs, m_lineStyle);
  ExchangeBoolAttribute(ctx, attrs, m_display3d);
  ExchangeDoubleAttribute(ctx, attrs, m_diameter);
}

bool CVelSewerage::Build(CVelSimulation& sim) {
  VelCellList cells;
  sim.RasterizePolylineAlt(m_line.value, cells);
  sim.DrawCellOutline(cells, sim.SewerColor());
  return true;
}

void CVelSewerage::Appear(CVelSimulation& sim) {
  sim.RasterizePolylineAlt(m_line.value, m_cells);
  RewindTimeSeries(m_reader);
}

void CVelSewerage::Disappear(CVelSimulation&) { m_cells.clear(); }

void CVelSewerage::ResetInputs(CVelSimulation& sim) {
  for (const VelCell& c : m_cells) sim.planeCalls->SetQmEnv(sim.plane, c.i, c.j, 0);
  // The switch belongs to the whole plane, not to one line, so it goes off here and ApplyInputs
  // turns it on again only when there is something to drain.
  sim.planeCalls->EnableQaEnvMinus(sim.plane, false);
}

void CVelSewerage::ApplyInputs(CVelSimulation& sim, double seconds) {
  const std::optional<float> r = LookupRate(m_reader, seconds);
  if (!r) return;
  // mm/h to m/s; every cell loses the whole rate.
  const float rate = float(-double(*r) / 3600000.0);
  // The series holds positive rates and the sign is turned above: 36 mm/h becomes -0.00001 m/s. A
  // zero, negative or NaN rate adds nothing and leaves the switch as it is.
  if (!(rate < 0)) return;
  for (const VelCell& c : m_cells) sim.planeCalls->AddQmEnv(sim.plane, c.i, c.j, rate);
  sim.planeCalls->EnableQaEnvMinus(sim.plane, true);
}

void CVelSewerageMgr::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_defaultLineStyle);
}

void CVelWaterDepth::Exchange(CVelXmlContext& ctx) { ExchangeSeriesLine(ctx, *this, m_waterDepth); }

bool CVelWaterDepth::Build(CVelSimulation& sim) {
  std::vector<VelCellElevation> cells;
  sim.GetLineCellElevations(m_pts.value, cells);
  VelCellList outline;
  outline.reserve(cells.size());
  // The outline needs only the cell indices, so the elevations are dropped here; Appear fetches
  // them again.
  for (const VelCellElevation& c : cells) outline.push_back({c.i, c.j});
  sim.DrawCellOutline(outline, sim.AreaColor());
  return true;
}

void CVelWaterDepth::Appear(CVelSimulation& sim) {
  std::vector<VelCellElevation> cells;
  sim.GetLineCellElevations(m_pts.value, cells);
  for (const VelCellElevation& c : cells) {
    // Narrowed once and stored with the boundary, so that later levels build on the same elevation
    // the boundary was created with.
    const float elevation = float(c.elevation);
    // The returned index is the only handle for later updates, so it is kept in m_boundaries.
    const int32_t index = sim.planeCalls->AddBCondFixedWaterLevel(sim.plane, c.i, c.j, elevation, 1, 1);
    m_boundaries.push_back({index, elevation});
  }
  RewindTimeSeries(m_reader);
  m_firstSample = true;
}

// The engine keeps the boundaries with the samples they have.
void CVelWaterDepth::Disappear(CVelSimulation&) { m_boundaries.clear(); }

void CVelWaterDepth::ApplyInputs(CVelSimulation& sim, double seconds) {
  // Leaves before the feed is asked, so no row is taken while there is no boundary to receive it.
  if (m_boundaries.empty()) return;
  const std::optional<CVelTableRow> row = m_feed.Next(m_reader, seconds);
  if (!row) return;
  const float depth = row->second;
  for (const Boundary& b : m_boundaries) {
    // The first row goes twice, a second apart, so that the level holds
    // until the next row arrives.
    if (m_firstSample)
      sim.planeCalls->UpdateBCondFixedWaterLevel(sim.plane, b.index, double(row->first) - 1, b.elevation + depth,
                                                 depth, 0, 0);
    // The level is the cell's elevation plus the depth. With elevation 10 and a first row of depth
    // 0.5 at time 60, the boundary gets 10.5 at 59 and again at 60; later rows go once, at their
    // own time.
    sim.planeCalls->UpdateBCondFixedWaterLevel(sim.plane, b.index, row->first, b.elevation + depth, depth, 0, 0);
  }
  // Cleared after the loop, not inside it, so that every boundary gets the doubled first row.
  m_firstSample = false;
}
