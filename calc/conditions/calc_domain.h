#pragma once
// Calculation domains, their mesh resolutions and the meshes of prepared
// raster data under them. A mesh whose resolution's cell size matches the
// plane's or the channel-network terrain's is loaded from its data file
// before the run, and its values replace those the run would sample.
#include <memory>

#include "calc/conditions/condition.h"
#include "calc/run/sets/grid_layer.h"
#include "kernel/geo/latlon_line.h"

class CVelCalcDomain;
class CVelMeshResolution;

// The kinds of mesh data: 1 terrain ... 6 landuse; 0 for any other text
// (compared exactly).
int VelMeshKindCode(const CKeloString& type);

class CVelMesh : public CVelCondition {
 public:
  explicit CVelMesh(CVelProject* project) : CVelCondition(u"mesh", project) {}
  void SetOwner(CVelMeshResolution* owner) { m_owner = owner; }

  void Exchange(CVelXmlContext& ctx) override;
  Kelo::latlon_range GetRange() const override;
  bool Prepare(CVelSimulation& sim) override;

  // The grid of the data file at a cell size (plane units), or null after
  // logging the file's error and recording the kind's exit code.
  VelGridLayerRef LoadGrid(double cellWidth, double cellHeight, int code);

  CVelAttr<CKeloString> m_type{u"type"};
  CVelAttr<CKeloString> m_data{u"data"};
  CVelAttr<bool> m_inlandWatersAsSea{u"inlandWatersAsSea", false};
  CVelAttr<bool> m_isGLCC{u"isGLCC", false};

 private:
  CVelMeshResolution* m_owner = nullptr;  // not owned
};

class CVelMeshResolution : public CVelConditionMgr {
 public:
  // "valid" is not stored: Refresh copies the domain's.
  explicit CVelMeshResolution(CVelProject* project) : CVelConditionMgr(u"meshResolution", project) {}
  void SetOwner(CVelCalcDomain* owner) { m_owner = owner; }
  CVelCalcDomain* Owner() const { return m_owner; }

  void Exchange(CVelXmlContext& ctx) override;
  Kelo::latlon_range GetRange() const override;
  void Refresh() override;
  std::unique_ptr<CVelCondition> CreateCondition() override;

  CVelAttr<bool> m_activeFlag{u"active", false};
  CVelAttr<int32_t> m_coordMode{u"coordMode", 0};
  CVelAttr<uint32_t> m_utmZone{u"utmZone", 0};
  CVelAttr<double> m_centerLatitude{u"centerLatitude", 0};
  CVelAttr<CVelDoublePair> m_meshOrigin{u"meshOrigin", {0, 0}};
  CVelAttr<float> m_meshSize{u"meshSize", 0};
  CVelAttr<CVelUIntPair> m_dims{u"dims", {0, 0}};  // rows, columns

 private:
  CVelCalcDomain* m_owner = nullptr;  // not owned
};

class CVelCalcDomain : public CVelConditionMgr {
 public:
  explicit CVelCalcDomain(CVelProject* project) : CVelConditionMgr(u"calcDomain", project) {}
  void SetOwner(CVelConditionMgr* owner) { m_owner = owner; }

  void Exchange(CVelXmlContext& ctx) override;
  Kelo::latlon_range GetRange() const override { return m_pts.value.get_bounds(); }
  bool IsValid() const override { return m_valid.value; }
  std::unique_ptr<CVelCondition> CreateCondition() override;

  CVelAttr<Kelo::latlon_line_t> m_pts{u"pts"};
  CVelAttr<CKeloString> m_lineStyle{u"lineStyle"};
  CVelAttr<CKeloString> m_gridLineStyle{u"gridLineStyle"};
  CVelAttr<bool> m_inlandWatersAsSea{u"inlandWatersAsSea", false};

 private:
  CVelConditionMgr* m_owner = nullptr;  // not owned
};

class CVelCalcDomainMgr : public CVelConditionMgr {
 public:
  explicit CVelCalcDomainMgr(CVelProject* project) : CVelConditionMgr(u"calcDomains", project) {}

  void Exchange(CVelXmlContext& ctx) override;
  // Domains, resolutions and meshes never enter the run list.
  void CollectConditions(CVelConditionPtrList&) override {}
  std::unique_ptr<CVelCondition> CreateCondition() override;

  CVelAttr<CKeloString> m_lineStyle{u"lineStyle"};
  CVelAttr<CKeloString> m_gridLineStyle{u"gridLineStyle"};
};
