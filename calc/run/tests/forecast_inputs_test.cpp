// The forecast inputs of a run: analysis tiles and forecast archives made by
// Pillow read into a rainfall grid file that the rainfall condition reads
// back, the reading schedule, the new rainfall condition, and the failures.
#include <gtest/gtest.h>

#include <cstring>
#include <numbers>
#include <filesystem>
#include <regex>
#include <vector>

#include "calc/conditions/condition_folder.h"
#include "calc/conditions/project.h"
#include "calc/conditions/rainfall.h"
#include "calc/conditions/rainfall_grid_file.h"
#include "calc/run/inputs/forecast_inputs.h"
#include "calc/run/inputs/run_forecast_loader.h"
#include "calc/run/services/calc_settings.h"
#include "calc/run/tests/cache_fixture.h"
#include "calc/run/tests/product_fixture.h"
#include "calc/run/tests/run_fixture.h"
#include "kernel/dom/dom.h"
#include "kernel/xml/xml_document.h"

namespace forecast_inputs_test {

namespace {

using calc_test::N;
using calc_test::ReadFile;
using calc_test::W;
using product_test::MakeFixtures;
using product_test::TileIndex;

// Turns degrees, minutes and seconds into arc seconds, the unit of the range settings: 35 degrees
// is 126000 and 139 degrees 15 minutes is 501300.
constexpr uint32_t Dms(int d, int m = 0, int s = 0) { return uint32_t(d * 3600 + m * 60 + s); }
constexpr int64_t kMinute = 60000;

// Makes a plain manager for every folder row, which leaves the project without a CVelRainfallMgr
// to find.
std::unique_ptr<CVelConditionMgr> MakePlainMgr(const CVelFolderRow& row, CVelProject* project) {
  return std::make_unique<CVelPlainConditionMgr>(row.folderElement, project);
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Holds the settings of a run over a small range and builds the product file names the loader will
// look for, so each test decides which times exist by creating only those files.
class ForecastInputs : public calc_test::ShellTest {
 protected:
  // Log messages show local time while product names carry UTC, so the nine hours between them
  // keep a mix-up of the two from passing unnoticed.
  product_test::TokyoTime tokyo;
  CVelCalcSettings settings;
  // 15 July 2026 09:30 in Tokyo, 00:30 UTC.
  const int64_t reference = Kelo::systime(2026, 7, 15, 0, 30, 0, 0, Kelo::milliseconds(0));

  void SetUp() override {
    calc_test::ShellTest::SetUp();
    settings.ombrixFolder = Kelo::pathname(W(scratch.path("products") + "/"));
    settings.workDataFolder = Kelo::pathname(W(scratch.path("work/data")));
    settings.referenceTime = Kelo::systime(reference);
    settings.nHours = 1;
    settings.forecastHours = 1;
    // Tile (3, 3) only: 20 x 20 cells from row 1800, column 1520.
    settings.sw[0] = Dms(35), settings.sw[1] = Dms(139);
    settings.ne[0] = Dms(35, 10), settings.ne[1] = Dms(139, 15);
    // Only the products folder is made. The work folder is left for the loader to create.
    std::filesystem::create_directories(scratch.path("products"));
  }

  // The stamp is UTC with the seconds fixed at 00, so the reference time gives 20260715003000.
  std::string Stamp(int64_t t) const { return product_test::Capture("date -u -d @" + std::to_string(product_test::UnixSeconds(t)) + " +%Y%m%d%H%M00 | tr -d '\\n'"); }
  std::string Analysis(int64_t t) const { return scratch.path("products/121192-000404-0000-" + Stamp(t) + ".png"); }
  std::string Archive() const { return scratch.path("products/521192-000404-0000-" + Stamp(reference) + ".zip"); }
  std::string Entry(int offset) const {
    char e[8];
    // The offset in minutes is padded to four digits: 10 becomes 0010. The time stamp of an entry
    // stays that of the archive.
    std::snprintf(e, sizeof e, "%04d", offset);
    return "121192-000404-" + std::string(e) + "-" + Stamp(reference) + ".png";
  }
  // The crop's value (mm/h) at crop row r, column c of a tile made with `seed`.
  static float Expected(int r, int c, int seed) {
    const int gridRow = 1800 + r, gridColumn = 1520 + c;
    // Grid rows count up from the south while image rows count down from the top, hence the flip
    // within the tile that starts at 1440 = 3 x 480. Crop cell (0, 0) is therefore pixel x = 80, y
    // = 119.
    const int y = 479 - (gridRow - 1440), x = gridColumn - 1440;
    // The factor is applied in double and the result narrowed to float once, because the test
    // compares the values exactly.
    return float(double(Ombrix::ValueOfIndex(uint8_t(TileIndex(x, y, seed)))) * 0.1);
  }
  std::vector<std::filesystem::path> WorkFiles() const {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::exists(scratch.path("work/data")))
      for (const auto& e : std::filesystem::directory_iterator(scratch.path("work/data"))) files.push_back(e.path());
    return files;
  }
};

TEST_F(ForecastInputs, AnalysesAndForecastsBecomeOneRainfallGridFile) {
  // Analyses at 08:40, 09:00 and 09:30 (three of the seven times); forecasts
  // 10 to 60 minutes in the archive of 09:30, 40 missing.
  const int64_t analyses[] = {reference - 50 * kMinute, reference - 30 * kMinute, reference};
  std::string commands;
  // Every tile gets its own seed, the forecasts 100 plus their offset, so a frame stored under the
  // wrong time shows wrong values.
  for (int k = 0; k < 3; ++k) commands += "tile " + Analysis(analyses[k]) + " P 480 480 " + std::to_string(k) + "\n";
  for (int offset : {10, 20, 30, 50, 60}) {
    const std::string png = scratch.path("fc" + std::to_string(offset) + ".png");
    commands += "tile " + png + " P 480 480 " + std::to_string(100 + offset) + "\n";
    commands += "zip " + Archive() + " " + Entry(offset) + " " + png + "\n";
  }
  ASSERT_TRUE(MakeFixtures(scratch.root(), commands));
  const std::string listing = product_test::Capture("unzip -l '" + Archive() + "'");
  // Checks the archive itself first, so that a fixture that was not built properly is not taken
  // for a loader error.
  for (int offset : {10, 20, 30, 50, 60}) ASSERT_NE(listing.find(Entry(offset)), std::string::npos) << listing;

  CVelProject project(&settings);
  ASSERT_TRUE(LoadForecastInputs(settings, project, settings.workDataFolder)) << Log();
  const std::string log = Log();
  EXPECT_NE(log.find("> reference Time: 2026/07/15 09:30:00"), std::string::npos) << log;
  EXPECT_NE(log.find("> retrieve hours: 1"), std::string::npos);
  EXPECT_NE(log.find("> forecast hours: 1"), std::string::npos);
  EXPECT_NE(log.find("> range: 35/0/0 139/0/0 - 35/10/0 139/15/0"), std::string::npos) << log;
  // Three analyses and five forecasts load. One hour back in steps of ten minutes makes seven
  // analysis times, so four of them fail, and the missing forecast at 40 minutes is reported with
  // its archive and entry names.
  EXPECT_EQ(Count(log, "load "), 8u) << log;
  EXPECT_EQ(Count(log, N(VelMessageText(VelMsg::readFileFailed, u"").Left(20))), 4u) << log;
  EXPECT_NE(log.find(N(VelMessageText(VelMsg::readZipFileFailed, W(Archive()).GetString(), W(Entry(40)).GetString()))),
            std::string::npos)
      << log;

  // One file named by a GUID, read back by the rainfall condition's reader.
  const auto files = WorkFiles();
  // The name is new in each run, so only its form is checked: 4 as the version digit and 8, 9, a
  // or b as the variant digit.
  ASSERT_EQ(files.size(), 1u);
  const std::string name = files[0].filename().string();
  EXPECT_TRUE(std::regex_match(name, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << name;
  Kelo::pathname saved = settings.workDataFolder;
  saved.append_component(W(name).GetString());
  EXPECT_NE(log.find("Save " + saved.native() + ".\n"), std::string::npos) << log;
  const std::string bytes = ReadFile(files[0].string());
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x0C\x99\x2F\x03\0\0\0\0", 8));
  CVelMemorySource source(bytes.data(), bytes.size());
  VelRainfallGrid grid;
  std::vector<int64_t> times;
  VelDataFault fault;
  ASSERT_TRUE(ReadRainfallHeader(source, grid, times, fault)) << fault.Describe();
  EXPECT_EQ(grid.rows, 20);
  EXPECT_EQ(grid.columns, 20);
  ASSERT_EQ(grid.frames, 8);
  // Radians per arc second: pi for 180 x 3600 = 648000 seconds.
  const double k = std::numbers::pi / 648000.0;
  EXPECT_DOUBLE_EQ(grid.minLat, 126000 * k);
  EXPECT_DOUBLE_EQ(grid.minLon, 500400 * k);
  EXPECT_DOUBLE_EQ(grid.maxLat, 126600 * k);
  EXPECT_DOUBLE_EQ(grid.maxLon, 501300 * k);
  // The frames run in time order, analyses before forecasts, and a time that could not be read
  // leaves no frame, so 40 minutes is simply absent.
  EXPECT_EQ(times, (std::vector<int64_t>{analyses[0], analyses[1], analyses[2], reference + 10 * kMinute,
                                         reference + 20 * kMinute, reference + 30 * kMinute, reference + 50 * kMinute,
                                         reference + 60 * kMinute}));
  // Seeds in the order of the frames: the three analyses, then 100 plus each forecast offset.
  const int seeds[] = {0, 1, 2, 110, 120, 130, 150, 160};
  std::vector<float> frame;
  for (int32_t f = 0; f < 8; ++f) {
    ASSERT_TRUE(ReadRainfallFrame(source, grid, f, frame, fault));
    for (int r = 0; r < 20; ++r)
      for (int c = 0; c < 20; ++c)
        if (frame[size_t(r * 20 + c)] != Expected(r, c, seeds[f])) FAIL() << "frame " << f << " cell " << r << "," << c;
  }

  // The new rainfall condition at the end of the rainfall manager.
  auto* manager = project.Folder().FindFirstManager<CVelRainfallMgr>();
  ASSERT_NE(manager, nullptr);
  ASSERT_FALSE(manager->Children().empty());
  auto* rainfall = dynamic_cast<CVelRainfall*>(manager->Children().back());
  ASSERT_NE(rainfall, nullptr);
  EXPECT_EQ(N(rainfall->m_data.value), name);
  EXPECT_EQ(rainfall->m_name.value, VelMessageText(VelMsg::rainfallItemName));
  EXPECT_TRUE(rainfall->m_watershedDelineation.value);
  ASSERT_EQ(rainfall->m_pts.value.size(), 4u);
  // The outline's point 1 is the south-east corner and point 3 the north-west one, in radians like
  // the grid's bounds.
  EXPECT_DOUBLE_EQ(rainfall->m_pts.value[1].lat, 126000 * k);
  EXPECT_DOUBLE_EQ(rainfall->m_pts.value[1].lon, 501300 * k);
  EXPECT_DOUBLE_EQ(rainfall->m_pts.value[3].lat, 126600 * k);
  EXPECT_DOUBLE_EQ(rainfall->m_pts.value[3].lon, 500400 * k);
}

// The schedule has 6 x nHours + 1 analyses, counting both ends, and 6 x forecastHours forecasts: 2
// and 3 hours give 13 and 18. A lack of data is logged but is not a failure, so the load still
// returns true.
TEST_F(ForecastInputs, ReadingScheduleFollowsTheHours) {
  // No tile at all: every time is tried once, and no file is written.
  struct Row {
    uint32_t nHours, forecastHours;
    size_t analyses, forecasts;
  };
  for (const Row& row : {Row{0, 0, 1, 0}, Row{1, 0, 7, 0}, Row{0, 1, 1, 6}, Row{2, 3, 13, 18}}) {
    SCOPED_TRACE(std::to_string(row.nHours) + " " + std::to_string(row.forecastHours));
    // The log keeps growing over the rows, so only the part added by this load is counted.
    const size_t before = Log().size();
    settings.nHours = row.nHours;
    settings.forecastHours = row.forecastHours;
    CVelProject project(&settings);
    ASSERT_TRUE(LoadForecastInputs(settings, project, settings.workDataFolder));
    const std::string log = Log().substr(before);
    // Analysis paths and archive names both contain this offset, while the entries inside an
    // archive carry 0010 and up and are not counted.
    EXPECT_EQ(Count(log, "-0000-"), row.analyses + row.forecasts) << log;  // paths and archives
    EXPECT_EQ(Count(log, ".png."), row.analyses) << log;
    EXPECT_EQ(Count(log, ".zip"), row.forecasts) << log;
    // The earliest time tried lies the full nHours before the reference time.
    EXPECT_NE(log.find(Stamp(reference - int64_t(row.nHours) * 60 * kMinute) + ".png"), std::string::npos);
    EXPECT_NE(log.find(N(VelMessageText(VelMsg::precipDataDoesNotExist))), std::string::npos);
    EXPECT_TRUE(WorkFiles().empty());
  }
}

TEST_F(ForecastInputs, TheProgramsProjectsLoadTheirInputs) {
  ASSERT_TRUE(MakeFixtures(scratch.root(), "flat " + Analysis(reference) + " 30\n"));
  settings.forecastHours = 0;
  CVelProject project(&settings);
  // Load is what calls the loader, so it has to be set before that.
  project.SetForecastLoader(&VelRunForecastLoader());
  const std::string xml = "<Tidewell><conditions><rainfalls><rainfall name=\"own\"/></rainfalls></conditions></Tidewell>";
  Kelo::dom::document doc = Kelo::dom::document::create();
  ASSERT_TRUE(doc.load_memory(xml.data(), xml.size()));
  ASSERT_TRUE(project.Load(doc)) << Log();
  auto* manager = project.Folder().FindFirstManager<CVelRainfallMgr>();
  // The project's own rainfall stays first and the loaded one is added after it.
  ASSERT_EQ(manager->Children().size(), 2u);
  EXPECT_EQ(N(manager->Children().front()->m_name.value), "own");
  EXPECT_EQ(WorkFiles().size(), 1u);
  // The project takes the reference time over from the settings, as its XML gives none.
  EXPECT_EQ(project.m_referenceTime.value, reference);
}

TEST_F(ForecastInputs, ProjectWithoutRainfallManagerFails) {
  // With a tile present there is rainfall to add, so the load gets as far as looking for the
  // rainfall manager.
  ASSERT_TRUE(MakeFixtures(scratch.root(), "flat " + Analysis(reference) + " 30\n"));
  settings.forecastHours = 0;
  CVelProject project(&settings, MakePlainMgr);
  EXPECT_FALSE(LoadForecastInputs(settings, project, settings.workDataFolder));
  EXPECT_NE(Log().find("The project has no rainfall folder"), std::string::npos) << Log();
}

TEST_F(ForecastInputs, GridFileFailuresAreReported) {
  ASSERT_TRUE(MakeFixtures(scratch.root(), "flat " + Analysis(reference) + " 30\n"));
  settings.forecastHours = 0;
  // The output folder cannot be made.
  scratch.write("work/data", "a file");
  {
    CVelProject project(&settings);
    EXPECT_FALSE(LoadForecastInputs(settings, project, settings.workDataFolder));
    EXPECT_NE(Log().find(N(VelMessageText(VelMsg::createOutputFolderFailed, settings.workDataFolder.c_str()))),
              std::string::npos)
        << Log();
  }
  // A write that fails part way leaves no file behind.
  std::filesystem::remove(scratch.path("work/data"));
  std::filesystem::create_directories(scratch.path("work/data"));
  // From 34 degrees to 35 degrees 50 minutes is 6600 arc seconds, 220 rows of 30. The 4400 cells
  // take the grid file past the limit below.
  settings.sw[0] = Dms(34), settings.ne[0] = Dms(35, 50);  // 220 x 20 cells
  {
    cache_test::FileSizeLimit limit(8192);
    CVelProject project(&settings);
    EXPECT_FALSE(LoadForecastInputs(settings, project, settings.workDataFolder));
  }
  // Only the start of the message is compared, since the rest names a file whose GUID the test
  // cannot know.
  EXPECT_NE(Log().find(N(VelMessageText(VelMsg::saveFileFailed, u"").Left(10))), std::string::npos) << Log();
  EXPECT_TRUE(WorkFiles().empty());
}

}  // namespace

}  // namespace forecast_inputs_test
