#pragma once
// Ground sources that tests fill (the DEM and land-use data the context
// asks), the land-use rows of the tests and a context built over them.
#include <functional>
#include <numbers>

#include "calc/run/model/ground_sources.h"
#include "calc/run/model/precip_handler.h"
#include "calc/run/model/simulation.h"
#include "calc/run/services/calc_settings.h"

namespace calc_test {

// The nine arrays of a plane unit's ground record.
struct PlaneGroundBlock {
  float ground[1024], roughness[1024], coverage[1024], px[1024], py[1024], inflow[1024], capacity[1024];
  uint8_t valid[1024], flags[1024];
  VelPlaneGround Record() { return {ground, roughness, valid, flags, coverage, px, py, inflow, capacity}; }
};

struct FakeGroundSources : IVelGroundSources {
  // The DEM at a point; null: no tile anywhere.
  std::function<double(const Kelo::latlon&)> dem = [](const Kelo::latlon&) { return 12.5; };
  bool water = false;  // every sample masked as inland water
  bool hasLanduse = true;
  uint8_t landuseValue = 0;
  int32_t codeSystem = 0;

  VelPitchInfo GetPitchInfo(float pitch) const override { return {pitch, 14, 1}; }
  bool DemNearest(const Kelo::latlon& p, int32_t, int32_t, double& value, bool* waterOut) const override {
    if (!dem) return false;
    value = dem(p);
    if (waterOut) *waterOut = water;
    return true;
  }
  bool Landuse(const Kelo::latlon&, int32_t, int32_t, uint8_t& value, int32_t& system) const override {
    if (!hasLanduse) return false;
    value = landuseValue;
    system = codeSystem;
    return true;
  }
};

inline LandUseTableSet TestLanduseRows() {
  static const uint8_t translate[] = {1, 0};
  LandUseTableSet set;
  //               roughness coverage sewage effTime IA  chanRough isSoil
  set.landuse.rows = {{0.05, 0.2, 20, 2, 5, 0.3, true}, {0.06, 0.4, 0, 0, 0, 0.35, false}};
  set.glcc.rows = {{0.07, 0.1, 0, 0, 0, 0.4, true}};
  set.translateTable = translate;
  set.translateTableSize = sizeof translate;
  return set;
}

// A latitude/longitude-grid context about 35 degrees north.
inline Kelo::latlon TestOrigin() { return {35.0 * std::numbers::pi / 180, 139.0 * std::numbers::pi / 180}; }

// A grid layer over cells [col0, col1) x [row0, row1) holding one value.
inline VelGridLayerRef FlatLayer(int32_t col0, int32_t row0, int32_t col1, int32_t row1, int32_t value,
                                 double divisor = 1) {
  VelGridLayerRef layer(new CVelGridLayer);
  layer->col0 = col0;
  layer->row0 = row0;
  layer->col1 = col1;
  layer->row1 = row1;
  layer->grid.Resize(row1 - row0, col1 - col0, value);
  layer->divisor = divisor;
  return layer;
}

// Covers points west of a longitude with index 0, others with none.
struct WestRain : IVelPrecipHandler {
  double lonLimit;
  float rate;
  explicit WestRain(double limit, float r = 36) : lonLimit(limit), rate(r) {}
  int32_t Contains(const Kelo::latlon& p) const override { return p.lon < lonLimit ? 0 : -1; }
  float GetRate(int32_t) const override { return rate; }
  bool IsActive() const override { return true; }
};

}  // namespace calc_test
