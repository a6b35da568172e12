/*
 * Exchanges an analysis domain's attributes and vertices with the project XML, and turns the
 * vertices into a plane polygon with its bounding box, which joins the simulation's list of
 * watershed areas.
 */
#include "calc/conditions/analysis_domain.h"

#include "calc/conditions/coord_lists.h"
#include "calc/conditions/value_forms.h"
#include "calc/geometry/river_lines.h"
#include "calc/run/model/simulation.h"

void CVelAnalysisDomain::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_name);
  ExchangeBoolAttribute(ctx, attrs, m_valid);
  ExchangeStringAttribute(ctx, attrs, m_lineStyle);
  ExchangeCoordList2(ctx, m_pts.name, m_pts.value);
}

bool CVelAnalysisDomain::Build(CVelSimulation& sim) {
  if (m_pts.value.size() < 3 || !sim.projection) return false;
  VelWatershedArea area{};
  sim.ProjectLine(m_pts.value, area.polygon);
  const VelBounds box = GetPointsBounds(area.polygon);
  // Taken from the projected polygon, so the box is in plane units.
  area.x0 = box.minX, area.y0 = box.minY, area.x1 = box.maxX, area.y1 = box.maxY;
  sim.watershedAreas.push_back(std::move(area));
  return true;
}
