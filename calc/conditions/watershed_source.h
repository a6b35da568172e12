#pragma once
// A manager whose conditions may serve watershed delineation: the run asks
// every such manager of the folder whether one of them does.
class IWatershedDelineationSource {
 public:
  virtual ~IWatershedDelineationSource() = default;
  virtual bool UsesWatershedDelineation() const = 0;
};
