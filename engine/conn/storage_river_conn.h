#pragma once
// The storage-river connection: units, each a weir, sluice or intake (or a
// plain link) standing at a point of a river and drawing on a stretch of
// it, exchange water with a storage through one of its gauges. A unit's
// exchange discharge is positive from the river into the storage.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base_conn.h"
#include "core/bldgzero_sim.h"
#include "core/hydraulic_structure.h"
#include "core/kinds.h"

namespace RiverOne {
class CRiverOneSim;
class RiverReachSpan;
}  // namespace RiverOne

namespace Flowcore {

class CPRConn;

class CBRConnUnit {
 public:
  virtual ~CBRConnUnit() = default;
  virtual void Apply();
  virtual void Configurate();

  // A unit whose span was never given a valid range exchanges nothing.
  bool IsApplicable() const;
  // Switches off the plane-river units along this unit's stretch, so that
  // the storage-river unit alone exchanges water there.
  void SetPriorityThanPRConn(CPRConn& prConn) const;

  std::unique_ptr<BldgZero::CBaseHydraulicStructure> structure;  // none for a direct link
  BldgZero::CBldgZeroSim* storage = nullptr;
  RiverOne::CRiverOneSim* river = nullptr;
  BldgZero::CBldgZeroWaterLevelGauge* storageGauge = nullptr;
  RiverOne::RiverReachSpan* span = nullptr;  // owned by the river
  StructureSideState upperInput;
  StructureSideState lowerInput;
  float exchangeDischarge = 0.0f;
  uint8_t flag = 1;
  double dt = 0.0;
  uint8_t riverIsLower = 0;
};

class CBRConn : public CBaseConn {
 public:
  void Apply() override;
  bool SetSims(CBaseSim* sim0, CBaseSim* sim1) override;
  void Configurate() override;
  void AdvanceTo(double t) override;
  uint8_t GetKind() const override { return kKindBRConn; }
  void SetId(int v) override { id = v; }
  int GetId() const override { return id; }
  int GetSim0Id() const override;
  int GetSim1Id() const override;

  // Appends a unit drawing on [from, to] around position x; the range is
  // set only when from <= x < to, after clamping to the river.
  CBRConnUnit* CreateUnit(std::unique_ptr<BldgZero::CBaseHydraulicStructure> structure, double x,
                          double from, double to, uint8_t flag, int gaugeIndex, int* indexOut);
  // A plain link that passes everything the storage receives on to the
  // river at x; the storage gauge shows the river's level there.
  void DirectConnect(double x, uint8_t flag, int gaugeIndex);

  int id = 0;
  BldgZero::CBldgZeroSim* storage = nullptr;
  RiverOne::CRiverOneSim* river = nullptr;
  std::vector<std::unique_ptr<CBRConnUnit>> units;
  double previousTime = 0.0;
  uint8_t directLink = 0;
  uint8_t useMainRiverWaterLevelWithHq = 0;
};

}  // namespace Flowcore
