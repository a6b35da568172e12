#pragma once
// The river-river connection: one unit joins a main river and a second
// river, as a confluence (the second river ends in a main-river cell), a
// diversion (a structure on a reach of the main river feeds the second
// river's first cell) or a confluence through a drainage pump station.
// A unit's discharge is positive from the second river into the main river.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base_conn.h"
#include "core/drainage_pump.h"
#include "core/hydraulic_structure.h"
#include "core/kinds.h"

namespace RiverOne {
class CRiverOneSim;
class CRiverOneSimUnit;
class RiverReachSpan;
class CConfluence;
struct SteadyConfluence;
}  // namespace RiverOne

namespace Flowcore {

class CCtrl;

class CRRConnUnit {
 public:
  enum State : uint8_t { kNotConfigured = 0, kConfigured = 1, kRefused = 2 };

  CRRConnUnit(RiverOne::CRiverOneSim* main, RiverOne::CRiverOneSim* second, int mainCell, int secondCell);
  virtual ~CRRConnUnit() = default;
  virtual uint8_t GetKind() const { return kKindRRConnUnit; }
  virtual void Apply();
  virtual void Configurate();
  virtual void AdvanceTo(double t) { (void)t; }
  virtual float GetRiver0WaterLevel() const;
  virtual float GetRiver0Depth() const;
  virtual float GetRiver1WaterLevel() const;
  virtual float GetRiver1Depth() const;

  // A confluence joins the second river's end to the main river (kinds 35
  // and 37 with a main river); these take part in the steady-flow order.
  bool IsConfluence() const;

  RiverOne::CRiverOneSim* mainRiver;
  RiverOne::CRiverOneSim* secondRiver;
  int mainCell;
  int secondCell;
  float discharge = 0.0f;  // over the last step, m3/s
  int boundaryIndex = -1;
  double volume = 0.0;  // m3 handed over so far
  double interval = 1.0;
  double handedVolume = 0.0;  // of the confluence's out volume, given to the main river
  RiverOne::CRiverOneSimUnit* secondUnit = nullptr;
  int secondLocal = -1;
  RiverOne::CRiverOneSimUnit* mainUnit = nullptr;
  int mainLocal = -1;
  bool useHq = true;
  uint8_t state = kNotConfigured;
  CCtrl* ctrl = nullptr;  // to see the other confluences when configuring

 protected:
  // The confluence boundary on the second river this unit drives, or null.
  RiverOne::CConfluence* Boundary() const;
  // Makes and registers a confluence boundary at the second cell; false
  // (and the unit refused) when the cells do not exist or the link would
  // close a cycle of confluences.
  bool MakeConfluenceBoundary();
  // Level, depth, wet, area and cell length of a river cell.
  static float Level(const RiverOne::CRiverOneSimUnit* u, int j, bool hq);
  static float Depth(const RiverOne::CRiverOneSimUnit* u, int j, bool hq);
  static float Area(const RiverOne::CRiverOneSimUnit* u, int j);
  static float CellVolume(const RiverOne::CRiverOneSimUnit* u, int j);
  static uint8_t Wet(const RiverOne::CRiverOneSimUnit* u, int j);
  float InverseInterval() const { return interval > 0.0 ? static_cast<float>(1.0 / interval) : 0.0f; }
};

class CRRConnUnitDiversion : public CRRConnUnit {
 public:
  CRRConnUnitDiversion(RiverOne::CRiverOneSim* main, RiverOne::CRiverOneSim* second, int mainCell,
                       RiverOne::RiverReachSpan* span, std::unique_ptr<BldgZero::CBaseHydraulicStructure> s);
  uint8_t GetKind() const override { return kKindRRConnUnitDiversion; }
  void Apply() override;
  void Configurate() override;
  float GetRiver0WaterLevel() const override { return upperInput.waterLevel; }
  float GetRiver0Depth() const override { return upperInput.depth; }
  float GetRiver1WaterLevel() const override { return lowerInput.waterLevel; }
  float GetRiver1Depth() const override { return lowerInput.depth; }

  RiverOne::RiverReachSpan* span;  // owned by the main river
  std::unique_ptr<BldgZero::CBaseHydraulicStructure> structure;
  StructureSideState upperInput;
  StructureSideState lowerInput;
};

class CRRConnUnitConfluenceWithBaseHydraulicStructure : public CRRConnUnitDiversion {
 public:
  CRRConnUnitConfluenceWithBaseHydraulicStructure(RiverOne::CRiverOneSim* main, RiverOne::CRiverOneSim* second,
                                                  int mainCell, std::unique_ptr<BldgZero::CDrainagePump> pump);
  uint8_t GetKind() const override { return kKindRRConnUnitConfluenceWithStructure; }
  void Apply() override;
  void Configurate() override;
  void AdvanceTo(double t) override;

  double lastTime = 0.0;

 private:
  void Gravity(BldgZero::CDrainagePump& pump, RiverOne::CConfluence* b);
  void FollowMainRiver(RiverOne::CConfluence* b) const;
};

class CRRConn : public CBaseConn {
 public:
  void Apply() override;
  bool SetSims(CBaseSim* sim0, CBaseSim* sim1) override;
  void Configurate() override;
  void AdvanceTo(double t) override;
  uint8_t GetKind() const override { return kKindRRConn; }
  void SetId(int v) override { id = v; }
  int GetId() const override { return id; }
  int GetSim0Id() const override;
  int GetSim1Id() const override;

  bool Connect(int mainCell);
  // False, with the structure freed and the previous unit kept, for an
  // empty range or a main river with fewer than two cells.
  bool ConnectAsDiversion(double refPosition, double from, double to,
                          std::unique_ptr<BldgZero::CBaseHydraulicStructure> structure);
  bool ConnectAsConfluenceWithDrainagePump(int mainCell, std::unique_ptr<BldgZero::CDrainagePump> pump);

  int id = 0;
  std::unique_ptr<CRRConnUnit> unit;
  RiverOne::CRiverOneSim* mainRiver = nullptr;
  RiverOne::CRiverOneSim* secondRiver = nullptr;
  double previousTime = 0.0;
  CCtrl* ctrl = nullptr;

 private:
  void Install(std::unique_ptr<CRRConnUnit> u);
};

// The confluences of the controller's river-river connections for the
// steady-flow start, in registration order (diversions and refused links
// left out).
std::vector<RiverOne::SteadyConfluence> CollectSteadyConfluences(CCtrl* ctrl);

}  // namespace Flowcore
