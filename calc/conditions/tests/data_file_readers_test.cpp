// The binary readers of mesh data, rainfall grid and surge data files, over
// files written by the independent writer (data_files.py): fields, frames,
// every cut length and the bad counts.
#include <gtest/gtest.h>

#include <limits>

#include "calc/conditions/byte_source.h"
#include "calc/conditions/mesh_data_file.h"
#include "calc/conditions/rainfall_grid_file.h"
#include "calc/conditions/surge_data_file.h"
#include "calc/conditions/tests/gridded_fixture.h"

namespace data_file_readers_test {

using namespace gridded_test;
using calc_test::ReadFile;

namespace {

class DataFileReaders : public GriddedTest {};

TEST_F(DataFileReaders, MeshDataValuesRowByRowAndEveryCutFails) {
  WriteFiles(R"([{"kind":"mesh","path":")" + DataPath("m.bin") +
             R"(","rows":3,"cols":4,"values":[0,1,2,3,10,11,12,13,-20,21,22,2147483647]}])");
  const std::string bytes = ReadFile(DataPath("m.bin"));
  // Three header fields of 4 bytes, then 3 * 4 values of 4 bytes each.
  ASSERT_EQ(bytes.size(), 12u + 48u);
  CVelMemorySource src(bytes.data(), bytes.size());
  std::vector<int32_t> values;
  VelDataFault fault;
  ASSERT_TRUE(ReadMeshData(src, 3, 4, values, fault)) << fault.Describe();
  EXPECT_EQ(values, (std::vector<int32_t>{0, 1, 2, 3, 10, 11, 12, 13, -20, 21, 22, 2147483647}));

  // Up to 11 bytes the header itself is incomplete, which counts as a bad format. From 12 bytes on
  // the header is good and the values run short. No cut may leave partial values behind; the first
  // one also has to clear the twelve values read above.
  for (size_t n = 0; n < bytes.size(); ++n) {
    CVelMemorySource cut(bytes.data(), n);
    VelDataFault f;
    EXPECT_FALSE(ReadMeshData(cut, 3, 4, values, f)) << n;
    EXPECT_EQ(f.kind, n < 12 ? VelDataFault::kInvalidFormat : VelDataFault::kShortRead) << n;
    EXPECT_TRUE(values.empty());
  }
}

TEST_F(DataFileReaders, MeshDataHeadersThatDoNotFit) {
  // Offsets name the field at fault: magic at 0, rows at 4, columns at 8, values from 12. A header
  // count of -1 has the same 32 bits as 0xFFFFFFFF, so a plain unsigned comparison would take them
  // as equal; it must be refused. The huge counts do match the caller's, so only the missing
  // values can give them away.
  struct Case {
    const char* name;
    std::string fields;
    uint32_t rows, cols;
    VelDataFault::Kind kind;
    int64_t offset;
  } cases[] = {
      {"magic", R"("magic":1,)", 2, 2, VelDataFault::kInvalidFormat, 0},
      {"rows differ", R"("headerRows":3,)", 2, 2, VelDataFault::kInvalidFormat, 4},
      {"columns differ", R"("headerCols":1,)", 2, 2, VelDataFault::kInvalidFormat, 8},
      {"negative rows against huge dims", R"("headerRows":-1,)", 0xFFFFFFFFu, 2, VelDataFault::kInvalidFormat, 4},
      {"huge counts, small file", R"("headerRows":2147483647,"headerCols":2147483647,)", 2147483647u, 2147483647u,
       VelDataFault::kShortRead, 12},
  };
  std::string spec = "[";
  // Every file holds the same 2 by 2 values; only the header fields named in the case differ. The
  // case's number is part of the file name, by which the second loop finds it again.
  for (size_t k = 0; k < std::size(cases); ++k)
    spec += std::string(k ? "," : "") + R"({"kind":"mesh","path":")" + DataPath("m" + std::to_string(k)) + R"(",)" +
            cases[k].fields + R"("rows":2,"cols":2,"values":[1,2,3,4]})";
  WriteFiles(spec + "]");
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    const std::string bytes = ReadFile(DataPath("m" + std::to_string(k)));
    CVelMemorySource src(bytes.data(), bytes.size());
    std::vector<int32_t> values;
    VelDataFault fault;
    // The expected size comes from the caller, and the header has to agree with it.
    EXPECT_FALSE(ReadMeshData(src, c.rows, c.cols, values, fault)) << c.name;
    EXPECT_EQ(fault.kind, c.kind) << c.name;
    EXPECT_EQ(fault.offset, c.offset) << c.name << ": " << fault.Describe();
  }
}

// The extra text goes in front of other keys, so it must end with a comma. The range is written as
// lower latitude, lower longitude, upper latitude, upper longitude.
std::string RainfallSpec(const std::string& path, const std::string& extra = "") {
  return R"([{"kind":"rainfall","path":")" + path + R"(",)" + extra +
         R"("range":[0.6,2.3,0.61,2.32],"rows":2,"cols":3,"times":[1000,2000],)"
         R"("frames":[[0,1,2,3,4,5],[-1,0.5,80,81,-0.0,7]]}])";
}

TEST_F(DataFileReaders, RainfallHeaderTimesAndFrames) {
  WriteFiles(RainfallSpec(DataPath("r.bin")));
  const std::string bytes = ReadFile(DataPath("r.bin"));
  // A fixed part of 56 bytes, two times of 8 bytes, and two frames of 2 * 3 floats, which makes 24
  // bytes each.
  ASSERT_EQ(bytes.size(), 56u + 16u + 2 * 24u);
  CVelMemorySource src(bytes.data(), bytes.size());
  VelRainfallGrid grid;
  std::vector<int64_t> times;
  VelDataFault fault;
  ASSERT_TRUE(ReadRainfallHeader(src, grid, times, fault)) << fault.Describe();
  EXPECT_EQ(grid.minLat, 0.6);
  EXPECT_EQ(grid.maxLon, 2.32);
  EXPECT_EQ(grid.rows, 2);
  EXPECT_EQ(grid.columns, 3);
  EXPECT_EQ(times, (std::vector<int64_t>{1000, 2000}));
  std::vector<float> frame;
  // Frame 1 is read before frame 0: the reader finds a frame by its index, not by where the last
  // read ended.
  ASSERT_TRUE(ReadRainfallFrame(src, grid, 1, frame, fault));
  EXPECT_EQ(frame, (std::vector<float>{-1, 0.5f, 80, 81, -0.0f, 7}));
  // The frame keeps the raw -1, and VelRainRate makes it 0 on use. NaN becomes 0 in the same way,
  // so code that takes values straight from a frame has to expect both.
  EXPECT_EQ(VelRainRate(frame[0]), 0.0f);  // negatives are no rain
  EXPECT_EQ(VelRainRate(std::nanf("")), 0.0f);
  ASSERT_TRUE(ReadRainfallFrame(src, grid, 0, frame, fault));
  EXPECT_EQ(frame[5], 5.0f);
  // Indexes start at 0, so 2 is one past the last frame. It ends as a short read, since the file
  // stops there.
  EXPECT_FALSE(ReadRainfallFrame(src, grid, 2, frame, fault));
  EXPECT_EQ(fault.kind, VelDataFault::kShortRead);

  // Cut at every length: the header and times fail, a missing frame fails
  // only when it is read.
  for (size_t n = 0; n < bytes.size(); ++n) {
    CVelMemorySource cut(bytes.data(), n);
    VelDataFault f;
    const bool header = ReadRainfallHeader(cut, grid, times, f);
    // The header needs 56 + 16 = 72 bytes and frame 0 another 24, so it reads from 96 bytes on.
    // Frame 1 ends at byte 120, the full length, so every cut loses it.
    EXPECT_EQ(header, n >= 56 + 16) << n;
    if (header) {
      EXPECT_EQ(ReadRainfallFrame(cut, grid, 0, frame, f), n >= 56 + 16 + 24) << n;
      EXPECT_FALSE(ReadRainfallFrame(cut, grid, 1, frame, f)) << n;
      EXPECT_EQ(f.kind, VelDataFault::kShortRead) << n;
    }
  }
}

TEST_F(DataFileReaders, RainfallCountsAndRangesThatAreRefused) {
  // A frame count that the file cannot hold is a bad format, found while the header is read, and
  // not a short read. The times must be empty after every refusal.
  struct Case {
    const char* name;
    std::string extra;
  } cases[] = {
      {"magic", R"("magic":7,)"},
      {"zero frames", R"("frameCount":0,)"},
      {"negative frames", R"("frameCount":-3,)"},
      {"frames beyond the file", R"("frameCount":2147483647,)"},
  };
  std::vector<std::string> specs;
  for (size_t k = 0; k < std::size(cases); ++k)
    specs.push_back(RainfallSpec(DataPath("r" + std::to_string(k)), cases[k].extra));
  WriteAll(specs);
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    const std::string bytes = ReadFile(DataPath("r" + std::to_string(k)));
    CVelMemorySource src(bytes.data(), bytes.size());
    VelRainfallGrid grid;
    std::vector<int64_t> times;
    VelDataFault fault;
    EXPECT_FALSE(ReadRainfallHeader(src, grid, times, fault)) << c.name;
    EXPECT_EQ(fault.kind, VelDataFault::kInvalidFormat) << c.name;
    EXPECT_TRUE(times.empty()) << c.name;
  }
  // Here the grid itself is wrong. 2147483647 squared times 4 bytes is just under 2^64, far beyond
  // a signed 64-bit size. The empty range has equal latitudes of 0.6, and the reversed one ends at
  // longitude 2.2 after starting at 2.3.
  const std::pair<const char*, std::string> grids[] = {
      {"negative rows", R"([{"kind":"rainfall","path":"P","range":[0.6,2.3,0.61,2.32],"rows":-2,"cols":3,"times":[1],"frames":[]}])"},
      {"frame bytes past 64 bits", R"([{"kind":"rainfall","path":"P","range":[0.6,2.3,0.61,2.32],"rows":2147483647,"cols":2147483647,"times":[1],"frames":[]}])"},
      {"empty range", R"([{"kind":"rainfall","path":"P","range":[0.6,2.3,0.6,2.32],"rows":1,"cols":1,"times":[1],"frames":[[1]]}])"},
      {"reversed range", R"([{"kind":"rainfall","path":"P","range":[0.6,2.3,0.61,2.2],"rows":1,"cols":1,"times":[1],"frames":[[1]]}])"},
  };
  specs.clear();
  for (size_t k = 0; k < std::size(grids); ++k) {
    std::string spec = grids[k].second;
    // The search includes the quotes, so it matches the whole placeholder value, and 3 is its
    // length with them.
    spec.replace(spec.find("\"P\""), 3, "\"" + DataPath("g" + std::to_string(k)) + "\"");
    specs.push_back(spec);
  }
  WriteAll(specs);
  for (size_t k = 0; k < std::size(grids); ++k) {
    const char* name = grids[k].first;
    const std::string bytes = ReadFile(DataPath("g" + std::to_string(k)));
    CVelMemorySource src(bytes.data(), bytes.size());
    VelRainfallGrid grid;
    std::vector<int64_t> times;
    VelDataFault fault;
    // Only the refusal is checked here, not its kind.
    EXPECT_FALSE(ReadRainfallHeader(src, grid, times, fault)) << name;
  }

  // A huge grid whose frames the file does not hold: the header stands, and
  // the frame fails before anything is sized to it.
  WriteAll({R"([{"kind":"rainfall","path":")" + DataPath("huge") +
            R"(","range":[0.6,2.3,0.61,2.32],"rows":65536,"cols":65536,"times":[1],"frames":[]}])"});
  // 65536 * 65536 is 2^32 cells, which wraps to 0 in 32 bits, and 4 bytes each make a frame of 16
  // GiB. The header is consistent in itself, so it has to be accepted.
  const std::string huge = ReadFile(DataPath("huge"));
  CVelMemorySource src(huge.data(), huge.size());
  VelRainfallGrid grid;
  std::vector<int64_t> times;
  VelDataFault fault;
  ASSERT_TRUE(ReadRainfallHeader(src, grid, times, fault)) << fault.Describe();
  std::vector<float> frame;
  EXPECT_FALSE(ReadRainfallFrame(src, grid, 0, frame, fault));
  EXPECT_EQ(fault.kind, VelDataFault::kShortRead);
  // The capacity tells more than the size would: a buffer that was allocated and then cleared
  // would have size 0 too.
  EXPECT_EQ(frame.capacity(), 0u);
}

TEST(RainfallGridIndex, ClampsAtEveryEdge) {
  VelRainfallGrid g;
  // Four rows over one degree of latitude are 0.25 high, and two columns over 2 of longitude are 1
  // wide. For 1.26, 4.1 the row is 0.26 / 0.25, cut to 1, and the column 1.1, cut to 1, giving
  // index 3.
  g.minLat = 1, g.maxLat = 2, g.minLon = 3, g.maxLon = 5, g.rows = 4, g.columns = 2;
  EXPECT_EQ(g.IndexOf({1.0, 3.0}), 0);
  EXPECT_EQ(g.IndexOf({1.26, 4.1}), 1 * 2 + 1);
  EXPECT_EQ(g.IndexOf({2.0, 5.0}), 3 * 2 + 1);  // on the northern and eastern edge: last row and column
  // Below the south edge the row becomes 0, and beyond the east edge the column becomes 1, so a
  // point far outside still gets an index.
  EXPECT_EQ(g.IndexOf({0.0, 9.0}), 1);
  // The south and west edges belong to the grid, the north and east edges do not. IndexOf gives a
  // cell either way, so only Contains tells whether a point lies inside.
  EXPECT_TRUE(g.Contains({1.0, 3.0}));
  EXPECT_FALSE(g.Contains({2.0, 4.0}));
  EXPECT_FALSE(g.Contains({1.5, 5.0}));
}

// Extra goes between top-level keys and must end with a comma; grid goes behind the last key of
// the grid object and must begin with one. A key repeated there, such as rows, counts on the later
// value winning. Each frame has 2 * 2 cells of 4 values.
std::string SurgeSpec(const std::string& path, const std::string& extra = "", const std::string& grid = "") {
  return R"([{"kind":"surge","path":")" + path + R"(",)" + extra +
         R"("grid":{"rows":2,"cols":2,"x0":100.5,"y0":-3.25,"width":10,"height":20,"a":6378137,"invf":298.257222101,)"
         R"("lat0":0.6,"lon0":2.3,"k0":0.9999,"fe":1000,"fn":2000)" + grid + R"(},)"
         R"("strings":["name","","unit","x","y"],"times":[5000,6000],)"
         R"("frames":[[1,2,3,4, 5,6,7,8, 9,10,11,12, 13,14,15,16],[0,0,0,0, 0,0,0,0, 0,0,0,0, 3.4028235e38,1,2,3]]}])";
}

TEST_F(DataFileReaders, SurgeHeaderStringsTimesAndFramesThroughGzip) {
  WriteFiles(SurgeSpec(DataPath("s.gz")));
  Kelo::gzip_file gz;
  ASSERT_TRUE(gz.open(Kelo::pathname(calc_test::W(DataPath("s.gz"))), u"rb", false));
  // The source reads through the opened file, which is declared first and so outlives it.
  CVelGzipSource src(gz);
  VelSurgeGrid grid;
  std::vector<int64_t> times;
  VelDataFault fault;
  ASSERT_TRUE(ReadSurgeHeader(src, grid, times, fault)) << fault.Describe();
  EXPECT_EQ(grid.rows, 2);
  EXPECT_EQ(grid.columns, 2);
  EXPECT_EQ(grid.x0, 100.5);
  EXPECT_EQ(grid.y0, -3.25);
  EXPECT_EQ(grid.height, 20);
  EXPECT_EQ(grid.semiMajor, 6378137);
  EXPECT_EQ(grid.inverseFlattening, 298.257222101);
  EXPECT_EQ(grid.originLon, 2.3);
  EXPECT_EQ(grid.scale, 0.9999);
  EXPECT_EQ(grid.offsetY, 2000);
  EXPECT_FALSE(grid.IsLatLon());
  EXPECT_EQ(times, (std::vector<int64_t>{5000, 6000}));
  std::vector<float> frame;
  // Surge frames have no index: each call takes the next one from the stream, so they can only be
  // read in order after the header. The third call fails because the file holds two.
  ASSERT_TRUE(ReadSurgeFrame(src, grid, frame, fault));
  EXPECT_EQ(frame.size(), 16u);
  EXPECT_EQ(frame[7], 8.0f);
  ASSERT_TRUE(ReadSurgeFrame(src, grid, frame, fault));
  // The second frame has 3.4028235e38, the largest float, at this place. It must come through the
  // file and the reader unchanged, or the comparison with the marker would miss it.
  EXPECT_EQ(frame[12], kVelSurgeNoData);
  EXPECT_FALSE(ReadSurgeFrame(src, grid, frame, fault));
}

TEST_F(DataFileReaders, SurgeEveryCutAndTheRefusedCounts) {
  // Written without compression, so that a cut at n bytes is a cut at n bytes of the data itself.
  WriteFiles(SurgeSpec(DataPath("s.bin"), R"("plain":true,)"));
  const std::string bytes = ReadFile(DataPath("s.bin"));
  // The characters and the ends take 2 bytes each: 120 + 30 + 16 = 166, where the 16 are two times
  // of 8 bytes. An empty string still takes its end.
  const size_t headerEnd = 120 + 2 * (10 + 5) + 16;  // ten characters and five ends
  ASSERT_EQ(bytes.size(), headerEnd + 2 * 64);
  for (size_t n = 0; n < bytes.size(); ++n) {
    CVelMemorySource cut(bytes.data(), n);
    VelSurgeGrid grid;
    std::vector<int64_t> times;
    VelDataFault f;
    std::vector<float> frame;
    const bool header = ReadSurgeHeader(cut, grid, times, f);
    EXPECT_EQ(header, n >= headerEnd) << n;
    if (header) {
      // From 166 + 64 = 230 bytes on the first frame can be read, but no cut holds both. The
      // second read runs only if the first succeeded.
      EXPECT_FALSE(ReadSurgeFrame(cut, grid, frame, f) && ReadSurgeFrame(cut, grid, frame, f)) << n;
    }
  }
  // The loop below rebuilds the paths from the index, so the number in each name must equal the
  // place of its case in this list.
  const std::pair<const char*, std::string> cases[] = {
      {"magic", SurgeSpec(DataPath("b0.gz"), R"("magic":0,)")},
      {"zero frames", SurgeSpec(DataPath("b1.gz"), R"("frameCount":0,)")},
      {"negative frames", SurgeSpec(DataPath("b2.gz"), R"("frameCount":-1,)")},
      {"frames the stream lacks", SurgeSpec(DataPath("b3.gz"), R"("frameCount":2147483647,)")},
      {"three values per cell", SurgeSpec(DataPath("b4.gz"), "", R"(,"valuesPerCell":3)")},
      {"negative rows", SurgeSpec(DataPath("b5.gz"), "", R"(,"rows":-2)")},
  };
  std::vector<std::string> specs;
  for (const auto& c : cases) specs.push_back(c.second);
  WriteAll(specs);
  for (size_t k = 0; k < std::size(cases); ++k) {
    const char* name = cases[k].first;
    Kelo::gzip_file gz;
    ASSERT_TRUE(gz.open(Kelo::pathname(calc_test::W(DataPath("b" + std::to_string(k) + ".gz"))), u"rb", false));
    CVelGzipSource src(gz);
    VelSurgeGrid grid;
    std::vector<int64_t> times;
    VelDataFault fault;
    EXPECT_FALSE(ReadSurgeHeader(src, grid, times, fault)) << name;
    // Even a frame count larger than the stream can supply is reported as a bad format by the
    // header, not as a short read.
    EXPECT_EQ(fault.kind, VelDataFault::kInvalidFormat) << name;
  }
}

}  // namespace

}  // namespace data_file_readers_test
