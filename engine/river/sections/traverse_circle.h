#pragma once
// A closed circular conduit (culvert or pipe) with a narrow slot at its crown,
// so the top width never falls to zero. Besides the section table it keeps
// the conveyance A R^(2/3) and the critical discharge sqrt(g A^3 / B) by depth
// for its normal and critical depth lookups.

#include "traverse.h"

namespace RiverOne {

class CRiverTraverseCircle : public CRiverTraverseArbitrary {
 public:
  static constexpr int kRows = 101;

  CRiverTraverseCircle();
  ~CRiverTraverseCircle() override = default;

  // Body of the river's circle constructor: roughness clamped to [0.001, 10].
  static std::unique_ptr<CRiverTraverseCircle> Create(double distance, float roughness,
                                                      float bedElevation, float diameter);

  std::unique_ptr<CRiverTraverse> Clone() const override;
  // Tabulated anew for the blended diameter, so its table and lookup columns
  // describe the section it is.
  std::unique_ptr<CRiverTraverse> Interpolate(const CRiverTraverse& other,
                                              double x) const override;
  int GetType() const override { return 2; }
  bool Prepare() override;
  float GetNormalDepth(float q, float slope) const override;
  float GetCriticalDepth(float q, float alpha) const override;
  float GetCelerityAtDepth(float depth) const override;
  bool Tabulate() override;
  // The backward-compatible levee option does not apply to a circle.
  void SetBackwardCompatibleLeveeIndexes(unsigned char) override {}

  void SetDiameter(float d);
  float GetDiameter() const { return diameter_; }
  float GetRadius() const { return radius_; }
  void SetSlot(bool enabled, float width) {
    slotEnabled_ = enabled;
    slotWidth_ = width;
  }
  const std::vector<float>& ConveyanceColumn() const { return conveyance_; }
  const std::vector<float>& CriticalDischargeColumn() const { return criticalQ_; }
  const AreaIndex& CriticalDischargeIndex() const { return criticalIndex_; }

 private:
  void CopyCircleInto(CRiverTraverseCircle& c) const;

  float radius_ = 1.0f;
  float inverseRadius_ = 1.0f;
  float diameter_ = 2.0f;
  bool slotEnabled_ = true;
  float slotWidth_ = 0.1f;
  AreaIndex conveyanceIndex_;
  std::vector<float> conveyance_;
  AreaIndex criticalIndex_;
  std::vector<float> criticalQ_;
};

}  // namespace RiverOne
