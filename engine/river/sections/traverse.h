/*
 * Declares the interface through which a river uses its cross sections and the polyline section
 * that implements it, with a rating record and a shape check beside them. The polyline section
 * keeps its points, a SectionTable and a cached hydraulic state. Getters without an argument
 * return cached members, while the AtDepth methods are const and leave that state alone. The table
 * has to exist before characteristic depths are asked for, because their iterations look areas and
 * depths up in it.
 */
#pragma once
// River cross sections. Every river cell carries one; the river unit sets its
// state from a depth or an area and reads the derived values back, and the
// boundary conditions, structures and connections ask it for geometry and
// characteristic depths.

#include <memory>
#include <vector>

#include "section_table.h"

namespace RiverOne {

struct MapPoint {
  // Centre and bank points start at the origin and stay there until a caller places the section.
  double x = 0.0;
  double y = 0.0;
};

inline constexpr float kPi = 3.14159265358979323846f;

// The operations in the order the river and its users call them through.
class CRiverTraverse {
 public:
  // Sections are held and destroyed through pointers to this base, which requires a virtual
  // destructor.
  virtual ~CRiverTraverse() = default;
  virtual std::unique_ptr<CRiverTraverse> Clone() const = 0;
  // SectionGridBuilder calls this on the nearer section with x = k / m, so x runs from this
  // section at 0 towards the other at 1.
  virtual std::unique_ptr<CRiverTraverse> Interpolate(const CRiverTraverse& other,
                                                      double x) const = 0;
  virtual int GetType() const = 0;
  virtual bool Prepare() = 0;
  virtual unsigned char IsPrepared() const = 0;
  virtual void SetRoughness(float n) = 0;
  virtual float GetRoughness() const = 0;
  virtual unsigned char SetDepth(float depth) = 0;
  virtual unsigned char SetArea(float area) = 0;
  virtual unsigned char SetWaterLevel(float level) = 0;
  virtual float GetDepth() const = 0;
  virtual float GetArea() const = 0;
  virtual float GetFrictionCoef() const = 0;
  virtual float GetWaterLevel() const = 0;
  virtual unsigned char GetDepthCode() const = 0;
  virtual float GetWidth() const = 0;
  virtual float GetHydraulicDepth() const = 0;
  virtual float GetCelerity2() const = 0;
  virtual float GetAreaAtDepth(float depth) const = 0;
  virtual float GetTableDepthAtDepth(float depth) const = 0;
  virtual float GetWaterLevelAtDepth(float depth) const = 0;
  virtual float GetPerimeterAtDepth(float depth) const = 0;
  virtual float GetNormalDepth(float q, float slope) const = 0;
  virtual float GetCriticalDepth(float q, float alpha) const = 0;
  virtual float GetCelerityAtDepth(float depth) const = 0;
  virtual float GetHydraulicDepthAtDepth(float depth) const = 0;
  virtual float GetWidthAtDepth(float depth) const = 0;
  virtual float GetCentroidDepthAtDepth(float depth) const = 0;
  // alpha multiplies q^2 in the critical depth that divides the two flow regimes, beta multiplies
  // it in the momentum function.
  virtual float GetConjugateDepth(float depth, float q, float alpha, float beta) const = 0;
  virtual void SetMode(int mode) = 0;
  virtual int GetMode() const = 0;
  virtual void SetBedElevation(float z) = 0;
  virtual int SetLeveeHeights(float h1, float h2) = 0;
  virtual void SetLeveeSpan(float span) = 0;
  virtual float GetBedElevation() const = 0;
  virtual float GetLeveeHeight1() const = 0;
  virtual float GetLeveeHeight2() const = 0;
  virtual float GetLeveeSpan() const = 0;
  virtual void SetDistance(double s) = 0;
  virtual void SetLeveeOffset1(double x) = 0;
  virtual void SetLeveeOffset2(double x) = 0;
  virtual double GetDistance() const = 0;
  virtual double GetLeveeOffset1() const = 0;
  virtual double GetLeveeOffset2() const = 0;
  virtual void SetCenterPoint(const MapPoint& p) = 0;
  virtual void SetCenterPoint(double x, double y) = 0;
  virtual void SetBankPoint1(const MapPoint& p) = 0;
  virtual void SetBankPoint1(double x, double y) = 0;
  virtual void SetBankPoint2(const MapPoint& p) = 0;
  virtual void SetBankPoint2(double x, double y) = 0;
  virtual void SetSideOverFlowCoef(float coefficient, float angle) = 0;
  virtual float GetSideOverFlowCoef() const = 0;
  virtual float GetSideOverFlowTheta() const = 0;
  virtual float IsSideOverFlowThetaMode() const = 0;
  virtual void SetHqTableCoef(float a, float b, float qFrom, float qTo) = 0;
  virtual bool RegisterHqTable(const float* levels, const float* discharges, int count) = 0;
  virtual unsigned char HasHqTable() const = 0;
  virtual unsigned char ApplyHqTable(float q) = 0;
  virtual MapPoint GetCenterPoint() const = 0;
  virtual MapPoint GetBankPoint1() const = 0;
  virtual MapPoint GetBankPoint2() const = 0;
};

// A rating relation that overrides a section's water level by its discharge:
// Q = a (H + b)^2, or a measured table of (discharge, level) rows.
struct HqRecord {
  // Solved for the level, the relation reads H = sqrt(Q / a) - b: a = 2, b = 0.5 and Q = 8 give 2
  // - 0.5 = 1.5.
  float offsetB = 0.0f;
  float inverseCoef = 1.0f;
  float dischargeFrom = 0.0f;
  float dischargeTo = 0.0f;
  bool hasLookup = false;
  // Entry i belongs to levels[i], so the two vectors must keep the same length and order.
  std::vector<float> discharges;  // ascending keys of the lookup
  std::vector<float> levels;

  float LookupLevel(float q) const;
};

// Error bits of IsValidShape.
enum ShapeError : int {
  // Each error has its own bit, so several fit in one number: kShapeTooFewPoints with
  // kShapeLeveeIndex1 is 0x44.
  kShapeIndexesTooClose = 0x2,
  kShapeTooFewPoints = 0x4,
  kShapeLeveeGapTooSmall = 0x8,
  kShapeNoDepthAtLevee = 0x20,
  kShapeLeveeIndex1 = 0x40,
  kShapeLeveeIndex2 = 0x80,
  kShapeLeveeOrder = 0x100,
  kShapeTooShallow = 0x200,
  kShapeTooDeep = 0x400,
  kShapeAreaTooSmall = 0x800,
  kShapeAreaTooLargeOrNoWidth = 0x1000,
};

// Starts out as a pass; -1 in badStep cannot be mistaken for an index.
struct ShapeCheck {
  bool valid = true;
  int errorBits = 0;
  int badStep = -1;
};

// A section given as a polyline of (offset, elevation) points.
class CRiverTraverseArbitrary : public CRiverTraverse {
 public:
  CRiverTraverseArbitrary() = default;
  ~CRiverTraverseArbitrary() override = default;

  // Body of the river's section constructor: clamps the roughness and the
  // depth step to [0.001, 10] and copies numFloats / 2 points.
  static std::unique_ptr<CRiverTraverseArbitrary> Create(double distance, float roughness,
                                                         const float* points, int numFloats,
                                                         float depthStep);
  // Static, so raw points can be checked before a section is made from them.
  static ShapeCheck IsValidShape(const float* points, int numFloats, int leveeIndex1,
                                 int leveeIndex2);

  std::unique_ptr<CRiverTraverse> Clone() const override;
  std::unique_ptr<CRiverTraverse> Interpolate(const CRiverTraverse& other,
                                              double x) const override;
  int GetType() const override { return 1; }
  bool Prepare() override;
  unsigned char IsPrepared() const override { return prepared_; }
  // Changes the single n alone. Without row roughness GetNormalDepth uses it at once, but friction
  // values already in the table stay as they were tabulated.
  void SetRoughness(float n) override { roughness_ = n; }
  // 0 stands for "no single n" when roughness varies by segment; taking it for a real n would mean
  // a bed without friction.
  float GetRoughness() const override { return hasDistributedRoughness_ ? 0.0f : roughness_; }
  unsigned char SetDepth(float depth) override;
  unsigned char SetArea(float area) override;
  unsigned char SetWaterLevel(float level) override;
  float GetDepth() const override { return stateDepth_; }
  float GetArea() const override { return stateArea_; }
  float GetFrictionCoef() const override { return stateFriction_; }
  // Computed on each call, so a new bed elevation shifts the level while the stored depth stays:
  // depth 1.5 on a bed at 10.2 gives 11.7.
  float GetWaterLevel() const override { return stateDepth_ + bedElevation_; }
  unsigned char GetDepthCode() const override { return depthCode_; }
  float GetWidth() const override { return stateWidth_; }
  float GetHydraulicDepth() const override { return stateHydraulicDepth_; }
  float GetCelerity2() const override { return stateCelerity2_; }
  float GetAreaAtDepth(float depth) const override;
  float GetTableDepthAtDepth(float depth) const override;
  // Plain addition without the table, so depths below 0 or above the top row are accepted as
  // given.
  float GetWaterLevelAtDepth(float depth) const override { return depth + bedElevation_; }
  float GetPerimeterAtDepth(float depth) const override;
  // Iterates on the area: the position of the current area gives n and R, and n q / (sqrt(slope)
  // R^(2/3)) becomes the next area. Returns 0 without a positive q or for a slope below 1e-5, and
  // caps the slope at 0.3. A radius of 0 ends the search with the current state's depth; without
  // convergence in 100 rounds, the area with the smallest change is used.
  float GetNormalDepth(float q, float slope) const override;
  // Iterates A = cbrt(alpha q^2 B / g) with the width B at the current area: q = 10, alpha = 1 and
  // a constant B = 5 give an area of about 3.71. Returns 0 without a positive q, and the current
  // state's depth when the width is 0 or the area falls below the table.
  float GetCriticalDepth(float q, float alpha) const override;
  float GetCelerityAtDepth(float depth) const override;
  float GetHydraulicDepthAtDepth(float depth) const override;
  float GetWidthAtDepth(float depth) const override;
  // Measured downwards from the water surface: for a rectangle filled to 2 it is 1.
  float GetCentroidDepthAtDepth(float depth) const override;
  // Finds the depth on the other side of critical with the same beta q^2 / A + g A zc, where zc is
  // the centroid depth. From above critical it bisects between 0.01 and the critical depth;
  // otherwise it climbs from critical in steps of 0.01. Returns 0 when the given depth has no
  // area. The solver's status is not passed on, so without a root the result is the bound the
  // solver settled on.
  float GetConjugateDepth(float depth, float q, float alpha, float beta) const override;
  void SetMode(int mode) override { mode_ = mode; }
  int GetMode() const override { return mode_; }
  void SetBedElevation(float z) override { bedElevation_ = z; }
  int SetLeveeHeights(float h1, float h2) override;
  void SetLeveeSpan(float span) override { leveeSpan_ = span; }
  float GetBedElevation() const override { return bedElevation_; }
  float GetLeveeHeight1() const override { return leveeHeight1_; }
  float GetLeveeHeight2() const override { return leveeHeight2_; }
  float GetLeveeSpan() const override { return leveeSpan_; }
  // A list already sorted by distance does not follow this change and has to be sorted again.
  void SetDistance(double s) override { distance_ = s; }
  // Signed distance from the centre along the normal that points right of increasing distance, so
  // a negative value lies to the left. Bank points placed earlier do not move with it.
  void SetLeveeOffset1(double x) override { leveeOffset1_ = x; }
  void SetLeveeOffset2(double x) override { leveeOffset2_ = x; }
  double GetDistance() const override { return distance_; }
  double GetLeveeOffset1() const override { return leveeOffset1_; }
  double GetLeveeOffset2() const override { return leveeOffset2_; }
  void SetCenterPoint(const MapPoint& p) override { center_ = p; }
  void SetCenterPoint(double x, double y) override { center_ = {x, y}; }
  void SetBankPoint1(const MapPoint& p) override { bank1_ = p; }
  void SetBankPoint1(double x, double y) override { bank1_ = {x, y}; }
  void SetBankPoint2(const MapPoint& p) override { bank2_ = p; }
  void SetBankPoint2(double x, double y) override { bank2_ = {x, y}; }
  void SetSideOverFlowCoef(float coefficient, float angle) override;
  float GetSideOverFlowCoef() const override { return sideOverflowCoef_; }
  float GetSideOverFlowTheta() const override { return sideOverflowAngle_; }
  float IsSideOverFlowThetaMode() const override;
  void SetHqTableCoef(float a, float b, float qFrom, float qTo) override;
  // Fails, changing nothing, without an HQ record or without rows.
  bool RegisterHqTable(const float* levels, const float* discharges, int count) override;
  // Tests for the record itself, not for a lookup inside it; hasLookup tells the two forms of
  // rating apart.
  unsigned char HasHqTable() const override { return hq_ ? 1 : 0; }
  unsigned char ApplyHqTable(float q) override;
  MapPoint GetCenterPoint() const override { return center_; }
  MapPoint GetBankPoint1() const override { return bank1_; }
  MapPoint GetBankPoint2() const override { return bank2_; }
  virtual bool Tabulate();

  // Set up by the river before the section is prepared.
  void SetLeveeIndexes(int i1, int i2) {
    // Stored without a check; the default -1 names no point.
    leveeIndex1_ = i1;
    leveeIndex2_ = i2;
  }
  int GetLeveeIndex1() const { return leveeIndex1_; }
  int GetLeveeIndex2() const { return leveeIndex2_; }
  // One Manning n per segment between consecutive points.
  void SetDistributedRoughness(const float* values, int count);
  virtual void SetBackwardCompatibleLeveeIndexes(unsigned char flag) { backwardLevees_ = flag; }
  unsigned char GetBackwardCompatibleLeveeIndexes() const { return backwardLevees_; }
  bool IsInterpolated() const { return interpolated_ != 0; }
  float GetDepthStep() const { return depthStep_; }
  int GetRowsToLowerLevee() const { return rowsToLowerLevee_; }
  // The section keeps ownership. The pointer is null while there is no table and must not be kept
  // once the table is replaced.
  const SectionTable* Table() const { return table_.get(); }
  const std::vector<float>& Points() const { return points_; }
  bool HasPoints() const { return hasPoints_; }

 protected:
  // Copies what a clone shares with its original (everything but the levee
  // indexes, side-overflow data, HQ record and the backward-compatible flag).
  void CopyInto(CRiverTraverseArbitrary& s) const;
  // Blends bed, roughness, levee data, distance and offsets of two sections.
  void InterpolateScalars(const CRiverTraverse& s0, const CRiverTraverse& s1, double x);
  void SetDepthStepClamped(float step);
  unsigned char DeriveState(const TablePos& pos, float depth);
  // Blends the row values between two rows, holds the top row's n above the table and the first
  // row's below it, and never goes under 0. Unlike SectionTable::RoughnessAt, it falls back on the
  // section's own roughness_ when there are no row values.
  float CurrentRoughnessAt(const TablePos& pos) const;

  // Depths count from here; only the water levels include it.
  float bedElevation_ = 0.0f;
  float roughness_ = 0.0f;
  float depthStep_ = 0.01f;
  // Reciprocal of depthStep_, 1 / 0.01 = 100, so the two have to change together.
  float inverseDepthStep_ = 100.0f;
  float leveeSpan_ = 0.0f;
  float leveeHeight1_ = 0.0f;
  float leveeHeight2_ = 0.0f;
  float lowerLeveeHeight_ = 0.0f;
  int rowsToLowerLevee_ = 0;
  int leveeIndex1_ = -1;
  int leveeIndex2_ = -1;
  unsigned char interpolated_ = 0;
  unsigned char prepared_ = 0;
  // Also the starting row for the search in GetCentroidDepthAtDepth; an old value there costs
  // extra steps but does not alter the result.
  int stateRow_ = 0;
  int stateMode_ = 0;
  float stateFraction_ = 0.0f;
  float stateArea_ = 0.0f;
  float stateFriction_ = 0.0f;
  // Doubles as the fallback result of the normal and critical depth iterations, which also take
  // their first row from it.
  float stateDepth_ = 0.0f;
  float stateWidth_ = 0.0f;
  float stateHydraulicDepth_ = 0.0f;
  float stateCelerity2_ = 0.0f;
  float tableFirstDepth_ = 0.0f;
  float tableLastDepth_ = 0.0f;
  float tableFirstArea_ = 0.0f;
  // Upper limit for the first area GetNormalDepth tries, which is otherwise q itself, the area at
  // a velocity of 1.
  float tableLastArea_ = 0.0f;
  int mode_ = 0;
  unsigned char depthCode_ = 0;
  double distance_ = 0.0;
  double leveeOffset1_ = 0.0;
  double leveeOffset2_ = 0.0;
  MapPoint center_;
  MapPoint bank1_;
  MapPoint bank2_;
  float sideOverflowCoef_ = 1.0f;
  float sideOverflowAngle_ = kPi;
  std::unique_ptr<HqRecord> hq_;
  bool hasPoints_ = false;
  // Point k sits at 2k and 2k + 1, the layout CalcWettedGeometry expects.
  std::vector<float> points_;  // offset, elevation, offset, elevation, ...
  std::unique_ptr<SectionTable> table_;
  bool hasDistributedRoughness_ = false;
  // Value k belongs to the segment from point k to point k + 1, so there is one value fewer than
  // there are points.
  std::vector<float> distributedRoughness_;
  unsigned char backwardLevees_ = 0;
};

// Clamps a roughness or a depth step into [0.001, 10].
float ClampSectionParameter(float v);

}  // namespace RiverOne
