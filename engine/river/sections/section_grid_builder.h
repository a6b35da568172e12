#pragma once
// Turns the river's lines and the sections added at distances into one
// section per cell: sorts and prepares the sections, places them on the map
// and inserts interpolated sections where neighbours lie too far apart.

#include <memory>
#include <vector>

#include "core/tsrecord.h"
#include "traverse.h"

namespace RiverOne {

class CRiverTraverseCircle;

class SectionGridBuilder {
 public:
  // The lines belong to the river; the builder may add rows to them (the
  // side lines at mid-distances, the main line from the side lines).
  Flowcore::LookupTable3* mainLine = nullptr;
  Flowcore::LookupTable3* sideLine2 = nullptr;  // side flag not 0: levee point 2
  Flowcore::LookupTable3* sideLine1 = nullptr;  // side flag 0: levee point 1
  std::vector<std::unique_ptr<CRiverTraverse>> sections;

  // Section constructors of the river; the builder owns what they return.
  CRiverTraverseArbitrary* AddTr(double distance, float roughness, const float* points,
                                 int numFloats, float depthStep);
  CRiverTraverseArbitrary* AddTrDistributedRoughness(double distance, const float* points,
                                                     const float* roughness, int numFloats,
                                                     int leveeIndex1, int leveeIndex2,
                                                     float depthStep);
  CRiverTraverseCircle* AddTrCircle(double distance, float roughness, float bedElevation,
                                    float diameter);

  void BuildSections();
  // Inserts interpolated sections so that no gap exceeds dxMax (positive).
  void RefineToDxMax(float dxMax);

 private:
  void SortByDistance();
  void PlaceOnMainLine(CRiverTraverse& s, int& cursor) const;
};

}  // namespace RiverOne
