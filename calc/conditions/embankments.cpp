// Embankments and their breaks (see embankments.h).
#include "calc/conditions/embankments.h"

#include <algorithm>

#include "calc/conditions/coord_lists.h"
#include "calc/run/model/simulation.h"

// Reads the embankment's own attributes and points, then its child elements. It passes itself as
// the factory, so each child becomes a break that points back to this embankment.
void CVelEmbank::Load(CVelXmlContext& ctx) {
  Exchange(ctx);
  CVelConditionMgr::LoadChildren(m_breaks, ctx, *this);
}

// The base class writes the embankment's element first, because the breaks are saved as children
// of that node.
Kelo::dom::node CVelEmbank::Save(CVelXmlContext& parent) {
  Kelo::dom::node element = CVelPolyLine::Save(parent);
  CVelXmlContext ctx = parent.Child(element);
  for (CVelCondition* b : m_breaks) b->Save(ctx);
  return element;
}

// Breaks run as conditions of their own, even those of an embankment that
// is not valid (they are then never built and have no cells).
void CVelEmbank::CollectConditions(CVelConditionPtrList& runList) {
  if (IsValid()) runList.push_back(this);
  for (CVelCondition* b : m_breaks) b->CollectConditions(runList);
}

void CVelEmbank::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_name);
  ExchangeBoolAttribute(ctx, attrs, m_valid);
  ExchangeStringAttribute(ctx, attrs, m_lineStyle);
  ExchangeCoordList2(ctx, m_pts.name, m_pts.value);
}

// Rasterises the line once, closes the faces found and keeps the segments, from which the breaks
// later choose their cells.
bool CVelEmbank::Build(CVelSimulation& sim) {
  sim.RasterizeEmbankment(m_pts.value, m_segments);
  EmbankSegmentFaces::RemoveCellsOnBothSides(m_segments);
  const double dx = sim.dx, dy = sim.dy;
  for (const EmbankSegmentFaces& s : m_segments) {
    // A u face is the left edge of its cell: with dx = dy = 10, face (3, 2) is drawn at x = 30
    // from y = 20 to y = 30. A v face is the lower edge in the same way.
    for (const VelCell& f : s.uFaces) {
      sim.planeCalls->ActivateCellU(sim.plane, f.i, f.j, 0);
      sim.recorder.AddLine({f.i * dx, f.j * dy}, {f.i * dx, (f.j + 1) * dy}, sim.FaceColor());
    }
    for (const VelCell& f : s.vFaces) {
      sim.planeCalls->ActivateCellV(sim.plane, f.i, f.j, 0);
      sim.recorder.AddLine({f.i * dx, f.j * dy}, {(f.i + 1) * dx, f.j * dy}, sim.FaceColor());
    }
  }
  // The breaks come last because their Build reads m_segments through the owner.
  return m_breaks.Build(sim);
}

void CVelEmbankBreak::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_name);
  ExchangeInt64Attribute(ctx, attrs, m_appearTime);
  ExchangeInt64Attribute(ctx, attrs, m_disappearTime);
  ExchangePairTableAttribute(ctx, attrs, m_flowRate);
  // Checks the table just exchanged; LookupRate walks the rows forward only and relies on their
  // times not going back.
  RefuseBackwardTimes(ctx, attrs, m_flowRate);
  ExchangeDoubleAttribute(ctx, attrs, m_length);
  ExchangeBoolAttribute(ctx, attrs, m_valid);
  ExchangeStringAttribute(ctx, attrs, m_lineStyle);
  ExchangeBoolAttribute(ctx, attrs, m_isLeft);
  ExchangeCountDoubleAttribute(ctx, attrs, m_pos0);
  ExchangeCountDoubleAttribute(ctx, attrs, m_pos1);
}

bool CVelEmbankBreak::Build(CVelSimulation& sim) {
  // The positions are kept in line order; a later save writes them so.
  CVelCountDouble& p0 = m_pos0.value;
  CVelCountDouble& p1 = m_pos1.value;
  // Positions compare by count first and by value only when the counts are equal, so (5, 0.2) and
  // (3, 0.9) are swapped. An unset position has the largest count and ends up as p1.
  if (p1.count < p0.count || (p1.count == p0.count && p1.value < p0.value)) std::swap(p0, p1);
  const Kelo::latlon_position from(size_t(p0.count), p0.value), to(size_t(p1.count), p1.value);
  CollectBreakCells(m_owner->Segments(), from, to, m_isLeft.value, m_cells);
  sim.DrawCellOutline(m_cells, sim.AreaColor());
  return true;
}

// The reader's cursor never moves back by itself, so the series has to be rewound before the break
// starts to act.
void CVelEmbankBreak::Appear(CVelSimulation&) { RewindTimeSeries(m_reader); }

// With the list empty, ResetInputs has no cell left to touch. Only Build fills it again.
void CVelEmbankBreak::Disappear(CVelSimulation&) { m_cells.clear(); }

void CVelEmbankBreak::ResetInputs(CVelSimulation& sim) {
  for (const VelCell& c : m_cells) sim.planeCalls->SetQaVar(sim.plane, c.i, c.j, 0);
}

void CVelEmbankBreak::ApplyInputs(CVelSimulation& sim, double seconds) {
  // Before the first row there is no rate and nothing is added; after the last row its rate goes
  // on. A negative rate counts as 0, so a break never draws water out.
  if (const std::optional<float> q = LookupRate(m_reader, seconds)) sim.AddQaVar(m_cells, std::max(*q, 0.0f));
}
