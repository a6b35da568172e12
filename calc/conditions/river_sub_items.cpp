// The river sub-items (see river_sub_items.h).
#include "calc/conditions/river_sub_items.h"

#include <cmath>
#include <memory>

#include "calc/conditions/coord_lists.h"
#include "calc/conditions/river.h"
#include "calc/geometry/river_lines.h"
#include "calc/run/model/simulation.h"

namespace {
// The range of an item without an outline: an invalid box, which the
// managers' union skips.
Kelo::latlon_range NoRange() {
  Kelo::latlon_range r;
  r.invalidate();
  return r;
}
}  // namespace

// A breach is placed by its distance along the river and has no points of its own, so it adds
// nothing to a union of ranges.
Kelo::latlon_range CVelRiverBreach::GetRange() const { return NoRange(); }

void CVelRiverBreach::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_name);
  ExchangeDoubleAttribute(ctx, attrs, m_distance);
  // Each Refuse call judges the value its Exchange call has just handled, so it has to stay behind
  // it.
  RefuseNegativeValue(ctx, attrs, m_distance, u"is a negative distance along the river");
  ExchangePairTableAttribute(ctx, attrs, m_length);
  RefuseBackwardTimes(ctx, attrs, m_length);
  RefuseNegativeTableValues(ctx, attrs, m_length, u"holds a negative breach length");
  ExchangeOptionalBoolAttribute(ctx, attrs, m_isConfluenceZone);
  ExchangeDoubleAttribute(ctx, attrs, m_wlev);
  ExchangePairTableAttribute(ctx, attrs, m_leveeGlev);
  // Only the times of this table are checked. Unlike the breach lengths above, levels below zero
  // are let through.
  RefuseBackwardTimes(ctx, attrs, m_leveeGlev);
  ExchangeBoolAttribute(ctx, attrs, m_direction);
  ExchangeOptionalDoubleAttribute(ctx, attrs, m_planeGlev);
  ExchangeBoolAttribute(ctx, attrs, m_notOneway);
  ExchangeBoolAttribute(ctx, attrs, m_reverseBreach);
  ExchangeDoubleAttribute(ctx, attrs, m_dischargeCoefAlpha);
  ExchangeOptionalDoubleAttribute(ctx, attrs, m_dischargeCoefTheta);
  ExchangeBoolAttribute(ctx, attrs, m_valid);
}

// Although the weir is a polyline, no coordinate list is exchanged here. Its place on the river
// travels as the bank flag and the two positions.
void CVelDeversoir::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_name);
  ExchangeIntAttribute(ctx, attrs, m_id);
  ExchangeDoubleAttribute(ctx, attrs, m_glev);
  ExchangeDoubleAttribute(ctx, attrs, m_coefSideFlowRate);
  ExchangeBoolAttribute(ctx, attrs, m_priorityThanPrConn);
  ExchangeIntAttribute(ctx, attrs, m_operationMode);
  ExchangeDoubleAttribute(ctx, attrs, m_sluiceHeight);
  ExchangeBoolAttribute(ctx, attrs, m_valid);
  ExchangeStringAttribute(ctx, attrs, m_lineStyle);
  ExchangeBoolAttribute(ctx, attrs, m_isLeft);
  ExchangeCountDoubleAttribute(ctx, attrs, m_pos0);
  ExchangeCountDoubleAttribute(ctx, attrs, m_pos1);
}

namespace {

// A position that names a place on a line of n points: a segment before the
// last point (or the last point itself) and a fraction within it.
bool OnLine(const CVelCountDouble& p, size_t n, Kelo::latlon_position& out) {
  // Fewer than two points make no segment, and testing this first also keeps n - 1 below from
  // wrapping at 0. The range test is written negated so that a NaN fraction, which fails both
  // comparisons, is refused too.
  if (n < 2 || !(p.value >= 0 && p.value <= 1)) return false;
  // With n = 5, counts 0 to 3 take a fraction from 0 to 1, while count 4, the last point, takes
  // only 0: {4, 0} is on the line and {4, 0.2} is not, since no segment starts there.
  if (p.count < n - 1 || (p.count == n - 1 && p.value == 0)) {
    out = {size_t(p.count), p.value};
    return true;
  }
  return false;
}

}  // namespace

// Both ends are checked before anything is written, so out keeps its old content when the result
// is false.
bool CVelDeversoir::GetBankPosition(const CVelSimulation& sim, std::pair<double, double>& out) const {
  if (!m_owner) return false;
  // The same number, 1 for left and 2 for right, picks the bank line here and tells the
  // interpolation below which bank it works on. The two must stay in step.
  const Kelo::latlon_line_t& bank = m_owner->Line(m_isLeft.value ? 1 : 2);
  const int kind = m_isLeft.value ? 1 : 2;
  Kelo::latlon_position p0, p1;
  // Positions left at their default or beyond the bank line would read past
  // its points: such a weir has no place on the river.
  if (!OnLine(m_pos0.value, bank.size(), p0) || !OnLine(m_pos1.value, bank.size(), p1)) return false;
  // The positions may be stored in either order. The swap sorts them along the bank, and the
  // distances computed from them are not sorted again.
  if (p1 < p0) std::swap(p0, p1);
  // The projection is made for this call only and the simulation's own is left alone. A simulation
  // projection of type 1 gives a CLatLon with the same origin; any other type, or none at all,
  // gives a CUtm at the centre of the river's range.
  std::unique_ptr<Projection::IProjection> local;
  if (sim.projection && sim.projection->GetType() == 1)
    local = std::make_unique<Projection::CLatLon>(sim.projection->GetOrigin());
  else
    local = std::make_unique<Projection::CUtm>(m_owner->GetRange().center());
  // The plane points stay empty when the projection is not valid, and are handed to the
  // interpolation in that state.
  std::vector<PlanePoint> plane;
  if (local->IsValid()) ProjectLine(*local, bank, plane);
  // Both ends use the same cross-section lines, projection and bank, so the two distances can be
  // compared with each other.
  out.first = InterpolateCrossSection(m_owner->m_transverseLines, *local, plane, bank, kind, p0);
  out.second = InterpolateCrossSection(m_owner->m_transverseLines, *local, plane, bank, kind, p1);
  return true;
}

// Nothing here depends on m_operationMode: pump, sluice and weir values are all exchanged in every
// mode, so those the current mode does not use survive loading and saving.
void CVelDrainagePump::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_name);
  ExchangeIntAttribute(ctx, attrs, m_id);
  // The outline goes through ctx under its own name, not through attrs like the scalar values.
  ExchangeCoordList2(ctx, m_pts.name, m_pts.value);
  ExchangeDoublePairAttribute(ctx, attrs, m_pumpPos);
  ExchangeDoubleAttribute(ctx, attrs, m_distance);
  ExchangeBoolAttribute(ctx, attrs, m_isLeft);
  ExchangeIntAttribute(ctx, attrs, m_operationMode);
  ExchangeIntAttribute(ctx, attrs, m_operationRule);
  ExchangeFloatAttribute(ctx, attrs, m_maxDischarge);
  ExchangePairTableAttribute(ctx, attrs, m_pumpDischargeTimeseries);
  RefuseBackwardTimes(ctx, attrs, m_pumpDischargeTimeseries);
  ExchangeOptionalFloatAttribute(ctx, attrs, m_highWaterLevel);
  ExchangeOptionalFloatAttribute(ctx, attrs, m_failWaterLevel);
  ExchangeFloatAttribute(ctx, attrs, m_sluiceWidth);
  ExchangeFloatAttribute(ctx, attrs, m_sluiceHeight);
  ExchangeFloatAttribute(ctx, attrs, m_sluiceGroundLevel);
  ExchangeOptionalFloatAttribute(ctx, attrs, m_sluiceHighWaterLevel);
  ExchangeOptionalFloatAttribute(ctx, attrs, m_sluiceClosingWaterLevel);
  ExchangeOptionalFloatAttribute(ctx, attrs, m_sluiceOpeningWaterLevel);
  ExchangeOptionalFloatAttribute(ctx, attrs, m_sluiceFailWaterLevel);
  ExchangeFloatAttribute(ctx, attrs, m_sluiceDischargeLowerBound);
  ExchangeBoolAttribute(ctx, attrs, m_sluicePreventBackflow);
  ExchangePairTableAttribute(ctx, attrs, m_sluiceOpenRateTimeseries);
  // The opening series, like the discharge series above, is keyed by time, and its rows are
  // checked for order once they have been exchanged.
  RefuseBackwardTimes(ctx, attrs, m_sluiceOpenRateTimeseries);
  ExchangeFloatAttribute(ctx, attrs, m_weirWidth);
  ExchangeFloatAttribute(ctx, attrs, m_weirGroundLevel);
  ExchangeBoolAttribute(ctx, attrs, m_valid);
  ExchangeStringAttribute(ctx, attrs, m_lineStyle);
  ExchangeStringAttribute(ctx, attrs, m_fillStyle);
  ExchangeBoolAttribute(ctx, attrs, m_isFlowEnd);
}

// Like a breach, an inflow is known only by its distance along the river and has no outline.
Kelo::latlon_range CVelLateralInflow::GetRange() const { return NoRange(); }

void CVelLateralInflow::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_name);
  ExchangeDoubleAttribute(ctx, attrs, m_distance);
  ExchangeBoolAttribute(ctx, attrs, m_direction);
  ExchangePairTableAttribute(ctx, attrs, m_inflow);
  // Only the times are checked, so a negative inflow passes.
  RefuseBackwardTimes(ctx, attrs, m_inflow);
  ExchangeBoolAttribute(ctx, attrs, m_valid);
}

// The weir has a width but no coordinates, hence no range.
Kelo::latlon_range CVelMovableWeir::GetRange() const { return NoRange(); }

// All values are scalars and none is checked here, so code that uses the weir has to cope with
// zero or negative depths, speeds and widths.
void CVelMovableWeir::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_name);
  ExchangeIntAttribute(ctx, attrs, m_id);
  ExchangeDoubleAttribute(ctx, attrs, m_distance);
  ExchangeFloatAttribute(ctx, attrs, m_height);
  ExchangeFloatAttribute(ctx, attrs, m_upWeirDepth);
  ExchangeFloatAttribute(ctx, attrs, m_downWeirDepth);
  ExchangeFloatAttribute(ctx, attrs, m_upSpeed);
  ExchangeFloatAttribute(ctx, attrs, m_downSpeed);
  ExchangeFloatAttribute(ctx, attrs, m_width);
  ExchangeBoolAttribute(ctx, attrs, m_valid);
}
