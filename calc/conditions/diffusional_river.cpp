// The diffusional river (see diffusional_river.h).
#include "calc/conditions/diffusional_river.h"

#include <algorithm>
#include <utility>

#include "calc/conditions/coord_lists.h"
#include "calc/conditions/read_audit.h"
#include "calc/conditions/river_adapter_access.h"
#include "calc/run/model/simulation.h"
#include "kernel/xml/xml_document.h"
#include "kernel/xml/xml_node_access.h"

namespace dom = Kelo::dom;

// Moves a river between the project file and memory, and turns it into a river of the run. One
// exchange routine serves both directions, so a value is saved and loaded by the same call; tables
// of records share a template that takes a write and a read function. Building goes in a fixed
// order: the sub-item lists, then an adapter from the run's factory, which joins the simulation
// only once its river exists.
CVelDiffusionalRiver::CVelDiffusionalRiver(CVelProject* project)
    : CVelSubItemListContainer<CVelRiver>(u"diffusionalRiver", project),
      m_waterGauges(this),
      m_riverBreaches(u"riverBreaches", this),
      m_deversoirs(u"deversoirs", this),
      m_drainagePumps(u"drainagePumps", this),
      m_lateralInflows(u"lateralInflows", this),
      m_movableWeirs(u"movableWeirs", this) {
  // Registering makes the lists known to the container base, whose Build runs before the river's
  // own; a further list member needs its line here as well.
  RegisterSubItemList(m_waterGauges);
  RegisterSubItemList(m_riverBreaches);
  RegisterSubItemList(m_deversoirs);
  RegisterSubItemList(m_drainagePumps);
  RegisterSubItemList(m_lateralInflows);
  RegisterSubItemList(m_movableWeirs);
}

namespace {

// A record list: one element named by the list, always written, with one
// child per record. Reading takes every "list/record" element in document
// order and skips those that lack a required attribute.
template <class Record, class Write, class Read>
void ExchangeRecords(CVelXmlContext& ctx, const char16_t* list, const char16_t* record, std::vector<Record>& records,
                     Write write, Read read) {
  if (ctx.storing) {
    dom::node element = Kelo::xml::createChildElement(ctx.document, ctx.element, list);
    for (const Record& r : records) {
      Kelo::CXmlAttributeWriter writer(ctx.document, Kelo::xml::createChildElement(ctx.document, element, record));
      write(writer, r);
    }
    return;
  }
  // Loading replaces the records, so a file without the element leaves the vector empty.
  records.clear();
  CKeloString path;
  path.Format(u"%s/%s", list, record);
  dom::node_list nodes = ctx.element.select_nodes(path);
  for (long k = 0; k < nodes.length(); ++k) {
    Kelo::CXmlAttributeReader reader(nodes.item(k));
    // The audit is told of the element before it is read, so a record that is then skipped has
    // been reported too.
    VelAuditElementRead(nodes.item(k));
    // A fresh record for each element: an absent optional attribute cannot inherit the value of
    // the record before, and a half-filled one is dropped when read returns false.
    Record r;
    if (read(reader, r)) records.push_back(r);
  }
}

void ExchangeWalls(CVelXmlContext& ctx, std::vector<CVelRiverWall>& walls) {
  ExchangeRecords(
      ctx, u"wallData", u"wall", walls,
      [](Kelo::CXmlAttributeWriter& w, const CVelRiverWall& r) {
        w.putInt(u"type", r.type);
        w.putDouble(u"kpStart", r.kpStart);
        w.putDouble(u"kpEnd", r.kpEnd);
      },
      [](const Kelo::CXmlAttributeReader& a, CVelRiverWall& r) {
        if (!a.getInt(u"type", r.type) || !a.getDouble(u"kpStart", r.kpStart) || !a.getDouble(u"kpEnd", r.kpEnd))
          return false;
        // Keeps kpStart at or below kpEnd for loaded walls: 5.0 and 2.0 in the file become 2.0 and
        // 5.0, and the next save writes them that way round. Saving itself does not sort.
        if (r.kpStart > r.kpEnd) std::swap(r.kpStart, r.kpEnd);
        return true;
      });
}

void ExchangeThreeLayerParams(CVelXmlContext& ctx, std::vector<CVelThreeLayerParams>& params) {
  ExchangeRecords(
      ctx, u"threeLayerParams", u"params", params,
      [](Kelo::CXmlAttributeWriter& w, const CVelThreeLayerParams& r) {
        w.putDouble(u"kp", r.kp);
        w.putDouble(u"layer1Depth", r.layer1Depth);
        w.putDouble(u"coefPermeability21", r.coefPermeability21);
        w.putDouble(u"layer2Depth", r.layer2Depth);
        w.putDouble(u"layer2CoefPermeability", r.layer2CoefPermeability);
        w.putDouble(u"layer3Ebot", r.layer3Ebot);
      },
      [](const Kelo::CXmlAttributeReader& a, CVelThreeLayerParams& r) {
        // The chain stops at the first missing value and the record is dropped whole, so file
        // values are not mixed with defaults. Records keep document order; nothing here sorts them
        // by kp.
        return a.getDouble(u"kp", r.kp) && a.getDouble(u"layer1Depth", r.layer1Depth) &&
               a.getDouble(u"coefPermeability21", r.coefPermeability21) &&
               a.getDouble(u"layer2Depth", r.layer2Depth) &&
               a.getDouble(u"layer2CoefPermeability", r.layer2CoefPermeability) &&
               a.getDouble(u"layer3Ebot", r.layer3Ebot);
      });
}

void ExchangeConditionalInflows(CVelXmlContext& ctx, std::vector<CVelConditionalInflow>& data) {
  ExchangeRecords(
      ctx, u"conditionalInflowData", u"data", data,
      [](Kelo::CXmlAttributeWriter& w, const CVelConditionalInflow& r) {
        w.putFloat(u"precip", r.precip);
        w.putFloat(u"rate", r.rate);
        w.putDouble(u"kpStart", r.kpStart);
        w.putDouble(u"kpEnd", r.kpEnd);
        w.putBool(u"catchment", r.catchment);
        w.putBool(u"channel", r.channel);
      },
      [](const Kelo::CXmlAttributeReader& a, CVelConditionalInflow& r) {
        if (!a.getFloat(u"precip", r.precip) || !a.getFloat(u"rate", r.rate) || !a.getDouble(u"kpStart", r.kpStart) ||
            !a.getDouble(u"kpEnd", r.kpEnd))
          return false;
        // These two results are not tested, so a rule that lacks them still counts; a new record
        // starts with catchment true and channel false.
        a.getBool(u"catchment", r.catchment);
        a.getBool(u"channel", r.channel);
        if (r.kpStart > r.kpEnd) std::swap(r.kpStart, r.kpEnd);
        return true;
      });
}

}  // namespace

void CVelDiffusionalRiver::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeLineAttributes(ctx, attrs);
  ExchangeStringAttribute(ctx, attrs, m_riverWallLineStyle);
  ExchangeSectionAttributes(ctx, attrs);
  ExchangeBoolAttribute(ctx, attrs, m_onewayRtoP);
  ExchangeIntAttribute(ctx, attrs, m_prConnExpressionOfRiverLine);
  ExchangeWalls(ctx, m_wallData);
  ExchangeBoolAttribute(ctx, attrs, m_riverWallAllowReverseOverFlow);
  ExchangeOptionalDoubleAttribute(ctx, attrs, m_flowGraphMin);
  ExchangeOptionalDoubleAttribute(ctx, attrs, m_flowGraphMax);
  ExchangeIntAttribute(ctx, attrs, m_upperRiverId);
  ExchangeDoubleAttribute(ctx, attrs, m_upperRiverDistance);
  ExchangeBoolAttribute(ctx, attrs, m_confluenceIsLeft);
  ExchangeBoolAttribute(ctx, attrs, m_upperRiverIsLeft);
  ExchangeIntAttribute(ctx, attrs, m_mainstreamRiverId);
  ExchangeDoubleAttribute(ctx, attrs, m_mainstreamRiverDistance);
  ExchangeBoolAttribute(ctx, attrs, m_distributaryIsLeft);
  ExchangeBoolAttribute(ctx, attrs, m_mainstreamRiverIsLeft);
  ExchangePairTableAttribute(ctx, attrs, m_distributaryRatio);
  ExchangeOptionalDoubleAttribute(ctx, attrs, m_distributaryLimit);
  ExchangeFloatAttribute(ctx, attrs, m_steadyFlowAlpha);
  ExchangeFloatAttribute(ctx, attrs, m_steadyFlowBeta);
  ExchangeOptionalDoubleAttribute(ctx, attrs, m_initialPrecip);
  ExchangeOptionalDoubleAttribute(ctx, attrs, m_precipCorrectionFactor);
  ExchangeBoolAttribute(ctx, attrs, m_watershedDelineationOnly);
  ExchangeThreeLayerParams(ctx, m_threeLayerParams);
  ExchangeBoolAttribute(ctx, attrs, m_conditionalInflow);
  ExchangeConditionalInflows(ctx, m_conditionalInflowData);
}

bool CVelDiffusionalRiver::Build(CVelSimulation& sim) {
  if (!CVelSubItemListContainer<CVelRiver>::Build(sim)) return false;
  IVelRiverAdapterFactory* factory = RiverAdapterFactory(sim, *this);
  if (!factory) return false;
  std::unique_ptr<IVelDiffusionalRiverAdapter> adapter = factory->MakeDiffusionalRiver(*this);
  // A failure returns before anything is added to the simulation's adapters, and the unique_ptr
  // frees the adapter.
  if (!adapter || !adapter->CreateRiver(sim)) return false;
  // Comes after CreateRiver has succeeded, and needs both the river's own setting and the run's
  // watershed delineation to be on.
  if (m_enableConnectionToDrain.value && sim.usesWatershedDelineation) adapter->ConnectBankLines(sim);
  adapter->SetupAssimilation(sim);
  // Ownership passes to the simulation; the local pointer is null from here on.
  sim.rivers.adapters.push_back(std::move(adapter));
  return true;
}

bool CVelDiffusionalRiver::AcceptUpstream(const CVelBaseRiver& other) const {
  // Comparing addresses rules out a river joined to itself; the cast also admits classes derived
  // from this one and refuses a ditch.
  return &other != this && dynamic_cast<const CVelDiffusionalRiver*>(&other) != nullptr;
}

bool CVelDiffusionalRiver::HasDownstream() const {
  if (!Downstream()) return false;
  // One pump that is both valid and marked as flow end is enough for false; without pumps the join
  // stands. The cast is unchecked, so the list must hold drainage pumps only.
  for (const CVelCondition* item : m_drainagePumps)
    if (item->IsValid() && static_cast<const CVelDrainagePump*>(item)->m_isFlowEnd.value) return false;
  return true;
}

std::vector<CVelCondition*> CVelDiffusionalRiver::WaterGauges() const {
  // Copies the pointers in list order and keeps invalid gauges. Changing the returned vector
  // leaves the list alone, but the pointers still refer to the list's items.
  return std::vector<CVelCondition*>(m_waterGauges.begin(), m_waterGauges.end());
}
