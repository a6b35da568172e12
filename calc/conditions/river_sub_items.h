/*
 * These classes carry the attributes of a river's structures between the project document and the
 * run. A CVelSubItemListOf creates each item with the river's project and calls SetOwner at once;
 * Exchange then moves the attributes. Items with an outline build on the polyline or polygon
 * classes, while those placed by a distance along the river derive from CVelCondition and return
 * an invalid range. CVelDeversoir alone computes something: GetBankPosition turns its two bank
 * positions into river distances, which needs the owner.
 */
#pragma once
// The structures a diffusional river holds along its course: levee breaches,
// side weirs towards detention basins, drainage pumps, lateral inflows and
// movable weirs. They hold data only; the run's adapter reads them when it
// builds the river.
#include <cstdint>
#include <utility>

#include "calc/conditions/poly_conditions.h"
#include "calc/conditions/sub_item_list.h"

// Only pointers and references to these two are used here, so the declarations are enough. Code
// that calls into the owner has to include river.h.
class CVelRiver;
class CVelSimulation;

class CVelRiverBreach : public CVelCondition {
 public:
  explicit CVelRiverBreach(CVelProject* project) : CVelCondition(u"riverBreach", project) {}

  Kelo::latlon_range GetRange() const override;
  void Exchange(CVelXmlContext& ctx) override;
  // Called by the item list straight after construction. An item made in another way has a null
  // owner until this is called.
  void SetOwner(CVelRiver* owner) { m_owner = owner; }
  CVelRiver* Owner() const { return m_owner; }

  CVelAttr<double> m_distance{u"distance", 0};
  // A table over time: Exchange checks the order of its times and refuses negative lengths.
  CVelAttr<CVelPairTable> m_length{u"length"};
  CVelOptAttr<bool> m_isConfluenceZone{u"isConfluenceZone", false, false};
  CVelAttr<double> m_wlev{u"wlev", 0};
  CVelAttr<CVelPairTable> m_leveeGlev{u"leveeGlev"};
  CVelAttr<bool> m_direction{u"direction", false};
  // Being optional, the level can be absent, which is not the same as a level of 0.
  CVelOptAttr<double> m_planeGlev{u"planeGlev", 0, false};
  CVelAttr<bool> m_notOneway{u"notOneway", false};
  CVelAttr<bool> m_reverseBreach{u"reverseBreach", true};
  CVelAttr<double> m_dischargeCoefAlpha{u"dischargeCoefAlpha", 1.0};
  CVelOptAttr<double> m_dischargeCoefTheta{u"dischargeCoefTheta", 0, false};

 private:
  // Not owned: the river holds the list that holds this item, so it must outlive the item.
  CVelRiver* m_owner = nullptr;
};

// A side weir towards a detention basin, placed by two positions on a bank
// line of its river.
class CVelDeversoir : public CVelPolyLine {
 public:
  explicit CVelDeversoir(CVelProject* project) : CVelPolyLine(u"deversoir", project) {}

  void Exchange(CVelXmlContext& ctx) override;
  void SetOwner(CVelRiver* owner) { m_owner = owner; }
  CVelRiver* Owner() const { return m_owner; }

  // The river distances of the weir's two ends, the smaller bank position
  // first. False when the weir has no bank position: no owner, or an end
  // that is unset or lies beyond the bank line's points.
  bool GetBankPosition(const CVelSimulation& sim, std::pair<double, double>& out) const;

  // The default equals that of deversoirId in CVelDetentionBasinLink. A search by id has to rule
  // out -1 first, or a link without a weir would match a weir without an id.
  CVelAttr<int32_t> m_id{u"id", -1};
  CVelAttr<double> m_glev{u"glev", 0};
  CVelAttr<double> m_coefSideFlowRate{u"coefSideFlowRate", 1.0};
  CVelAttr<bool> m_priorityThanPrConn{u"priorityThanPrConn", true};
  CVelAttr<int32_t> m_operationMode{u"operationMode", 3};
  CVelAttr<double> m_sluiceHeight{u"sluiceHeight", 3.0};
  // Chooses the bank line on which m_pos0 and m_pos1 are read. Changing it alone moves the weir to
  // the other bank, where the same positions may lie beyond the last point.
  CVelAttr<bool> m_isLeft{u"isLeft", true};
  // The default count is larger than any point index, so GetBankPosition returns false until both
  // positions have been set.
  CVelAttr<CVelCountDouble> m_pos0{u"pos0", {UINT64_MAX, 0}};
  CVelAttr<CVelCountDouble> m_pos1{u"pos1", {UINT64_MAX, 0}};

 private:
  CVelRiver* m_owner = nullptr;
};

// Unlike the items placed by distance alone, a pump has an outline and leaves GetRange to its
// polygon base.
class CVelDrainagePump : public CVelPolygon {
 public:
  explicit CVelDrainagePump(CVelProject* project) : CVelPolygon(u"drainagePump", project) {}

  void Exchange(CVelXmlContext& ctx) override;
  void SetOwner(CVelRiver* owner) { m_owner = owner; }
  CVelRiver* Owner() const { return m_owner; }

  CVelAttr<int32_t> m_id{u"id", -1};
  CVelAttr<CVelDoublePair> m_pumpPos{u"pumpPos", {0, 0}};
  CVelAttr<double> m_distance{u"distance", 0};
  CVelAttr<bool> m_isLeft{u"isLeft", true};
  CVelAttr<int32_t> m_operationMode{u"operationMode", 0};  // 0 pump, 1 sluice, 2 both, 3 weir
  CVelAttr<int32_t> m_operationRule{u"operationRule", 0};
  CVelAttr<float> m_maxDischarge{u"maxDischarge", 10.0f};
  CVelAttr<CVelPairTable> m_pumpDischargeTimeseries{u"pumpDischargeTimeseries"};
  // The water levels declared as optional can be absent. Read the 0 here as a level only after
  // checking that one is given.
  CVelOptAttr<float> m_highWaterLevel{u"highWaterLevel", 0, false};
  CVelOptAttr<float> m_failWaterLevel{u"failWaterLevel", 0, false};
  CVelAttr<float> m_sluiceWidth{u"sluiceWidth", 2.0f};
  CVelAttr<float> m_sluiceHeight{u"sluiceHeight", 3.0f};
  CVelAttr<float> m_sluiceGroundLevel{u"sluiceGroundLevel", 0};
  CVelOptAttr<float> m_sluiceHighWaterLevel{u"sluiceHighWaterLevel", 0, false};
  CVelOptAttr<float> m_sluiceClosingWaterLevel{u"sluiceClosingWaterLevel", 0, false};
  CVelOptAttr<float> m_sluiceOpeningWaterLevel{u"sluiceOpeningWaterLevel", 0, false};
  CVelOptAttr<float> m_sluiceFailWaterLevel{u"sluiceFailWaterLevel", 0, false};
  CVelAttr<float> m_sluiceDischargeLowerBound{u"sluiceDischargeLowerBound", 0};
  CVelAttr<bool> m_sluicePreventBackflow{u"sluicePreventBackflow", true};
  CVelAttr<CVelPairTable> m_sluiceOpenRateTimeseries{u"sluiceOpenRateTimeseries"};
  CVelAttr<float> m_weirWidth{u"weirWidth", 2.0f};
  CVelAttr<float> m_weirGroundLevel{u"weirGroundLevel", 0};
  CVelAttr<bool> m_isFlowEnd{u"isFlowEnd", false};

 private:
  // Not owned, and null until SetOwner is called.
  CVelRiver* m_owner = nullptr;
};

class CVelLateralInflow : public CVelCondition {
 public:
  explicit CVelLateralInflow(CVelProject* project) : CVelCondition(u"lateralInflow", project) {}

  Kelo::latlon_range GetRange() const override;
  void Exchange(CVelXmlContext& ctx) override;
  // The list template calls SetOwner on every item it creates, so this empty version is needed for
  // CVelLateralInflowList to compile.
  void SetOwner(CVelRiver*) {}  // a lateral inflow keeps no owner

  CVelAttr<double> m_distance{u"distance", 0};
  CVelAttr<bool> m_direction{u"direction", false};
  CVelAttr<CVelPairTable> m_inflow{u"inflow"};
};

// Placed by m_distance alone; the remaining values are plain numbers with no series over time.
class CVelMovableWeir : public CVelCondition {
 public:
  explicit CVelMovableWeir(CVelProject* project) : CVelCondition(u"movableWeir", project) {}

  Kelo::latlon_range GetRange() const override;
  void Exchange(CVelXmlContext& ctx) override;
  void SetOwner(CVelRiver* owner) { m_owner = owner; }
  CVelRiver* Owner() const { return m_owner; }

  CVelAttr<int32_t> m_id{u"id", -1};
  CVelAttr<double> m_distance{u"distance", 0};
  CVelAttr<float> m_height{u"height", 0};
  CVelAttr<float> m_upWeirDepth{u"upWeirDepth", 0};
  CVelAttr<float> m_downWeirDepth{u"downWeirDepth", 0};
  CVelAttr<float> m_upSpeed{u"upSpeed", 0.01f};
  CVelAttr<float> m_downSpeed{u"downSpeed", 0.01f};
  CVelAttr<float> m_width{u"width", 0};

 private:
  CVelRiver* m_owner = nullptr;
};

using CVelRiverBreachList = CVelSubItemListOf<CVelRiverBreach, CVelRiver>;
using CVelDeversoirList = CVelSubItemListOf<CVelDeversoir, CVelRiver>;
using CVelDrainagePumpList = CVelSubItemListOf<CVelDrainagePump, CVelRiver>;
using CVelLateralInflowList = CVelSubItemListOf<CVelLateralInflow, CVelRiver>;
using CVelMovableWeirList = CVelSubItemListOf<CVelMovableWeir, CVelRiver>;
