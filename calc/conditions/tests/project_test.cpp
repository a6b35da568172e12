// The project: root attributes, view parameters, the folder, the load steps
// after the folder (forecast, observations, extra rainfall, downstream links)
// and the data-file lookup. Saved files are compared with the loaded ones in
// lxml's canonical form.
#include "calc/conditions/project.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "calc/conditions/tests/test_conditions.h"
#include "calc/conditions/tests/xml_test_support.h"
#include "calc/run/services/calc_settings.h"
#include "calc/run/services/exit_code.h"
#include "calc/run/services/forecast_loader.h"
#include "calc/run/services/messages.h"
#include "calc/run/tests/run_fixture.h"
#include "kernel/foundation/tests/oracle_tool.h"

namespace project_test {

using namespace vel_test;
using calc_test::ReadFile;

namespace {

const std::string kData = KELO_TEST_DATA_DIR;

// Passed to the project as its manager factory. It answers a folder row with a plain TestMgr
// carrying that row's folder and item names, so these tests exercise the folder tree without the
// real condition classes. The casts to TestMgr-based types further down rely on such factories.
std::unique_ptr<CVelConditionMgr> MakeTestMgr(const CVelFolderRow& row, CVelProject* project) {
  return std::make_unique<TestMgr>(row.folderElement, row.itemElement, project);
}

// Saves into a fresh document on each call, so two results can be compared as plain strings, and
// the text can go back through Parse or LoadText for a second round.
std::string Saved(CVelProject& project) {
  Kelo::dom::document doc = Kelo::xml::createDocument(u"UTF-8");
  project.SaveRoot(doc);
  return doc.to_indented_utf8();
}

// The canonical form of an XML text with white-space-only text dropped.
std::string Canonical(const std::string& xml, const calc_test::ScratchFolder& scratch, const std::string& name) {
  const std::string path = scratch.write(name, xml);
  // The parser drops the indentation that Saved adds, and c14n puts attributes in a fixed order
  // and writes empty elements one way. What still counts as a difference is content: a number
  // formatted otherwise than in the source file makes the texts unequal.
  auto r = kelo_test::run_tool(
      "/usr/bin/python3 -c 'import sys\nfrom lxml import etree\n"
      "t=etree.parse(sys.argv[1], etree.XMLParser(remove_blank_text=True))\n"
      "sys.stdout.buffer.write(etree.tostring(t, method=\"c14n\", with_comments=False))' " + path, false);
  // EXPECT, not ASSERT, because gtest's ASSERT macros return without a value and cannot be used in
  // a function that returns a string. After a tool failure the caller therefore still compares
  // whatever output came back.
  EXPECT_EQ(r.status, 0) << r.output;
  return r.output;
}

class ProjectTest : public calc_test::ShellTest {
 protected:
  // Load runs the forecast, observation and extra-rainfall steps as well as the reading, so a test
  // must attach its settings and forecast loader before calling this. False can come from one of
  // those steps and not just from a refused root.
  bool LoadText(CVelProject& project, const std::string& xml) {
    Kelo::dom::document doc = Parse(xml);
    return project.Load(doc);
  }
};

// Two comparisons with different aims: the canonical one shows that loading and saving lost
// nothing from the source file, and the one after the second load shows that saved text is stable
// when it goes round again.
TEST_F(ProjectTest, AFullProjectLoadsSavesAndReloadsCanonicallyEqual) {
  if (kelo_test::run_tool("/usr/bin/python3 -c 'import lxml'").status != 0) GTEST_SKIP() << "python3-lxml is missing";
  const std::string original = ReadFile(kData + "/full_project.xml");
  CVelProject project(nullptr, MakeTestMgr);
  ASSERT_TRUE(LoadText(project, original));
  EXPECT_EQ(calc_test::N(project.m_name.value), "Sample & river");
  EXPECT_EQ(project.m_simTime.value, 1577836800000);
  EXPECT_TRUE(project.m_referenceTime.has);
  EXPECT_EQ(project.m_terrainResol.value, CVelIntPair(50, 50));
  EXPECT_FALSE(project.m_stopCalcEqMotTime.has);
  // The accessor answers -1 for a stop time that is not set; the has flag above is what tells
  // unset from a stored value.
  EXPECT_EQ(project.StopCalcEqMotTime(), -1.0f);
  EXPECT_EQ(project.m_utmZone.value, 54u);
  EXPECT_TRUE(project.m_viewParameters[1]);
  EXPECT_FALSE(project.m_viewParameters[2]);
  for (const CVelCondition* m : project.Folder().Children())
    EXPECT_EQ(static_cast<const CVelConditionMgr*>(m)->Children().size(), 2u) << calc_test::N(m->ElementName());

  const std::string saved = Saved(project);
  EXPECT_EQ(Canonical(saved, scratch, "saved.xml"), Canonical(original, scratch, "original.xml"));
  CVelProject again(nullptr, MakeTestMgr);
  ASSERT_TRUE(LoadText(again, saved));
  // Plain string equality is enough here, since both texts come from the same writer with the same
  // indentation.
  EXPECT_EQ(Saved(again), saved);
}

TEST_F(ProjectTest, DefaultsAndWhatAnEmptyProjectSaves) {
  CVelProject project(nullptr);
  // Before a load the optional limits hold 0.001 and 10. Loading a root without them clears them,
  // and the accessors then fall back to -0.001 and the largest float, so the same getters answer
  // differently before and after.
  EXPECT_EQ(project.PlaneDepthValidMin(), 0.001f);
  EXPECT_EQ(project.SpeedMax(), 10.0f);
  // Optional attributes that are absent from the file are not set.
  ASSERT_TRUE(LoadText(project, "<Tidewell/>"));
  EXPECT_EQ(project.m_equationMode.value, 2);
  EXPECT_EQ(project.PlaneDepthValidMin(), -0.001f);
  EXPECT_EQ(project.SpeedMax(), 3.4028235e38f);
  EXPECT_EQ(project.m_maxCatchmentSize.value, 62500);
  EXPECT_EQ(project.m_precipCorrectionFactor.value, 1.0);
  EXPECT_FALSE(project.m_viewParameters[0]);
  Kelo::dom::document doc = Parse(Saved(project));
  Kelo::dom::node root = doc.root_element();
  // Attr gives nullopt for an attribute that is absent and an empty text for one that is there but
  // blank. An unset reference time is left out of the file, whereas the unset zone, stop time and
  // minimum depth are written as blank attributes.
  EXPECT_EQ(Attr(root, u"referenceTime"), std::nullopt);
  EXPECT_EQ(Attr(root, u"utmZone"), "");
  EXPECT_EQ(Attr(root, u"stopCalcEqMotTime"), "");
  EXPECT_EQ(Attr(root, u"planeDepthValidMin"), "");
  EXPECT_EQ(Attr(root, u"coefDragBuilding"), "0.383");
  EXPECT_EQ(Attr(root, u"terrainResol"), "0 0");
  EXPECT_EQ(Attr(root, u"allowNegativeWaterDepth"), "True");
  EXPECT_EQ(root.attributes().length(), 39);  // 41 cells: the view parameters are an element, the reference time unset
  EXPECT_EQ(Attr(root.select_single(u"viewParameters"), u"paneStyle"), "0");
  // The folders are written even though the project holds no conditions: 20 child elements, each
  // there for its place in the tree.
  EXPECT_EQ(root.select_nodes(u"conditions/*").length(), 20);
  // The two children of the root are viewParameters and conditions.
  EXPECT_EQ(root.select_nodes(u"*").length(), 2);
}

TEST_F(ProjectTest, LoadingFixesTheEquationAndThetaModes) {
  struct Case { const char* text; int equation; int theta; };
  // Numbers outside the accepted theta modes, 7 and -1, are turned into 2, while 1 is kept. The
  // text x yields no number and ends as 0, so it is not handled like an out-of-range value. The
  // equation mode ends as 2 whether the file gives 0 or leaves it out.
  const Case cases[] = {{"equationMode=\"0\" sideOverFlowCoefThetaMode=\"7\"", 2, 2},
                        {"sideOverFlowCoefThetaMode=\"1\"", 2, 1},
                        {"sideOverFlowCoefThetaMode=\"-1\"", 2, 2},
                        {"sideOverFlowCoefThetaMode=\"x\"", 2, 0}};
  for (const Case& c : cases) {
    CVelProject project(nullptr);
    ASSERT_TRUE(LoadText(project, std::string("<Tidewell ") + c.text + "/>"));
    EXPECT_EQ(project.m_equationMode.value, c.equation) << c.text;
    EXPECT_EQ(project.m_sideOverFlowCoefThetaMode.value, c.theta) << c.text;
  }
}

// The root name is matched with its case, and the match comes before any reading: the name, the
// time and the embank in this text are all well formed, yet none of them reaches the project.
TEST_F(ProjectTest, ARootOfAnotherNameReadsNothing) {
  CVelProject project(nullptr, MakeTestMgr);
  EXPECT_FALSE(LoadText(project, "<tidewell name=\"x\" simTime=\"5\"><conditions><embanks><embank/></embanks></conditions></tidewell>"));
  EXPECT_TRUE(project.m_name.value.IsEmpty());
  EXPECT_EQ(project.m_simTime.value, 0);
  EXPECT_TRUE(static_cast<CVelConditionMgr*>(project.Folder().FindManager(u"embanks"))->Children().empty());
  // A document without a root element is refused in the same way.
  Kelo::dom::document empty = Kelo::dom::document::create();
  EXPECT_FALSE(project.Load(empty));
}

// One bad attribute neither fails the load nor leaves a half-read value. 12x is not taken as 12,
// -1 does not wrap round in an unsigned field, 1e99 does not become an infinite float, and three
// numbers do not fill a pair with the first two.
TEST_F(ProjectTest, BadRootAttributesKeepTheirDefaults) {
  CVelProject project(nullptr);
  ASSERT_TRUE(LoadText(project,
                       "<Tidewell simTime=\"12x\" calcSeconds=\"-1\" meshSize=\"1e99\" terrainResol=\"1 2 3\" "
                       "utmZone=\"  \" centerLatitude=\"\" maxCatchmentSize=\"99999999999\" coefDragBuilding=\"nope\" "
                       "speedMax=\" \" enablePRConn=\"yes\"/>"));
  EXPECT_EQ(project.m_simTime.value, 0);
  EXPECT_EQ(project.m_calcSeconds.value, 0u);
  EXPECT_EQ(project.m_meshSize.value, 0.0f);
  EXPECT_EQ(project.m_terrainResol.value, CVelIntPair(0, 0));
  // Blank text in an optional attribute counts as unset, so SpeedMax below falls back to the
  // largest float just as it does when the attribute is absent.
  EXPECT_FALSE(project.m_utmZone.has);
  EXPECT_EQ(project.m_centerLatitude.value, 0.0);
  EXPECT_EQ(project.m_maxCatchmentSize.value, 62500);
  EXPECT_EQ(project.m_coefDragBuilding.value, 0.383f);
  EXPECT_FALSE(project.m_speedMax.has);
  EXPECT_EQ(project.SpeedMax(), 3.4028235e38f);
  EXPECT_TRUE(project.m_enablePRConn.value);
}

TEST_F(ProjectTest, ProjectionFollowsCoordModeZoneAndTheRangeOfTheConditions) {
  const double deg = 0.017453292519943295;
  // Conditions around 139.7 degrees east: zone 54, central meridian 141.
  std::string conditions = "<conditions><embanks><embank><pts><coord>0.6227 2.4382</coord><coord>0.6230 2.4384</coord>"
                           "</pts></embank></embanks></conditions>";
  struct Case { std::string attrs; int type; double lon0; };
  // A zone from 1 to 60 wins over the range: 53 gives the meridian 53 * 6 - 183 = 135, although
  // the points lie in zone 54. Without a zone, or with 0 or 61, the range decides and gives 54 * 6
  // - 183 = 141. Coordinate mode 1 takes the centre latitude and puts the origin at longitude 0.
  const Case cases[] = {{"utmZone=\"54\"", 0, 141}, {"", 0, 141},          {"utmZone=\"0\"", 0, 141},
                        {"utmZone=\"61\"", 0, 141}, {"utmZone=\"53\"", 0, 135}, {"coordMode=\"1\" centerLatitude=\"35\"", 1, 0}};
  for (const Case& c : cases) {
    CVelProject project(nullptr, MakeTestMgr);
    ASSERT_TRUE(LoadText(project, "<Tidewell " + c.attrs + ">" + conditions + "</Tidewell>"));
    auto projection = project.CreateProjection();
    EXPECT_EQ(projection->GetType(), c.type) << c.attrs;
    EXPECT_NEAR(projection->GetOrigin().lon, c.lon0 * deg, 1e-12) << c.attrs;
    // Compared exactly, so the project has to convert degrees with a factor that rounds to the
    // same double as deg.
    if (c.type == 1) { EXPECT_EQ(projection->GetOrigin().lat, 35 * deg); }
  }
}

TEST_F(ProjectTest, ViewParametersComeFromTheFirstElement) {
  CVelProject project(nullptr);
  ASSERT_TRUE(LoadText(project,
                       "<Tidewell><viewParameters paneStyle=\"2\"/><viewParameters paneStyle=\"3\"/></Tidewell>"));
  EXPECT_EQ(project.m_viewParameters.m_paneStyle, 2);
}

// A rainfall folder whose conditions take the extra-rainfall request.
class TestRainfall : public TestItem, public IVelRainfallCondition {
 public:
  explicit TestRainfall(CVelProject* p) : TestItem(u"rainfall", p) {}
  // A condition that is never asked keeps its default request, which the test reads as not
  // enabled.
  void SetExtraRainfall(const CVelExtraRainfall& r) override { request = r; }
  CVelExtraRainfall request;
};
class TestRainfallMgr : public TestMgr, public IVelRainfallManager {
 public:
  explicit TestRainfallMgr(CVelProject* p) : TestMgr(u"rainfalls", u"rainfall", p) {}
  // The load creates its items through this override, which is what makes the casts to
  // TestRainfall in the test valid.
  std::unique_ptr<CVelCondition> CreateCondition() override { return std::make_unique<TestRainfall>(Project()); }
  void SetProjectInputs(IVelProjectInputs*) override {}
};

// Diffusional rivers with gauges, and rivers that link downstream.
class TestGauge : public TestItem, public IVelObservedGauge {
 public:
  TestGauge(const char16_t* station, const char16_t* point, bool valid = true) : TestItem(u"waterGauge", nullptr) {
    m_station = station;
    m_point = point;
    m_valid = valid;
    // One pair is there from the start, so a test can tell a table that was cleared from one that
    // was left alone.
    m_observed = {{1, 1}};
  }
  const CKeloString& StationCode() const override { return m_station; }
  const CKeloString& PointCode() const override { return m_point; }
  // Returned by reference: the project empties and fills the gauge's own table in place.
  CVelPairTable& ObservedValues() override { return m_observed; }
  CKeloString m_station, m_point;
  CVelPairTable m_observed;
};
class TestRiver : public TestItem, public IVelGaugedRiver, public IVelDownstreamLink {
 public:
  explicit TestRiver(CVelProject* p) : TestItem(u"diffusionalRiver", p) {}
  // Hands out plain pointers while the river keeps ownership. Gauges that are not valid are
  // included, so leaving them out is up to the caller.
  std::vector<CVelCondition*> WaterGauges() const override {
    std::vector<CVelCondition*> out;
    for (auto& g : gauges) out.push_back(g.get());
    return out;
  }
  // Keeps the number of managers received; 0 means the river was not linked, or was linked with
  // none.
  void LinkDownstream(const std::vector<CVelConditionMgr*>& managers) override { linkedWith = managers.size(); }
  std::vector<std::unique_ptr<TestGauge>> gauges;
  size_t linkedWith = 0;
};
class TestRiverMgr : public TestMgr, public IVelGaugedRiverManager {
 public:
  explicit TestRiverMgr(CVelProject* p) : TestMgr(u"diffusionalRivers", u"diffusionalRiver", p) {
    // Registration puts this manager into the list that LinkDownstream receives. MakeTestMgr's
    // managers do not register, which the last case of ForecastSetUpSteps depends on.
    p->RegisterRiverManager(this);
  }
  std::unique_ptr<CVelCondition> CreateCondition() override { return std::make_unique<TestRiver>(Project()); }
  TestRiver& River(size_t i) { return static_cast<TestRiver&>(Item(i)); }
};

std::unique_ptr<CVelConditionMgr> MakeTypedMgr(const CVelFolderRow& row, CVelProject* project) {
  std::u16string folder(row.folderElement);
  if (folder == u"rainfalls") return std::make_unique<TestRainfallMgr>(project);
  if (folder == u"diffusionalRivers") return std::make_unique<TestRiverMgr>(project);
  return MakeTestMgr(row, project);
}

// Reads no files. It writes each call down as a line of text in the order received, so a test can
// compare the whole sequence at once, and inputsResult lets a test make the first step fail.
class RecordingForecast : public IVelForecastLoader {
 public:
  bool LoadForecastInputs(const CVelCalcSettings&, CVelProject&, const Kelo::pathname& work) override {
    calls.push_back("inputs " + calc_test::N(work.c_str()));
    return inputsResult;
  }
  void CollectTelemeterFiles(const Kelo::pathname& folder, const CVelGaugeMap& gauges) override {
    calls.push_back("collect " + calc_test::N(folder.c_str()) + " " + std::to_string(gauges.size()));
    // A copy, so the test can still look up which river won a key after the call has returned.
    map = gauges;
  }
  void LoadTelemeterWaterLevels(int64_t time, int64_t offset, const CKeloString& station) override {
    calls.push_back(std::to_string(time) + " " + std::to_string(offset) + " " + calc_test::N(station));
  }
  bool inputsResult = true;
  std::vector<std::string> calls;
  CVelGaugeMap map;
};

// A complete forecast window: a folder, a reference time of 10 h, one hour of run-up, and a
// south-west corner below the north-east one on both axes (100 < 300, 200 < 400). Tests spoil one
// part at a time.
CVelCalcSettings ForecastSettings() {
  CVelCalcSettings s;
  s.ombrixFolder = u"/forecast/";
  s.referenceTime = Kelo::systime(int64_t(10) * 3600000);
  s.nHours = 1;
  s.sw[0] = 100;
  s.sw[1] = 200;
  s.ne[0] = 300;
  s.ne[1] = 400;
  return s;
}

TEST_F(ProjectTest, ExtraRainfallNeedsARainfallCondition) {
  CVelCalcSettings settings;
  settings.extraHours = 3;
  settings.extraPrecip = 20;
  {
    CVelProject project(&settings, MakeTypedMgr);
    EXPECT_FALSE(LoadText(project, "<Tidewell referenceTime=\"7200000\"/>"));
    EXPECT_EQ(GetExitCode(), exitCondition);
    EXPECT_NE(Log().find(calc_test::N(VelMessageText(VelMsg::noRailfallScenarios))), std::string::npos) << Log();
  }
  // The exit code belongs to the application, not to the project, so the failure above would
  // otherwise still show in the checks for 0 below.
  TheCalcApp().ExitCode().Reset();
  CVelProject project(&settings, MakeTypedMgr);
  ASSERT_TRUE(LoadText(project,
                       "<Tidewell simTime=\"3600000\" referenceTime=\"7200000\"><conditions><rainfalls>"
                       "<rainfall name=\"r1\"/><rainfall name=\"r2\"/></rainfalls></conditions></Tidewell>"));
  auto* rains = static_cast<TestRainfallMgr*>(project.Folder().FindManager(u"rainfalls"));
  auto& first = static_cast<TestRainfall&>(rains->Item(0));
  EXPECT_TRUE(first.request.enabled);
  EXPECT_EQ(first.request.rate, 20.0f);
  EXPECT_EQ(first.request.startTime, 7200000);
  // One rainfall takes the request for the whole project; the second is left unasked.
  EXPECT_FALSE(static_cast<TestRainfall&>(rains->Item(1)).request.enabled);
  // The run is stretched to reach the end of the extra rain: 3 h * 3600 = 10800 s, plus (7200000 -
  // 3600000) / 1000 = 3600 s from the start to the reference time, 14400 s in total. The result is
  // written into the caller's settings.
  EXPECT_EQ(settings.calcTime, 3u * 3600 + 3600);
  EXPECT_EQ(GetExitCode(), 0);

  // Without a reference time, or with a negative rate, nothing is asked.
  CVelProject plain(&settings, MakeTypedMgr);
  EXPECT_TRUE(LoadText(plain, "<Tidewell/>"));
  settings.extraPrecip = -1;
  CVelProject negative(&settings, MakeTypedMgr);
  EXPECT_TRUE(LoadText(negative, "<Tidewell referenceTime=\"1\"/>"));
  EXPECT_EQ(GetExitCode(), 0);
}

const char* kGaugedRivers =
    "<Tidewell><conditions><diffusionalRivers><diffusionalRiver name=\"a\"/><diffusionalRiver name=\"b\"/>"
    "<diffusionalRiver name=\"off\" valid=\"False\"/></diffusionalRivers></conditions></Tidewell>";

TEST_F(ProjectTest, ForecastRunReadsInputsAndObservationsOnTheTenMinuteGrid) {
  CVelCalcSettings settings = ForecastSettings();
  settings.workDataFolder = u"/work/";
  RecordingForecast forecast;
  CVelProject project(&settings, MakeTypedMgr);
  project.SetForecastLoader(&forecast);
  // The rivers are created by the load; their gauges are attached after it.
  Kelo::dom::document doc = Parse(kGaugedRivers);
  // Found before the load and used after it: loading fills the managers that exist already and
  // does not replace them.
  auto* rivers = static_cast<TestRiverMgr*>(project.Folder().FindManager(u"diffusionalRivers"));
  ASSERT_TRUE(project.Load(doc));
  ASSERT_EQ(rivers->Children().size(), 3u);
  // Six gauges leave two keys. The one without a point code, the invalid S3 and the gauge of the
  // invalid river drop out, and the two with S1 and P1 share a key, leaving S1/P1 and S2/P1.
  rivers->River(0).gauges.push_back(std::make_unique<TestGauge>(u"S2", u"P1"));
  rivers->River(0).gauges.push_back(std::make_unique<TestGauge>(u"S1", u"P1"));
  rivers->River(0).gauges.push_back(std::make_unique<TestGauge>(u"S1", u"", true));
  rivers->River(0).gauges.push_back(std::make_unique<TestGauge>(u"S3", u"P1", false));
  rivers->River(1).gauges.push_back(std::make_unique<TestGauge>(u"S1", u"P1"));  // replaces river a's
  rivers->River(2).gauges.push_back(std::make_unique<TestGauge>(u"S9", u"P9"));  // invalid river

  // The load has already recorded a call and set the reference time. Both are cleared so that the
  // checks below can be met by LoadObservations alone.
  forecast.calls.clear();
  project.m_referenceTime.Reset();
  ASSERT_TRUE(project.LoadObservations());
  ASSERT_EQ(forecast.map.size(), 2u);
  EXPECT_EQ(forecast.map.at({u"S1", u"P1"}).river, &rivers->River(1));
  // Tables of mapped gauges are emptied before the levels are read, so old pairs do not mix with
  // new ones. The recording loader adds nothing, hence empty.
  EXPECT_TRUE(rivers->River(0).gauges[0]->m_observed.empty());
  EXPECT_EQ(rivers->River(0).gauges[2]->m_observed.size(), 1u);  // not in the map: untouched
  std::vector<std::string> expected{"collect /forecast/ 2"};
  const int64_t start = 9 * 3600000LL;
  // One hour in steps of ten minutes gives seven instants with both ends included: k = 0 is
  // 32400000 ms with offset 0 s, k = 6 is 36000000 ms with offset 3600 s. Within an instant S1
  // precedes S2 although S2 was attached first, so the order is not that of attachment.
  for (int k = 0; k <= 6; ++k)
    for (const char* s : {"S1", "S2"})
      expected.push_back(std::to_string(start + k * 600000) + " " + std::to_string(k * 600) + " " + s);
  EXPECT_EQ(forecast.calls, expected);
  EXPECT_EQ(project.m_referenceTime.value, 10 * 3600000LL);
  EXPECT_TRUE(project.m_referenceTime.has);
  // The start is the reference time less the run-up: 36000000 - 3600000 = 32400000 ms.
  EXPECT_EQ(project.m_simTime.value, start);
  // Every river was linked downstream with the one registered manager.
  EXPECT_EQ(rivers->River(2).linkedWith, 1u);
}

TEST_F(ProjectTest, ForecastSetUpSteps) {
  CVelCalcSettings settings = ForecastSettings();
  settings.workDataFolder = u"/work/";
  RecordingForecast forecast;
  {
    CVelProject project(&settings, MakeTypedMgr);
    project.SetForecastLoader(&forecast);
    ASSERT_TRUE(LoadText(project, kGaugedRivers));
    EXPECT_EQ(forecast.calls, (std::vector<std::string>{"inputs /work/"}));  // no gauges: nothing to read
    EXPECT_EQ(project.m_referenceTime.value, 10 * 3600000LL);
    EXPECT_EQ(project.m_simTime.value, 9 * 3600000LL);
  }
  forecast.inputsResult = false;
  CVelProject failing(&settings, MakeTypedMgr);
  failing.SetForecastLoader(&forecast);
  EXPECT_FALSE(LoadText(failing, kGaugedRivers));

  // An incomplete window skips the set-up; no loader is needed then.
  for (int broken = 0; broken < 4; ++broken) {
    // Fresh settings on each pass, so exactly one part of the window is broken at a time.
    CVelCalcSettings s = ForecastSettings();
    if (broken == 0) s.ombrixFolder = u"";
    if (broken == 1) s.nHours = 0;
    if (broken == 2) s.sw[1] = 0;
    if (broken == 3) s.ne[0] = 50;
    CVelProject project(&s, MakeTypedMgr);
    // No loader is attached here, so the window must be checked before the loader is needed. An
    // incomplete window is no error: the load succeeds and the reference time stays unset.
    EXPECT_TRUE(LoadText(project, kGaugedRivers)) << broken;
    EXPECT_FALSE(project.m_referenceTime.has);
  }
  // Without a manager of diffusional rivers the observations cannot load.
  CVelProject plain(&settings, MakeTestMgr);
  plain.SetForecastLoader(&forecast);
  // Put back to true, so the refusal below cannot be blamed on the inputs step.
  forecast.inputsResult = true;
  EXPECT_FALSE(LoadText(plain, "<Tidewell/>"));
}

TEST_F(ProjectTest, DataFilesAreLookedUpInTheWorkFolderFirst) {
  CVelCalcSettings settings;
  settings.workDataFolder = Kelo::pathname(calc_test::W(scratch.path("work/")));
  settings.dataFolder = Kelo::pathname(calc_test::W(scratch.path("data/")));
  scratch.write("work/mesh.dat", "work");
  scratch.write("data/mesh.dat", "data");
  scratch.write("data/sub/rain.dat", "rain");
  scratch.write("secret.dat", "secret");
  CVelProject project(&settings);
  // Reduces an attempt to one string, the content or a fixed mark for failure. The longest test
  // content is six bytes, well within the buffer.
  auto read = [&](const char16_t* name) -> std::string {
    Kelo::stdio_file_ex file;
    if (!project.OpenDataFile(file, name)) return "(failed)";
    char buf[16] = {};
    size_t n = fread(buf, 1, sizeof buf - 1, file);
    return std::string(buf, n);
  };
  // Both folders hold this name with different content, so the text shows which one was opened.
  EXPECT_EQ(read(u"mesh.dat"), "work");
  EXPECT_EQ(read(u"sub/rain.dat"), "rain");
  // A backslash in a project's file name works as a folder separator on this platform too.
  EXPECT_EQ(read(u"sub\\rain.dat"), "rain");
  EXPECT_EQ(read(u"missing.dat"), "(failed)");
  EXPECT_NE(Log().find(calc_test::N(VelMessageText(VelMsg::openDataFileFailed, u"missing.dat"))), std::string::npos)
      << Log();
  EXPECT_EQ(read(u""), "(failed)");
  EXPECT_NE(Log().find(calc_test::N(VelMessageText(VelMsg::invalidDataIdentifier, u""))), std::string::npos) << Log();
  // The project names what it needs: a parent-folder step or a whole path
  // is opened as given.
  EXPECT_EQ(read(u"../secret.dat"), "secret");
  EXPECT_EQ(read(u"sub/..\\..\\secret.dat"), "secret");
  EXPECT_EQ(read(calc_test::W(scratch.path("secret.dat")).GetString()), "secret");

  settings.workDataFolder = u"";
  // The same project now finds the other copy, so the folders are taken from the settings at each
  // lookup and not fixed when the project is made.
  EXPECT_EQ(read(u"mesh.dat"), "data");

  scratch.write("data/packed.gz", "plain bytes");
  Kelo::gzip_file gz;
  ASSERT_TRUE(project.OpenGzipDataFile(gz, u"packed.gz"));
  char buf[32] = {};
  // The file is not compressed. The gzip reader passes such bytes through unchanged, and the count
  // is the length of the text written, 11.
  EXPECT_EQ(gz.read(buf, sizeof buf), 11);
}

}  // namespace

namespace {

// Bytes that are not a project: the document layer says where they fail and
// nothing reaches the tree; a well-formed file of another root is refused.
TEST(ProjectBadInput, NotXmlGivesLineAndColumnAndOtherRootsAreRefused) {
  struct Case { std::string text; int line; };
  const Case cases[] = {{"not xml", 1},
                        {"<Tidewell>\n  <conditions>\n</Tidewell>", 3},
                        {"<Tidewell name=\"a\" name=\"b\"/>", 1},
                        {"<Tidewell>\n\n<!DOCTYPE x>", 3},
                        {"", 1}};
  for (const Case& c : cases) {
    Kelo::dom::document doc = Kelo::dom::document::create();
    EXPECT_FALSE(doc.load_memory(c.text.data(), c.text.size())) << c.text;
    const Kelo::dom::parse_error& e = doc.last_parse_error();
    EXPECT_NE(e.code, 0) << c.text;
    EXPECT_EQ(e.line, c.line) << c.text;
    EXPECT_FALSE(e.reason.IsEmpty());
    CVelProject project(nullptr);
    // A document whose parse failed is refused by Load as well, so a caller that overlooks the
    // parse result still gets no project.
    EXPECT_FALSE(project.Load(doc)) << c.text;
  }
  // Near misses that are well formed: another case, a longer name, and the right local name in a
  // foreign namespace. Comparing the local name alone would let the third through.
  for (const char* other : {"<tidewell/>", "<Tidewell2/>", "<x:Tidewell xmlns:x=\"urn:x\"/>"}) {
    Kelo::dom::document doc = Parse(other);
    CVelProject project(nullptr);
    EXPECT_FALSE(project.Load(doc)) << other;
  }
}

}  // namespace

}  // namespace project_test
