// Telemeter water levels: file names from the slot's universal time (checked
// with date -u), the points a file gives its gauges, the project load's
// seven slots of an hour, and the files that must be refused (the fixtures
// are checked with xmllint first).
#include <filesystem>
#include <string>
#include <vector>

#include "calc/conditions/diffusional_river.h"
#include "calc/conditions/project.h"
#include "calc/conditions/river_managers.h"
#include "calc/conditions/water_gauge.h"
#include "calc/run/inputs/telemeter.h"
#include "calc/run/services/calc_settings.h"
#include "calc/run/services/forecast_loader.h"
#include "calc/run/tests/exchange_fixture.h"
#include "calc/run/tests/run_fixture.h"

namespace calc_test {

namespace telemeter_test {
namespace {

// The hour before this instant lies on 30 June in universal time but on 1 July in Tokyo, so a file
// name built from local time would carry the wrong day and month.
constexpr int64_t kRefUnix = 1719792000;  // 2024-07-01 00:00 UTC, 09:00 in Tokyo

std::string Data(const std::string& name) { return std::string(KELO_TEST_DATA_DIR) + "/telemeter/" + name; }

// Gives the standard output of a shell command without its trailing newlines. The exit status is
// folded into the text, so callers need only compare strings.
std::string Run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[1024];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  const int status = pclose(pipe);
  // Lint throws the error output away, so without this mark a file xmllint refuses would also read
  // as "". With it the text is, for example, "<exit 1>".
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += "<exit " + std::to_string(WEXITSTATUS(status)) + ">";
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// What xmllint says of a fixture: "" when it is well formed.
std::string Lint(const std::string& path) { return Run("xmllint --noout '" + path + "' 2>/dev/null"); }

// Builds the expected name with the system's date command instead of the code under test.
// FileName("S1", kRefUnix) gives 117001-S1-0000-20240701000000.xml: the date and time down to the
// minute, then a fixed 00 for the seconds.
std::string FileName(const std::string& station, int64_t unixSeconds) {
  return "117001-" + station + "-0000-" + Run("date -u -d @" + std::to_string(unixSeconds) + " +%Y%m%d%H%M") +
         "00.xml";
}

// Writes a product file in which each point and each level has error code 0. Codes and levels go
// in unescaped, so they must not contain markup characters.
std::string Station(const std::string& code, const std::vector<std::pair<std::string, std::string>>& points) {
  std::string text = "<?xml version=\"1.0\"?>\n<product><prodIdInfo><stationCode>" + code +
                     "</stationCode></prodIdInfo>";
  for (const auto& [point, level] : points)
    text += "<point pointCode=\"" + point + "\" errorCode=\"0\"><observation><waterLevel errorCode=\"0\">" + level +
            "</waterLevel></observation></point>";
  return text + "</product>\n";
}

// Holds a loaded project together with two views of its gauges: `gauges` by position and `map` by
// station and point code. Both hold raw pointers into the project, so they are of use only while
// `project` lives, and LoadProject has to run before either is used.
class TelemeterTest : public ShellTest {
 protected:
  // The base set-up comes first because the folder is made inside `scratch`. Place and the tests
  // write straight into products/ and do not create it themselves.
  void SetUp() override {
    ShellTest::SetUp();
    std::filesystem::create_directories(scratch.path("products"));
  }
  // A project of two diffusional rivers whose gauges carry telemeter codes.
  void LoadProject(CVelCalcSettings* settings = nullptr, IVelForecastLoader* loader = nullptr) {
    project = std::make_unique<CVelProject>(settings);
    // The loader has to be in place before Load, because the telemeter files are read in the
    // course of the project load.
    if (loader) project->SetForecastLoader(loader);
    // P1 occurs at both S1 and S2, so a point code alone does not find a gauge. S1 has two gauges,
    // which lets a test see that its file is collected once. g1 starts with an observed value, so
    // tests that load a single file clear its table first.
    const std::string text =
        "<Tidewell><conditions><diffusionalRivers><diffusionalRiver name=\"a\"><waterGauges>"
        "<waterGauge name=\"g1\" stationCode=\"S1\" pointCode=\"P1\" observedValue=\"1 0 5\"/>"
        "<waterGauge name=\"g2\" stationCode=\"S1\" pointCode=\"P2\"/>"
        "<waterGauge name=\"g3\" stationCode=\"S2\" pointCode=\"P1\"/>"
        "<waterGauge name=\"g4\" stationCode=\"S9\" pointCode=\"P5\"/></waterGauges></diffusionalRiver>"
        "</diffusionalRivers></conditions></Tidewell>";
    Kelo::dom::document doc = Kelo::dom::document::create();
    // A failed ASSERT leaves LoadProject only, not the test that called it; the macro also
    // requires this method to return void.
    ASSERT_TRUE(doc.load_memory(text.data(), text.size()));
    ASSERT_TRUE(project->Load(doc));
    auto* river = static_cast<CVelDiffusionalRiver*>(
        project->Folder().FindFirstManager<CVelDiffusionalRiverMgr>()->Children().front());
    for (CVelCondition* g : river->WaterGauges()) {
      auto* gauge = static_cast<CVelWaterGauge*>(g);
      // Tests address gauges by position: Observed(0) to Observed(3) stand for g1 to g4, so the
      // order of the gauges in the text above matters.
      gauges.push_back(gauge);
      map[CVelGaugeKey(gauge->StationCode().GetString(), gauge->PointCode().GetString())] = {river, gauge};
    }
  }
  // Returns a reference to the gauge's own table, so clear() on the result empties what the
  // project holds. The index is not checked.
  CVelPairTable& Observed(size_t k) { return gauges[k]->ObservedValues(); }
  Kelo::pathname Folder() const { return Kelo::pathname(W(scratch.path("products") + "/")); }
  // Copies a fixture to the name of a station's slot.
  std::string Place(const std::string& fixture, const std::string& station, int64_t unixSeconds) {
    // The station and time come from the target name alone; the fixture's content is copied
    // unchanged and may name another station.
    const std::string to = scratch.path("products/" + FileName(station, unixSeconds));
    std::filesystem::copy_file(Data(fixture), to, std::filesystem::copy_options::overwrite_existing);
    return to;
  }

  std::unique_ptr<CVelProject> project;
  std::vector<CVelWaterGauge*> gauges;
  CVelGaugeMap map;
  exchange_test::TokyoTime tokyo;
};

TEST(TelemeterPath, SequencesExpandFromTheUniversalTime) {
  // The cases fix these rules: %y has four digits and the other date fields are padded to two; %b
  // and %e give 0101 and 0000 here although the time is 30 June 23:05; an unknown letter stays
  // without its percent sign; %% gives one percent sign; a lone one at the end is dropped; an
  // empty code leaves nothing.
  Kelo::dt utc;
  utc.year = 2024, utc.month = 6, utc.day = 30, utc.hour = 23, utc.minute = 5, utc.second = 7;
  const struct {
    const char16_t* pattern;
    const char16_t* code;
    const char* want;
  } cases[] = {
      {u"dir\\117001-%C-0000-%y%m%d%H%M00.xml", u"ST01", "dir\\117001-ST01-0000-20240630230500.xml"},
      {u"%S|%b|%e", u"x", "07|0101|0000"},
      {u"100%%|%q|%C", u"", "100%|q|"},
      {u"ends with %", u"x", "ends with "},
      {u"%y-%m", u"x", "2024-06"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(N(VelExpandTelemeterPath(CKeloString(c.pattern), utc, CKeloString(c.code))), c.want) << c.want;
}

TEST_F(TelemeterTest, CollectingTakesEachStationOnceInCodeOrder) {
  LoadProject();
  TelemeterQuery query;
  // This folder has no closing separator, so a backslash is put before the file name. The second
  // call passes a folder that ends in a slash, where nothing is added, and its template replaces
  // the first one.
  CollectTelemeterFiles(query, Kelo::pathname(u"/data/products"), map);
  EXPECT_EQ(query.stationCodes, (std::set<std::u16string>{u"S1", u"S2", u"S9"}));
  EXPECT_EQ(N(query.pathTemplate), "/data/products\\117001-%C-0000-%y%m%d%H%M00.xml");
  CollectTelemeterFiles(query, Folder(), map);
  EXPECT_EQ(N(query.pathTemplate), scratch.path("products/") + "117001-%C-0000-%y%m%d%H%M00.xml");
}

TEST_F(TelemeterTest, AFileGivesItsErrorFreePointsToTheGaugesOfTheRequestedStation) {
  ASSERT_EQ(Lint(Data("points.xml")), "");
  LoadProject();
  TelemeterQuery query;
  CollectTelemeterFiles(query, Folder(), map);
  // The file names station S9 inside; the points are matched with the
  // station of the file name.
  Place("points.xml", "S1", kRefUnix);
  Observed(0).clear();
  // The slot's time only selects the file. The third argument, 1200, becomes the time of the
  // stored pair.
  ASSERT_TRUE(LoadTelemeterWaterLevels(query, exchange_test::FromUnix(kRefUnix), 1200, CKeloString(u"S1")));
  EXPECT_EQ(Observed(0), (CVelPairTable{{1200, 12.34f}}));  // " P1 " trimmed; "p1" is another code
  EXPECT_TRUE(Observed(1).empty());                         // P2's level carries an error code
  EXPECT_TRUE(Observed(3).empty());                         // P5 belongs to S9's gauge
  const std::string log = Log();
  EXPECT_NE(log.find("stationCode:S1 pointCode:P1 seconds:1200 waterLevel:12.340000"), std::string::npos) << log;
  EXPECT_EQ(log.find("pointCode:P2"), std::string::npos);
  EXPECT_EQ(log.find("pointCode:P4"), std::string::npos);
  EXPECT_NE(log.find("load " + scratch.path("products/" + FileName("S1", kRefUnix)) + "."), std::string::npos);
}

TEST_F(TelemeterTest, TheProjectLoadReadsSevenSlotsOfAnHourByUniversalTime) {
  CVelCalcSettings settings;
  settings.ombrixFolder = Folder();
  settings.referenceTime = Kelo::systime(exchange_test::FromUnix(kRefUnix));
  // One hour back from the reference time, in steps of 600 seconds with both ends included, makes
  // the seven slots 0, 600 and so on to 3600.
  settings.nHours = 1;
  settings.sw[0] = 100, settings.sw[1] = 200, settings.ne[0] = 300, settings.ne[1] = 400;
  // Station S1 reports both its points at every slot, S2 only at the third.
  for (int k = 0; k < 7; ++k) {
    // Slot 0 is 23:00 on 30 June and slot 6 is 00:00 on 1 July, so the names cross a month's end.
    // The level of P1 is 1 + k, which ties each pair to its file: slot 2 must give {1200, 3}.
    const int64_t slot = kRefUnix - 3600 + 600 * k;
    const std::string path = scratch.write("products/" + FileName("S1", slot),
                                           Station("S1", {{"P1", std::to_string(1 + k)}, {"P2", "0.5"}}));
    ASSERT_EQ(Lint(path), "");
  }
  scratch.write("products/" + FileName("S2", kRefUnix - 3600 + 1200), Station("S2", {{"P1", "7.5"}}));
  // Checks the helper itself against a name written out by hand, since the other expectations are
  // built with it.
  EXPECT_EQ(FileName("S1", kRefUnix - 3600), "117001-S1-0000-20240630230000.xml");

  // Passes the two telemeter calls on to a real reader and reports the other inputs as loaded
  // without touching the project. Load is given neither folder nor gauges, so it depends on an
  // earlier Collect on the same reader; that is why the reader is a member.
  struct Loader : IVelForecastLoader {
    bool LoadForecastInputs(const CVelCalcSettings&, CVelProject&, const Kelo::pathname&) override { return true; }
    void CollectTelemeterFiles(const Kelo::pathname& folder, const CVelGaugeMap& gauges) override {
      reader.Collect(folder, gauges);
    }
    void LoadTelemeterWaterLevels(int64_t time, int64_t seconds, const CKeloString& code) override {
      reader.Load(time, seconds, code);
    }
    CVelTelemeterReader reader;
  } loader;
  LoadProject(&settings, &loader);
  // The value g1 had in the project text is not among the pairs: only the levels from the files
  // remain, although the test clears nothing.
  EXPECT_EQ(Observed(0), (CVelPairTable{{0, 1}, {600, 2}, {1200, 3}, {1800, 4}, {2400, 5}, {3000, 6}, {3600, 7}}));
  EXPECT_EQ(Observed(1).size(), 7u);
  EXPECT_EQ(Observed(2), (CVelPairTable{{1200, 7.5f}}));
  EXPECT_TRUE(Observed(3).empty());  // S9 has no files
  EXPECT_EQ(project->m_referenceTime.value, exchange_test::FromUnix(kRefUnix));
  EXPECT_EQ(project->m_simTime.value, exchange_test::FromUnix(kRefUnix - 3600));
  // Per slot the stations in code order; a missing file leaves a gap.
  const std::string log = Log();
  // This is slot 2, 1200 seconds after the start, the only one for which both S1 and S2 have a
  // file. S9 shows up through the message about its missing file.
  const size_t s1 = log.find("load " + scratch.path("products/" + FileName("S1", kRefUnix - 2400)));
  const size_t s2 = log.find("load " + scratch.path("products/" + FileName("S2", kRefUnix - 2400)));
  const size_t s9 = log.find(FileName("S9", kRefUnix - 2400));
  EXPECT_LT(s1, s2);
  EXPECT_LT(s2, s9);
  EXPECT_NE(log.find("Cannot open the telemeter file " + scratch.path("products/" + FileName("S2", kRefUnix))),
            std::string::npos);
}

TEST_F(TelemeterTest, UnusableFilesAreRefusedWithTheirMessage) {
  LoadProject();
  Observed(0).clear();
  TelemeterQuery query;
  CollectTelemeterFiles(query, Folder(), map);
  const struct {
    const char* fixture;  // null: no file
    bool wellFormed;
    const char* message;
  } cases[] = {
      {nullptr, false, "Cannot open the telemeter file"},
      {"not_xml.xml", false, "Cannot open the telemeter file"},
      {"doctype.xml", true, "Cannot open the telemeter file"},
      {"other_root.xml", true, "has an invalid format."},
      {"no_station.xml", true, "has no station code."},
  };
  // Each case gets a slot of its own, 600 seconds after the one before, so its path occurs nowhere
  // else in the log and no earlier file can stand in for it.
  int64_t slot = kRefUnix;
  for (const auto& c : cases) {
    slot += 600;
    std::string path = scratch.path("products/" + FileName("S1", slot));
    if (c.fixture) {
      // Ties the refusal to its cause: doctype.xml, other_root.xml and no_station.xml are well
      // formed, so their content is refused and not their syntax.
      EXPECT_EQ(Lint(Data(c.fixture)).empty(), c.wellFormed) << c.fixture;
      path = Place(c.fixture, "S1", slot);
    }
    EXPECT_FALSE(LoadTelemeterWaterLevels(query, exchange_test::FromUnix(slot), 600, CKeloString(u"S1")));
    const std::string log = Log();
    const size_t at = log.find(path);
    ASSERT_NE(at, std::string::npos) << path;
    // The message may stand before the path or after it, so the search starts up to 60 characters
    // ahead of the path; the longest lead-in, "Cannot open the telemeter file ", takes 31. The
    // condition keeps the unsigned subtraction from wrapping.
    EXPECT_NE(log.find(c.message, at > 60 ? at - 60 : 0), std::string::npos) << path;
  }
  EXPECT_TRUE(Observed(0).empty());
}

TEST_F(TelemeterTest, APointListedTwiceGivesTwoPairsOfOneTime) {
  ASSERT_EQ(Lint(Data("twice.xml")), "");
  LoadProject();
  Observed(0).clear();
  TelemeterQuery query;
  CollectTelemeterFiles(query, Folder(), map);
  Place("twice.xml", "S1", kRefUnix);
  EXPECT_TRUE(LoadTelemeterWaterLevels(query, exchange_test::FromUnix(kRefUnix), 0, CKeloString(u"S1")));
  // Both levels are kept in file order under the same time, so readers of the table must cope with
  // equal times.
  EXPECT_EQ(Observed(0), (CVelPairTable{{0, 1.5f}, {0, 1.75f}}));
}

TEST_F(TelemeterTest, AStationCodeWithAPathSeparatorIsNotRead) {
  LoadProject();
  TelemeterQuery query;
  CollectTelemeterFiles(query, Folder(), map);
  // A file the code would reach outside the folder.
  std::filesystem::create_directories(scratch.path("products/117001-x"));
  // With x/.. as the code, the expanded name is 117001-x/..-0000-20240701000000.xml, and the copy
  // lies at exactly that path. The refusal below therefore comes from the separator and not from a
  // missing file.
  std::filesystem::copy_file(Data("points.xml"), scratch.path("products/117001-x/..-0000-202407010000" "00.xml"));
  Observed(0).clear();
  EXPECT_FALSE(LoadTelemeterWaterLevels(query, exchange_test::FromUnix(kRefUnix), 0, CKeloString(u"x/..")));
  EXPECT_FALSE(LoadTelemeterWaterLevels(query, exchange_test::FromUnix(kRefUnix), 0, CKeloString(u"x\\..")));
  EXPECT_NE(Log().find("Cannot open the telemeter file"), std::string::npos);
  EXPECT_EQ(Log().find("load "), std::string::npos);
}

}  // namespace
}  // namespace telemeter_test

}  // namespace calc_test
