#pragma once
// River data assimilation: observed depths at gauge cells become discharge
// corrections, fed into the cells as exchange discharge at every step until
// the next observation.

#include <memory>
#include <vector>

#include "core/assim.h"
#include "core/kinds.h"
#include "core/tsrecord.h"

namespace RiverOne {

class CRiverOneSim;
class CRiverTraverse;

struct AssimPoint {
  int cell = 0;
  int tag = 0;
  float observedDepth = 0.0f;
  float correction = 0.0f;
  const CRiverTraverse* section = nullptr;
  std::unique_ptr<Flowcore::CTsRecordExtrap> hq;  // water level -> discharge
  uint8_t observed = 0;
};

class CAssim : public Flowcore::CBaseAssim {
 public:
  explicit CAssim(CRiverOneSim* river);
  void Update(double t) override;
  uint8_t GetKind() const override { return Flowcore::kKindRiverAssim; }
  int GetId() const override { return id_; }
  void SetId(int id) override { id_ = id; }

  // The point's index, or -1 for a cell the river does not have.
  int Register(int cell, int tag);
  void RegisterHqTable(int point, const float* levels, const float* discharges, int count);
  void UpdateObservation(int point, float depth);

  uint8_t newObservation = 0;
  std::vector<AssimPoint> points;
  CRiverOneSim* river;
  int riverId;

 private:
  int id_ = -1;
};

}  // namespace RiverOne
