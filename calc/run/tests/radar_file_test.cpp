// Radar mesh files: cell bytes, runs of wet squares and their heads (checked
// against the standard grid-square codes worked out from latitude and
// longitude in degrees), the header with Tokyo's local time as `date` gives
// it, and the files' names, writing and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "calc/run/inputs/radar_file.h"
#include "calc/run/services/calc_settings.h"
#include "calc/run/tests/cache_fixture.h"
#include "calc/run/tests/product_fixture.h"
#include "calc/run/tests/run_fixture.h"

namespace radar_file_test {

namespace {

using calc_test::N;
using calc_test::ReadFile;
using calc_test::W;

constexpr uint32_t Dms(int d, int m = 0, int s = 0) { return uint32_t(d * 3600 + m * 60 + s); }

// The second-level grid-square code of the square whose south-west corner is
// (lat, lon) in seconds of arc: first-level latitude code, longitude code,
// then the second-level row and column digits.
struct SquareCode {
  int p, u, q, v;
};
SquareCode CodeOf(int64_t lat, int64_t lon) {
  const double latDeg = double(lat) / 3600.0 + 1e-9, lonDeg = double(lon) / 3600.0 + 1e-9;
  const int p = int(std::floor(latDeg * 60.0 / 40.0));
  const int u = int(std::floor(lonDeg)) - 100;
  const int q = int(std::floor((latDeg * 60.0 - p * 40.0) / 5.0));
  const int v = int(std::floor((lonDeg - std::floor(lonDeg)) * 60.0 / 7.5));
  return {p, u, q, v};
}

Ombrix::Frame FrameOver(const Ombrix::Crop& crop, float value, int32_t offset = 0, int64_t base = 0) {
  Ombrix::Frame f;
  f.baseTime = base;
  f.offset = offset;
  f.values.assign(size_t(crop.Rows()) * size_t(crop.Columns()), value);
  return f;
}

uint32_t BigEndian(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int k = 0; k < bytes; ++k) v = v << 8 | b[at + size_t(k)];
  return v;
}

TEST(RadarFile, CellBytes) {
  const std::pair<float, int> rows[] = {{-0.1f, 251}, {0.0f, 0},     {0.05f, 0},    {1.9f, 19},    {1.95f, 19},
                                        {2.0f, 20},   {4.99f, 31},   {5.0f, 32},    {9.99f, 41},   {10.0f, 42},
                                        {179.9f, 211}, {180.0f, 212}, {255.9f, 249}, {256.0f, 250}, {300.0f, 250},
                                        {NAN, 251}};
  for (auto [x, byte] : rows) EXPECT_EQ(int(Radar::CellByte(x)), byte) << x;
}

TEST(RadarFile, RunHeadsAreTheStandardGridSquareCodes) {
  uint8_t head[4];
  // 35 20' N, 139 07' 30" E: first-level 5339, second-level 0 1.
  Radar::RunHead({Dms(35, 20), Dms(139, 7, 30), 3}, head);
  EXPECT_EQ(head[0], 53);
  EXPECT_EQ(head[1], 39);
  EXPECT_EQ(head[2], 0x01);
  EXPECT_EQ(head[3], 3);

  // Every run of a frame wet in every other square, over a range that
  // crosses first-level squares.
  const uint32_t sw[2] = {Dms(35, 33), Dms(138, 50)}, ne[2] = {Dms(36, 17), Dms(139, 25)};
  const Ombrix::Crop crop = Ombrix::CropOf(sw, ne);
  Ombrix::Frame frame = FrameOver(crop, 0.0f);
  for (int32_t r = 0; r < crop.Rows(); ++r)
    for (int32_t c = 0; c < crop.Columns(); ++c)
      if (((crop.firstRow + r) / 10 + (crop.firstColumn + c) / 10) % 2 == 0)
        frame.values[size_t(r * crop.Columns() + c)] = 3.0f;
  const std::vector<Radar::Run> runs = Radar::RunsOf(frame, crop);
  ASSERT_GT(runs.size(), 20u);
  for (const Radar::Run& run : runs) {
    Radar::RunHead(run, head);
    const SquareCode code = CodeOf(run.lat, run.lon);
    EXPECT_EQ(head[0], code.p);
    EXPECT_EQ(head[1], code.u);
    EXPECT_EQ(head[2], code.q << 4 | code.v) << run.lat << " " << run.lon;
    EXPECT_EQ(head[3], 1);
  }
}

TEST(RadarFile, RunsStopAtDrySquaresAndAfter161Squares) {
  // One square row across the whole product grid: 240 squares.
  const uint32_t sw[2] = {Dms(35), Dms(120)}, ne[2] = {Dms(35, 5), Dms(150)};
  const Ombrix::Crop crop = Ombrix::CropOf(sw, ne);
  ASSERT_EQ(crop.Rows(), 10);
  ASSERT_EQ(crop.Columns(), 2400);
  Ombrix::Frame frame = FrameOver(crop, 1.0f);
  std::vector<Radar::Run> runs = Radar::RunsOf(frame, crop);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].squares, 161);
  EXPECT_EQ(runs[1].squares, 79);
  EXPECT_EQ(runs[1].lon, runs[0].lon + 161 * 450);

  // Squares 2, 5 and 7 dry but for one wet cell in square 7, which makes it
  // wet: runs of 2, 2, then 161 and the rest.
  for (int32_t c = 0; c < 2400; ++c)
    for (int32_t r = 0; r < 10; ++r) {
      const int32_t square = c / 10;
      frame.values[size_t(r * 2400 + c)] = square == 2 || square == 5 ? 0.0f : square == 7 ? 0.0f : 2.0f;
    }
  frame.values[size_t(9 * 2400 + 79)] = 0.1f;
  runs = Radar::RunsOf(frame, crop);
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].squares, 2);
  EXPECT_EQ(runs[1].squares, 2);
  EXPECT_EQ(runs[1].lon, 432000 + 3 * 450);
  EXPECT_EQ(runs[2].squares, 161);
  EXPECT_EQ(runs[2].lon, 432000 + 6 * 450);
  EXPECT_EQ(runs[3].squares, 240 - 6 - 161);
}

class RadarFiles : public calc_test::ShellTest {
 protected:
  product_test::TokyoTime tokyo;
};

TEST_F(RadarFiles, HeaderCellsAndNamesOfTheReferenceTimeFrames) {
  // A crop that starts inside its squares: 35 01' 30" N, 139 00' 45" E, 7 x 9 cells.
  CVelCalcSettings settings;
  settings.sw[0] = Dms(35, 1, 30), settings.sw[1] = Dms(139, 0, 45);
  settings.ne[0] = Dms(35, 1, 30) + 7 * 30, settings.ne[1] = Dms(139, 0, 45) + 9 * 45;
  OmbrixProductReader reader(settings);
  const Ombrix::Crop& crop = reader.Crop();
  ASSERT_EQ(crop.Rows(), 7);
  ASSERT_EQ(crop.Columns(), 9);
  const int64_t reference = Kelo::systime(2026, 7, 14, 15, 30, 0, 0, Kelo::milliseconds(0));  // 15 July 00:30 JST
  Ombrix::Frame analysis = FrameOver(crop, 0.0f, 0, reference);
  for (size_t k = 0; k < analysis.values.size(); ++k) analysis.values[k] = float(k) * 0.5f;
  reader.Frames().push_back(FrameOver(crop, 5.0f, 0, reference - 600000));  // not the reference time
  reader.Frames().push_back(analysis);
  reader.Frames().push_back(FrameOver(crop, 0.0f, 10, reference));  // dry: no file
  reader.Frames().push_back(FrameOver(crop, 12.5f, 30, reference));

  const std::string folder = scratch.path("radar") + "/";
  WriteRadarFiles(reader, Kelo::pathname(W(folder)), reference);
  const std::string day = product_test::TokyoTime::Date(reference, "%Y%m%d");
  const std::string hm = product_test::TokyoTime::Date(reference, "%H%M");
  ASSERT_EQ(day + hm, "202607150030");
  const std::string obsPath = folder + "jma/ObsrvtnTime/" + day + "/" + hm + ".bin";
  const std::string fcPath = folder + "kasen/Analysis/" + day + "/" + hm + "/ma030.bin";
  ASSERT_TRUE(std::filesystem::exists(obsPath)) << Log();
  ASSERT_TRUE(std::filesystem::exists(fcPath)) << Log();
  EXPECT_FALSE(std::filesystem::exists(folder + "kasen/Analysis/" + day + "/" + hm + "/ma010.bin"));
  size_t files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) files += e.is_regular_file();
  EXPECT_EQ(files, 2u);
  EXPECT_NE(Log().find(N(VelMessageText(VelMsg::savingRadarPrecipData, W(folder).GetString()))), std::string::npos);

  const std::string text = ReadFile(obsPath);
  const std::vector<uint8_t> obs(text.begin(), text.end());
  // One square, 35 00' N 139 00' E: the crop ends on its east edge and
  // inside its north row of cells.
  ASSERT_EQ(obs.size(), size_t(65 + 4 * 1 + 100 * 1)) << "one run of one square";
  EXPECT_EQ(obs[0], 0xFD);
  EXPECT_EQ(obs[1], 0x63);
  EXPECT_EQ(std::vector<uint8_t>(obs.begin() + 2, obs.begin() + 8), (std::vector<uint8_t>{0x91, 0x01, 0, 0, 1, 4}));
  EXPECT_EQ(std::string(obs.begin() + 8, obs.begin() + 24), product_test::TokyoTime::Date(reference, "%Y.%m.%d.%H.%M"));
  for (size_t k = 24; k < 34; ++k) EXPECT_EQ(obs[k], 0) << k;
  EXPECT_EQ(BigEndian(obs, 34, 2), 1u);
  EXPECT_EQ(BigEndian(obs, 36, 4), obs.size());
  for (size_t k = 40; k < 64; ++k) EXPECT_EQ(obs[k], 0) << k;
  EXPECT_EQ(std::vector<uint8_t>(obs.begin() + 64, obs.begin() + 68), (std::vector<uint8_t>{52, 39, 0x40, 1}));
  // Cell rows from the north: square cell (r, c) is crop row 9 - r - 3, column c - 1.
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 10; ++c) {
      const int row = 9 - r - 3, col = c - 1;
      const bool inside = row >= 0 && row < 7 && col >= 0 && col < 9;
      const int expected = inside ? Radar::CellByte(analysis.values[size_t(row * 9 + col)]) : 251;
      EXPECT_EQ(obs[size_t(68 + r * 10 + c)], expected) << r << "," << c;
    }
  EXPECT_EQ(obs.back(), 254);

  const std::string fc = ReadFile(fcPath);
  ASSERT_GT(fc.size(), 8u);
  EXPECT_EQ(uint8_t(fc[2]), 0xDD);
  EXPECT_EQ(uint8_t(fc[3]), 0x01);
  EXPECT_EQ(uint8_t(fc[4]), 0x00);
  EXPECT_EQ(uint8_t(fc[5]), 0x30);
}

TEST_F(RadarFiles, FailuresAreLoggedAndLeaveNoFile) {
  const uint32_t sw[2] = {Dms(35), Dms(139)}, ne[2] = {Dms(36), Dms(140)};
  const Ombrix::Crop crop = Ombrix::CropOf(sw, ne);
  const Ombrix::Frame frame = FrameOver(crop, 20.0f, 20, 0);

  // A file where the folder should be.
  scratch.write("blocked", "x");
  const Kelo::pathname inFile(W(scratch.path("blocked") + "/sub/ma020.bin"));
  EXPECT_FALSE(WriteRadarFile(frame, crop, inFile));
  EXPECT_NE(Log().find(N(VelMessageText(VelMsg::createOutputFolderFailed, W(scratch.path("blocked") + "/sub").GetString()))),
            std::string::npos)
      << Log();

  // A write that fails part way: message 70, and the earlier file stays.
  const std::string target = scratch.write("out/ma020.bin", "earlier");
  {
    cache_test::FileSizeLimit limit(4096);
    EXPECT_FALSE(WriteRadarFile(frame, crop, Kelo::pathname(W(target))));
  }
  EXPECT_NE(Log().find(N(VelMessageText(VelMsg::saveRadarPrecipFileFailed, W(target).GetString()))), std::string::npos)
      << Log();
  EXPECT_EQ(ReadFile(target), "earlier");
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(scratch.path("out"))) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);

  // Then a good write replaces it.
  EXPECT_TRUE(WriteRadarFile(frame, crop, Kelo::pathname(W(target))));
  EXPECT_GT(ReadFile(target).size(), 4096u);
}

}  // namespace

}  // namespace radar_file_test
