// The draw recorder: where figures go, how rectangles are drawn, how live
// blocks are throttled (with a tick the test turns), and the records it
// writes into both sets (read back by the independent reader).
#include <filesystem>
#include <string>

#include "calc/run/sets/draw_recorder.h"
#include "calc/run/sets/log_bytes.h"
#include "calc/run/sets/log_writer.h"
#include "calc/run/tests/log_oracle.h"
#include "calc/run/tests/run_fixture.h"

namespace calc_test {

namespace draw_recorder_test {
namespace {

// Plane metres to radians by a plain scale: what the recorder converts is
// easy to predict.
class ScaleProjection : public Projection::IProjection {
 public:
  Projection::PlanePoint ToXY(const Kelo::latlon& p) const override { return {p.lon * 1000, p.lat * 1000}; }
  Kelo::latlon ToLatLon(const Projection::PlanePoint& p) const override { return {p.y / 1000, p.x / 1000}; }
  Kelo::latlon GetOrigin() const override { return {}; }
  int GetType() const override { return 0; }
  Projection::PlanePoint ToPlaneSize(const Projection::PlanePoint& s) const override { return s; }
  bool IsValid() const override { return true; }
  void AppendSegment(Kelo::latlon_line_t&, const Projection::PlanePoint&, const Projection::PlanePoint&,
                     bool) const override {}
};

class DrawRecorderTest : public ShellTest {
 protected:
  std::string Base() const { return scratch.path("draw"); }
  void OpenDrawingSet() {
    ASSERT_TRUE(drawing.Open(Kelo::pathname(W(Base())), VelLog::RunDescriptor{}, VelLog::kDrawingSet));
  }

  ScaleProjection projection;
  CVelLogWriter drawing;
  uint32_t tick = 1000;
  CVelDrawRecorder recorder{projection, drawing, [this] { return tick; }};
};

const VelColor kRed = VelColor::FromEngine(0x0000FF);

TEST(VelColorTest, EngineColourIsStoredAsRgbaBytes) {
  EXPECT_EQ(VelColor::FromEngine(0x336699), (VelColor{0x99, 0x66, 0x33, 255}));
  EXPECT_EQ(VelColor::FromEngine(int32_t(0xFF000000u)), (VelColor{0, 0, 0, 255}));
}

TEST_F(DrawRecorderTest, LiveTargetNeedsTheDrawingSet) {
  EXPECT_EQ(recorder.Selected(), &recorder.StepBuffer());
  EXPECT_FALSE(recorder.SelectTarget(true));  // no drawing event, no drawing set
  recorder.AddPoint({1, 2}, kRed);
  recorder.AddLine({1, 2}, {3, 4}, kRed);
  recorder.AddRect({0, 0}, {1, 1}, kRed, true);
  recorder.ClearSelected(true, true);  // nothing selected: nothing happens
  EXPECT_TRUE(recorder.StepBuffer().empty());
  EXPECT_TRUE(recorder.LiveBuffer().empty());

  EXPECT_TRUE(recorder.SelectTarget(false));
  recorder.AddPoint({1000, 2000}, kRed);
  ASSERT_EQ(recorder.StepBuffer().points.size(), 1u);
  EXPECT_EQ(recorder.StepBuffer().points[0].p, Kelo::latlon(2, 1));

  OpenDrawingSet();
  EXPECT_TRUE(recorder.SelectTarget(true));
  recorder.AddLatLonPoint({0.5, 0.25}, kRed);
  EXPECT_EQ(recorder.LiveBuffer().points.size(), 1u);
}

TEST_F(DrawRecorderTest, RectanglesAreOutlinesAndFilledOnesGetACross) {
  recorder.AddRect({0, 0}, {2000, 1000}, kRed, false);
  ASSERT_EQ(recorder.StepBuffer().lines.size(), 4u);
  recorder.AddRect({0, 0}, {2000, 1000}, kRed, true);
  const auto& lines = recorder.StepBuffer().lines;
  ASSERT_EQ(lines.size(), 10u);
  const Kelo::latlon c0(0, 0), c1(0, 2), c2(1, 2), c3(1, 0);
  const Kelo::latlon expected[6][2] = {{c0, c1}, {c1, c2}, {c2, c3}, {c3, c0}, {c0, c2}, {c1, c3}};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(lines[4 + k].p, expected[k][0]) << k;
    EXPECT_EQ(lines[4 + k].q, expected[k][1]) << k;
  }
  recorder.ClearSelected(false, true);
  EXPECT_TRUE(lines.empty());
}

TEST_F(DrawRecorderTest, LiveBlocksAreThrottledUnlessForced) {
  OpenDrawingSet();
  ASSERT_TRUE(recorder.SelectTarget(true));
  recorder.AppendLogBlock(true);  // empty buffer: no block
  recorder.AddPoint({1000, 0}, kRed);
  tick += 50;
  recorder.AppendLogBlock(false);  // 50 ms after construction
  EXPECT_EQ(recorder.LiveBuffer().points.size(), 1u);
  tick += 60;
  recorder.AppendLogBlock(false);  // 110 ms: block 0
  EXPECT_TRUE(recorder.LiveBuffer().empty());
  recorder.AddLine({0, 0}, {1000, 1000}, VelColor::FromEngine(0x336699));
  tick += 50;
  recorder.AppendLogBlock(false);  // 50 ms after block 0: waits
  recorder.AddPoint({0, 3000}, kRed);
  tick += 50;
  recorder.AppendLogBlock(false);  // 100 ms: block 1 with both figures
  recorder.AddPoint({0, 4000}, kRed);
  tick += 1;
  recorder.AppendLogBlock(true);  // forced: block 2
  // The tick wraps: 0xFFFFFFF0 to 0x10 is 32 ms, not a jump backwards.
  tick = 0xFFFFFFF0u;
  recorder.AddPoint({0, 5000}, kRed);
  recorder.AppendLogBlock(true);
  recorder.AddPoint({0, 6000}, kRed);
  tick = 0x10;
  recorder.AppendLogBlock(false);
  EXPECT_EQ(recorder.LiveBuffer().points.size(), 1u);

  // Every block is on disk already: the launcher reads the set during the run.
  const OracleResult o = RunLogSetOracle(Base(), true);
  ASSERT_EQ(o.status, 0);
  ASSERT_EQ(o["blocks.size"], "4");
  EXPECT_EQ(o["blocks.0.throttled"], "1");
  EXPECT_EQ(o["blocks.0.drawPoints"], "1");
  EXPECT_EQ(o["blocks.0.drawLines"], "0");
  EXPECT_EQ(o["blocks.0.points.0.0"], "0.0");  // latitude
  EXPECT_EQ(o["blocks.0.points.0.1"], "1.0");  // longitude
  EXPECT_EQ(o["blocks.0.points.0.2"], "255");  // red
  EXPECT_EQ(o["blocks.1.throttled"], "1");
  EXPECT_EQ(o["blocks.1.drawPoints"], "1");
  EXPECT_EQ(o["blocks.1.drawLines"], "1");
  EXPECT_EQ(o["blocks.1.lines.0.2"], "1.0");
  EXPECT_EQ(o["blocks.1.lines.0.4"], "153");  // 0x99
  EXPECT_EQ(o["blocks.1.lines.0.6"], "51");   // 0x33
  EXPECT_EQ(o["blocks.1.lines.0.7"], "255");
  EXPECT_EQ(o["blocks.2.throttled"], "0");
  EXPECT_EQ(o["blocks.2.simTime"], "0");
  EXPECT_EQ(o["blocks.2.points.0.0"], "4.0");
}

TEST_F(DrawRecorderTest, StaticAndStepRecords) {
  CVelLogWriter result;
  ASSERT_TRUE(result.Open(Kelo::pathname(W(scratch.path("res"))), VelLog::RunDescriptor{}, VelLog::kResultSet));
  recorder.AddPoint({1000, 2000}, kRed);
  recorder.AddPoint({3000, 4000}, kRed);
  recorder.AddRect({0, 0}, {1000, 1000}, kRed, false);
  ASSERT_TRUE(WriteStaticDrawings(recorder, result));
  EXPECT_TRUE(recorder.StepBuffer().empty());
  ASSERT_TRUE(WriteStaticDrawings(recorder, result));  // nothing left: no records

  // A step without figures: zero counts and nothing after the payload.
  const int64_t at = result.BeginBlock();
  ASSERT_TRUE(result.WriteBlockHeader(VelLog::BlockHeader{}));
  ASSERT_TRUE(WriteDrawRecords(recorder, result, recorder.StepBuffer()));
  ASSERT_TRUE(result.EndBlock(at));
  ASSERT_TRUE(result.WriteRecord(0, nullptr, 0));
  ASSERT_TRUE(result.Close());

  const OracleResult o = RunLogSetOracle(scratch.path("res"));
  ASSERT_EQ(o.status, 0);
  ASSERT_EQ(o["records.size"], "3");
  EXPECT_EQ(o["records.0.kind"], "2");
  EXPECT_EQ(o["records.0.length"], "40");
  EXPECT_EQ(o["records.1.kind"], "3");
  EXPECT_EQ(o["records.1.length"], "144");
  EXPECT_EQ(o["records.2.kind"], "0");
  EXPECT_EQ(o["blocks.size"], "1");
  EXPECT_EQ(o["blocks.0.drawPoints"], "0");
  EXPECT_EQ(o["blocks.0.drawLines"], "0");
  EXPECT_EQ(std::filesystem::file_size(scratch.path("res") + ".fsxdat"), 76u + 80u);
}

}  // namespace
}  // namespace draw_recorder_test

}  // namespace calc_test
