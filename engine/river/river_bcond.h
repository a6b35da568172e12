#pragma once
// River boundary conditions: objects attached to one cell that impose
// discharge, velocity, area or level there during the three boundary phases
// of every sub-step. The river keeps them in one list; the index is the id.

#include <cstdint>

#include "core/kinds.h"
#include "core/tsrecord.h"
#include "river_sim.h"

struct FlowcoreStream;

namespace RiverOne {

enum BCondKind : int {
  kBcInletQ = 1,
  kBcCriticalOutlet = 3,
  kBcClosed = 6,
  kBcConfluence = 7,
  kBcEstuary = 8,
  kBcLateral = 10,
  kBcWeir = 17,
  kBcSluice = 18,
  kBcIntake = 19,
  kBcMovableWeir = 20,
};

class CBCond {
 public:
  virtual ~CBCond() = default;
  virtual int GetKind() const = 0;
  virtual bool HasTimeSeries() const { return false; }
  // Binds the neighbour references to the cells' owning units.
  virtual void Prepare(int unused);
  virtual void Apply(int phase) = 0;
  virtual void SaveVar(FlowcoreStream& s) { (void)s; }
  virtual void LoadVar(FlowcoreStream& s) { (void)s; }

  int id = -1;
  int cell = 0;
  CRiverOneSim* river = nullptr;
  CellRef at;        // the cell itself
  CellRef previous;  // cell - 1
  CellRef next;      // cell + 1
  CellRef afterNext; // cell + 2
  Flowcore::CTsRecord series;
  float alpha = 1.0f;
  // Water this condition took out of the river's cells over the accepted
  // sub-steps (m3; negative: put in): what crossed the face it holds at the
  // river's end, and what the area or depth it imposed on a cell added or
  // removed after the continuity phase.
  double outVolume = 0.0;
  double outVolumeStep = 0.0;  // of the sub-step being computed

 protected:
  // Series convention: sorted by time, evaluated at the first time.
  void PrepareSeries() { series.Sort(); series.Rewind(); }
  // Counts the new area a condition set on cell r, which the continuity
  // phase had left at `before`; ghost cells hold no water.
  void CountImposedArea(const CellRef& r, float before);
  // Counts the flow (current set) that the continuity phase took out of the
  // river's last cell through its far face, or put into its first cell.
  void CountOutletFace();
  void CountInletFace();
};

// Writes at a cell's face or cell slot, and into the neighbour's halo copy.
template <class F>
void AtSlot(const CellRef& r, F&& f) {
  f(*r.unit, r.j);
  int m = 0;
  if (CRiverOneSimUnit* h = r.unit->HaloOf(r.j, m)) f(*h, m);
}

// Discharge inflow at the own face (used at cell 0).
class CInletQTs : public CBCond {
 public:
  int GetKind() const override { return kBcInletQ; }
  bool HasTimeSeries() const override { return true; }
  void Prepare(int unused) override;
  void Apply(int phase) override;

  float appliedQ = 0.0f;
  float criticalDepth = 0.0f;
  float criticalArea = 0.0f;
  float criticalVelocity = 0.0f;
};

// Critical-depth outlet (used at the last cell).
class CSemiperU : public CBCond {
 public:
  int GetKind() const override { return kBcCriticalOutlet; }
  void Apply(int phase) override;

  float appliedQ = 0.0f;
  float criticalDepth = 0.0f;
  float criticalArea = 0.0f;
};

// Wall at the downstream face of its cell.
class CClosed : public CBCond {
 public:
  int GetKind() const override { return kBcClosed; }
  void Apply(int phase) override;
};

// Lateral inflow series added to L of the cell.
class CInletQaTs : public CBCond {
 public:
  int GetKind() const override { return kBcLateral; }
  bool HasTimeSeries() const override { return true; }
  void Prepare(int unused) override;
  void Apply(int phase) override;
};

// Level-controlled outlet into a receiving water.
class CConfluence : public CBCond {
 public:
  int GetKind() const override { return kBcConfluence; }
  void Prepare(int unused) override;
  void Apply(int phase) override;
  void SaveVar(FlowcoreStream& s) override;
  void LoadVar(FlowcoreStream& s) override;

  float deliveredQ = 0.0f;
  float targetLevel = 0.0f;
  float receivingDepth = Flowcore::kFloatMax;  // the largest float: not connected
  uint8_t receivingWet = 0;
  int type = 2;  // 2 level controlled, 3 discharge forced by a connection unit
  float bedElevation = 0.0f;
  float forcedQ = 0.0f;
  float forcedU = 0.0f;
  float criticalDepth = 0.0f;
  float criticalArea = 0.0f;
  int mode = 0;
  float qMin = -Flowcore::kFloatMax;
  float qMax = Flowcore::kFloatMax;
};

// Sea or lake level from a series.
class CEstuary : public CConfluence {
 public:
  CEstuary() { receivingWet = 1; }
  int GetKind() const override { return kBcEstuary; }
  bool HasTimeSeries() const override { return true; }
  void Prepare(int unused) override;
  void Apply(int phase) override;
};

}  // namespace RiverOne
