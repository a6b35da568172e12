#pragma once
// The one-dimensional unsteady river model: a chain of cells, each with a
// cross section, stored in fixed units of 128 slots so that one unit is one
// task of the parallel step. Cell c lives in unit (c + 1) / 126 at local
// index (c + 1) % 126 + 1; locals 0 and 127 mirror the neighbours' cells.

#include <tbb/partitioner.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base_sim.h"
#include "core/kinds.h"
#include "core/tsrecord.h"
#include "river/sections/section_grid_builder.h"

struct FlowcoreStream;

namespace RiverOne {

class CBCond;
class RiverReachSpan;

inline constexpr int kUnitSlots = 128;
inline constexpr int kUnitCells = 126;

// One of the two state sets of a unit; the current and new sets swap by
// pointer after every accepted sub-step.
struct RiverStateSet {
  float U[kUnitSlots] = {};  // velocity at faces
  float A[kUnitSlots] = {};  // flow area at cells
  float Q[kUnitSlots] = {};  // discharge at faces
  float h[kUnitSlots] = {};  // depth
  float H[kUnitSlots] = {};  // water level
  float K[kUnitSlots] = {};  // friction coefficient
  uint8_t W[kUnitSlots] = {};  // wet flag
};

// The bit of an output code that says the level lies above the section's table.
constexpr uint8_t kCodeAboveTable = 2;

// Outputs derived from HQ relations, present only in units with such a section.
struct RiverAltOutputs {
  float depth[kUnitSlots] = {};
  float level[kUnitSlots] = {};
  uint8_t code[kUnitSlots] = {};
  uint8_t overflow[kUnitSlots] = {};
};

class CRiverOneSimUnit {
 public:
  CRiverOneSimUnit(float depthValidMin, float areaValidMin);

  // Links this new unit after `previous` and exchanges their halo copies.
  void Link(CRiverOneSimUnit* previous);
  void AttachSection(int j, CRiverTraverse* section);
  // Cell state from an area (new set) or a depth (current or new set),
  // with the halo copy in the neighbour.
  void SetCellByArea(int j, float area);
  void SetCellByDepth(int j, float depth, bool current);
  void SetCellDepthAndVelocity(int j, float depth);
  void SetDt(float dt);
  bool Wet(float h, float a) const { return h > depthValidMin && a > areaValidMin; }
  // The neighbour slot mirroring local j (0 when j is not 1 or 126).
  CRiverOneSimUnit* HaloOf(int j, int& mirror) const;

  float depthValidMin;
  float areaValidMin;
  float criticalSpeed2[kUnitSlots] = {};
  float doublingSpeed2[kUnitSlots] = {};
  float bed[kUnitSlots] = {};
  float distance[kUnitSlots] = {};
  float cellLength[kUnitSlots] = {};
  float invCellLength[kUnitSlots] = {};
  float faceLength[kUnitSlots] = {};
  float invFaceLength[kUnitSlots] = {};
  uint8_t depthCode[kUnitSlots];
  uint8_t overflow[kUnitSlots] = {};
  RiverStateSet setA;
  RiverStateSet setB;
  std::unique_ptr<uint8_t[]> steadyMarks;
  CRiverTraverse* sections[kUnitSlots] = {};
  float lateral[kUnitSlots] = {};
  float exchange[kUnitSlots] = {};
  // Exchange volume (m3) owed to the cell and taken in by its next sub-step:
  // what the connections handed over while the river was ahead of the
  // controller, less what its own steps assumed (exchangeAssumed, m3/s).
  float exchangeHeld[kUnitSlots] = {};
  float exchangeAssumed[kUnitSlots] = {};
  float momentumFlux[kUnitSlots] = {};
  RiverStateSet* cur = &setA;
  RiverStateSet* nxt = &setB;
  float dt = 10.0f;
  uint8_t anyOverflow = 0;
  std::unique_ptr<RiverAltOutputs> alt;
  uint8_t realCell[kUnitSlots] = {};
  uint8_t faceFlag[kUnitSlots] = {};
  CRiverOneSimUnit* prev = nullptr;
  CRiverOneSimUnit* next = nullptr;
  size_t index = 0;  // position in the river's unit list

 private:
  void StoreSectionState(RiverStateSet& s, int j, unsigned char code);
};

// Where a cell lives: its owning unit and local index 1 .. 126.
struct CellRef {
  CRiverOneSimUnit* unit = nullptr;
  int j = 0;
};

struct OverflowSection {
  uint8_t flagB = 0;
  uint8_t flagA = 0;
  double from = 0.0;
  double to = 0.0;
};

struct OutputRange {
  CRiverOneSimUnit* unit;
  int first;
  int last;
};

class CRiverOneSim : public Flowcore::CBaseSim {
 public:
  CRiverOneSim();
  ~CRiverOneSim() override;
  CRiverOneSim(const CRiverOneSim&) = delete;
  CRiverOneSim& operator=(const CRiverOneSim&) = delete;

  // CBaseSim
  int GetId() const override { return id_; }
  void SetId(int id) override { id_ = id; }
  void SetTargetTime(double t) override { targetTime = t; }
  void Advance() override;
  double GetCurrentTime() const override { return currentTime; }
  double GetStableDt() const override { return dt; }
  void FinishStep() override;
  void SetStepEndTime(double t) override;
  uint8_t GetKind() const override { return Flowcore::kKindRiverSim; }

  // Set-up.
  bool FinishLgTr();
  // False (and the river stays unconfigured, refusing to advance) when the
  // largest time step is unset or not positive, the river has fewer than two
  // cells, or an inlet has no discharge series.
  bool Configurate();
  bool IsConfigured() const { return configured_; }

  // Cell operations.
  CellRef Cell(int c) const;  // unit null when the cell has no unit
  CellRef GetOrCreateUnit(int c);
  void SetDt(float newDt) override;
  int SToI(double s) const;
  void AddExchangeDischarge(int c, float q);
  static void AddExchangeDischarge(CRiverOneSimUnit* u, int j, float q);
  // A volume (m3) handed to the cell, taken in by the river's next sub-step.
  void AddExchangeVolume(CRiverOneSimUnit* u, int j, float v);
  // Handed volumes the cells have not taken in yet (m3).
  double HeldVolume() const;
  // What the conditions at the last cell took out of the river over its
  // accepted sub-steps (m3; negative: put in).
  double OutflowVolume() const;
  const MapPoint* GetCellPoints(int kind);
  int CellCount() const { return n_; }
  const RiverOne::CRiverTraverse* Section(int c) const { return builder.sections[c].get(); }
  RiverOne::CRiverTraverse* Section(int c) { return builder.sections[c].get(); }

  // Boundary conditions: registration with replacement; the id, or -1
  // when refused (a cell outside the river, a kind not known, an inlet
  // without a series after configuration).
  int RegisterBCond(std::unique_ptr<CBCond> b, int cell, const float* pairs, int count);
  int AddBCondInlet(int cell, int kind, const float* pairs, int count);
  int FindEstuary(int cell) const;

  // Reach spans used by connection structures: a new empty span bound to
  // this river, its index in the list; null for an index outside it.
  int CreateReachSpan();
  RiverReachSpan* GetReachSpan(int index) const;

  // Output gathering: entry c is cell c.
  float* GatherFloat(int which);
  uint8_t* GatherOverflow();
  uint8_t* GetDepthCode();

  // Steady-flow start.
  void InitInletBoundaryValues();
  bool InitConfluenceBoundaryValues();
  void SolveSteadyFlow();

  // State record.
  void SaveVar(FlowcoreStream& s);
  // False, the river unchanged, when the stream ends before the record does.
  bool LoadVar(FlowcoreStream& s);

  // Time step phases, public for the tests.
  bool SubStep();  // true when accepted

  int riverId = -1;
  uint8_t anyOverflow = 0;
  Flowcore::LookupTable3 mainLine;
  Flowcore::LookupTable3 sideLine2;
  Flowcore::LookupTable3 sideLine1;
  SectionGridBuilder builder;
  std::vector<MapPoint> centres;
  std::vector<MapPoint> bank1Cache;
  std::vector<MapPoint> bank2Cache;
  std::vector<double> distances;
  std::vector<OverflowSection> overflowSections;
  uint8_t reverseOverflow = 0;
  double currentTime = 0.0;
  double targetTime = 0.0;
  float dt = 0.0f;
  float dtMax = -1.0f;
  float dtMin = 0.0f;  // unset: only a step that shrinks to nothing fails
  float dxMax = 0.0f;  // unset: no refinement
  float depthValidMin = 0.01f;
  float areaValidMin = 0.003f;
  std::vector<OutputRange> outputRanges;
  std::vector<float> floatOut;
  std::vector<uint8_t> overflowOut;
  std::vector<uint8_t> depthCodeOut;
  float dtRequest = Flowcore::kFloatMax;
  float steadyAlpha = 1.0f;
  float steadyBeta = 1.0f;
  uint8_t haloResync = 0;
  uint8_t lateralOutflow = 0;
  uint8_t backwardHq = 0;
  std::vector<std::unique_ptr<CRiverOneSimUnit>> units;
  std::vector<std::unique_ptr<CBCond>> bconds;
  std::vector<std::unique_ptr<RiverReachSpan>> reachSpans;

  // Process-wide for every river: minimum number of steps in which an
  // outflowing exchange may empty a cell, and twice that.
  static float cflMinSteps;
  static float cflMinSteps2;

  enum GatherKind { kOutA, kOutQ, kOutU, kOutWlev, kOutDep, kOutBed };

 private:
  void LoadWholeRecord(FlowcoreStream& s);
  template <class F>
  void ForUnits(F&& f);
  void HaloSync1();
  void HaloSync2();
  void PhaseContinuity(CRiverOneSimUnit& u) const;
  static void PhaseFlux(CRiverOneSimUnit& u);
  static void PhaseMomentum(CRiverOneSimUnit& u);
  void PhaseAltOutputs(CRiverOneSimUnit& u, bool backward) const;
  int PhaseStability(const CRiverOneSimUnit& u) const;
  float FrictionLoss(float q, const CellRef& lower, const CellRef& upper, float lf) const;

  int id_ = -1;
  int n_ = 0;
  bool configured_ = false;
  double exchangeSince_ = 0.0;  // controller time from which the exchange is in force
  double advanceStart_ = 0.0;   // own time when the last Advance began
  bool exchangeHeld_ = false;   // some unit holds an exchange volume
  // What left through the last cell's far face while no condition held that
  // end (m3), over the accepted sub-steps and of the one being computed.
  double freeEndVolume_ = 0.0, freeEndStep_ = 0.0;
  tbb::affinity_partitioner partition_;
  std::vector<int> unitCodes_;  // stability code of each unit in the last sub-step
  std::vector<uint8_t> unitFinite_;  // whether each unit's new discharges and areas are numbers
};

// The alternate-output phase for one unit (shared with the steady start).
void RunAltOutputs(CRiverOneSimUnit& u, bool backward);

}  // namespace RiverOne
