#pragma once
// The base of the one-dimensional channels of a project (falling rivers,
// diffusional rivers and ditches): identity, the limits handed to the
// engine's river model, the downstream end, and the links to the river this
// one flows into and the one it branches off from. Their managers register
// with the project, which links every river after loading.
#include <cstdint>
#include <vector>

#include "calc/conditions/condition.h"
#include "calc/conditions/project_links.h"

class CVelBaseRiver : public CVelCondition, public IVelDownstreamLink, public IVelRiverIdentity {
 public:
  CVelBaseRiver(const char16_t* elementName, CVelProject* project);

  // Each river type exchanges the base cells it uses, in its own order.
  void Exchange(CVelXmlContext&) override {}

  // Resolves both links by searching the managers (the first river of the
  // id decides, and it must be valid and accept this one).
  void LinkDownstream(const std::vector<CVelConditionMgr*>& riverManagers) override;
  // Whether this river takes other as its tributary or distributary.
  virtual bool AcceptUpstream(const CVelBaseRiver& other) const;
  // The width of the river's downstream end.
  virtual double GetDownstreamEnd() const = 0;
  // Whether the run joins this river to its downstream river.
  virtual bool HasDownstream() const { return m_downstream != nullptr; }

  // The key by which storages and their links name the river.
  int32_t RiverId() const override { return m_riverId.value; }

  CVelBaseRiver* Downstream() const { return m_downstream; }
  CVelBaseRiver* Mainstream() const { return m_mainstream; }

  CVelAttr<int32_t> m_riverId{u"riverId", -1};
  CVelAttr<double> m_maxTransverseInterval{u"maxTransverseInterval", 200.0};
  CVelAttr<float> m_depthValidMin{u"depthValidMin", 0.01f};
  CVelAttr<float> m_areaValidMin{u"areaValidMin", 0.003f};
  CVelAttr<CVelPairTable> m_downstreamToeWaterLevel{u"downstreamToeWaterLevel"};
  CVelAttr<bool> m_closeDownstreamToe{u"closeDownstreamToe", false};
  CVelAttr<bool> m_enableConnectionToDrain{u"enableConnectionToDrain", true};
  CVelAttr<int32_t> m_upperRiverId{u"upperRiverId", -1};
  CVelAttr<double> m_upperRiverDistance{u"upperRiverDistance", 0};
  CVelAttr<bool> m_confluenceIsLeft{u"confluenceIsLeft", false};
  CVelAttr<bool> m_upperRiverIsLeft{u"upperRiverIsLeft", false};
  CVelAttr<int32_t> m_mainstreamRiverId{u"mainstreamRiverId", -1};
  CVelAttr<double> m_mainstreamRiverDistance{u"mainstreamRiverDistance", 0};
  CVelAttr<bool> m_distributaryIsLeft{u"distributaryIsLeft", false};
  CVelAttr<bool> m_mainstreamRiverIsLeft{u"mainstreamRiverIsLeft", false};
  CVelAttr<CVelPairTable> m_distributaryRatio{u"distributaryRatio"};
  CVelOptAttr<double> m_distributaryLimit{u"distributaryLimit", 0, false};
  CVelAttr<bool> m_onewayRtoP{u"onewayRtoP", false};
  CVelAttr<int32_t> m_prConnExpressionOfRiverLine{u"prConnExpressionOfRiverLine", 0};
  CVelOptAttr<double> m_flowGraphMin{u"flowGraphMin", 0, false};
  CVelOptAttr<double> m_flowGraphMax{u"flowGraphMax", 0, false};

 private:
  CVelBaseRiver* m_downstream = nullptr;  // not owned
  CVelBaseRiver* m_mainstream = nullptr;  // not owned
};

// Managers of river conditions: each registers with its project's list of
// river managers when it is constructed.
class CVelBaseRiverMgr : public CVelConditionMgr {
 public:
  CVelBaseRiverMgr(const char16_t* elementName, CVelProject* project);
};

// The managers of rivers drawn as three lines, with the lines' styles.
class CVelRiverMgr : public CVelBaseRiverMgr {
 public:
  using CVelBaseRiverMgr::CVelBaseRiverMgr;

  void Exchange(CVelXmlContext& ctx) override;

  CVelAttr<CKeloString> m_centerLineStyle{u"centerLineStyle"};
  CVelAttr<CKeloString> m_leftLineStyle{u"leftLineStyle"};
  CVelAttr<CKeloString> m_rightLineStyle{u"rightLineStyle"};
  CVelAttr<CKeloString> m_transverseLineStyle{u"transverseLineStyle"};
};
