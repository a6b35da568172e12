#pragma once
// Conditions that move water between two places of the plane that are not
// neighbours: tunnels, culverts (plain or as siphons) and pumps. They are
// built into the plane once and have no time-loop operations.
#include <memory>

#include "calc/conditions/poly_conditions.h"

class CVelTunnelBase : public CVelPolyLine {
 public:
  using CVelPolyLine::CVelPolyLine;

  void Exchange(CVelXmlContext& ctx) override;

  CVelAttr<float> m_width{u"width", 0};    // metres
  CVelAttr<float> m_height{u"height", 0};  // metres
};

class CVelTunnel : public CVelTunnelBase {
 public:
  explicit CVelTunnel(CVelProject* project) : CVelTunnelBase(u"tunnel", project) {}
  bool Build(CVelSimulation& sim) override;
};

class CVelCulvert : public CVelTunnelBase {
 public:
  explicit CVelCulvert(CVelProject* project) : CVelTunnelBase(u"culvert", project) {}
  void Exchange(CVelXmlContext& ctx) override;
  bool Build(CVelSimulation& sim) override;

  CVelAttr<int32_t> m_mode{u"mode", 0};  // 1 box siphon, 2 pipe siphon, else a plain conduit
  CVelAttr<float> m_roughness{u"roughness", 0.014f};
  CVelAttr<float> m_length{u"length", 0};
  CVelAttr<float> m_lossCoef{u"lossCoef", 0};
  CVelAttr<float> m_diameter{u"diameter", 0};
};

class CVelPump : public CVelCondition {
 public:
  explicit CVelPump(CVelProject* project) : CVelCondition(u"pump", project) {}

  Kelo::latlon_range GetRange() const override;
  bool Build(CVelSimulation& sim) override;
  void Exchange(CVelXmlContext& ctx) override;

  // Latitude and longitude in radians.
  CVelAttr<CVelDoublePair> m_overflowGate{u"overflowGate", {0, 0}};
  CVelAttr<CVelDoublePair> m_sluiceGate{u"sluiceGate", {0, 0}};
  CVelAttr<CVelPairTable> m_discharge{u"discharge"};  // m3/s over seconds since the start
  CVelAttr<CKeloString> m_overflowGateColor{u"overflowGateColor"};
  CVelAttr<CKeloString> m_sluiceGateColor{u"sluiceGateColor"};
};

class CVelTunnelMgrBase : public CVelPolyLineMgr {
 public:
  using CVelPolyLineMgr::CVelPolyLineMgr;
};

class CVelTunnelMgr : public CVelTunnelMgrBase {
 public:
  explicit CVelTunnelMgr(CVelProject* project) : CVelTunnelMgrBase(u"tunnels", project) {}
  std::unique_ptr<CVelCondition> CreateCondition() override { return std::make_unique<CVelTunnel>(Project()); }
};

class CVelCulvertMgr : public CVelTunnelMgrBase {
 public:
  explicit CVelCulvertMgr(CVelProject* project) : CVelTunnelMgrBase(u"culverts", project) {}
  std::unique_ptr<CVelCondition> CreateCondition() override { return std::make_unique<CVelCulvert>(Project()); }
};

class CVelPumpMgr : public CVelConditionMgr {
 public:
  explicit CVelPumpMgr(CVelProject* project) : CVelConditionMgr(u"pumps", project) {}
  std::unique_ptr<CVelCondition> CreateCondition() override { return std::make_unique<CVelPump>(Project()); }
  void Exchange(CVelXmlContext& ctx) override;

  CVelAttr<CKeloString> m_overflowGateDefaultColor{u"overflowGateDefaultColor"};
  CVelAttr<CKeloString> m_sluiceGateDefaultColor{u"sluiceGateDefaultColor"};
};
