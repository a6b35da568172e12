#pragma once
// A simulation context for tests of plane conditions: the test projection
// (plane x = longitude, y = latitude), 10-unit cells of 10 m and the
// recording table of engine calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/conditions/tests/xml_test_support.h"
#include "calc/geometry/tests/plane_projection.h"
#include "calc/run/model/simulation.h"
#include "calc/run/tests/plane_calls_recorder.h"

namespace vel_test {

using Calls = std::vector<std::string>;

class PlaneConditionTest : public ::testing::Test {
 protected:
  PlaneConditionTest() {
    sim.projection = &proj;
    sim.dx = sim.dy = 10;
    sim.meshSizeX = sim.meshSizeY = 10;
    calc_test::RecordPlaneCalls(sim);
  }
  const Calls& Log() const { return calc_test::PlaneLog().calls; }
  Calls Take() {
    Calls out = std::move(calc_test::PlaneLog().calls);
    calc_test::PlaneLog().calls.clear();
    return out;
  }
  size_t DrawnLines() { return sim.recorder.StepBuffer().lines.size(); }
  // Loads a condition from the text of its element.
  template <class T>
  void Load(T& condition, const std::string& xml) {
    Kelo::dom::document doc = Parse(xml);
    CVelXmlContext ctx = Reading(doc);
    condition.Load(ctx);
  }
  // The text a condition saves, under a root "e".
  std::string Saved(CVelCondition& condition) {
    Kelo::dom::document doc = Empty();
    CVelXmlContext ctx = Writing(doc);
    condition.Save(ctx);
    return Text(doc);
  }

  TestPlaneProjection proj;
  CVelSimulation sim;
};

// "<coord>" elements of (x, y) plane points of the test projection (the
// coordinates are latitude first).
inline std::string Coords(std::initializer_list<std::pair<double, double>> points) {
  std::string out;
  for (const auto& [x, y] : points) out += "<coord>" + calc_test::Num(y) + " " + calc_test::Num(x) + "</coord>";
  return out;
}

}  // namespace vel_test
