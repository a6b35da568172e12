// The settings resolution: its checks and clamps in their order, folder
// completion, slashes, the rainfall-product area and the folder split.
#include <functional>
#include <string>
#include <vector>

#include "calc/run/services/messages.h"
#include "calc/run/shell/settings_resolve.h"
#include "calc/run/tests/run_fixture.h"

namespace settings_resolve_test {

using namespace calc_test;

// Runs ResolveSettings on records built in memory and compares the changed record, the returned
// flag and the Error lines in the log. Most tests start from Valid(), which passes, and alter one
// thing, so a failure points to one rule. The checks come first and can refuse the run; clamps,
// folder completion, slash conversion and the rainfall area follow only when the checks pass. The
// last test covers SplitFolderAndName, which is called separately and completes the folder that
// resolution leaves open.
class Resolve : public ShellTest {
 protected:
  // A record that passes every check.
  static CVelCalcSettings Valid() {
    // The four fields set here are the ones whose absence is reported; the other defaults are
    // acceptable. A time of 3600 is inside the clamp, so it comes through unchanged.
    CVelCalcSettings s;
    s.dataSet = u"/d/set.db";
    s.projectFileName = u"/p/river.xml";
    s.simLogFileName = u"run1";
    s.calcTime = 3600;
    return s;
  }
  // The Error lines the resolution wrote, in order.
  std::vector<std::string> Errors() const {
    std::vector<std::string> lines;
    const std::string log = Log();
    // The 7 skips the length of the marker, and the line break is left out. If the last line has
    // no break, end is npos: the substring then takes the rest, and the next search from npos ends
    // the loop.
    for (size_t at = 0; (at = log.find("Error: ", at)) != std::string::npos;) {
      const size_t end = log.find('\n', at);
      lines.push_back(log.substr(at + 7, end - at - 7));
      at = end;
    }
    return lines;
  }
  static std::string T(unsigned id) { return N(VelMessageText(id)); }
  // The name of the missing item is itself a message, placed into the outer one, as in "The
  // calculation time is not specified."
  static std::string NotSpecified(unsigned what) {
    return N(VelMessageText(VelMsg::isNotSpecified, VelMessageText(what).GetString()));
  }
};

// Slashes are left as they are here, because their conversion is part of what these tests check.
std::string Text(const Kelo::pathname& p) { return N(p.string()); }

TEST_F(Resolve, ChecksInTheirOrder) {
  struct Row {
    const char* edge;
    std::function<void(CVelCalcSettings&)> change;
    bool ok;
    std::vector<std::string> errors;
  };
  // Errors add up, so a record with nothing given yields four lines in a fixed order. Both
  // resolutions must lie from 25 to 99999, and their ratio from 0.1 to 10, bounds included: 25 to
  // 250 passes, 25 to 300 is about 0.083 and fails. The ratio is judged only when both values are
  // in range. That is why 100000 beside the default 50 gives just the range error, and why 25 with
  // 99999, each allowed by itself, gives just the ratio error.
  const Row rows[] = {
      {"valid", [](auto&) {}, true, {}},
      {"nothing given",
       [](auto& s) { s = CVelCalcSettings(); },
       false,
       {NotSpecified(VelMsg::dataSetFileName), NotSpecified(VelMsg::projectFileName),
        NotSpecified(VelMsg::simulationLogFileName), NotSpecified(VelMsg::calcTime)}},
      {"no simulation-log name", [](auto& s) { s.simLogFileName.Empty(); }, false,
       {NotSpecified(VelMsg::simulationLogFileName)}},
      {"mesh size 75", [](auto& s) { s.meshSize = 75; }, false, {T(VelMsg::invalidMeshSize)}},
      {"mesh size NaN", [](auto& s) { s.meshSize = std::nanf(""); }, false, {T(VelMsg::invalidMeshSize)}},
      {"mesh size 5000", [](auto& s) { s.meshSize = 5000; }, true, {}},
      {"resolution 24.9", [](auto& s) { s.terrainResolX = 24.9f; }, false, {T(VelMsg::invalidTerrainResol)}},
      {"resolution 100000", [](auto& s) { s.terrainResolY = 100000; }, false, {T(VelMsg::invalidTerrainResol)}},
      {"resolution infinite", [](auto& s) { s.terrainResolY = INFINITY; }, false, {T(VelMsg::invalidTerrainResol)}},
      {"resolution 25 and 300", [](auto& s) { s.terrainResolX = 25, s.terrainResolY = 300; }, false,
       {T(VelMsg::terrainResolRatioTooLarge)}},
      {"resolution 300 and 25", [](auto& s) { s.terrainResolX = 300, s.terrainResolY = 25; }, false,
       {T(VelMsg::terrainResolRatioTooLarge)}},
      {"ratio exactly 0.1", [](auto& s) { s.terrainResolX = 25, s.terrainResolY = 250; }, true, {}},
      {"ratio exactly 10", [](auto& s) { s.terrainResolX = 99990, s.terrainResolY = 9999; }, true, {}},
      {"bounds 25 and 99999", [](auto& s) { s.terrainResolX = 25, s.terrainResolY = 99999; }, false,
       {T(VelMsg::terrainResolRatioTooLarge)}},
      {"mesh and resolution and no time",
       [](auto& s) { s.meshSize = 1, s.terrainResolX = 1, s.calcTime = CVelCalcSettings::kCalcTimeNotGiven; },
       false,
       {T(VelMsg::invalidMeshSize), T(VelMsg::invalidTerrainResol), NotSpecified(VelMsg::calcTime)}},
  };
  for (const Row& row : rows) {
    // Starts each row afresh, since Errors() reads the whole log and would otherwise also return
    // the lines of earlier rows.
    SetUp();
    CVelCalcSettings s = Valid();
    row.change(s);
    EXPECT_EQ(CVelCalcApp::ResolveSettings(s), row.ok) << row.edge;
    EXPECT_EQ(Errors(), row.errors) << row.edge;
  }
}

TEST_F(Resolve, MissingCalcTimeStopsBeforeTheCompletions) {
  CVelCalcSettings s = Valid();
  s.calcTime = CVelCalcSettings::kCalcTimeNotGiven;
  // Resolution would raise this 0 to 1 and fill the empty terrain cache folder from the simulation
  // log folder. Both staying as they are shows that it returned before changing anything there.
  s.logInterval = 0;
  s.simLogFolder = u"/sim";
  EXPECT_FALSE(CVelCalcApp::ResolveSettings(s));
  EXPECT_EQ(s.logInterval, 0);
  EXPECT_TRUE(s.terrainCacheFolder.empty());
}

TEST_F(Resolve, Clamps) {
  struct Row {
    uint32_t calc_time, want_time;
    int32_t interval, want_interval;
  };
  // The columns are the time, its expected result, the interval and its expected result. A time of
  // 0 means the maximum, 21600, and anything above is cut to it, while 1 stays 1. The interval is
  // held between 1 and 600, so 900 becomes 600 and -7 becomes 1. 4294967294 is one below the
  // default that counts as not given, so it is an ordinary, too large time.
  const Row rows[] = {{0, 21600, 0, 1},          {30000, 21600, 900, 600}, {21600, 21600, 600, 600},
                      {21601, 21600, 1, 1},      {1, 1, -7, 1},            {4294967294u, 21600, 60, 60}};
  for (const Row& row : rows) {
    CVelCalcSettings s = Valid();
    s.calcTime = row.calc_time;
    s.logInterval = row.interval;
    EXPECT_TRUE(CVelCalcApp::ResolveSettings(s));
    EXPECT_EQ(s.calcTime, row.want_time) << row.calc_time;
    EXPECT_EQ(s.logInterval, row.want_interval) << row.interval;
  }
}

TEST_F(Resolve, FolderCompletionAndSlashes) {
  CVelCalcSettings s = Valid();
  s.simLogFolder = u"/out/sim";
  s.dataFolder = u"/d/data";
  // This folder already ends in a slash, so the result must have one closing separator, not two.
  s.workDataFolder = u"/w/";
  s.ravlonFolder = u"/r/rav";
  s.alertFileName = u"/a/alert.log";
  s.outputFileName = u"/o/saved.xml";
  s.appLogFolder = u"/logs";
  ASSERT_TRUE(CVelCalcApp::ResolveSettings(s));
  EXPECT_EQ(Text(s.dataSet), "\\d\\set.db");
  EXPECT_EQ(Text(s.projectFileName), "\\p\\river.xml");
  EXPECT_EQ(Text(s.dataFolder), "\\d\\data\\");
  EXPECT_EQ(Text(s.workDataFolder), "\\w\\");
  // Neither this folder nor the source log folder was given, so both take the simulation log
  // folder, completed with a separator.
  EXPECT_EQ(Text(s.terrainCacheFolder), "\\out\\sim\\");
  EXPECT_EQ(Text(s.sourceLogFolder), "\\out\\sim\\");
  EXPECT_EQ(Text(s.simLogFolder), "\\out\\sim");  // completed by the folder split, not here
  EXPECT_EQ(Text(s.ravlonFolder), "\\r\\rav\\");
  EXPECT_EQ(Text(s.alertFileName), "\\a\\alert.log");
  EXPECT_EQ(Text(s.outputFileName), "\\o\\saved.xml");
  // The application log folder has its slashes turned but gets no closing separator.
  EXPECT_EQ(Text(s.appLogFolder), "\\logs");

  // Empty folders stay empty; a data folder is made from the project path.
  s = Valid();
  // With no simulation log folder there is nothing to fall back on. A terrain cache folder given
  // directly is kept and completed.
  s.terrainCacheFolder = u"/tc";
  ASSERT_TRUE(CVelCalcApp::ResolveSettings(s));
  EXPECT_EQ(Text(s.dataFolder), "\\p\\river.xml.data\\");
  EXPECT_TRUE(s.workDataFolder.empty());
  EXPECT_TRUE(s.ravlonFolder.empty());
  EXPECT_TRUE(s.sourceLogFolder.empty());
  EXPECT_EQ(Text(s.terrainCacheFolder), "\\tc\\");

  s = Valid();
  // With this flag set, no data folder is derived from the project path.
  s.fromTarvel = true;
  ASSERT_TRUE(CVelCalcApp::ResolveSettings(s));
  EXPECT_TRUE(s.dataFolder.empty());
}

TEST_F(Resolve, HttpDatasetKeepsItsSlashes) {
  // Only a dataset that starts with http, in either case, is treated as a web address, and there
  // backslashes become forward slashes. A start of htt is too short, and http further inside a
  // path does not count, so those two are converted like ordinary paths.
  const std::pair<const char16_t*, const char*> rows[] = {
      {u"HTTP://host/a\\b/set.xml", "HTTP://host/a/b/set.xml"},
      {u"https://host/set.xml", "https://host/set.xml"},
      {u"htt/set.xml", "htt\\set.xml"},
      {u"/srv/http/set.xml", "\\srv\\http\\set.xml"},
  };
  for (const auto& [in, want] : rows) {
    CVelCalcSettings s = Valid();
    s.dataSet = in;
    ASSERT_TRUE(CVelCalcApp::ResolveSettings(s));
    EXPECT_EQ(Text(s.dataSet), want);
  }
}

TEST_F(Resolve, RainfallProductArea) {
  auto with_area = [] {
    CVelCalcSettings s = Valid();
    s.ombrixFolder = u"/rain/prod";
    s.radarFolder = u"/rain/radar";
    s.referenceTime = Kelo::systime(2026, 7, 15, 9, 30);
    s.nHours = 6;
    // All four values lie outside the permitted area, so each one has to be moved: 36000 and
    // 360000 up, 180000 and 576000 down.
    s.sw[0] = 10 * 3600, s.sw[1] = 100 * 3600;  // below both minimums
    s.ne[0] = 50 * 3600, s.ne[1] = 160 * 3600;  // above both maximums
    return s;
  };
  CVelCalcSettings s = with_area();
  ASSERT_TRUE(CVelCalcApp::ResolveSettings(s));
  EXPECT_EQ(Text(s.ombrixFolder), "\\rain\\prod\\");
  EXPECT_EQ(Text(s.radarFolder), "\\rain\\radar\\");
  // The minimums are 20 and 120 degrees, as 20 * 3600 = 72000 and 120 * 3600 = 432000. The
  // maximums stop one second short of 48 and 150 degrees, as 48 * 3600 - 1 = 172799.
  EXPECT_EQ(s.sw[0], 72000u);
  EXPECT_EQ(s.sw[1], 432000u);
  EXPECT_EQ(s.ne[0], 172799u);
  EXPECT_EQ(s.ne[1], 539999u);

  // Each change removes one condition for using rainfall products. South equal to north is already
  // refused, so the area must have some height.
  const std::pair<const char*, std::function<void(CVelCalcSettings&)>> refused[] = {
      {"no folder", [](auto& s) { s.ombrixFolder.clear(); }},
      {"no reference time", [](auto& s) { s.referenceTime = Kelo::systime(-1); }},
      {"no hours", [](auto& s) { s.nHours = 0; }},
      {"a zero corner value", [](auto& s) { s.ne[1] = 0; }},
      {"south above north", [](auto& s) { s.sw[0] = s.ne[0]; }},
      {"west above east", [](auto& s) { s.sw[1] = s.ne[1] + 1; }},
  };
  for (const auto& [edge, change] : refused) {
    s = with_area();
    change(s);
    // The copy is taken after the change, so the comparison shows only what resolution did.
    const CVelCalcSettings before = s;
    // A rainfall area that cannot be used does not stop the run. It is passed over, with its
    // corners unclamped and the radar folder still written with forward slashes.
    ASSERT_TRUE(CVelCalcApp::ResolveSettings(s)) << edge;
    EXPECT_EQ(Text(s.radarFolder), Text(before.radarFolder)) << edge;
    EXPECT_EQ(s.sw[0], before.sw[0]) << edge;
    EXPECT_EQ(s.ne[1], before.ne[1]) << edge;
  }
}

TEST(FolderSplit, NamesThatCarryAPath) {
  struct Row {
    const char16_t* folder;
    const char16_t* name;
    const char* want_folder;
    const char* want_name;
  };
  // Any path in the name moves to the folder, and the bare name stays. A relative path is
  // appended, while an absolute one replaces the folder altogether. A folder that is not empty
  // ends in a backslash, but slashes already inside it are not converted; an empty one with a
  // plain name stays empty, so no root path appears by accident.
  const Row rows[] = {
      {u"/out", u"case\\run1", "/out\\case\\", "run1"},
      {u"/out/", u"case/run1", "/out/case\\", "run1"},
      {u"/out", u"/abs/run2", "/abs\\", "run2"},
      {u"", u"case/run1", "case\\", "run1"},
      {u"", u"run1", "", "run1"},
      {u"/out", u"run1", "/out\\", "run1"},
      {u"/out", u"", "/out\\", ""},
      {u"", u"", "", ""},
  };
  for (const Row& row : rows) {
    // The function changes both arguments in place, so each row works on its own copies and the
    // messages below quote the table's values.
    Kelo::pathname folder(row.folder);
    CKeloString name(row.name);
    SplitFolderAndName(folder, name);
    EXPECT_EQ(N(folder.string()), row.want_folder) << N(row.folder) << " + " << N(row.name);
    EXPECT_EQ(N(name), row.want_name) << N(row.folder) << " + " << N(row.name);
  }
}

}  // namespace settings_resolve_test
