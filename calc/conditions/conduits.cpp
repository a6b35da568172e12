// Tunnels, culverts and pumps (see conduits.h).
#include "calc/conditions/conduits.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "calc/conditions/coord_lists.h"
#include "calc/run/model/simulation.h"
#include "calc/run/services/calc_log.h"

namespace {

// A conduit the plane cannot take is left out of the model; the run goes on
// and the log says which one.
int32_t AddConduit(CVelSimulation& sim, const CVelTunnelBase& conduit, double width, double height, uint32_t mode) {
  // A negative index means refusal. Callers that set siphon parameters must test for it before
  // using the index.
  const int32_t index = sim.AddTunnel(conduit.m_pts.value, width, height, mode);
  if (index < 0) {
    PrintLog(Kelo::syslog_warning, u"%s \"%s\" is left out: the plane takes no conduit of width %g and height %g here.\n",
             conduit.ElementName(), conduit.m_name.value.GetString(), width, height);
  }
  return index;
}

}  // namespace

// Lists the inherited name, validity, line style and points itself instead of calling the
// CVelPolyLine version, so a field added there must be added here too. The appear and disappear
// times are not exchanged, as conduits take no part in the time loop.
void CVelTunnelBase::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_name);
  ExchangeFloatAttribute(ctx, attrs, m_width);
  ExchangeFloatAttribute(ctx, attrs, m_height);
  ExchangeBoolAttribute(ctx, attrs, m_valid);
  ExchangeStringAttribute(ctx, attrs, m_lineStyle);
  ExchangeCoordList2(ctx, m_pts.name, m_pts.value);
}

// Returns true even when the conduit is refused: false would end the build of all the conditions
// after it.
bool CVelTunnel::Build(CVelSimulation& sim) {
  AddConduit(sim, *this, m_width.value, m_height.value, 1);
  return true;
}

void CVelCulvert::Exchange(CVelXmlContext& ctx) {
  CVelTunnelBase::Exchange(ctx);
  auto attrs = ctx.Attributes();
  ExchangeIntAttribute(ctx, attrs, m_mode);
  ExchangeFloatAttribute(ctx, attrs, m_diameter);
  ExchangeFloatAttribute(ctx, attrs, m_length);
  ExchangeFloatAttribute(ctx, attrs, m_roughness);
  ExchangeFloatAttribute(ctx, attrs, m_lossCoef);
}

bool CVelCulvert::Build(CVelSimulation& sim) {
  switch (m_mode.value) {
    case 1: {  // box siphon
      // The two zeros in the siphon call stand where the pipe case passes 1 and its diameter.
      const int32_t n = AddConduit(sim, *this, m_width.value, m_height.value, 5);
      if (n >= 0)
        sim.planeCalls->SetBCondTunnelParameterForSiphon(sim.plane, n, m_length.value, 0, 0, m_roughness.value,
                                                         m_lossCoef.value);
      break;
    }
    case 2: {  // pipe siphon: a conduit of the pipe's area, never wider than a cell
      const float d = m_diameter.value;
      const double area = double(d * d) * (std::numbers::pi / 4);
      // The width is capped at the side of a square with the cell's area, and the height makes up
      // the rest of the pipe's area. A 2 m pipe has an area of about 3.14 m2: on 1 m cells it
      // becomes 1 m wide and 3.14 m high, on 10 m cells a square of about 1.77 m.
      const float w = float(std::min(std::sqrt(sim.dx * sim.dy), std::sqrt(area)));
      const float h = float(area / w);
      const int32_t n = AddConduit(sim, *this, w, h, 4);
      if (n >= 0)
        sim.planeCalls->SetBCondTunnelParameterForSiphon(sim.plane, n, m_length.value, 1, d, m_roughness.value,
                                                         m_lossCoef.value);
      break;
    }
    // Takes mode 0, the default, and any value other than 1 and 2. Length, roughness, loss
    // coefficient and diameter are loaded and saved but not used here.
    default:
      AddConduit(sim, *this, m_width.value, m_height.value, 2);
  }
  return true;
}

// Spans the two gates. Each pair is latitude first, then longitude, as in Build.
Kelo::latlon_range CVelPump::GetRange() const {
  Kelo::latlon_range range;
  range.invalidate();
  range.update_range(Kelo::latlon(m_overflowGate.value.first, m_overflowGate.value.second));
  range.update_range(Kelo::latlon(m_sluiceGate.value.first, m_sluiceGate.value.second));
  return range;
}

void CVelPump::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_name);
  ExchangeDoublePairAttribute(ctx, attrs, m_overflowGate);
  ExchangeDoublePairAttribute(ctx, attrs, m_sluiceGate);
  ExchangePairTableAttribute(ctx, attrs, m_discharge);
  // Has to follow the exchange of the table, since it works on the rows just read.
  RefuseBackwardTimes(ctx, attrs, m_discharge);
  ExchangeStringAttribute(ctx, attrs, m_overflowGateColor);
  ExchangeStringAttribute(ctx, attrs, m_sluiceGateColor);
  ExchangeBoolAttribute(ctx, attrs, m_valid);
}

bool CVelPump::Build(CVelSimulation& sim) {
  // The engine takes the rows in pairs: an odd count gets a last row a
  // second later. The row belongs to the run's copy; the saved table stays
  // as loaded.
  CVelPairTable rows = m_discharge.value;
  // Three rows at 0, 60 and 120 s get a fourth at 121 s with the discharge of the third. An empty
  // table has an even count, so back() is not reached for it.
  if (rows.size() % 2) rows.push_back({rows.back().first + 1.0f, rows.back().second});
  if (rows.empty()) return true;
  const PlanePoint s = sim.Proj().ToXY({m_sluiceGate.value.first, m_sluiceGate.value.second});
  const PlanePoint o = sim.Proj().ToXY({m_overflowGate.value.first, m_overflowGate.value.second});
  // The cast below hands the rows over as a flat run of time and discharge floats, which holds
  // only while a row is exactly two floats. The count passed is in rows: four rows are eight
  // floats.
  static_assert(sizeof(CVelTableRow) == 2 * sizeof(float));
  sim.planeCalls->AddBCondPumpTs(sim.plane, s.x, s.y, o.x, o.y, reinterpret_cast<const float*>(rows.data()),
                                 int32_t(rows.size()));
  return true;
}

// Covers only the folder's own attributes; the manager's Load and Save handle the pumps after it.
void CVelPumpMgr::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_overflowGateDefaultColor);
  ExchangeStringAttribute(ctx, attrs, m_sluiceGateDefaultColor);
}
