#pragma once
// Storages outside the plane: detention basins, which take water from a
// river over a side weir, and river dams, reservoirs on a river. Both are
// polygons with a level/volume table and level limits, and a list of links
// naming the rivers they connect to. Build computes their capacity and
// announces them to the simulation; the run makes their engine models.
#include <memory>

#include "calc/conditions/poly_conditions.h"
#include "calc/conditions/sub_item_list.h"

// The volume at a level from a level/volume table: the segment ending at the
// first row above the level (the last one beyond the table, the first one
// before it), extrapolated at both ends; equal levels give the lower row's
// volume; never below 0. The table must have two rows or more.
float VelTableVolume(const CVelPairTable& table, float level);

class CVelReservoirBase : public CVelSubItemListContainer<CVelPolygon> {
 public:
  using CVelSubItemListContainer<CVelPolygon>::CVelSubItemListContainer;

  void Exchange(CVelXmlContext& ctx) override;
  // The capacity; the link lists are not built.
  bool Build(CVelSimulation& sim) override;

  float Capacity() const { return m_capacity; }

  CVelAttr<int32_t> m_id{u"id", 0};
  CVelAttr<float> m_minWaterLevel{u"minWaterLevel", 0};
  CVelAttr<float> m_maxWaterLevel{u"maxWaterLevel", 15};
  CVelAttr<float> m_initialWaterLevel{u"initialWaterLevel", 0};
  CVelAttr<CVelPairTable> m_hvTable{u"HVTable"};

 private:
  float m_capacity = 0;
};

// A link names a river by its id; links have no extent of their own.
class CVelStorageLink : public CVelCondition {
 public:
  using CVelCondition::CVelCondition;
  Kelo::latlon_range GetRange() const override {
    Kelo::latlon_range range;
    range.invalidate();
    return range;
  }
  void SetOwner(CVelCondition* owner) { m_owner = owner; }
  CVelCondition* Owner() const { return m_owner; }
  // The river of riverId among the project's river managers (the first
  // whose "riverId" matches); null for -1 or when none has it.
  CVelCondition* FindRiver() const;

  CVelAttr<int32_t> m_riverId{u"riverId", -1};

 private:
  CVelCondition* m_owner = nullptr;  // not owned
};

class CVelDetentionBasinLink : public CVelStorageLink {
 public:
  explicit CVelDetentionBasinLink(CVelProject* project) : CVelStorageLink(u"detentionBasinLink", project) {}
  void Exchange(CVelXmlContext& ctx) override;

  CVelAttr<int32_t> m_deversoirId{u"deversoirId", -1};
  CVelAttr<CKeloString> m_lineStyle{u"lineStyle"};
};

class CVelRiverDamLink : public CVelStorageLink {
 public:
  explicit CVelRiverDamLink(CVelProject* project) : CVelStorageLink(u"riverDamLink", project) {}
  void Exchange(CVelXmlContext& ctx) override;

  CVelAttr<bool> m_isUpper{u"isUpper", false};
  CVelAttr<int32_t> m_dischargeMode{u"dischargeMode", 0};
  CVelAttr<CVelPairTable> m_hqTable{u"HQTable"};
  CVelAttr<CVelPairTable> m_qinQoutTable{u"QinQoutTable"};
  CVelAttr<CVelPairTable> m_timeQoutTable{u"timeQoutTable"};
  CVelAttr<CKeloString> m_lineStyle{u"lineStyle"};
};

class CVelDetentionBasin : public CVelReservoirBase {
 public:
  explicit CVelDetentionBasin(CVelProject* project)
      : CVelReservoirBase(u"detentionBasin", project), m_links(u"detentionBasinLinks", this) {
    RegisterSubItemList(m_links);
  }
  bool Build(CVelSimulation& sim) override;

  CVelSubItemListOf<CVelDetentionBasinLink, CVelCondition> m_links;
};

class CVelRiverDam : public CVelReservoirBase {
 public:
  explicit CVelRiverDam(CVelProject* project) : CVelReservoirBase(u"riverDam", project), m_links(u"riverDamLinks", this) {
    RegisterSubItemList(m_links);
  }
  bool Build(CVelSimulation& sim) override;

  CVelSubItemListOf<CVelRiverDamLink, CVelCondition> m_links;
};

class CVelDetentionBasinMgr : public CVelPolygonMgr {
 public:
  explicit CVelDetentionBasinMgr(CVelProject* project) : CVelPolygonMgr(u"detentionBasins", project) {}
  std::unique_ptr<CVelCondition> CreateCondition() override { return std::make_unique<CVelDetentionBasin>(Project()); }
};

class CVelRiverDamMgr : public CVelPolygonMgr {
 public:
  explicit CVelRiverDamMgr(CVelProject* project) : CVelPolygonMgr(u"riverDams", project) {}
  std::unique_ptr<CVelCondition> CreateCondition() override { return std::make_unique<CVelRiverDam>(Project()); }
};
