// Domain boundaries: the ring and its records, stencils over a source whose
// cells the present ones subdivide, the initial levels and flags from the
// source's extension file, the blocks fed over the run, and the failures.
// Source sets are written with the run's own log writer.
#include <gtest/gtest.h>

#include <cmath>

#include "calc/conditions/domain_boundary.h"
#include "calc/conditions/tests/gridded_fixture.h"
#include "calc/conditions/tests/xml_test_support.h"
#include "calc/run/model/simulation.h"
#include "calc/run/sets/log_bytes.h"
#include "calc/run/sets/log_writer.h"
#include "calc/run/tests/plane_calls_recorder.h"

namespace domain_boundary_test {

using namespace gridded_test;

namespace {

// Source fields at source cell (a, b) of 100 m: linear, so that bilinear
// interpolation reproduces them anywhere.
float SourceLevel(double a, double b) { return float(10 + a + 2 * b); }
float SourceDepth(double a, double) { return float(1 + 0.01 * a); }
float SourceElevation(double a, double) { return float(5 + a); }

struct SourceOptions {
  int blocks = 2;
  uint16_t flags = 0;
  double originLat = 0;
  uint8_t flagByte = 7;
  bool badElevationLength = false;
};

class DomainBoundaryTest : public GriddedTest {
 protected:
  void SetUp() override {
    GriddedTest::SetUp();
    settings.sourceLogFolder = Kelo::pathname(calc_test::W(scratch.root()));
    project->m_simTime = kStart;
    sim.dx = sim.dy = 50;
    calc_test::RecordPlaneCalls(sim);
  }

  void WriteSource(const std::string& name, const SourceOptions& o = {}) {
    VelLog::RunDescriptor run;
    run.meshSize = 100;
    run.simTime = kStart;
    run.originLat = o.originLat;
    run.originLon = Rad(135);
    run.flags = o.flags;
    CVelLogWriter writer;
    ASSERT_TRUE(writer.Open(Kelo::pathname(calc_test::W(scratch.path(name))), run, VelLog::kResultSet));
    std::vector<uint8_t> ground(3608), flags(908, o.flagByte);
    VelBytes::PutI32(ground.data(), 0), VelBytes::PutI32(ground.data() + 4, 0);
    for (int k = 0; k < 900; ++k) VelBytes::PutF32(ground.data() + 8 + 4 * k, SourceElevation(k % 30, k / 30));
    VelBytes::PutI32(flags.data(), 0), VelBytes::PutI32(flags.data() + 4, 0);
    ASSERT_TRUE(writer.WriteRecord(3, "skip", 4));  // a kind this reader passes over
    ASSERT_TRUE(writer.WriteRecord(10, ground.data(), o.badElevationLength ? 3600 : 3608));
    ASSERT_TRUE(writer.WriteRecord(14, flags.data(), flags.size()));
    for (int n = 0; n < o.blocks; ++n) {
      const int64_t at = writer.BeginBlock();
      VelLog::BlockHeader h;
      h.simTime = kStart + 60000 * n;
      h.wetUnits = 1;
      ASSERT_TRUE(writer.WriteBlockHeader(h));
      std::vector<uint8_t> tile(15316);
      VelBytes::PutI32(tile.data(), 0), VelBytes::PutI32(tile.data() + 4, 0);
      for (int k = 0; k < 900; ++k) {
        const double a = k % 30, b = k / 30;
        VelBytes::PutF32(tile.data() + 916 + 4 * k, SourceDepth(a, b) + float(n));
        VelBytes::PutF32(tile.data() + 4516 + 4 * k, SourceLevel(a, b) + float(n));
        VelBytes::PutF32(tile.data() + 8116 + 8 * k, float(0.5 * a));
        VelBytes::PutF32(tile.data() + 8120 + 8 * k, float(0.25 * b));
      }
      ASSERT_TRUE(writer.WriteData(tile.data(), tile.size()));
      ASSERT_TRUE(writer.EndBlock(at));
    }
    ASSERT_TRUE(writer.Close());
  }

  // A domain of plane cells 20..39 in both directions (x, y 1000 to 2000 m).
  CVelDomainBoundary& Make(const std::string& source) {
    boundary = std::make_unique<CVelDomainBoundary>(project.get());
    boundary->m_source = calc_test::W(source);
    for (auto [x, y] : {std::pair{1001.0, 1001.0}, {1999.0, 1001.0}, {1999.0, 1999.0}, {1001.0, 1999.0}})
      boundary->m_pts.value.push_back(sim.Proj().ToLatLon({x, y}));
    return *boundary;
  }

  static constexpr int64_t kStart = 1700000000000;
  CVelSimulation sim{nullptr, 0, Kelo::latlon(0, Rad(135)), nullptr, nullptr, nullptr};
  std::unique_ptr<CVelDomainBoundary> boundary;
};

TEST_F(DomainBoundaryTest, RingRecordsAndTheCalculationMask) {
  WriteSource("src");
  CVelDomainBoundary& b = Make("src");
  ASSERT_TRUE(b.Prepare(sim)) << Log();
  EXPECT_NE(Log().find("open "), std::string::npos);
  // Widened range 17 .. 42 (exclusive) on both axes.
  EXPECT_EQ(sim.domainMask.i0, 17);
  EXPECT_EQ(sim.domainMask.i1, 42);
  EXPECT_EQ(sim.domainMask.stride, 25);
  auto active = [&](int i, int j) {
    return sim.domainMask.bits.test(size_t((j - 17) * 25 + (i - 17)));
  };
  EXPECT_TRUE(active(20, 20));
  EXPECT_TRUE(active(19, 19));  // ring
  EXPECT_TRUE(active(40, 40));
  EXPECT_FALSE(active(18, 25));
  EXPECT_FALSE(active(41, 25));

  std::map<std::pair<int, int>, uint8_t> flags;
  for (const VelBoundaryRecord& r : b.Records()) flags[{r.i, r.j}] = r.flags;
  EXPECT_EQ(flags[std::make_pair(19, 25)], 7);  // ring on the left: level, both faces
  EXPECT_EQ(flags[std::make_pair(40, 25)], 5);  // ring on the right: its left face is inside
  EXPECT_EQ(flags[std::make_pair(25, 40)], 3);
  EXPECT_EQ(flags[std::make_pair(41, 25)], 0);  // the outer faces on the right and top are skipped
  EXPECT_EQ(flags.count(std::make_pair(41, 25)), 1u);
  EXPECT_EQ(flags.count(std::make_pair(25, 41)), 0u);
  EXPECT_EQ(flags.count(std::make_pair(25, 25)), 0u);
  // 84 ring cells; no outer cell on the left or bottom has a ring cell below or left of it.
  EXPECT_EQ(std::count_if(b.Records().begin(), b.Records().end(),
                          [](const VelBoundaryRecord& r) { return r.flags & 1; }),
            84);
  // The start level interpolates the source's ground: linear, so exact.
  for (const VelBoundaryRecord& r : b.Records())
    if (r.flags & 1) {
      EXPECT_NEAR(r.startLevel, SourceElevation((r.i + 0.5) * 0.5 - 0.5, 0), 1e-4) << r.i << " " << r.j;
    }
  EXPECT_FALSE(sim.recorder.StepBuffer().empty() && sim.recorder.LiveBuffer().empty());
}

TEST_F(DomainBoundaryTest, BlocksFollowTheSourceAndTheLastIsGivenTwice) {
  WriteSource("src");
  CVelDomainBoundary& b = Make("src");
  ASSERT_TRUE(b.Prepare(sim)) << Log();
  auto check = [&](double time, float plus) {
    for (size_t n = 0; n < b.Records().size(); ++n) {
      const VelBoundaryRecord& r = b.Records()[n];
      const CVelDomainBoundary::Sample& s = b.Samples()[n];
      ASSERT_TRUE(s.sent);
      EXPECT_EQ(s.time, time);
      const double a = (r.i + 0.5) * 0.5 - 0.5, c = (r.j + 0.5) * 0.5 - 0.5;
      if (r.flags & 1) {
        EXPECT_NEAR(s.level, SourceLevel(a, c) + plus, 1e-4) << r.i << "," << r.j;
        EXPECT_NEAR(s.depth, SourceDepth(a, c) + plus, 1e-4);
      } else {
        EXPECT_EQ(s.level, 0.0f);
      }
      if (r.flags & 2) {
        EXPECT_NEAR(s.u, 0.5 * (r.i * 0.5), 1e-4) << r.i;
      }
      if (r.flags & 4) {
        EXPECT_NEAR(s.v, 0.25 * (r.j * 0.5), 1e-4) << r.j;
      }
    }
  };
  // One engine boundary per record with flags, at its start level.
  const auto& calls = calc_test::PlaneLog().calls;
  ASSERT_EQ(calls.size(), b.Records().size());
  EXPECT_EQ(calls[0], "AddBCondFixedWaterLevel " + std::to_string(b.Records()[0].i) + " " +
                          std::to_string(b.Records()[0].j) + " " + calc_test::Num(b.Records()[0].startLevel) + " " +
                          std::to_string(b.Records()[0].flags) + " 0");
  b.Appear(sim);
  check(0, 0);
  ASSERT_EQ(calls.size(), 2 * b.Records().size());
  const CVelDomainBoundary::Sample& s0 = b.Samples()[0];
  EXPECT_EQ(calls.back().substr(0, 27), "UpdateBCondFixedWaterLevel ");
  EXPECT_EQ(calls[b.Records().size()], "UpdateBCondFixedWaterLevel 0 0 " + calc_test::Num(s0.level) + " " +
                                           calc_test::Num(s0.depth) + " " + calc_test::Num(s0.u) + " " +
                                           calc_test::Num(s0.v));
  EXPECT_EQ(b.BlockIndex(), 1);
  b.ApplyInputs(sim, 0);  // due at once: block 1
  check(60, 1);
  b.ApplyInputs(sim, 30);
  EXPECT_EQ(b.BlockIndex(), 2);
  b.ApplyInputs(sim, 60);  // the last block again, one second later
  check(61, 1);
  b.ApplyInputs(sim, 100);
  EXPECT_EQ(b.BlockIndex(), -1);
  check(61, 1);
}

TEST_F(DomainBoundaryTest, FlagTilesClearFlagsAndMasks) {
  SourceOptions o;
  o.flagByte = 6;  // no usable levels
  WriteSource("nolevel", o);
  CVelDomainBoundary& b = Make("nolevel");
  ASSERT_TRUE(b.Prepare(sim));
  for (const VelBoundaryRecord& r : b.Records()) {
    EXPECT_EQ(r.flags & 1, 0);
    EXPECT_EQ(r.centre.mask, 0);
  }
  o.flagByte = 0;
  WriteSource("none", o);
  CVelDomainBoundary& none = Make("none");
  ASSERT_TRUE(none.Prepare(sim));
  for (const VelBoundaryRecord& r : none.Records()) EXPECT_EQ(r.flags, 0);
  calc_test::PlaneLog().calls.clear();
  none.Appear(sim);
  EXPECT_TRUE(calc_test::PlaneLog().calls.empty());  // no boundary at all
  for (const auto& s : none.Samples()) EXPECT_FALSE(s.sent);
}

TEST_F(DomainBoundaryTest, FailuresAndTheirExitCodes) {
  SourceOptions latlon;
  latlon.flags = VelLog::kFlagLatLon;
  SourceOptions moved;
  moved.originLat = 0.1;
  SourceOptions badRecord;
  badRecord.badElevationLength = true;
  WriteSource("latlon", latlon);
  WriteSource("moved", moved);
  WriteSource("bad", badRecord);
  WriteSource("src");
  struct Case {
    const char* source;
    int32_t exitCode;
    const char* message;
  } cases[] = {
      {"absent", 30, "Cannot open the simulation log"},
      {"../src", 30, "Cannot open the simulation log"},
      {"latlon", 38, "The coordinate mode of"},
      {"moved", 39, "The coordinate origin of"},
      {"bad", 32, "Cannot read the simulation log"},
  };
  for (const Case& c : cases) {
    TheCalcApp().ResetForTest();
    EXPECT_FALSE(Make(c.source).Prepare(sim)) << c.source;
    EXPECT_EQ(GetExitCode(), c.exitCode) << c.source;
    EXPECT_NE(Log().find(c.message), std::string::npos) << c.source << "\n" << Log();
  }
  // A condition that is not valid does nothing.
  TheCalcApp().ResetForTest();
  CVelDomainBoundary& off = Make("absent");
  off.m_valid = false;
  EXPECT_TRUE(off.Prepare(sim));
  EXPECT_EQ(GetExitCode(), 0);
}

TEST(CornerInterpolate, FillsMissingCornersByWeightedMean) {
  const float c[4] = {10, 20, 30, 40};
  EXPECT_FLOAT_EQ(CornerInterpolate(0.25f, 0.5f, c, 15), (0.25f * 20 + 0.75f * 10) * 0.5f + (0.75f * 30 + 0.25f * 40) * 0.5f);
  // A lone corner fills the others with itself: 10 m stays 10 m everywhere.
  EXPECT_FLOAT_EQ(CornerInterpolate(0.7f, 0.9f, c, 1), 10.0f);
  EXPECT_FLOAT_EQ(CornerInterpolate(0.3f, 0.2f, c, 8), 40.0f);
  // c0 and c3 usable: c1 and c2 are their mean.
  EXPECT_FLOAT_EQ(CornerInterpolate(1.0f, 0.0f, c, 9), 25.0f);
  // c0, c1, c2 usable: c3 = (20 + 30 + 0.70710677 * 10) / 2.70710677.
  EXPECT_FLOAT_EQ(CornerInterpolate(1.0f, 1.0f, c, 7), (20 + 30 + 0.70710677f * 10) / 2.70710677f);
  EXPECT_EQ(CornerInterpolate(0.5f, 0.5f, c, 0), 0.0f);
}

TEST(BoundaryStencils, OffsetMeshesUseTheCellEdgesForFaces) {
  VelBoundaryRecord r;
  r.i = 3, r.j = 5;
  ComputeStencils(r, 30, 30, 100, 100);
  // Centre (105, 165): source cell (1, 1); lower-left (0, 1) since 105 < 150.
  EXPECT_EQ(r.f, 1);
  EXPECT_EQ(r.e, 1);
  EXPECT_EQ(r.centre.c, 0);
  EXPECT_EQ(r.centre.r, 1);
  EXPECT_FLOAT_EQ(r.centre.fx, 0.55f);
  EXPECT_FLOAT_EQ(r.centre.fy, 0.15f);
  // U face at x = 90: u = 0, fraction 0.9; row from the centre.
  EXPECT_EQ(r.u.c, 0);
  EXPECT_EQ(r.u.r, 1);
  EXPECT_FLOAT_EQ(r.u.fx, 0.9f);
  // V face at y = 150: v = 1, fraction 0.5; column one left (centre left of its cell's middle).
  EXPECT_EQ(r.v.c, -1);
  EXPECT_EQ(r.v.r, 1);
  EXPECT_FLOAT_EQ(r.v.fy, 0.5f);
  EXPECT_EQ(VelTileOrigin(-1), -30);
  EXPECT_EQ(VelTileOrigin(-30), -30);
  EXPECT_EQ(VelTileEntry(-1, -31), 29 * 30 + 29);
}

}  // namespace

}  // namespace domain_boundary_test
