// The outputs of a forecast run read back from its result set: gauge cells,
// alert levels and breach stretches, the alert log (read back with iconv),
// the gauges' exchange files and "common.dat" (local times checked with
// date), and the sets and names that must be refused.
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "calc/conditions/diffusional_river.h"
#include "calc/conditions/water_gauge.h"
#include "calc/run/inputs/exchange_outputs.h"
#include "calc/run/tests/exchange_fixture.h"
#include "calc/run/tests/log_oracle.h"
#include "calc/run/tests/run_fixture.h"

namespace calc_test {

namespace exchange_outputs_test {
namespace {

using exchange_test::BlockData;
using exchange_test::FromUnix;
using exchange_test::StepData;

// 2024-07-01 00:00:00 UTC, 09:00 in Tokyo.
constexpr int64_t kRefUnix = 1719792000;
// Kernel time counts milliseconds, so this value can be compared directly with block times,
// rainfall sample times and the project's reference time. Unix seconds are kept apart in kRefUnix
// for the calls to date.
const int64_t kRef = FromUnix(kRefUnix);
constexpr int64_t kTenMinutes = 600000;

// Runs the command through popen and returns what it printed. The exit status is dropped and a
// pipe that cannot start gives an empty string, so a failed command shows up only as text that
// does not match.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  pclose(pipe);
  return out;
}

// Local time of a Unix second as date gives it in Tokyo.
std::string TokyoDate(int64_t unixSeconds, const char* format) {
  // TZ is set inside the command, so the answer depends neither on the TZ of the test process nor
  // on the code being tested. The format stands in single quotes and must not contain one itself.
  std::string s = Shell("TZ=Asia/Tokyo date -d @" + std::to_string(unixSeconds) + " '+" + format + "'");
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// Rows of ascending S, cell k at distance 100 (n - 1 - k).
std::vector<double> Rows(int n) {
  // With n = 5 this gives -400, -300, -200, -100, 0: S is the negated distance, and the last row
  // is at distance 0.
  std::vector<double> s;
  for (int k = 0; k < n; ++k) s.push_back(-100.0 * (n - 1 - k));
  return s;
}

// A uniform step for a river of n cells. All five vectors must have the same length, because
// StepBytes writes a single count, taken from depth. Code 0 stands for an unbreached cell, and the
// default depth of 0 for a dry one, so tests change only the cells they need.
StepData Step(int32_t id, size_t n, float depth = 0, float level = 0) {
  StepData s;
  s.riverId = id;
  s.depth.assign(n, depth);
  s.level.assign(n, level);
  s.velocity.assign(n, 0.5f);
  s.discharge.assign(n, 0);
  s.code.assign(n, 0);
  return s;
}

// Lets a test pass a step straight to EvaluateAlerts without writing a result set first.
VelRiverStep ToStep(const StepData& d) {
  VelRiverStep s;
  s.riverId = d.riverId;
  s.depth = d.depth;
  s.level = d.level;
  s.velocity = d.velocity;
  s.discharge = d.discharge;
  s.code = d.code;
  return s;
}

// The levels are five numbers separated by spaces, and an alert entry holds the zero-based index
// of the one reached. The tests use -9999 for a level that is not set and so is not reported. The
// name goes into the XML unescaped, so it must not contain markup characters.
std::string Gauge(const std::string& name, double distance, const std::string& levels = "1 2 3 4 5") {
  return "<waterGauge name=\"" + name + "\" distance=\"" + std::to_string(distance) + "\" alertLevel=\"" + levels +
         "\"/>";
}

// Yields a complete diffusionalRivers element with one river. Empty gauge text gives a river
// without gauges, which can still report breaches.
std::string River(const std::string& name, int id, const std::string& gauges) {
  return "<diffusionalRivers><diffusionalRiver name=\"" + name + "\" riverId=\"" + std::to_string(id) +
         "\"><waterGauges>" + gauges + "</waterGauges></diffusionalRiver></diffusionalRivers>";
}

// Tests either fill the context by hand through Prepare or let ReadResultsForExchange fill it from
// a set on disk. Those that loop over cases assign a fresh context each time, so that gauges,
// alerts and cells of the previous case do not carry over.
class ExchangeTest : public ShellTest {
 protected:
  Kelo::pathname P(const std::string& name) const { return Kelo::pathname(W(scratch.path(name))); }

  // A context over the project with the river's rows and its gauges' cells.
  void Prepare(CVelProject& project, int32_t id, const std::vector<double>& rows) {
    // The context keeps a plain pointer, so the caller's project must outlive its use. The rows
    // have to be in riverCells before CollectGaugeCells runs, since it picks a cell for each gauge
    // from them. A failed assertion here leaves only Prepare, not the calling test.
    ctx.project = &project;
    ctx.referenceTime = kRef;
    ctx.riverCells[id] = rows;
    ASSERT_TRUE(CollectGaugeCells(ctx));
  }

  CVelExchangeContext ctx;
  // The outputs print local times, so the zone is fixed for as long as the fixture lives and put
  // back by the member's destructor.
  exchange_test::TokyoTime tokyo;
};

// Exact ties such as 2.5 and -2.5 go to the even neighbour, while 2.51 is no tie and gives 3. The
// 1e300 case needs a method that does not pass through an integer type. For -0.4 a negative zero
// would also compare equal to 0.
TEST(ExchangeRounding, RoundHalfEvenTiesGoToTheEvenNeighbour) {
  const struct {
    double x, want;
  } cases[] = {{2.5, 2},  {3.5, 4},   {-2.5, -2}, {-2.6, -3}, {1.2, 1},   {0.5, 0},     {1.5, 2},
               {-3.5, -4}, {12.5, 12}, {-0.4, 0},  {2.51, 3},  {-7.0, -7}, {1e300, 1e300}};
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.x), c.want) << c.x;
}

// A gauge at distance d belongs at S = -d. For 150 the rows -200 and -100 are both 50 away, and
// the later one, cell 2, is taken. Distances beyond either end, 500 and -50, get the end cell.
TEST(ExchangeCells, AGaugeTakesTheNearestRowAndTheLaterOneOnATie) {
  const std::vector<double> s = {-300, -200, -100, 0};
  const struct {
    double distance;
    size_t cell;
  } cases[] = {{500, 0}, {300, 0}, {200, 1}, {160, 1}, {150, 2}, {140, 2}, {0, 3}, {-50, 3}};
  for (const auto& c : cases) EXPECT_EQ(VelGaugeCell(s, c.distance), c.cell) << c.distance;
}

TEST_F(ExchangeTest, AlertDistancesAreRoundedToWholeHundredMetres) {
  const struct {
    double distance;
    const char* text;
  } cases[] = {{1250, "1.2"}, {1350, "1.4"}, {1249, "1.2"}, {1251, "1.3"}, {150, "0.2"}, {50, "0.0"}, {0, "0.0"}};
  for (const auto& c : cases) {
    auto project = exchange_test::LoadProject(River("r", 3, Gauge("g", c.distance)));
    ctx = CVelExchangeContext{};
    Prepare(*project, 3, Rows(20));
    // Level 9 is above all five default levels, so one step yields one entry of index 4, the third
    // column of the expected line.
    StepData high = Step(3, 20, 1.0f, 9.0f);
    EvaluateAlerts(ctx, ToStep(high), 600000);
    ASSERT_TRUE(WriteAlertLog(ctx, P("alert.csv")));
    // The stamp is the reference time in local time, not the time of the alert. The alert's own
    // time is the second column, its offset turned from 600000 milliseconds into 600 seconds.
    EXPECT_EQ(ReadFile(scratch.path("alert.csv")), std::string("20240701090000,600,4,r,") + c.text + "\r\n")
        << c.distance;
  }
}

// Each gauge remembers the highest index it has reported. In the first case 0.5 reaches nothing,
// 3.2 gives index 2, the fall to 2.5 adds nothing, 4.0 gives index 3 because equality counts as
// reached, and 6 gives index 4.
TEST_F(ExchangeTest, LevelJumpsAddOneEntryForTheHighestLevelReached) {
  struct Sample {
    float depth, level;
    uint8_t code;
  };
  struct Entry {
    int64_t step;
    int32_t level;
    bool operator==(const Entry&) const = default;
  };
  const struct {
    const char* levels;
    std::vector<Sample> samples;
    std::vector<Entry> want;
  } cases[] = {
      // Levels 1 and 3 passed in one block: one entry of index 2; a lower
      // level later adds nothing.
      {"1 2 3 4 5", {{1, 0.5f, 0}, {1, 3.2f, 0}, {1, 2.5f, 0}, {1, 4.0f, 0}, {1, 6, 0}}, {{1, 2}, {3, 3}, {4, 4}}},
      {"-9999 2 -9999 4 -9999", {{1, 1, 0}, {1, 2, 0}, {1, 3.9f, 0}, {1, 5, 0}}, {{1, 1}, {3, 3}}},
      {"1 2 3 4 5", {{1, 1, 0}}, {{0, 0}}},
      // A dry cell is not looked at, whatever its level.
      {"1 2 3 4 5", {{0, 10, 0}, {0.1f, 10, 0}}, {{1, 4}}},
      // A breached gauge cell ends the gauge's alerts.
      {"1 2 3 4 5", {{1, 1.5f, 0}, {1, 3, 2}, {1, 10, 0}}, {{0, 0}}},
      {"-9999 -9999 -9999 -9999 -9999", {{1, 100, 0}}, {}},
  };
  for (const auto& c : cases) {
    auto project = exchange_test::LoadProject(River("r", 3, Gauge("g", 500, c.levels)));
    ctx = CVelExchangeContext{};
    Prepare(*project, 3, Rows(10));
    ASSERT_EQ(ctx.gauges.size(), 1u);
    // With ten rows the cell at distance 500 is 9 - 5 = 4. Only this cell gets the sample, and the
    // others stay dry, so an evaluation of the wrong cell would find no alert.
    const size_t cell = ctx.gauges[0].cell;
    EXPECT_EQ(cell, 4u);
    for (size_t k = 0; k < c.samples.size(); ++k) {
      StepData s = Step(3, 10);
      s.depth[cell] = c.samples[k].depth;
      s.level[cell] = c.samples[k].level;
      s.code[cell] = c.samples[k].code;
      EvaluateAlerts(ctx, ToStep(s), int64_t(k) * kTenMinutes);
    }
    std::vector<Entry> got;
    // Breach stretches go into the same list, and the case with code 2 can add one. They are
    // filtered out so that the comparison covers gauge levels alone.
    for (const VelAlertEntry& a : ctx.alerts)
      if (a.level != kVelBreachLevel) {
        // Dividing the offset by the block spacing gives back the index of the sample that raised
        // the alert.
        got.push_back({a.offset / kTenMinutes, a.level});
        EXPECT_EQ(a.from, 500);
        EXPECT_EQ(a.to, 500);
      }
    EXPECT_EQ(got, c.want) << c.levels;
  }
}

// In the first case cells 2 to 4 breach at once, giving 500 to 700. The next step adds cells 1 and
// 5, which are not adjacent, so they make two stretches of one cell each, 800 and then 400, in
// cell order. The third step has nothing new and adds no entry.
TEST_F(ExchangeTest, BreachStretchesReportOnlyCellsNotReportedBefore) {
  struct Stretch {
    int64_t step;
    // The smaller distance comes first: from belongs to the last cell of the run and to belongs to
    // its first cell, since distance falls as the cell index grows.
    double from, to;
    bool operator==(const Stretch&) const = default;
  };
  // Ten cells, cell k at distance 100 (9 - k).
  const struct {
    std::vector<std::string> codes;  // one string of cells per step, '1' breached
    std::vector<Stretch> want;
  } cases[] = {
      {{"0011100000", "0111110000", "0111110000"}, {{0, 500, 700}, {1, 800, 800}, {1, 400, 400}}},
      {{"1100000111"}, {{0, 800, 900}, {0, 0, 200}}},
      {{"0010100000", "0011100000"}, {{0, 700, 700}, {0, 500, 500}, {1, 600, 600}}},
      {{"0000000000", "1111111111"}, {{1, 0, 900}}},
  };
  for (const auto& c : cases) {
    // The river has no gauges, which shows that breaches are found from the river's cells alone.
    auto project = exchange_test::LoadProject(River("r", 3, ""));
    ctx = CVelExchangeContext{};
    Prepare(*project, 3, Rows(10));
    for (size_t k = 0; k < c.codes.size(); ++k) {
      StepData s = Step(3, 10, 1, 1);
      for (size_t i = 0; i < 10; ++i) s.code[i] = c.codes[k][i] == '1' ? 1 : 0;
      EvaluateAlerts(ctx, ToStep(s), int64_t(k) * kTenMinutes);
    }
    std::vector<Stretch> got;
    for (const VelAlertEntry& a : ctx.alerts) {
      EXPECT_EQ(a.level, kVelBreachLevel);
      EXPECT_EQ(a.riverId, 3);
      got.push_back({a.offset / kTenMinutes, a.from, a.to});
    }
    EXPECT_EQ(got, c.want) << c.codes[0];
  }
}

// A set of one river of 20 cells and two gauges: a block before the
// reference time (ignored), then three blocks with plane units ahead of
// their river steps, and a breach in the last.
class ExchangeSetTest : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    project = exchange_test::LoadProject(
        River("川A", 3, Gauge("g1", 1250) + Gauge("g2", 350, "-9999 2 -9999 4 -9999")) +
            "<rivers><river name=\"other\" riverId=\"4\"/></rivers>",
        " referenceTime=\"" + std::to_string(kRef) + "\"");
    // Unlike Prepare, this leaves riverCells and gauges empty, because ReadResultsForExchange has
    // to fill them from the set.
    ctx.project = project.get();
    ctx.referenceTime = kRef;
    std::vector<BlockData> blocks;
    for (int b = -1; b <= 2; ++b) {
      BlockData block;
      block.time = kRef + b * kTenMinutes;
      // WriteExchangeSet puts this many plane units of 15316 bytes ahead of the river steps, so
      // the reader must step over them by the right size to find the rivers of that block.
      block.wetUnits = b == 1 ? 2 : 0;
      // From the reference time on the levels are 1.5, 2.5 and 3.5.
      StepData s = Step(3, 20, 1, 1.5f + b);
      // The discharges from the reference time on are 20.25, 30.25 and 40.25. The quarter is exact
      // in a float and makes a tie at one decimal, so the exchange files also test the rounding.
      for (size_t k = 0; k < 20; ++k) s.discharge[k] = 10.0f * float(b + 2) + 0.25f;
      if (b == -1) s.level.assign(20, 100);  // before the reference time: no alert
      // Cells 3 and 4 of 20 lie at distances 1600 and 1500.
      if (b == 2) s.code[3] = s.code[4] = 1;
      block.steps.push_back(s);
      block.steps.push_back(Step(9, 3, 1, 100));  // a river without gauges
      blocks.push_back(block);
    }
    ASSERT_TRUE(exchange_test::WriteExchangeSet(P("run"), exchange_test::RiverRecords({{3, Rows(20)}}), blocks));
  }
  // Held by the fixture because the context points into it, and because the run step test needs
  // the project itself.
  std::unique_ptr<CVelProject> project;
};

TEST_F(ExchangeSetTest, ReadingTheSetCollectsAlertsAndSamplesFromTheReferenceTimeOn) {
  // The independent reader sees a well-formed set with the records written.
  const OracleResult oracle = RunLogSetOracle(scratch.path("run"));
  ASSERT_EQ(oracle.status, 0);
  EXPECT_EQ(oracle["records.0.kind"], "9");
  EXPECT_EQ(oracle["records.1.kind"], "1");
  // A record is a head of three 32-bit integers, 12 bytes, and nine doubles, 72 bytes, for each
  // row: 1452 bytes for 20 rows.
  EXPECT_EQ(oracle["records.1.length"], std::to_string(12 + 72 * 20));
  // Block index 2 is b = 1, as the first block written is b = -1.
  EXPECT_EQ(oracle["blocks.2.wetUnits"], "2");

  // The first flag asks for alerts, the second for the gauges' series. The next two tests set one
  // of them each.
  ASSERT_TRUE(ReadResultsForExchange(ctx, P("run"), true, true));
  ASSERT_EQ(ctx.gauges.size(), 2u);
  EXPECT_EQ(ctx.gauges[0].cell, 7u);   // 1250 m lies between rows at 1300 and 1200: the later one
  EXPECT_EQ(ctx.gauges[1].cell, 16u);  // 350 m: between 400 and 300
  for (const VelExchangeGauge& g : ctx.gauges) {
    // Four blocks were written, but the one before the reference time leaves no sample, so offset
    // 0 comes first.
    ASSERT_EQ(g.series.size(), 3u);
    EXPECT_EQ(g.series[0].offset, 0);
    EXPECT_EQ(g.series[2].offset, 2 * kTenMinutes);
    EXPECT_EQ(g.series[1].level, 2.5f);
    EXPECT_EQ(g.series[1].discharge, 30.25f);
  }
  // g1 passes 1 m at the reference time and 2 and 3 m later; g2 reaches
  // 2 m (its second level) ten minutes in; the breach of cells 3 and 4.
  struct Got {
    int64_t offset;
    int32_t level;
    double from, to;
    bool operator==(const Got&) const = default;
  };
  std::vector<Got> got;
  for (const VelAlertEntry& a : ctx.alerts) {
    got.push_back({a.offset, a.level, a.from, a.to});
    EXPECT_EQ(N(a.riverName), "川A");
  }
  // g1 sees 1.5, 2.5 and 3.5 and so reports indexes 0, 1 and 2. g2 has only levels 2 and 4,
  // reports index 1 at 2.5 and nothing at 3.5. Within a block the breach comes before the gauge
  // levels. g2 is listed at 400, from 350 rounded half-even, though its cell lies at 300.
  const std::vector<Got> want = {{0, 0, 1200, 1200},          {600000, 1, 1200, 1200}, {600000, 1, 400, 400},
                                 {1200000, 5, 1500, 1600},    {1200000, 2, 1200, 1200}};
  EXPECT_EQ(got, want);
}

TEST_F(ExchangeSetTest, TheAlertLogReadsBackThroughIconvWithAWaveDash) {
  ASSERT_TRUE(ReadResultsForExchange(ctx, P("run"), true, false));
  EXPECT_TRUE(ctx.gauges[0].series.empty());  // no exchange asked for
  // The folders out and alerts do not exist yet, so the writer has to make them.
  ASSERT_TRUE(WriteAlertLog(ctx, P("out/alerts/alert.csv")));
  const std::string path = scratch.path("out/alerts/alert.csv");
  const std::string raw = ReadFile(path);
  // Checks the raw bytes before iconv converts them, which pins the encoding of the dash in the
  // breach range.
  EXPECT_NE(raw.find("\x81\x60"), std::string::npos);
  const std::string stamp = TokyoDate(kRefUnix, "%Y%m%d%H%M%S");
  // Comparing with a fixed text also catches a date command that failed and returned nothing.
  EXPECT_EQ(stamp, "20240701090000");
  EXPECT_EQ(Shell("iconv -f CP932 -t UTF-8 '" + path + "'"),
            stamp + ",0,0,川A,1.2\r\n" + stamp + ",600,1,川A,1.2\r\n" + stamp + ",600,1,川A,0.4\r\n" + stamp +
                ",1200,5,川A,1.5～1.6\r\n" + stamp + ",1200,2,川A,1.2\r\n");
  EXPECT_NE(Log().find("Saving the alert log"), std::string::npos);
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path("out/alerts")),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(ExchangeSetTest, ExchangeFilesEqualTheirHandWrittenForms) {
  ASSERT_TRUE(ReadResultsForExchange(ctx, P("run"), false, true));
  EXPECT_TRUE(ctx.alerts.empty());  // no alerts asked for
  // Rainfall at g1: two hours before, one hour before, at and one hour after
  // the reference time; the first sample's seconds stay 0.
  auto* g1 = ctx.gauges[0].gauge;
  // Each sample is time, rate and interval. The intervals are left at 0 for the writer to fill in
  // as the seconds since the sample before.
  g1->m_rainSamples = {{kRef - 7200000, 2, 0}, {kRef - 3600000, 4, 0}, {kRef, 6, 0}, {kRef + 3600000, 8.25f, 0}};
  auto* g2 = ctx.gauges[1].gauge;
  g2->m_rainSamples = {{kRef - 600000, 3, 0}};
  ASSERT_TRUE(WriteExchangeFiles(ctx, P("exchange")));

  const std::string day = TokyoDate(kRefUnix, "%Y/%m/%d,%H:%M");
  ASSERT_EQ(day, "2024/07/01,09:00");
  // River_M holds what is known up to the reference time. Its second rainfall section is a total
  // of rate times interval: 2 x 0 + 4 x 1 h + 6 x 1 h = 10.0, the first sample adding nothing
  // because its interval stays 0. The discharge 20.25 prints as 20.2, a tie going to the even
  // digit.
  EXPECT_EQ(ReadFile(scratch.path("exchange/川A_g1/River_M.wsf")),
            "FILE\r\nSTATION,R,,,\r\n"
            "DATA,RU\r\n2024/07/01,09:00,6.0,60\r\nEOD\r\n"
            "DATA,RU\r\n2024/07/01,09:00,10.0,360\r\nEOD\r\n"
            "STATION,H,,,\r\n"
            "DATA,HU\r\n2024/07/01,09:00,1.5\r\nEOD\r\n"
            "DATA,QU\r\n2024/07/01,09:00,20.2\r\nEOD\r\n"
            "EOF\r\n");
  // River_P holds only what comes after the reference time, so the rainfall has one section and no
  // total.
  EXPECT_EQ(ReadFile(scratch.path("exchange/川A_g1/River_P.wsf")),
            "FILE\r\nSTATION,R,,,\r\n"
            "DATA,RU\r\n2024/07/01,10:00,8.2,60\r\nEOD\r\n"
            "STATION,H,,,\r\n"
            "DATA,HU\r\n2024/07/01,09:10,2.5\r\n2024/07/01,09:20,3.5\r\nEOD\r\n"
            "DATA,QU\r\n2024/07/01,09:10,30.2\r\n2024/07/01,09:20,40.2\r\nEOD\r\n"
            "EOF\r\n");
  // No rainfall sample at the reference time: the current rate is -9999.
  const std::string noRate = "FILE\r\nSTATION,R,,,\r\nDATA,RU\r\n2024/07/01,09:00,-9999.0,60\r\n";
  EXPECT_EQ(ReadFile(scratch.path("exchange/川A_g2/River_M.wsf")).substr(0, noRate.size()), noRate);
  EXPECT_EQ(ReadFile(scratch.path("exchange/common.dat")), TokyoDate(kRefUnix, "%Y-%m-%dT%H:%M:%S") + "\r\n");
  // The intervals are written back into the project's own gauge, not into a copy.
  EXPECT_EQ(g1->m_rainSamples[1].interval, 3600);
  EXPECT_NE(Log().find("Saving river exchange data"), std::string::npos);
}

TEST_F(ExchangeTest, AGaugeWithoutASampleAtTheReferenceTimeHasNoLevelSections) {
  auto project = exchange_test::LoadProject(River("r", 3, Gauge("g", 100)));
  Prepare(*project, 3, Rows(5));
  // A series set by hand, with offset, level and discharge. Its only sample is ten minutes after
  // the reference time, so it belongs in River_P alone, where 1.25 prints as 1.2.
  ctx.gauges[0].series = {{kTenMinutes, 1.25f, 7}};
  std::filesystem::create_directories(scratch.path("x"));
  ASSERT_TRUE(WriteGaugeExchangeFiles(ctx.gauges[0], P("x"), kRef));
  const std::string m = ReadFile(scratch.path("x/r_g/River_M.wsf"));
  EXPECT_EQ(m.find("DATA,HU"), std::string::npos);
  EXPECT_EQ(m.find("DATA,QU"), std::string::npos);
  EXPECT_NE(ReadFile(scratch.path("x/r_g/River_P.wsf")).find("2024/07/01,09:10,1.2\r\n"), std::string::npos);
}

// The folder name joins river and gauge name with an underscore, so a separator in either would
// lead to another folder. Such a gauge is logged and skipped, yet WriteExchangeFiles still returns
// true and writes the remaining gauge and common.dat.
TEST_F(ExchangeTest, NamesWithAPathSeparatorMakeNoGaugeFolder) {
  auto project = exchange_test::LoadProject(
      "<diffusionalRivers><diffusionalRiver name=\"a/..\" riverId=\"3\"><waterGauges>" + Gauge("g", 100) +
      "</waterGauges></diffusionalRiver><diffusionalRiver name=\"b\" riverId=\"4\"><waterGauges>" +
      Gauge("..\\..\\x", 100) + Gauge("ok", 100) + "</waterGauges></diffusionalRiver></diffusionalRivers>");
  // Prepare handles one river, so the context is filled by hand: both rivers need their rows
  // before the gauges are collected.
  ctx.project = project.get();
  ctx.referenceTime = kRef;
  ctx.riverCells[3] = Rows(5);
  ctx.riverCells[4] = Rows(5);
  ASSERT_TRUE(CollectGaugeCells(ctx));
  ASSERT_EQ(ctx.gauges.size(), 3u);
  EXPECT_TRUE(WriteExchangeFiles(ctx, P("ex")));
  EXPECT_FALSE(std::filesystem::exists(scratch.path("ex/a")));
  EXPECT_FALSE(std::filesystem::exists(scratch.path("x")));
  EXPECT_TRUE(std::filesystem::exists(scratch.path("ex/b_ok/River_M.wsf")));
  EXPECT_TRUE(std::filesystem::exists(scratch.path("ex/common.dat")));
  const std::string log = Log();
  EXPECT_NE(log.find("Cannot create the output folder " + scratch.path("ex/a/.._g/")), std::string::npos) << log;
  // The first and the last match differ, so the message was logged at least twice, once for each
  // kind of separator.
  EXPECT_NE(log.find("Cannot create the output folder"), log.rfind("Cannot create the output folder"));
}

// Writes that take a file past `bytes` fail, for root as well.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // By default SIGXFSZ ends the process. With the signal ignored, the write that passes the
    // limit returns an error that the code under test can handle.
    m_handler = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit limit = m_old;
    // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the soft
    // one again without privileges.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit goes back first, so no write can meet it once the old signal handling is in place.
    setrlimit(RLIMIT_FSIZE, &m_old);
    signal(SIGXFSZ, m_handler);
  }

 private:
  rlimit m_old{};
  sighandler_t m_handler;
};

TEST_F(ExchangeTest, AFailedWriteIsReportedAndKeepsTheOldFiles) {
  auto project = exchange_test::LoadProject(River("r", 3, Gauge("g", 100)));
  Prepare(*project, 3, Rows(5));
  scratch.write("ex/r_g/River_P.wsf", "old P");
  scratch.write("alert.csv", "old alerts");
  std::filesystem::create_directories(scratch.path("ex/common.dat"));  // cannot be replaced by a file
  // Enough rows to pass the size limit below, which the log stays under.
  for (int k = 1; k <= 3000; ++k) ctx.gauges[0].series.push_back({k * kTenMinutes, 1.25f, 7});
  // Each row takes 26 bytes, so 2000 of them make 52000 bytes against a limit of 16384.
  for (int k = 0; k < 2000; ++k) ctx.alerts.push_back({0, 3, W("r"), 1, 100, 100});
  {
    // The limit holds for the whole process, the log included, so its scope covers just these two
    // writes.
    FileSizeLimit limit(16384);
    EXPECT_FALSE(WriteGaugeExchangeFiles(ctx.gauges[0], P("ex"), kRef));
    EXPECT_FALSE(WriteAlertLog(ctx, P("alert.csv")));
  }
  // The failure now comes from common.dat, whose name is taken by a folder. The gauge's files are
  // still replaced in this same call.
  EXPECT_FALSE(WriteExchangeFiles(ctx, P("ex")));
  EXPECT_EQ(ReadFile(scratch.path("alert.csv")), "old alerts");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.root()), std::filesystem::directory_iterator()),
            3);  // the log, alert.csv and ex: no temporary file left
  const std::string log = Log();
  EXPECT_NE(log.find("Cannot create the river file " + scratch.path("ex/r_g/River_P.wsf")), std::string::npos) << log;
  EXPECT_NE(log.find("Cannot create the alert log " + scratch.path("alert.csv")), std::string::npos);
  EXPECT_NE(log.find("Cannot create the file " + scratch.path("ex/common.dat")), std::string::npos);
  // Without the limit the gauge's files are replaced.
  EXPECT_NE(ReadFile(scratch.path("ex/r_g/River_P.wsf")), "old P");
}

TEST_F(ExchangeTest, SetsThatCannotBeReadAreRefusedWithTheirMessage) {
  auto project = exchange_test::LoadProject(River("r", 3, Gauge("g", 100)));
  const auto good = exchange_test::RiverRecords({{3, Rows(5)}});
  std::vector<BlockData> blocks(1);
  blocks[0].time = kRef;
  blocks[0].steps.push_back(Step(3, 5, 1, 1));
  blocks[0].steps.push_back(Step(3, 5, 1, 1));

  auto badCount = good;
  // Index 1 is the river cell record, since RiverRecords puts the plane-river record first. Byte 4
  // is the low byte of the row count, which follows the four bytes of the river id.
  badCount[1].second[4] = 6;  // the head claims six rows for five
  auto cutRow = good;
  // The record drops from 372 to 371 bytes and no longer holds five whole rows.
  cutRow[1].second.pop_back();
  // The plane-river record and the end record are still there, so the set is well formed but has
  // no river cells.
  auto noRivers = exchange_test::RiverRecords({});
  // Cells exist, but for river 7, while the project's gauge belongs to river 3. That gives a
  // different message from having no river at all.
  auto otherRiver = exchange_test::RiverRecords({{7, Rows(5)}});
  auto noEnd = good;
  noEnd.pop_back();

  const struct {
    const char* name;
    exchange_test::RecordList records;
    int truncateData;  // bytes cut from the data file's end
    const char* message;
  } cases[] = {
      {"count", badCount, 0, "Cannot read the river data."},
      {"cut", cutRow, 0, "Cannot read the river data."},
      {"noend", noEnd, 0, "Cannot read the river data."},
      {"none", noRivers, 0, "There is no river data."},
      {"other", otherRiver, 0, "Cannot get the water gauge data."},
      {"steps", good, 5, "Cannot read the simulation log."},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(exchange_test::WriteExchangeSet(P(c.name), c.records, blocks));
    if (c.truncateData) {
      const std::string data = scratch.path(std::string(c.name) + ".fsxdat");
      // The extension records stay intact here, so reading gets as far as the blocks and fails
      // there with the message for the log.
      std::filesystem::resize_file(data, std::filesystem::file_size(data) - c.truncateData);
    }
    ctx = CVelExchangeContext{};
    ctx.project = project.get();
    ctx.referenceTime = kRef;
    EXPECT_FALSE(ReadResultsForExchange(ctx, P(c.name), true, true)) << c.name;
    EXPECT_NE(Log().find(c.message), std::string::npos) << c.name;
  }

  ctx = CVelExchangeContext{};
  ctx.project = project.get();
  EXPECT_FALSE(ReadResultsForExchange(ctx, P("missing"), true, true));
  EXPECT_NE(Log().find("Cannot open the simulation log " + scratch.path("missing")), std::string::npos);
  // All three files exist this time, so opening succeeds and the content is what gets refused,
  // with its own message.
  scratch.write("junk.fsxidx", "not a log set index");
  scratch.write("junk.fsxdat", std::string(100, 'x'));
  scratch.write("junk.fsxext", std::string(20, 'y'));
  EXPECT_FALSE(ReadResultsForExchange(ctx, P("junk"), true, true));
  EXPECT_NE(Log().find("The simulation log " + scratch.path("junk") + " has an invalid format."), std::string::npos);
}

TEST_F(ExchangeSetTest, TheRunStepWritesWhatIsAskedForAndOnlyWithAReferenceTime) {
  // An empty path means that this output is not asked for, so each of the first two calls writes
  // only one kind.
  VelWriteExchangeOutputs(*project, P("run"), P("alerts/a.csv"), Kelo::pathname());
  EXPECT_TRUE(std::filesystem::exists(scratch.path("alerts/a.csv")));
  EXPECT_FALSE(std::filesystem::exists(scratch.path("ex")));
  VelWriteExchangeOutputs(*project, P("run"), Kelo::pathname(), P("ex"));
  EXPECT_TRUE(std::filesystem::exists(scratch.path("ex/common.dat")));
  EXPECT_TRUE(std::filesystem::exists(scratch.path("ex/川A_g2/River_P.wsf")));
  // Only the flag is cleared and the stored value stays, so the run step has to look at the flag
  // before it writes anything.
  project->m_referenceTime.has = false;
  VelWriteExchangeOutputs(*project, P("run"), P("later.csv"), P("ex2"));
  EXPECT_FALSE(std::filesystem::exists(scratch.path("later.csv")));
  EXPECT_FALSE(std::filesystem::exists(scratch.path("ex2")));
}

}  // namespace
}  // namespace exchange_outputs_test

}  // namespace calc_test
