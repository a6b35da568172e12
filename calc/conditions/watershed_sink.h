#pragma once
// What the run asks of a channel that takes part in watershed delineation
// (diffusional rivers and ditches) when it sets up the drains and catchments.
#include <vector>

// Three-layer soil parameters at river distance kp.
struct CVelThreeLayerParams {
  double layer1Depth = 0;
  double coefPermeability21 = 0;
  double layer2Depth = 0;
  double layer2CoefPermeability = 0;
  double layer3Ebot = 0;
  double kp = 0;
  friend bool operator==(const CVelThreeLayerParams&, const CVelThreeLayerParams&) = default;
};

class IWatershedDelineationSink {
 public:
  // The address of the delineation-only flag.
  virtual const bool* GetDelineationOnlyFlag() const = 0;
  // The initial precipitation when it is set, else 0.
  virtual double GetInitialPrecip() const = 0;
  // The correction factor when it is set, else -1 (the run's own default).
  virtual double GetPrecipCorrectionFactor() const = 0;
  // The soil parameters along the channel; null when it has none.
  virtual const std::vector<CVelThreeLayerParams>* GetThreeLayerParams() const = 0;
  virtual bool IsDelineationEnabled() const = 0;

 protected:
  ~IWatershedDelineationSink() = default;
};
