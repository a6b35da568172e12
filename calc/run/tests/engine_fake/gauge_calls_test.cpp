// Water gauges feed their readings to the river's assimilation in time
// order, against the recording stand-in for the engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/conditions/diffusional_river.h"
#include "calc/conditions/tests/xml_test_support.h"
#include "calc/run/model/simulation.h"
#include "calc/run/tests/engine_fake/recording_engine.h"

namespace gauge_calls_test {

namespace {

// Checks which observation calls water gauges make to the river's assimilation as time advances.
// The gauges are loaded from XML, registered with an adapter that supplies the assimilation
// pointer, prepared by Appear and then driven by ApplyInputs. What they send lands in the call
// list of RecordingEngine, which is shared by the whole program, so the list is reset before the
// steps under test. The expected texts pin both the moment of a call and the level it carries.
class AssimAdapter : public IVelRiverAdapter {
 public:
  bool CreateRiver(CVelSimulation&) override { return true; }
  RiverOne::CAssim* Assimilation() const override { return assim; }
  // The address of marker serves as a handle: the recording engine takes the pointer but does not
  // read through it, so it only has to be non-null. A test sets it to null to play a river without
  // assimilation.
  RiverOne::CAssim* assim = reinterpret_cast<RiverOne::CAssim*>(&marker);
  char marker = 0;
};

// Gives one text per time, such as "0:" when that step sent nothing. The reset drops calls left by
// earlier set-up, and clearing after each step keeps a call from showing up again under the next
// time. Labels cut the time to an int, so use whole seconds.
std::vector<std::string> Observations(CVelWaterGauge& gauge, CVelSimulation& sim, const std::vector<double>& times) {
  RecordingEngine::Reset();
  std::vector<std::string> out;
  for (double t : times) {
    gauge.ApplyInputs(sim, t);
    std::string step = std::to_string(int(t)) + ":";
    for (const std::string& call : RecordingEngine::Get().calls) step += " " + call;
    RecordingEngine::Get().calls.clear();
    out.push_back(step);
  }
  return out;
}

// Wraps the attributes in a river with a single gauge. back() takes the gauge of the latest load,
// which matters where a test loads into the same river twice.
CVelWaterGauge& LoadGauge(CVelDiffusionalRiver& river, const std::string& attributes) {
  Kelo::dom::document doc =
      vel_test::Parse("<diffusionalRiver><waterGauges><waterGauge " + attributes + "/></waterGauges></diffusionalRiver>");
  CVelXmlContext ctx = vel_test::Reading(doc);
  river.Load(ctx);
  return *static_cast<CVelWaterGauge*>(river.m_waterGauges.back());
}

TEST(GaugeObservations, TheReadingAfterEachTimeReachesTheAssimilation) {
  CVelDiffusionalRiver river(nullptr);
  // The leading 4 counts the time and value pairs: 3 at 7200, 2 at 3600, 1 at 0 and again 2 at
  // 3600. They are out of order and 3600 occurs twice, so three readings remain.
  CVelWaterGauge& gauge = LoadGauge(river, "baseElevation=\"10\" observedValue=\"4 7200 3 3600 2 0 1 3600 2\"");
  CVelSimulation sim;
  AssimAdapter adapter;
  gauge.Appear(sim);
  // Before registration nothing is sent.
  EXPECT_EQ(Observations(gauge, sim, {0}), (std::vector<std::string>{"0:"}));
  gauge.Register(&adapter, 4, 7.0);
  // Sorted by time, one reading per time; each step sends the first reading
  // after t, and from the last one on the last reading.
  gauge.Appear(sim);
  EXPECT_EQ(gauge.m_observedValue.value.size(), 3u);
  // At 0 the next reading is 2 at 3600, giving 10 + 2 = 12. At 3600 the next is 3 at 7200, giving
  // 13, and later times keep it. The 7.0 from Register plays no part for this gauge.
  EXPECT_EQ(Observations(gauge, sim, {0, 1800, 3600, 5000, 7200, 9000}),
            (std::vector<std::string>{"0: FcRiverAssim_UpdateObservation(4,12)",
                                      "1800: FcRiverAssim_UpdateObservation(4,12)",
                                      "3600: FcRiverAssim_UpdateObservation(4,13)",
                                      "5000: FcRiverAssim_UpdateObservation(4,13)",
                                      "7200: FcRiverAssim_UpdateObservation(4,13)",
                                      "9000: FcRiverAssim_UpdateObservation(4,13)"}));
}

TEST(GaugeObservations, NothingBeforeTheFirstReadingAndDepthsAboveTheBed) {
  CVelDiffusionalRiver river(nullptr);
  CVelWaterGauge& gauge =
      LoadGauge(river, "baseElevation=\"10\" waterGaugeType=\"True\" observedValue=\"2 600 1.5 1200 2\"");
  CVelSimulation sim;
  AssimAdapter adapter;
  gauge.Register(&adapter, 0, 7.0);
  gauge.Appear(sim);
  // At 599 the first reading, at 600, is still ahead, so nothing goes out. At 600 the reading
  // after it is 2, giving 10 - 7 + 2 = 5, so 1.5 is not sent at all.
  EXPECT_EQ(Observations(gauge, sim, {0, 599, 600, 1200}),
            (std::vector<std::string>{"0:", "599:", "600: FcRiverAssim_UpdateObservation(0,5)",
                                      "1200: FcRiverAssim_UpdateObservation(0,5)"}));
  // 10 - 7 + 1.5 = 4.5 with the reading 1.5 after t.
  CVelWaterGauge& other =
      LoadGauge(river, "baseElevation=\"10\" waterGaugeType=\"True\" observedValue=\"2 0 0 3600 1.5\"");
  other.Register(&adapter, 1, 7.0);
  other.Appear(sim);
  EXPECT_EQ(Observations(other, sim, {0}), (std::vector<std::string>{"0: FcRiverAssim_UpdateObservation(1,4.5)"}));
  // Without an assimilation object nothing is sent.
  adapter.assim = nullptr;
  // The pointer is cleared after Register and Appear, so this also shows that the gauge follows
  // the adapter's current answer and not an earlier one.
  EXPECT_EQ(Observations(other, sim, {10}), (std::vector<std::string>{"10:"}));
}

TEST(GaugeObservations, TheRiverForwardsTheTimeLoopToItsValidGauges) {
  CVelDiffusionalRiver river(nullptr);
  Kelo::dom::document doc = vel_test::Parse(
      "<diffusionalRiver><waterGauges><waterGauge name=\"a\" observedValue=\"1 0 1\"/>"
      "<waterGauge name=\"b\" valid=\"False\" observedValue=\"1 0 2\"/></waterGauges></diffusionalRiver>");
  CVelXmlContext ctx = vel_test::Reading(doc);
  river.Load(ctx);
  CVelSimulation sim;
  AssimAdapter adapter;
  int index = 0;
  // The invalid gauge is registered too, as index 1. Its silence therefore comes from its valid
  // flag and not from a missing adapter.
  for (CVelCondition* g : river.m_waterGauges) static_cast<CVelWaterGauge*>(g)->Register(&adapter, index++, 0);
  RecordingEngine::Reset();
  river.Appear(sim);
  river.ResetInputs(sim);
  river.ApplyInputs(sim, 5);
  // The whole list is compared, so Appear, ResetInputs and ApplyInputs together may send just one
  // call. At time 5 the only reading, at 0, is already past and is still sent as the last one.
  EXPECT_EQ(RecordingEngine::Get().calls, (std::vector<std::string>{"FcRiverAssim_UpdateObservation(0,1)"}));
}

}  // namespace

}  // namespace gauge_calls_test
