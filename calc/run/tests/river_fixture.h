#pragma once
// River adapter tests: a straight river running north built in plane
// coordinates of the context's projection, cross sections across it, and an
// adapter that writes the plain river step.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "calc/conditions/falling_river.h"
#include "calc/run/model/simulation.h"
#include "calc/run/rivers/river_records.h"
#include "calc/run/rivers/sim_river.h"

namespace river_fixture {

// The adapter of the tests: the river's own geometry and the plain step.
class TestRiver : public CVelSimRiver {
 public:
  using CVelSimRiver::CVelSimRiver;
  bool WriteStep(CVelLogWriter& writer) override { return VelWriteRiverStep(writer, StateRiverId(), m_river); }
  void CountOutputs(VelRiverOutputCounts& counts) override {
    CVelSimRiver::CountOutputs(counts);
    ++counts.riverSteps;
  }
};

// A UTM context about 35.7 N 139.7 E.
inline std::unique_ptr<CVelSimulation> MakeContext() {
  const double deg = M_PI / 180;
  return std::make_unique<CVelSimulation>(nullptr, 0, Kelo::latlon(35.7 * deg, 139.7 * deg), nullptr, nullptr,
                                          nullptr);
}

// The point (x, y) metres east and north of a fixed place of the plane.
inline Kelo::latlon At(const CVelSimulation& sim, double x, double y) {
  const double deg = M_PI / 180;
  const PlanePoint o = sim.Proj().ToXY(Kelo::latlon(35.7 * deg, 139.71 * deg));
  return sim.Proj().ToLatLon({o.x + x, o.y + y});
}

// A profile 80 m wide: banks (types 1 and 2) at 20 and 60 m, bed 4.5 m.
inline std::vector<VelProfilePoint> Profile(double shift = 0) {
  return {{0, 12 + shift, 0, 0.03f},  {20, 10 + shift, 1, 0.03f}, {30, 5 + shift, 0, 0.035f},
          {50, 4.5 + shift, 0, 0.035f}, {60, 10 + shift, 2, 0.03f}, {80, 12 + shift, 0, 0.03f}};
}

// A cross section across the river at the given northing (distance), from
// its left (west) end to its right (east) end.
inline CVelTransverseLinePtr Section(const CVelSimulation& sim, const std::string& id, double distance, double y,
                                     std::vector<VelProfilePoint> points = Profile()) {
  CVelTransverseLineData data;
  data.id = id;
  data.distance = distance;
  data.left = At(sim, -40, y);
  data.right = At(sim, 40, y);
  CVelTransverseLinePtr line(new CVelTransverseLine(data));
  line->Points() = std::move(points);
  return line;
}

// The river from northing 0 to length with banks 20 m either side of its
// centre and sections at the given distances (northing = distance).
inline void Shape(const CVelSimulation& sim, CVelRiver& river, double length, const std::vector<double>& distances) {
  river.m_centerLine.value = {At(sim, 0, -10), At(sim, 0, length / 2), At(sim, 0, length + 10)};
  river.m_leftLine.value = {At(sim, -20, -10), At(sim, -20, length / 2), At(sim, -20, length + 10)};
  river.m_rightLine.value = {At(sim, 20, -10), At(sim, 20, length / 2), At(sim, 20, length + 10)};
  river.m_transverseLines.clear();
  for (size_t k = 0; k < distances.size(); ++k)
    river.m_transverseLines.push_back(Section(sim, "s" + std::to_string(k), distances[k], distances[k]));
  river.Refresh();
}

}  // namespace river_fixture
