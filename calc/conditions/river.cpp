// The river condition (see river.h).
#include "calc/conditions/river.h"

#include "calc/conditions/coord_lists.h"
#include "calc/geometry/river_lines.h"

// Holds a river's three lines and its cross sections, and derives from them the bounds, the width
// at the downstream end and the map position at a distance. The lines are reached by kind through
// pointers into this object's own attributes, so changed lines are seen at once, while the bounds
// are a stored result that lags until Refresh runs. Loading and storing share the two exchange
// methods, whose order of calls is the order in the file.
CVelRiver::CVelRiver(const char16_t* elementName, CVelProject* project)
    : CVelBaseRiver(elementName, project),
      m_bounds(Kelo::latlon(0, 0), Kelo::latlon(0, 0)),
      m_lines{&m_centerLine.value, &m_leftLine.value, &m_rightLine.value} {}

void CVelRiver::Refresh() {
  Kelo::latlon_range bounds;
  // Starting from an invalid range lets the lines alone set the bounds; if all three are empty it
  // stays invalid and the zero point is used instead.
  bounds.invalidate();
  for (const Kelo::latlon_line_t* line : m_lines)
    if (!line->empty()) bounds.update_range(line->get_bounds(), true);
  m_bounds = bounds.is_valid() ? bounds : Kelo::latlon_range(Kelo::latlon(0, 0), Kelo::latlon(0, 0));
}

double CVelRiver::GetDownstreamEnd() const {
  if (m_transverseLines.empty() || !m_transverseLines.back()) return 0;
  const CVelTransverseLine& last = *m_transverseLines.back();
  const VelProfilePoint* left = nullptr;
  const VelProfilePoint* right = nullptr;
  for (const VelProfilePoint& p : last.Points()) {
    // The first point of each type wins. With the left bank at offset 3 and the right at 15, the
    // width is 12.
    if (!left && p.type == 1) left = &p;
    if (!right && p.type == 2) right = &p;
  }
  return left && right ? right->offset - left->offset : 0;
}

bool CVelRiver::GetPositionAtDistance(const Projection::IProjection& projection, double distance,
                                      Kelo::latlon& out) const {
  if (!projection.IsValid()) return false;
  Kelo::latlon_position pos;
  // Kind 0 asks for the centre line; the banks are tried only when it gives no point.
  if (InterpolateCrossSectionsAlongLine(m_transverseLines, projection, m_centerLine.value, distance, 0, pos)) {
    out = m_centerLine.value[pos];
    return true;
  }
  Kelo::latlon found[2];
  int count = 0;
  for (int kind = 1; kind <= 2; ++kind)
    if (InterpolateCrossSectionsAlongLine(m_transverseLines, projection, *m_lines[kind], distance, kind, pos))
      found[count++] = (*m_lines[kind])[pos];
  if (count == 0) return false;
  if (count == 1) {
    out = found[0];
    return true;
  }
  // The midpoint is taken in plane coordinates, not in degrees or radians: (10, 0) and (30, 8)
  // give (20, 4).
  const Projection::PlanePoint a = projection.ToXY(found[0]), b = projection.ToXY(found[1]);
  out = projection.ToLatLon({0.5 * (a.x + b.x), 0.5 * (a.y + b.y)});
  return true;
}

void CVelRiver::ExchangeTransverseLines(CVelXmlContext& ctx) {
  if (ctx.storing)
    SaveTransverseLines(m_transverseLines, ctx.document, ctx.element, u"transverseLines");
  else
    LoadTransverseLines(m_transverseLines, ctx.element, u"transverseLines");
}

void CVelRiver::ExchangeLineAttributes(CVelXmlContext& ctx, const Kelo::dom::attribute_map& attrs) {
  ExchangeStringAttribute(ctx, attrs, m_name);
  ExchangeIntAttribute(ctx, attrs, m_riverId);
  ExchangeUIntAttribute(ctx, attrs, m_viewItems);
  ExchangePairTableAttribute(ctx, attrs, m_inflow);
  // The checks follow the exchange because they judge the table it has just filled. Inflow must
  // not be negative; the water level below is checked for its times only.
  RefuseBackwardTimes(ctx, attrs, m_inflow);
  RefuseNegativeTableValues(ctx, attrs, m_inflow, u"holds a negative inflow");
  ExchangePairTableAttribute(ctx, attrs, m_downstreamToeWaterLevel);
  RefuseBackwardTimes(ctx, attrs, m_downstreamToeWaterLevel);
  ExchangeBoolAttribute(ctx, attrs, m_closeDownstreamToe);
  ExchangeBoolAttribute(ctx, attrs, m_enableConnectionToDrain);
  ExchangeCoordList2(ctx, m_centerLine.name, m_centerLine.value);
  ExchangeCoordList2(ctx, m_leftLine.name, m_leftLine.value);
  ExchangeCoordList2(ctx, m_rightLine.name, m_rightLine.value);
  ExchangeBoolAttribute(ctx, attrs, m_valid);
  ExchangeStringAttribute(ctx, attrs, m_centerLineStyle);
  ExchangeStringAttribute(ctx, attrs, m_leftLineStyle);
  ExchangeStringAttribute(ctx, attrs, m_rightLineStyle);
  ExchangeStringAttribute(ctx, attrs, m_transverseLineStyle);
}

void CVelRiver::ExchangeSectionAttributes(CVelXmlContext& ctx, const Kelo::dom::attribute_map& attrs) {
  ExchangeTransverseLines(ctx);
  ExchangeDoubleAttribute(ctx, attrs, m_maxTransverseInterval);
  ExchangeFloatAttribute(ctx, attrs, m_depthValidMin);
  ExchangeFloatAttribute(ctx, attrs, m_areaValidMin);
}
