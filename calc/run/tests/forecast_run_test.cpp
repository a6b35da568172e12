// A forecast run of hydrorun as a whole: rainfall product tiles of the hour
// before 09:00 in Tokyo and the archive of the hour after it, a project of
// three small diffusional rivers (two in a steady state, one whose toe
// rises), and the alert log, exchange files, rainfall grid file and radar
// mesh files the run leaves, compared byte for byte with the files of
// data/forecast_run/golden (derived by hand, see README.md there).
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "calc/run/tests/example_run.h"
#include "calc/run/tests/log_oracle.h"
#include "calc/run/tests/product_fixture.h"
#include "calc/run/tests/run_fixture.h"

namespace forecast_run_test {

using namespace calc_test;

namespace {

const std::string kData = std::string(KELO_TEST_DATA_DIR) + "/forecast_run";

// Runs hydrorun on the settings file in Tokyo's time zone.
int RunForecast(const ScratchFolder& scratch, const std::string& settings) {
  return RunHydrorun(scratch, {"-c", settings, "--terrain-cache-folder=" + scratch.path("out")}, {},
                     {"TZ=Asia/Tokyo"});
}

// Settings of a run from 08:00 to 09:30 in Tokyo (reference time 09:00) with
// an output every 10 minutes; the crop is one product cell, in tile (4, 4).
std::string Settings(const ScratchFolder& s) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<TidewellSettings>
  <settings>
    <dataSet>)" + std::string(KELO_TEST_DATA_DIR) +
         R"(/../../../../examples/olinda/data/dataset.ini</dataSet>
    <projectFileName>)" + s.path("project.xml") + R"(</projectFileName>
    <simLogFileName>forecast</simLogFileName>
    <simLogFolder>)" + s.path("out") + R"(</simLogFolder>
    <appLogFolder>)" + s.path("logs") + R"(</appLogFolder>
    <workDataFolder>)" + s.path("work") + R"(</workDataFolder>
    <alertFileName>)" + s.path("alerts/alert.csv") + R"(</alertFileName>
    <ravlonFolder>)" + s.path("exchange") + R"(</ravlonFolder>
    <logInterval>600</logInterval>
    <calcTime>5400</calcTime>
    <meshSize>100</meshSize>
    <terrainResolX>100</terrainResolX>
    <terrainResolY>100</terrainResolY>
  </settings>
  <ombrix>
    <ombrixFolder>)" + s.path("products") + R"(</ombrixFolder>
    <radarFolder>)" + s.path("radar") + R"(</radarFolder>
    <referenceTime>202407010900</referenceTime>
    <nHours>1</nHours>
    <forecastHours>1</forecastHours>
    <sw>35/6/0 139/6/0</sw>
    <ne>35/6/30 139/6/45</ne>
    <watershedDelineation>false</watershedDelineation>
  </ombrix>
</TidewellSettings>
)";
}

// Analyses of 23:00 to 00:00 UTC at 10 mm/h (index 24) and the forecasts of
// the archive of 00:00 UTC at 16 mm/h (index 30).
std::string ProductCommands(const ScratchFolder& s) {
  std::string commands;
  for (const char* stamp : {"20240630230000", "20240630231000", "20240630232000", "20240630233000",
                            "20240630234000", "20240630235000", "20240701000000"})
    commands += "flat " + s.path("products/121192-000404-0000-") + stamp + ".png 24\n";
  for (const char* offset : {"0010", "0020", "0030", "0040", "0050", "0060"}) {
    const std::string png = s.path(std::string("fc") + offset + ".png");
    commands += "flat " + png + " 30\n";
    commands += "zip " + s.path("products/521192-000404-0000-20240701000000.zip") + " 121192-000404-" + offset +
                "-20240701000000.png " + png + "\n";
  }
  return commands;
}

std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    names.push_back(std::filesystem::relative(e.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ForecastRun, EveryOutputFileEqualsItsGoldenFile) {
  ScratchFolder scratch;
  std::filesystem::create_directories(scratch.path("products"));
  ASSERT_TRUE(product_test::MakeFixtures(scratch.root(), ProductCommands(scratch)));
  std::filesystem::copy_file(kData + "/project.xml", scratch.path("project.xml"));
  const std::string settings = scratch.write("settings.xml", Settings(scratch));

  const int code = RunForecast(scratch, settings);
  const std::string log = ReadFile(scratch.path("logs/hydrorun.log"));
  ASSERT_EQ(code, 0) << log << ReadFile(scratch.path("console.txt"));
  EXPECT_EQ(log.find("Error:"), std::string::npos) << log;

  // The run went from 08:00 to 09:30 in Tokyo: ten blocks, six before the
  // reference time, and each block carries the three rivers.
  const OracleResult set = RunLogSetOracle(scratch.path("out/forecast"), false, "rivers");
  ASSERT_EQ(set.status, 0);
  ASSERT_EQ(set["blocks.size"], "10");
  EXPECT_EQ(set["blocks.0.simTime"], std::to_string(Kelo::systime::unix_epoch + 1719788400000LL));
  EXPECT_EQ(set["blocks.9.riverSteps"], "3");

  const std::string golden = kData + "/golden/";
  EXPECT_EQ(ReadFile(scratch.path("alerts/alert.csv")), ReadFile(golden + "alert.csv"));
  EXPECT_EQ(Listing(scratch.path("alerts")), std::vector<std::string>{"alert.csv"});

  const std::map<std::string, std::string> gauges = {
      {"川A_g1", "wet"}, {"川A_g2", "wet"}, {"川A_g3", "wet"}, {"川B_g4", "dry"}};
  std::vector<std::string> want = {"common.dat"};
  for (const auto& [folder, kind] : gauges) {
    SCOPED_TRACE(folder);
    for (const char* file : {"River_M.wsf", "River_P.wsf"}) {
      EXPECT_EQ(ReadFile(scratch.path("exchange/" + folder + "/" + file)), ReadFile(golden + kind + "_" + file))
          << file;
      want.push_back(folder + "/" + file);
    }
    want.push_back(folder);
  }
  std::sort(want.begin(), want.end());
  EXPECT_EQ(Listing(scratch.path("exchange")), want);
  EXPECT_EQ(ReadFile(scratch.path("exchange/common.dat")), ReadFile(golden + "common.dat"));

  // The forecast inputs: one rainfall grid file named by a GUID, and the
  // radar mesh files of the frames of the reference time.
  const std::vector<std::string> work = Listing(scratch.path("work"));
  ASSERT_EQ(work.size(), 1u);
  EXPECT_EQ(ReadFile(scratch.path("work/" + work[0])), ReadFile(golden + "rainfall_grid.bin"));
  std::vector<std::string> radar = {"jma", "jma/ObsrvtnTime", "jma/ObsrvtnTime/20240701",
                                    "jma/ObsrvtnTime/20240701/0900.bin", "kasen", "kasen/Analysis",
                                    "kasen/Analysis/20240701", "kasen/Analysis/20240701/0900"};
  EXPECT_EQ(ReadFile(scratch.path("radar/jma/ObsrvtnTime/20240701/0900.bin")), ReadFile(golden + "radar_0900.bin"));
  for (const char* name : {"ma010.bin", "ma020.bin", "ma030.bin", "ma040.bin", "ma050.bin", "ma060.bin"}) {
    EXPECT_EQ(ReadFile(scratch.path("radar/kasen/Analysis/20240701/0900/") + name),
              ReadFile(golden + "radar_" + name))
        << name;
    radar.push_back(std::string("kasen/Analysis/20240701/0900/") + name);
  }
  std::sort(radar.begin(), radar.end());
  EXPECT_EQ(Listing(scratch.path("radar")), radar);
}

}  // namespace

}  // namespace forecast_run_test
