// The settings file: every key's file value and its option override, the
// land-use rows, corners, and files that are not settings files.
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "calc/run/shell/command_line.h"
#include "calc/run/shell/settings_file.h"
#include "calc/run/tests/run_fixture.h"

namespace settings_file_test {

using namespace calc_test;

// Loads settings files into the application's settings record and checks what each value becomes,
// what an option then replaces, and what the log says when a file is refused. Input comes either
// from fixtures in the test data folder or from documents written to the scratch folder. Every
// load goes to the one record held by the application object, so values and log text from an
// earlier load in the same test stay until something resets or overwrites them. Tests that need a
// clean start call ResetForTest first, and tests that read the log twice remember where it ended.
std::string Fixture(const std::string& name) { return std::string(KELO_TEST_DATA_DIR) + "/" + name; }

// The independent check that a fixture is well-formed XML.
bool WellFormed(const std::string& path) {
  // The exit status of xmllint is the answer, zero meaning well-formed. Its messages are dropped,
  // and the single quotes keep a path with spaces in one piece. Where xmllint cannot be run the
  // status is not zero either, so the fixture counts as malformed.
  return std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()) == 0;
}

// Paths read from a file come back with backslashes; compare in one form.
std::string Text(const Kelo::pathname& p) {
  // The conversion works on a copy, so the caller's record keeps the path exactly as it was
  // loaded.
  Kelo::pathname q = p;
  return N(q.backsl_to_slash().string());
}

// Joins the two ways a setting arrives, file and command line, on the same application record. A
// test calls Load first and ParseOption second, and then reads the result through S().
class SettingsFile : public ShellTest {
 protected:
  bool Load(const std::string& path) {
    return CVelCalcApp::LoadSettingsFile(TheCalcApp().Settings(), Kelo::pathname(W(path)));
  }
  // A file of the scratch folder holding the settings document body.
  std::string WriteSettings(const std::string& name, const std::string& body) {
    // The root element is supplied here, so a test passes only the sections under it.
    const std::string path =
        scratch.write(name, "<?xml version=\"1.0\"?>\n<TidewellSettings>" + body + "</TidewellSettings>\n");
    // A slip in a test's own XML shows up here, and is not mistaken for the loader refusing a
    // value. It is an EXPECT because the ASSERT macros need a function returning void.
    EXPECT_TRUE(WellFormed(path)) << name;
    return path;
  }
  // Takes the arguments without a program name and gives the parser the wide, null-ended array it
  // reads.
  bool ParseOption(const std::vector<std::string>& args) {
    // Slot 0 is the program name, so the caller's first argument lands at index 1.
    std::vector<CKeloString> wide = {u"hydrorun"};
    for (const auto& a : args) wide.push_back(W(a));
    // Pointers are taken only after the wide list is complete. Adding another string could move
    // the earlier ones and leave these pointing at freed memory.
    std::vector<const char16_t*> argv;
    for (const auto& w : wide) argv.push_back(w.GetString());
    // The closing null is not part of the count passed below, which comes from wide.size().
    argv.push_back(nullptr);
    // Both option tables are kept in named locals because the parser is handed raw pointers into
    // them, which must stay valid until parsing ends.
    const auto long_options = VelLongOptions();
    const std::u16string short_options = VelShortOptions();
    Kelo::CGetOptions options(int(wide.size()), argv.data(), short_options.c_str(), long_options.data());
    return TheCalcApp().ParseCommandLine(options);
  }
  CVelCalcSettings& S() { return TheCalcApp().Settings(); }
};

TEST_F(SettingsFile, EveryKeyFromTheFileAndItsOptionOverride) {
  const std::string file = Fixture("every_key.xml");
  ASSERT_TRUE(WellFormed(file));
  // One settings key with a check for its value from the file and, where an option exists, the
  // arguments that replace it and a check for the replaced value.
  struct Row {
    const char* key;
    std::function<bool(CVelCalcSettings&)> from_file;
    std::vector<std::string> option;  // empty: no option sets the key
    std::function<bool(CVelCalcSettings&)> from_option;
  };
  // Each option value differs from the file's value, so an option that did nothing would fail its
  // row. The two resolution rows also check the other axis: after --terrain-resolution-x=35 the Y
  // value must still be the file's 40. Corners are held in arc seconds, latitude first, so 35
  // degrees 30 minutes 15 seconds is 126000 + 1800 + 15 = 127815. The reference-time option is
  // year, month, day, hour and minute run together: 202608011200 is 1 August 2026, 12:00.
  const Row rows[] = {
      {"dataSet", [](auto& s) { return Text(s.dataSet) == "/data/set/Kelo.db"; }, {"-d", "/o/set.db"},
       [](auto& s) { return Text(s.dataSet) == "/o/set.db"; }},
      {"projectFileName", [](auto& s) { return Text(s.projectFileName) == "/projects/river.xml"; }, {"/o/p.xml"},
       [](auto& s) { return Text(s.projectFileName) == "/o/p.xml"; }},
      {"outputFileName", [](auto& s) { return Text(s.outputFileName) == "/projects/out/river-saved.xml"; },
       {"--save-project=/o/s.xml"}, [](auto& s) { return Text(s.outputFileName) == "/o/s.xml"; }},
      {"dataFolder", [](auto& s) { return Text(s.dataFolder) == "/projects/data"; }, {"--data-folder=/o/d"},
       [](auto& s) { return Text(s.dataFolder) == "/o/d"; }},
      {"workDataFolder", [](auto& s) { return Text(s.workDataFolder) == "/work/data"; }, {"--work-data-folder=/o/w"},
       [](auto& s) { return Text(s.workDataFolder) == "/o/w"; }},
      {"appLogPrefix", [](auto& s) { return N(s.appLogPrefix) == "hr"; }, {"-l", "x"},
       [](auto& s) { return N(s.appLogPrefix) == "x"; }},
      {"appLogFileName", [](auto& s) { return N(s.appLogFileName) == "calc"; }, {}, nullptr},
      {"appLogFolder", [](auto& s) { return Text(s.appLogFolder) == "/logs/app"; }, {"-L", "/o/l"},
       [](auto& s) { return Text(s.appLogFolder) == "/o/l"; }},
      {"appLogPurgeDays", [](auto& s) { return s.appLogPurgeDays == 14; }, {}, nullptr},
      {"simLogFileName", [](auto& s) { return N(s.simLogFileName) == "run1"; }, {"-o", "run2"},
       [](auto& s) { return N(s.simLogFileName) == "run2"; }},
      {"simLogFolder", [](auto& s) { return Text(s.simLogFolder) == "/logs/sim"; }, {"-O", "/o/s"},
       [](auto& s) { return Text(s.simLogFolder) == "/o/s"; }},
      {"terrainCacheFolder", [](auto& s) { return Text(s.terrainCacheFolder) == "/cache/terrain"; },
       {"--terrain-cache-folder=/o/t"}, [](auto& s) { return Text(s.terrainCacheFolder) == "/o/t"; }},
      {"sourceLogFolder", [](auto& s) { return Text(s.sourceLogFolder) == "/logs/source"; },
       {"--source-log-folder=/o/src"}, [](auto& s) { return Text(s.sourceLogFolder) == "/o/src"; }},
      {"alertFileName", [](auto& s) { return Text(s.alertFileName) == "/out/alert.log"; }, {"--alert-file=/o/a"},
       [](auto& s) { return Text(s.alertFileName) == "/o/a"; }},
      {"ravlonFolder", [](auto& s) { return Text(s.ravlonFolder) == "/out/ravlon"; }, {"--ravlon-folder=/o/r"},
       [](auto& s) { return Text(s.ravlonFolder) == "/o/r"; }},
      {"logInterval", [](auto& s) { return s.logInterval == 120; }, {"-I", "5"},
       [](auto& s) { return s.logInterval == 5; }},
      {"calcTime", [](auto& s) { return s.calcTime == 7200u; }, {"-t", "60"}, [](auto& s) { return s.calcTime == 60u; }},
      {"meshSize", [](auto& s) { return s.meshSize == 100.0f; }, {"-m", "25"},
       [](auto& s) { return s.meshSize == 25.0f; }},
      {"terrainResolX", [](auto& s) { return s.terrainResolX == 30.0f; }, {"--terrain-resolution-x=35"},
       [](auto& s) { return s.terrainResolX == 35.0f && s.terrainResolY == 40.0f; }},
      {"terrainResolY", [](auto& s) { return s.terrainResolY == 40.0f; }, {"--terrain-resolution-y=45"},
       [](auto& s) { return s.terrainResolY == 45.0f && s.terrainResolX == 30.0f; }},
      {"calcLimitMinutes", [](auto& s) { return s.calcLimitMinutes == 90; }, {"--calc-limit-minutes=1"},
       [](auto& s) { return s.calcLimitMinutes == 1; }},
      {"calcInitialState", [](auto& s) { return s.calcInitialState; }, {}, nullptr},
      {"fromTarvel", [](auto& s) { return s.fromTarvel; }, {}, nullptr},
      {"extraPrecip", [](auto& s) { return s.extraPrecip == 12.5f; }, {}, nullptr},
      {"extraHours", [](auto& s) { return s.extraHours == 3; }, {}, nullptr},
      {"useLocalSysLog", [](auto& s) { return s.useLocalSysLog; }, {}, nullptr},
      {"ombrixFolder", [](auto& s) { return Text(s.ombrixFolder) == "/rain/products"; }, {"--ombrix-folder=/o/om"},
       [](auto& s) { return Text(s.ombrixFolder) == "/o/om"; }},
      {"radarFolder", [](auto& s) { return Text(s.radarFolder) == "/rain/radar"; }, {}, nullptr},
      {"referenceTime",
       [](auto& s) { return s.referenceTime.value() == Kelo::systime(2026, 7, 15, 9, 30).value(); },
       {"--reference-time=202608011200"},
       [](auto& s) { return s.referenceTime.value() == Kelo::systime(2026, 8, 1, 12, 0).value(); }},
      {"nHours", [](auto& s) { return s.nHours == 6u; }, {"--ombrix-hours=2"}, [](auto& s) { return s.nHours == 2u; }},
      {"forecastHours", [](auto& s) { return s.forecastHours == 3u; }, {"--forecast-hours=9"},
       [](auto& s) { return s.forecastHours == 9u; }},
      {"sw", [](auto& s) { return s.sw[0] == 35 * 3600 + 30 * 60 + 15 && s.sw[1] == 139 * 3600 + 20 * 60 + 45; },
       {}, nullptr},
      {"ne", [](auto& s) { return s.ne[0] == 36 * 3600 && s.ne[1] == 140 * 3600 + 10 * 60 + 5; }, {}, nullptr},
      {"watershedDelineation", [](auto& s) { return !s.watershedDelineation; }, {}, nullptr},
      {"layer1Depth", [](auto& s) { return s.layer1Depth == 0.05; }, {}, nullptr},
      {"coefPermeability21", [](auto& s) { return s.coefPermeability21 == 5.5; }, {}, nullptr},
      {"layer2Depth", [](auto& s) { return s.layer2Depth == 0.09; }, {}, nullptr},
      {"layer2CoefPermeability", [](auto& s) { return s.layer2CoefPermeability == 0.07; }, {}, nullptr},
      {"layer3Ebot", [](auto& s) { return s.layer3Ebot == 0.2; }, {}, nullptr},
  };
  for (const Row& row : rows) {
    // Without the reset, an option set by the previous row could still be in the record and hide a
    // key the file failed to set.
    TheCalcApp().ResetForTest();
    ASSERT_TRUE(Load(file));
    EXPECT_TRUE(row.from_file(S())) << row.key;
    // Rows without an option hold an empty from_option, and calling an empty std::function throws,
    // so the loop must move on here.
    if (row.option.empty()) continue;
    ASSERT_TRUE(ParseOption(row.option)) << row.key;
    EXPECT_TRUE(row.from_option(S())) << row.key;
  }
  // The timestep has no key; the option alone sets it.
  TheCalcApp().ResetForTest();
  ASSERT_TRUE(Load(file));
  // The full fixture leaves the timestep at its default of zero.
  EXPECT_EQ(S().timestep, 0.0f);
}

TEST_F(SettingsFile, LandUseRowsFromTheFile) {
  ASSERT_TRUE(Load(Fixture("every_key.xml")));
  const LandUseTable& landuse = S().landUse.landuse;
  // All seven values differ from the default of row 2, so an attribute the loader missed would
  // show. The parentheses keep the commas inside the braces from being taken as separate macro
  // arguments.
  EXPECT_EQ(landuse.rows[2], (LandUseRow{0.05, 0.5, 20, -3, 8, 0.9, true}));
  // Loading changes the live rows only. The copy from before the file must still be the defaults,
  // even for row 2.
  EXPECT_EQ(landuse.rowsBeforeFile, LandUseTableSet::DefaultLandUseRows());
  for (size_t i = 0; i < landuse.rows.size(); ++i)
    if (i != 2) {
      EXPECT_EQ(landuse.rows[i], LandUseTableSet::DefaultLandUseRows()[i]) << i;
    }
  const LandUseTable& glcc = S().landUse.glcc;
  // This is the last row of the 25. Only its roughness and soil flag differ from the default, the
  // other values being kept.
  EXPECT_EQ(glcc.rows[24], (LandUseRow{0.07, 0, 10, 0, 6, 1, true}));
  EXPECT_EQ(glcc.rowsBeforeFile, LandUseTableSet::DefaultGlccRows());
}

TEST_F(SettingsFile, LandUseRangesIndexesAndSkippedElements) {
  // The first four elements have an index past the last row (16), no index, a negative one and one
  // that is not a number; none may touch a row. The others test the attributes one by one: a value
  // out of range or unreadable leaves that column at what it held, while its neighbours are still
  // applied.
  const std::string path = WriteSettings("ranges.xml", R"(<landuse>
    <landuse index="17" roughness="0.5"/>
    <landuse roughness="0.5"/>
    <landuse index="-1" roughness="0.5"/>
    <landuse index="x" roughness="0.5"/>
    <landuse index="0" roughness="0.0005" buildingCoverage="0.95" sewageAbility="10001"
             initialAbstraction="-1" channelRoughness="10.5" isSoil="maybe"/>
    <landuse index="1" roughness="0.001" buildingCoverage="0.9" sewageAbility="10000"
             initialAbstraction="1000" channelRoughness="10" effectiveTime="1e300" isSoil="false"/>
    <landuse index="3" roughness="nan" buildingCoverage="1e999" sewageAbility=" 7 " initialAbstraction="0"/>
    <landuse index="4" roughness="10" buildingCoverage="0" sewageAbility="0" channelRoughness="0.001"/>
    <landuse index="4" roughness="0.3"/>
  </landuse>)");
  // Bad land-use attributes do not fail the load, unlike unreadable values in the settings
  // elements, which do.
  ASSERT_TRUE(Load(path));
  const auto defaults = LandUseTableSet::DefaultLandUseRows();
  const auto& rows = S().landUse.landuse.rows;
  // Index 17 must not make the table grow.
  ASSERT_EQ(rows.size(), 17u);
  EXPECT_EQ(rows[0], defaults[0]);  // every value out of range
  // Effective time takes 1e300, and the written false replaces this row's default soil flag of
  // true.
  EXPECT_EQ(rows[1], (LandUseRow{0.001, 0.9, 10000, 1e300, 1000, 10, false}));  // every bound inclusive
  // The nan and the overflowing 1e999 are refused, so roughness stays 0.025 and coverage 0. The
  // spaces around 7 are ignored, and an abstraction of 0 is a real value that replaces the default
  // 6.
  EXPECT_EQ(rows[3], (LandUseRow{0.025, 0, 7, 0, 0, 1, false}));
  // The first element sets roughness 10, sewage 0 and channel roughness 0.001. The second gives
  // only roughness, so it changes that to 0.3 and leaves the rest.
  EXPECT_EQ(rows[4], (LandUseRow{0.3, 0, 0, 0, 6, 0.001, false}));  // the later element overlays the earlier
  for (size_t i = 5; i < 17; ++i) EXPECT_EQ(rows[i], defaults[i]) << i;
}

// Indexes run from 0 to 39 over a table of 17 rows, so the loader gets 2500 elements for each
// index and must skip those from 17 up. What is checked at the end is that the last element for a
// row wins.
TEST_F(SettingsFile, ManyLandUseElementsStayFast) {
  std::string body = "<landuse>";
  for (int i = 0; i < 100000; ++i)
    body += "<landuse index=\"" + std::to_string(i % 40) + "\" roughness=\"0." + std::to_string(i % 9 + 1) + "\"/>";
  body += "</landuse>";
  const std::string path = WriteSettings("many.xml", body);
  ASSERT_TRUE(Load(path));
  // The last element for index 16 is i = 99976: roughness 0.(99976 % 9 + 1).
  EXPECT_DOUBLE_EQ(S().landUse.landuse.rows[16].roughness, 0.1 * (99976 % 9 + 1));
}

TEST_F(SettingsFile, CornersNeedAllSixNumbers) {
  struct Row {
    const char* text;
    bool read;
    uint32_t lat, lon;
  };
  // Degrees, minutes and seconds become one number of arc seconds: 1/2/3 is 3600 + 120 + 3 = 3723,
  // and 4/5/6 is 14400 + 300 + 6 = 14706. Leading blanks, a tab between the halves and text after
  // the sixth number are accepted. Fewer than six numbers, a negative one or a total too large for
  // the field are not.
  const Row rows[] = {
      {"35/30/15 139/20/45", true, 35 * 3600 + 30 * 60 + 15, 139 * 3600 + 20 * 60 + 45},
      {"35/30/15139/20/45", false, 0, 0},  // the first seconds run into the second degrees
      {"  1/2/3\t4/5/6 trailing", true, 3723, 14706},
      {"35/30/15 139/20", false, 0, 0},
      {"35/30 139/20/45", false, 0, 0},
      {"-1/0/0 139/0/0", false, 0, 0},
      {"4294967295/0/0 1/0/0", false, 0, 0},  // beyond 32 bits of arc seconds
      {"", false, 0, 0},
  };
  for (const Row& row : rows) {
    // The pair starts at zero for each row, and the refused rows expect zeros, so a half-read
    // corner must not leave its latitude behind.
    uint32_t corner[2] = {0, 0};
    EXPECT_EQ(ParseCorner(W(row.text).GetString(), corner), row.read) << row.text;
    EXPECT_EQ(corner[0], row.lat) << row.text;
    EXPECT_EQ(corner[1], row.lon) << row.text;
  }
  // In a file, a corner short of a number stops the run; a whole one reads.
  EXPECT_FALSE(Load(WriteSettings("corner.xml", "<ombrix><sw>35/30/15 139/20</sw><ne>36/0/0 140/0/0</ne></ombrix>")));
  // The message carries the file name, the element path and the whole text as given, not just the
  // part that failed to read.
  EXPECT_NE(Log().find("corner.xml: <ombrix><sw> \"35/30/15 139/20\" is not a value this setting can hold."),
            std::string::npos)
      << Log();
  // One corner without the other still loads, since whether the area is usable is decided later,
  // in the resolution.
  ASSERT_TRUE(Load(WriteSettings("corner2.xml", "<ombrix><ne>36/0/0 140/0/0</ne></ombrix>"))) << Log();
  EXPECT_EQ(S().ne[0], 36u * 3600);
}

// A value given that does not read stops the run, each named with its
// file and element; a blank one is as if not given.
TEST_F(SettingsFile, UnreadableValuesStopTheRunNamingEach) {
  // Each value fails in its own way. 10O ends in a letter, -5 and -1 are negative for unsigned
  // fields, 3.5 is no whole number, 99999999999 is too large for its field, and 4294967296 is one
  // more than 32 bits hold. 1e999 and 1e400 are beyond a double, nan and inf are not accepted as
  // resolutions, and yes is not accepted as a truth value.
  const std::string path = WriteSettings("bad-values.xml", R"(<settings>
    <logInterval>ten</logInterval><calcTime>-5</calcTime><meshSize>10O</meshSize>
    <terrainResolX>nan</terrainResolX><terrainResolY>inf</terrainResolY><extraPrecip>1e999</extraPrecip>
    <calcLimitMinutes>99999999999</calcLimitMinutes><appLogPurgeDays>3.5</appLogPurgeDays>
    <calcInitialState>perhaps</calcInitialState><extraHours></extraHours>
  </settings>
  <ombrix><nHours>-1</nHours><forecastHours>4294967296</forecastHours><referenceTime>2026/07/15</referenceTime>
    <watershedDelineation>yes</watershedDelineation></ombrix>
  <threeLayerParam><layer1Depth>deep</layer1Depth><layer3Ebot>1e400</layer3Ebot></threeLayerParam>)");
  // A single load must report all of them. The loader may not stop at the first bad value, or the
  // later messages below would be absent.
  EXPECT_FALSE(Load(path));
  for (const char* said :
       {"<settings><logInterval> \"ten\"", "<settings><calcTime> \"-5\"", "<settings><meshSize> \"10O\"",
        "<settings><terrainResolX> \"nan\"", "<settings><terrainResolY> \"inf\"",
        "<settings><extraPrecip> \"1e999\"", "<settings><calcLimitMinutes> \"99999999999\"",
        "<settings><appLogPurgeDays> \"3.5\"", "<settings><calcInitialState> \"perhaps\"",
        "<ombrix><nHours> \"-1\"", "<ombrix><forecastHours> \"4294967296\"",
        "<ombrix><referenceTime> \"2026/07/15\"", "<ombrix><watershedDelineation> \"yes\"",
        "<threeLayerParam><layer1Depth> \"deep\"", "<threeLayerParam><layer3Ebot> \"1e400\""}) {
    EXPECT_NE(Log().find(std::string("bad-values.xml: ") + said + " is not a value this setting can hold."),
              std::string::npos)
        << said << "\n"
        << Log();
  }
  // The empty extraHours element stands among the bad values, and must not be named with them.
  EXPECT_EQ(Log().find("<extraHours>"), std::string::npos) << Log();
  // Values that read, and blank ones, load.
  EXPECT_TRUE(Load(WriteSettings("good-values.xml",
                                 "<settings><meshSize> 100 </meshSize><calcInitialState>True</calcInitialState>"
                                 "<extraHours> </extraHours></settings>")))
      << Log();
  // Blanks around a number are dropped before it is read.
  EXPECT_EQ(S().meshSize, 100.0f);
}

// A name or path longer than the system takes is refused before it is
// used, quoted cut short: a megabyte of it is not printed, and the longest
// name and a long path of short names still load.
TEST_F(SettingsFile, NamesLongerThanTheSystemTakesAreRefusedCutShort) {
  struct Row {
    const char* key;
    std::string value;
    const char* said;  // after the key, or "" for a value that loads
  };
  // Sixteen folders of a slash and 250 letters make 16 * 251 = 4016 bytes. Each name is under the
  // 255-byte limit, so only the total length can be at fault.
  std::string folders;
  for (int k = 0; k < 16; ++k) folders += "/" + std::string(250, 'f');
  // The limits count UTF-8 bytes, not characters: one three-byte letter and 253 others are 254
  // characters but 256 bytes, one too many. The long folder is 4016 + 101 = 4117 bytes, over 4095,
  // while its first 4000 bytes load. The expected text is split before ccc because c is a
  // hexadecimal digit and would otherwise be read as part of the \x82 escape.
  const Row rows[] = {
      {"simLogFileName", std::string(1 << 20, 'A'), "\"AAAA"},
      {"simLogFileName", std::string(256, 'B'), "\"BBBB"},
      {"simLogFolder", folders + "/" + std::string(100, 'g'), "\"/fff"},
      {"appLogFileName", "\xe3\x81\x82" + std::string(253, 'c'), "\"\xe3\x81\x82" "ccc"},
      {"simLogFileName", std::string(255, 'D'), ""},
      {"simLogFolder", folders.substr(0, 4000), ""},
  };
  for (const Row& row : rows) {
    // The trace gives the length instead of the value, which may be a megabyte.
    SCOPED_TRACE(std::string(row.key) + " of " + std::to_string(row.value.size()) + " bytes");
    // The log keeps growing through the loop, so only the text after this point belongs to the
    // current row.
    const size_t before = Log().size();
    const std::string path = WriteSettings("long.xml", std::string("<settings><") + row.key + ">" + row.value + "</" +
                                                           row.key + "></settings>");
    // An empty expected text marks a value that has to load, so the negated first character is the
    // expected result.
    EXPECT_EQ(Load(path), !*row.said) << Log();
    if (!*row.said) continue;
    const std::string log = Log().substr(before);
    EXPECT_NE(log.find(std::string("long.xml: <settings><") + row.key + "> " + row.said), std::string::npos) << log;
    EXPECT_NE(log.find("is longer than the system takes for a name (255 bytes) or a path (4095 bytes)."),
              std::string::npos)
        << log;
    // Together with the quoted start found above, this bound shows the value was cut: the first
    // row's value alone is 1048576 bytes.
    EXPECT_LT(log.size(), 4096u);
  }
}

// Elements the program does not know are named with the file, once each, and
// leave the values they meant to set alone; a file of known keys only says
// nothing of the kind.
TEST_F(SettingsFile, UnknownElementsAreNamedWithTheFile) {
  // There are unknown names at three depths: inside a section, as a section, and inside the
  // land-use list. The misspelt section holds a correctly spelt meshSize, which must not be
  // applied from there.
  const std::string path = WriteSettings("misspelt.xml", R"(<settings>
    <meshSze>50</meshSze><calcTme>3600</calcTme><calcTime>600</calcTime>
  </settings>
  <ombrix><nHour>3</nHour></ombrix>
  <setings><meshSize>20</meshSize></setings>
  <landuse><landuse index="1" roughness="0.05"/><landus index="2"/></landuse>)");
  // Unknown elements are only reported; the load still succeeds.
  ASSERT_TRUE(Load(path));
  const CVelCalcSettings defaults;
  // Had the 20 under the misspelt section been taken, this would differ from the default of 50.
  EXPECT_EQ(S().meshSize, defaults.meshSize);
  EXPECT_EQ(S().calcTime, 600u);
  for (const char* said : {"<settings><meshSze>", "<settings><calcTme>", "<ombrix><nHour>", "<setings>",
                           "<landuse><landus>"}) {
    const std::string line = std::string("misspelt.xml: ") + said + " is an element this program does not know";
    const size_t at = Log().find(line);
    EXPECT_NE(at, std::string::npos) << said << "\n" << Log();
    // The second search starts one past the first hit. If there was no first hit, npos + 1 wraps
    // to 0 and the search again finds nothing, so a missing line is reported once, as missing.
    EXPECT_EQ(Log().find(line, at + 1), std::string::npos) << said << " said twice\n" << Log();
  }
  EXPECT_EQ(Log().find("<calcTime> is"), std::string::npos) << Log();
  // The earlier complaints are still in the log, so the search after the clean fixture has to
  // start from here.
  const size_t said = Log().size();
  ASSERT_TRUE(Load(Fixture("every_key.xml")));
  EXPECT_EQ(Log().find("does not know", said), std::string::npos) << Log();
}

TEST_F(SettingsFile, FilesThatAreNotSettingsFiles) {
  struct Row {
    const char* name;
    std::string content;
    const char* expect_in_log;
  };
  // The binary row gives its length of 5 because the content begins with a zero byte, at which a
  // plain C string would end.
  const Row rows[] = {
      {"not-xml.xml", "this is not XML\n", "not-xml.xml"},
      {"truncated.xml", "<?xml version=\"1.0\"?>\n<TidewellSettings>\n  <settings>\n", "truncated.xml"},
      {"other-root.xml", "<?xml version=\"1.0\"?>\n<configuration><settings/></configuration>\n", "other-root.xml"},
      {"empty.xml", "", "empty.xml"},
      {"binary.xml", std::string("\x00\xff\xfe<\x01", 5), "binary.xml"},
  };
  for (const Row& row : rows) {
    TheCalcApp().ResetForTest();
    // The content is written as it is. WriteSettings would wrap it in a proper root element and
    // demand well-formed XML.
    const std::string path = scratch.write(row.name, row.content);
    EXPECT_FALSE(Load(path)) << row.name;
    EXPECT_NE(Log().find(row.expect_in_log), std::string::npos) << row.name << "\n" << Log();
  }
  // A parse error names the line and the column.
  TheCalcApp().ResetForTest();
  // The mismatched closing tag is on the third line, so the log must contain 3 between colons.
  const std::string path = scratch.write("line3.xml", "<?xml version=\"1.0\"?>\n<TidewellSettings>\n  <a></b>\n");
  EXPECT_FALSE(Load(path));
  EXPECT_NE(Log().find(": 3: "), std::string::npos) << Log();
  // A file that does not exist fails like an unreadable one, with its name in the log.
  EXPECT_FALSE(Load(scratch.path("missing.xml")));
  EXPECT_NE(Log().find("missing.xml"), std::string::npos) << Log();
}

}  // namespace settings_file_test
