#pragma once
// River structures: boundary conditions that put a storage structure (weir,
// sluice, intake) into the river at the face of their cell, between the
// previous cell (upper side) and the own cell (lower side).

#include <memory>

#include "core/hydraulic_structure.h"
#include "river_bcond.h"

namespace RiverOne {

class CBaseHydraulicStructure : public CBCond {
 public:
  void SaveVar(FlowcoreStream& s) override;
  void LoadVar(FlowcoreStream& s) override;
  virtual BldgZero::CBaseHydraulicStructure* GetStructure() { return structure.get(); }

  std::unique_ptr<BldgZero::CBaseHydraulicStructure> structure;
  Flowcore::StructureSideState upperInput;
  Flowcore::StructureSideState lowerInput;

 protected:
  // Side inputs at the beds of the previous and own cells, dry.
  void PrepareInputs(uint16_t upperBits, uint16_t lowerBits);
};

class CWeir : public CBaseHydraulicStructure {
 public:
  CWeir();
  int GetKind() const override { return kBcWeir; }
  void Prepare(int unused) override;
  void Apply(int phase) override;
  void SetHeight(float crest);
  BldgZero::CWeir& Weir() { return static_cast<BldgZero::CWeir&>(*structure); }

  float bedElevation = 0.0f;
  float crestElevation = 0.0f;
  float crestArea = 0.0f;
  float crestPerimeter = 0.0f;
  float uOwn = 0.0f, qOwn = 0.0f;
  float uPrev = 0.0f, qPrev = 0.0f;
  float uNext = 0.0f, qNext = 0.0f;
  int flowMode = 0;

 protected:
  explicit CWeir(std::unique_ptr<BldgZero::CBaseHydraulicStructure> s);
};

class CSluice : public CWeir {
 public:
  CSluice();
  int GetKind() const override { return kBcSluice; }
};

class CMovableWeir : public CWeir {
 public:
  int GetKind() const override { return kBcMovableWeir; }
  void Prepare(int unused) override;
  void Apply(int phase) override;
  void SetActionWaterDepth(float lower, float upper);
  void SetUsualHeight(float h);

  float usualHeight = 0.0f;
  float lowerActionLevel = 0.0f;
  float upperActionLevel = 0.0f;
  float raisingSpeed = 0.0f;
  float loweringSpeed = 0.0f;
  int state = 0;  // 0 lowered, 1 lowering, 2 raising, 3 raised
};

class CIntake : public CBaseHydraulicStructure {
 public:
  CIntake();
  int GetKind() const override { return kBcIntake; }
  void Prepare(int unused) override;
  void Apply(int phase) override;
  BldgZero::CIntake& Intake() { return static_cast<BldgZero::CIntake&>(*structure); }

 private:
  uint16_t UpperBitsForRule();
};

}  // namespace RiverOne
