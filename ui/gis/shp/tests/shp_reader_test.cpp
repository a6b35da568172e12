// Reading Shapefile sets: shapelib and GDAL write the fixtures, shpdump and
// dbfdump say what they hold; hand-built bytes cover the refusals and the
// damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>

#include "kernel/foundation/text_codepage.h"
#include "kernel/foundation/text_file.h"
#include "ui/framework/frame_progress.h"
#include "ui/gis/shp/shp_shape.h"
#include "ui/gis/shp/shp_text.h"
#include "ui/gis/shp/tests/shp_test_util.h"

namespace shp_reader_test {

using namespace Kelo;
using namespace Kelo::SHP;
using namespace shp_test;

// The parts of every shape as shpdump prints them (x, y, z per vertex).
struct dumped_shape {
  std::string type;
  std::vector<std::vector<std::vector<double>>> parts;
};

std::vector<dumped_shape> parse_shpdump(const std::string& text) {
  std::vector<dumped_shape> shapes;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Shape:", 0) == 0) {
      dumped_shape s;
      const size_t a = line.find('('), b = line.find(')');
      s.type = line.substr(a + 1, b - a - 1);
      shapes.push_back(s);
      continue;
    }
    if (shapes.empty() || line.find("Bounds") != std::string::npos) continue;
    const size_t open = line.find('(');
    if (open == std::string::npos || line.find("to (") != std::string::npos) continue;
    const bool plus = line.find('+') != std::string::npos && line.find('+') < open;
    std::vector<double> v;
    std::string nums = line.substr(open + 1, line.find(')') - open - 1);
    std::istringstream ns(nums);
    std::string item;
    while (std::getline(ns, item, ',')) v.push_back(std::strtod(item.c_str(), nullptr));
    auto& parts = shapes.back().parts;
    if (parts.empty() || plus) parts.emplace_back();
    parts.back().push_back(v);
  }
  return shapes;
}

// dbfdump -m: per record, "NAME: value" rows; values trimmed.
std::vector<std::vector<std::string>> parse_dbfdump(const std::string& text) {
  std::vector<std::vector<std::string>> records;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Record:", 0) == 0) {
      records.emplace_back();
      continue;
    }
    const size_t colon = line.find(": ");
    if (records.empty() || colon == std::string::npos) continue;
    std::string v = line.substr(colon + 2);
    while (!v.empty() && v.back() == ' ') v.pop_back();
    size_t s = 0;
    while (s < v.size() && v[s] == ' ') ++s;
    records.back().push_back(v.substr(s));
  }
  return records;
}

// Our parts as x, y[, z] rows.
std::vector<std::vector<std::vector<double>>> parts_of(const Object& o) {
  std::vector<std::vector<std::vector<double>>> out;
  if (auto* p = dynamic_cast<const CPoint*>(&o)) out.push_back({{p->point.x, p->point.y}});
  auto add2 = [&](const std::vector<std::vector<point_2<double>>>& parts) {
    for (const auto& part : parts) {
      out.emplace_back();
      for (const auto& q : part) out.back().push_back({q.x, q.y});
    }
  };
  auto add3 = [&](const std::vector<std::vector<point_3<double>>>& parts) {
    for (const auto& part : parts) {
      out.emplace_back();
      for (const auto& q : part) out.back().push_back({q.x, q.y, q.z});
    }
  };
  if (auto* p = dynamic_cast<const CPolyLine*>(&o)) add2(p->parts);
  if (auto* p = dynamic_cast<const CPolygon*>(&o)) add2(p->polygons);
  if (auto* p = dynamic_cast<const CPolyLineZ*>(&o)) add3(p->parts);
  if (auto* p = dynamic_cast<const CPolygonZ*>(&o)) add3(p->polygons);
  return out;
}

// Compares the layer with shpdump (x and y always; z when the layer has it).
void expect_matches_shpdump(const Shape& layer, const std::string& shp_file, const std::string& dump = "") {
  const auto dumped = parse_shpdump(dump.empty() ? run("shpdump -precision 17 '" + shp_file + "'") : dump);
  ASSERT_EQ(size_t(layer.record_count()), dumped.size()) << shp_file;
  for (size_t i = 0; i < dumped.size(); ++i) {
    const auto ours = parts_of(*layer.objs()[i]);
    ASSERT_EQ(ours.size(), dumped[i].parts.size()) << shp_file << " shape " << i;
    for (size_t j = 0; j < ours.size(); ++j) {
      ASSERT_EQ(ours[j].size(), dumped[i].parts[j].size()) << shp_file << " shape " << i << " part " << j;
      for (size_t k = 0; k < ours[j].size(); ++k)
        for (size_t c = 0; c < ours[j][k].size(); ++c)
          EXPECT_DOUBLE_EQ(ours[j][k][c], dumped[i].parts[j][k][c]) << shp_file << " shape " << i << " part " << j;
    }
  }
}

void expect_matches_dbfdump(const Shape& layer, const std::string& dbf_file) {
  const auto dumped = parse_dbfdump(run("dbfdump -m '" + dbf_file + "'"));
  ASSERT_EQ(size_t(layer.record_count()), dumped.size());
  for (size_t i = 0; i < dumped.size(); ++i) {
    ASSERT_EQ(size_t(layer.field_count()), dumped[i].size());
    for (int f = 0; f < layer.field_count(); ++f)
      EXPECT_EQ(layer.objs()[i]->value(layer.field_desc()[size_t(f)]), dumped[i][size_t(f)]) << "record " << i;
  }
}

class ShpReader : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(shp_test::load_texts());
    if (!have_tool("shpcreate") || !have_tool("shpdump")) GTEST_SKIP() << "shapelib tools missing";
  }
  temp_dir dir;
};

TEST_F(ShpReader, ShapelibSetsOfEveryReadKindMatchTheirDumps) {
  struct kind_case {
    const char* kind;
    const char* adds;  // one shpadd argument list per line
    int32_t bits;
  } cases[] = {
      {"point", "1.5 2.25\n-179.75 89.125\n", 1 << 1},
      {"arc", "0 0 1 5 1 1 2 6 + 2 2 3 7\n10 10 11 11\n", 1 << 3},
      {"polygon", "0 0 0 10 10 10 10 0 0 0 + 2 2 4 2 4 4 2 2\n20 20 20 21 21 21 20 20\n", 1 << 5},
      {"multipoint", "1 1 2 2\n", 0},
      {"pointm", "1 1\n", 0},
  };
  for (const auto& c : cases) {
    const std::string base = dir.file(std::string("k_") + c.kind);
    run("shpcreate '" + base + "' " + c.kind);
    std::istringstream adds(c.adds);
    std::string line;
    int records = 0;
    while (std::getline(adds, line)) {
      run("shpadd '" + base + "' " + line);
      ++records;
    }
    run("dbfcreate '" + base + "' -s NAME 12 -n VAL 10 3");
    for (int r = 0; r < records; ++r)
      run("dbfadd '" + base + "' 'rec " + std::to_string(r) + "' " + std::to_string(r * 1.5));
    Shape layer;
    ASSERT_TRUE(layer.load(pathname(from_utf8(base + ".shp")), nullptr)) << c.kind;
    EXPECT_EQ(layer.type_bits(), c.bits) << c.kind;
    if (c.bits == 0) {
      EXPECT_EQ(layer.record_count(), 0) << c.kind;
      continue;
    }
    expect_matches_shpdump(layer, base + ".shp");
    ASSERT_EQ(layer.field_count(), 2);
    EXPECT_STREQ(layer.field_desc()[0].name, "NAME");
    EXPECT_EQ(layer.field_desc()[0].type, 'C');
    EXPECT_EQ(layer.field_desc()[1].type, 'N');
    EXPECT_EQ(layer.field_desc()[1].decimal_count, 3);
    EXPECT_EQ(layer.field_desc()[0].offset, 1);
    EXPECT_EQ(layer.field_desc()[1].offset, 1 + 1 + 12);
    expect_matches_dbfdump(layer, base + ".dbf");
    EXPECT_EQ(layer.cs().type, cs_undefined);  // no ".prj"
  }
}

TEST_F(ShpReader, GdalZAndMSetsReadWithAndWithoutTheIndex) {
  if (!have_tool("ogr2ogr")) GTEST_SKIP() << "ogr2ogr missing";
  struct gdal_case {
    const char* name;
    const char* wkt;
    const char* shpt;  // layer creation option
    int32_t bits;
  } cases[] = {
      {"linezm", "MULTILINESTRING ZM ((0 0 1 10,1 1 2 11,2 0 3 12),(5 5 -1 0,6 6 -2 0))", "ARCZM", 1 << 13},
      {"polyz", "POLYGON Z ((0 0 5,0 10 6,10 10 7,10 0 8,0 0 5),(2 2 1,4 2 1,4 4 1,2 2 1))", "POLYGONZ", 1 << 15},
      {"holes", "POLYGON ((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 2),(6 6,8 6,8 8,6 6))", "POLYGON", 1 << 5},
      {"pointz", "POINT Z (1 2 3)", "POINTZ", 0},
      {"multipoint", "MULTIPOINT ((1 2),(3 4))", "MULTIPOINT", 0},
  };
  for (const auto& c : cases) {
    const std::string csv = dir.file(std::string(c.name) + ".csv");
    write_text(csv, std::string("id,WKT\n1,\"") + c.wkt + "\"\n2,\"" + c.wkt + "\"\n");
    const std::string shp = dir.file(std::string(c.name) + ".shp");
    run("ogr2ogr -q -f 'ESRI Shapefile' -lco SHPT=" + std::string(c.shpt) + " '" + shp + "' '" + csv +
        "' -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO 2>&1");
    Shape with_index;
    ASSERT_TRUE(with_index.load(pathname(from_utf8(shp)), nullptr)) << c.name;
    EXPECT_EQ(with_index.type_bits(), c.bits) << c.name;
    if (c.bits == 0) {
      EXPECT_EQ(with_index.record_count(), 0);
      continue;
    }
    EXPECT_EQ(with_index.record_count(), 2) << c.name;
    const std::string dump = run("shpdump -precision 17 '" + shp + "'");
    expect_matches_shpdump(with_index, shp, dump);
    // GDAL's own reading agrees on the records' ids.
    const std::string info = run("ogrinfo -al -q '" + shp + "'");
    EXPECT_NE(info.find("id (String) = 2"), std::string::npos) << info;
    EXPECT_STREQ(with_index.objs()[1]->value(with_index.field_desc()[0]), "2");

    // Without the index the records are read one after another; the M
    // values are skipped by the content length.
    std::remove(dir.file(std::string(c.name) + ".shx").c_str());
    Shape sequential;
    ASSERT_TRUE(sequential.load(pathname(from_utf8(shp)), nullptr));
    expect_matches_shpdump(sequential, shp, dump);
  }
}

namespace {

// Two polylines, hand-built.
std::vector<uint8_t> two_lines() {
  std::vector<uint8_t> records;
  put_record(records, 1, 3, multipart({0}, {0, 0, 1, 1}));
  put_record(records, 2, 3, multipart({0}, {2, 2, 3, 3, 4, 4}));
  std::vector<uint8_t> b = main_header(3, 100 + records.size());
  b.insert(b.end(), records.begin(), records.end());
  return b;
}

// A dBASE table of one character field of `width` with the given values.
std::vector<uint8_t> dbf_table(int width, const std::vector<std::string>& values, int header_extra = 0) {
  std::vector<uint8_t> b;
  b.push_back(3);
  b.push_back(126);
  b.push_back(1);
  b.push_back(1);
  put_le32(b, int32_t(values.size()));
  put_le16(b, 32 + 32 + 1 + header_extra);
  put_le16(b, 1 + width);
  b.resize(32, 0);
  std::vector<uint8_t> d(32, 0);
  std::memcpy(d.data(), "NAME", 4);
  d[11] = 'C';
  d[16] = uint8_t(width);
  b.insert(b.end(), d.begin(), d.end());
  b.push_back(0x0D);
  b.resize(b.size() + size_t(header_extra), 0);
  for (const auto& v : values) {
    b.push_back(' ');
    std::string cell = v;
    cell.resize(size_t(width), ' ');
    b.insert(b.end(), cell.begin(), cell.end());
  }
  b.push_back(0x1A);
  return b;
}

}  // namespace

TEST_F(ShpReader, RefusalsNameTheFileAndTheirText) {
  // File code in little-endian order.
  std::vector<uint8_t> b = two_lines();
  b[0] = 0x0A, b[1] = 0x27, b[2] = 0, b[3] = 0;
  write_bytes(dir.file("le.shp"), b);
  Shape layer;
  EXPECT_FALSE(layer.load(dir.path("le.shp"), nullptr));
  const std::string le_error = to_utf8(layer.get_error_message());
  EXPECT_NE(le_error.find(dir.file("le.shp")), std::string::npos) << le_error;
  EXPECT_NE(le_error.find("not a Shapefile"), std::string::npos) << le_error;

  // Wrong version, and a header cut short.
  b = two_lines();
  b[28] = 0xE9;
  write_bytes(dir.file("ver.shp"), b);
  EXPECT_FALSE(layer.load(dir.path("ver.shp"), nullptr));
  b = two_lines();
  b.resize(60);
  write_bytes(dir.file("short.shp"), b);
  EXPECT_FALSE(layer.load(dir.path("short.shp"), nullptr));

  // An empty main file or table is called empty, not a bad header.
  write_bytes(dir.file("zero.shp"), {});
  EXPECT_FALSE(layer.load(dir.path("zero.shp"), nullptr));
  EXPECT_EQ(to_utf8(layer.get_error_message()), dir.file("zero.shp") + " is empty: the file holds no bytes.");
  write_bytes(dir.file("zero.dbf"), {});
  write_bytes(dir.file("zero.shp"), two_lines());
  EXPECT_FALSE(layer.load(dir.path("zero.shp"), nullptr));
  EXPECT_EQ(to_utf8(layer.get_error_message()), dir.file("zero.dbf") + " is empty: the file holds no bytes.");

  // Missing file.
  EXPECT_FALSE(layer.load(dir.path("none.shp"), nullptr));
  EXPECT_NE(to_utf8(layer.get_error_message()).find("none.shp"), std::string::npos);

  // A ".dbf" whose header length holds a 263-byte backlink after the
  // descriptors: the records do not start after the 0x0D, so it is refused.
  write_bytes(dir.file("bl.shp"), two_lines());
  write_bytes(dir.file("bl.dbf"), dbf_table(4, {"a", "b"}, 263));
  EXPECT_FALSE(layer.load(dir.path("bl.shp"), nullptr));
  const std::string dbf_error = to_utf8(layer.get_error_message());
  EXPECT_NE(dbf_error.find(dir.file("bl.dbf")), std::string::npos) << dbf_error;
  EXPECT_EQ(layer.record_count(), 0);

  // Field lengths that do not add up to the record length; a missing 0x0D.
  std::vector<uint8_t> d = dbf_table(4, {"a", "b"});
  d[10] = 9;
  write_bytes(dir.file("bl.dbf"), d);
  EXPECT_FALSE(layer.load(dir.path("bl.shp"), nullptr));
  d = dbf_table(4, {"a", "b"});
  d[64] = 0x20;
  write_bytes(dir.file("bl.dbf"), d);
  EXPECT_FALSE(layer.load(dir.path("bl.shp"), nullptr));
}

TEST_F(ShpReader, SetsWithoutCompanionsAndDamagedRecords) {
  // No ".shx", no ".dbf": records without values, no fields.
  write_bytes(dir.file("plain.shp"), two_lines());
  Shape layer;
  CKeloFrameProgress progress;
  ASSERT_TRUE(layer.load(dir.path("plain.shp"), &progress));
  EXPECT_EQ(layer.record_count(), 2);
  EXPECT_EQ(layer.field_count(), 0);
  EXPECT_EQ(layer.objs()[0]->recdata_size(), 0u);
  EXPECT_EQ(progress.length(), int64_t(two_lines().size()));
  EXPECT_EQ(progress.steps(), 500);
  EXPECT_EQ(progress.pos(), int64_t(100 + 88 + 12));  // content of the second record

  // A ".shx" with a bad header is ignored.
  write_bytes(dir.file("plain.shx"), std::vector<uint8_t>(100, 0));
  ASSERT_TRUE(layer.load(dir.path("plain.shp"), nullptr));
  EXPECT_EQ(layer.record_count(), 2);

  // Values are trimmed at both ends; a ".dbf" with fewer records ends the
  // loop at the first missing one.
  std::remove(dir.file("plain.shx").c_str());
  write_bytes(dir.file("plain.dbf"), dbf_table(8, {"  ab c  "}));
  ASSERT_TRUE(layer.load(dir.path("plain.shp"), nullptr));
  ASSERT_EQ(layer.record_count(), 1);
  EXPECT_STREQ(layer.objs()[0]->value(layer.field_desc()[0]), "ab c");
  std::remove(dir.file("plain.dbf").c_str());

  // Decreasing part starts drop that record; the next loads.
  std::vector<uint8_t> records;
  put_record(records, 1, 5, multipart({0, 5, 4}, {0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 2, 2}));
  put_record(records, 2, 5, multipart({0}, {0, 0, 0, 1, 1, 1, 1, 0, 0, 0}));
  std::vector<uint8_t> b = main_header(5, 100 + records.size());
  b.insert(b.end(), records.begin(), records.end());
  write_bytes(dir.file("dec.shp"), b);
  ASSERT_TRUE(layer.load(dir.path("dec.shp"), nullptr));
  ASSERT_EQ(layer.record_count(), 1);
  EXPECT_EQ(dynamic_cast<const CPolygon&>(*layer.objs()[0]).polygons[0].size(), 5u);

  // A cut file keeps the whole records before the cut.
  b = two_lines();
  b.resize(b.size() - 10);
  write_bytes(dir.file("cut.shp"), b);
  ASSERT_TRUE(layer.load(dir.path("cut.shp"), nullptr));
  EXPECT_EQ(layer.record_count(), 1);
}

TEST_F(ShpReader, CountsAndLengthsOutOfBoundsEndTheLoopOrDropTheRecord) {
  struct damage_case {
    const char* name;
    int32_t parts, points;  // written into the first record's header
    int32_t words;          // content length of the first record, 0 keeps it
    int expected_records;
  } cases[] = {
      {"negative parts", -1, 2, 0, 1},
      {"negative points", 1, -2, 0, 1},
      {"points beyond the record", 1, 0x7FFFFFFF, 0, 1},
      {"parts beyond the record", 0x40000000, 2, 0, 1},
      {"content length below two words", 1, 2, 1, 0},
      {"negative content length", 1, 2, -8, 0},
      {"record past the end", 1, 2, 0x7FFFFFF0, 0},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> b = two_lines();
    b[100 + 12 + 32] = uint8_t(c.parts), b[100 + 12 + 33] = uint8_t(c.parts >> 8);
    b[100 + 12 + 34] = uint8_t(c.parts >> 16), b[100 + 12 + 35] = uint8_t(uint32_t(c.parts) >> 24);
    b[100 + 12 + 36] = uint8_t(c.points), b[100 + 12 + 37] = uint8_t(c.points >> 8);
    b[100 + 12 + 38] = uint8_t(c.points >> 16), b[100 + 12 + 39] = uint8_t(uint32_t(c.points) >> 24);
    if (c.words) set_be32(b, 104, c.words);
    write_bytes(dir.file("d.shp"), b);
    Shape layer;
    ASSERT_TRUE(layer.load(dir.path("d.shp"), nullptr)) << c.name;
    EXPECT_EQ(layer.record_count(), c.expected_records) << c.name;
  }
}

TEST_F(ShpReader, AnIndexPointingBackOrPastTheEndStaysWithinTheFile) {
  const std::vector<uint8_t> shp = two_lines();
  write_bytes(dir.file("i.shp"), shp);
  // Every entry points at the first record: each read goes back.
  std::vector<uint8_t> shx = main_header(3, 100 + 8 * 1000);
  for (int i = 0; i < 1000; ++i) {
    put_be32(shx, 50);
    put_be32(shx, 28);
  }
  write_bytes(dir.file("i.shx"), shx);
  Shape layer;
  ASSERT_TRUE(layer.load(dir.path("i.shp"), nullptr));
  // The records read add up to the file's length at most: three of 88 bytes.
  EXPECT_EQ(layer.record_count(), 3);
  // An entry past the end ends the loop after the records before it.
  shx = main_header(3, 100 + 16);
  put_be32(shx, 50);
  put_be32(shx, 28);
  put_be32(shx, 0x7FFFFFFF);
  put_be32(shx, 28);
  write_bytes(dir.file("i.shx"), shx);
  ASSERT_TRUE(layer.load(dir.path("i.shp"), nullptr));
  EXPECT_EQ(layer.record_count(), 1);
}

// A record header claiming no content or more than the file holds: the index
// says where the next record starts, so only the damaged one is lost and the
// attributes stay in step; without the index the read ends there.
TEST_F(ShpReader, ADamagedRecordHeaderIsSkippedWhenTheIndexLocatesTheNext) {
  std::vector<uint8_t> records;
  put_record(records, 1, 3, multipart({0}, {0, 0, 1, 1}));
  put_record(records, 2, 3, multipart({0}, {2, 2, 3, 3}));
  put_record(records, 3, 3, multipart({0}, {4, 4, 5, 5, 6, 6}));
  const size_t second = 100 + 88, third = second + 88;
  std::vector<uint8_t> shx = main_header(3, 100 + 3 * 8);
  for (size_t offset : {size_t(100), second, third}) {
    put_be32(shx, int32_t(offset / 2));
    put_be32(shx, 0);
  }
  const std::vector<uint8_t> dbf = dbf_table(5, {"one", "two", "three"});
  const struct {
    const char* edge;
    int32_t words;
  } cases[] = {
      {"content length of 0x7FFFFFFF words", 0x7FFFFFFF},
      {"content length of 0 words", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    std::vector<uint8_t> shp = main_header(3, 100 + records.size());
    shp.insert(shp.end(), records.begin(), records.end());
    set_be32(shp, second + 4, c.words);
    write_bytes(dir.file("bad.shp"), shp);
    write_bytes(dir.file("bad.shx"), shx);
    write_bytes(dir.file("bad.dbf"), dbf);
    Shape layer;
    ASSERT_TRUE(layer.load(dir.path("bad.shp"), nullptr));
    ASSERT_EQ(layer.record_count(), 2);
    EXPECT_STREQ(layer.objs()[0]->value(layer.field_desc()[0]), "one");
    EXPECT_STREQ(layer.objs()[1]->value(layer.field_desc()[0]), "three");
    EXPECT_EQ(parts_of(*layer.objs()[1])[0].size(), 3u);
    std::remove(dir.file("bad.shx").c_str());
    ASSERT_TRUE(layer.load(dir.path("bad.shp"), nullptr));
    EXPECT_EQ(layer.record_count(), 1);
  }
}

// The table's texts come out in the code page its ".cpg" names, else the
// one its header's language driver (byte 29) names, else the interface
// language's legacy code page. Where the file declares, GDAL (which honours
// both) reads the same texts.
TEST_F(ShpReader, TheTableIsReadInTheCodePageItDeclares) {
  if (!have_tool("dbfcreate") || !have_tool("iconv")) GTEST_SKIP() << "shapelib or iconv missing";
  const std::vector<std::string> cafe(4, "caf\u00e9");
  const struct {
    const char* what;
    const char* encoding;  // of the table's bytes
    const char* cpg;       // null: no ".cpg"
    int driver;            // byte 29 of the header (dbfcreate writes 0x57)
    int legacy;            // the interface language's legacy code page
    bool declared;         // GDAL reads it the same way
    bool latin;            // café in every row (the Japanese names have no form there)
  } cases[] = {
      {"UTF-8 named so", "UTF-8", "UTF-8", 0x57, 1252, true, false},
      {"UTF-8 named with a line end", "UTF-8", "utf8\r\n", 0x57, 932, true, false},
      {"Shift-JIS without a declaration, Japanese", "CP932", nullptr, 0x57, 932, false, false},
      {"Shift-JIS without a declaration, no driver", "CP932", nullptr, 0x00, 932, false, false},
      {"Shift-JIS named by number", "CP932", "932", 0x57, 1252, true, false},
      {"Shift-JIS named so", "CP932", "Shift_JIS", 0x57, 1252, true, false},
      {"Shift-JIS with a .cpg naming nothing known", "CP932", "no such set", 0x57, 932, false, false},
      {"Shift-JIS by its driver, English", "CP932", nullptr, 0x13, 1252, true, false},
      {"Shift-JIS by its other driver, English", "CP932", nullptr, 0x7B, 1252, true, false},
      {"Shift-JIS by its driver, a .cpg naming nothing known", "CP932", "no such set", 0x13, 1252, false, false},
      {"Latin-1 named by ANSI number", "CP1252", "ANSI 1252", 0x57, 932, false, true},  // GDAL reads no such name
      {"Latin-1 by its driver, Japanese", "CP1252", nullptr, 0x03, 932, true, true},
      {"a .cpg ahead of the driver", "CP1252", "1252", 0x13, 932, true, true},
      {"Latin-1 without a declaration, English", "CP1252", nullptr, 0x57, 1252, false, true},
  };
  const int saved = get_legacy_text_code_page();
  struct restore {
    int code_page;
    ~restore() { set_legacy_text_code_page(code_page); }
  } restore_code_page{saved};
  const bool gdal = have_tool("ogrinfo");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_legacy_text_code_page(c.legacy);
    temp_dir set_dir;
    const std::vector<std::string>& names = c.latin ? cafe : tokyo_names;
    tokyo_set(set_dir, "tokyo", c.encoding, names);
    std::vector<uint8_t> table = read_bytes(set_dir.file("tokyo.dbf"));
    ASSERT_GT(table.size(), 32u);
    table[29] = uint8_t(c.driver);
    write_bytes(set_dir.file("tokyo.dbf"), table);
    if (c.cpg) write_text(set_dir.file("tokyo.cpg"), c.cpg);
    Shape layer;
    ASSERT_TRUE(layer.load(set_dir.path("tokyo.shp"), nullptr));
    ASSERT_EQ(layer.record_count(), 4);
    std::string ours;
    for (int i = 0; i < 4; ++i) {
      const std::string text = to_utf8(layer.table_text(layer.objs()[size_t(i)]->value(layer.field_desc()[0])));
      EXPECT_EQ(text, names[size_t(i)]) << i;
      ours += "NAME (String) = " + text + "\n";
    }
    EXPECT_EQ(to_utf8(layer.table_text(layer.field_desc()[1].name)), "VAL");
    if (gdal && c.declared) {
      EXPECT_EQ(run("ogrinfo -ro -q -al '" + set_dir.file("tokyo.dbf") + "' | grep -o 'NAME (String) = .*'"), ours);
    }
  }
  // Every driver the table names converts.
  for (int d = 0; d < 256; ++d) {
    const int code_page = language_driver_code_page(static_cast<unsigned char>(d));
    if (code_page == 0) continue;
    std::u16string text;
    EXPECT_TRUE(codepage_to_utf16(code_page, "A", 1, text) && text == u"A") << d << " " << code_page;
  }
}

// A set cut short, or whose index or table disagree with the main file,
// loads its whole records and says, naming the file, what is wrong.
TEST_F(ShpReader, DamagedSetsKeepTheirWholeRecordsAndSayWhatIsWrong) {
  if (!have_tool("dbfcreate") || !have_tool("iconv")) GTEST_SKIP() << "shapelib or iconv missing";
  const struct {
    const char* what;
    std::function<void(const temp_dir&)> damage;
    int records;
    const char* file;  // named by the warning; null: no warning
    const char* says;
  } cases[] = {
      {"whole set", [](const temp_dir&) {}, 4, nullptr, ""},
      {"main file cut inside record 2", [](const temp_dir& d) { std::filesystem::resize_file(d.file("t.shp"), 150); },
       1, "t.shp", "record 2 runs past the end"},
      {"main file cut, no index", [](const temp_dir& d) {
         std::filesystem::resize_file(d.file("t.shp"), 150);
         std::filesystem::remove(d.file("t.shx"));
       }, 1, "t.shp", "record 2 runs past the end"},
      {"main file cut inside a record header", [](const temp_dir& d) {
         std::filesystem::resize_file(d.file("t.shp"), 100 + 28 + 6);
         std::filesystem::remove(d.file("t.shx"));
       }, 1, "t.shp", "record 2 runs past the end"},
      {"index of two records", [](const temp_dir& d) { std::filesystem::resize_file(d.file("t.shx"), 100 + 16); },
       2, "t.shx", "lists fewer records"},
      {"index entry past the end", [](const temp_dir& d) {
         std::vector<uint8_t> shx = read_bytes(d.file("t.shx"));
         set_be32(shx, 100 + 8 * 2, 0x10000);
         write_bytes(d.file("t.shx"), shx);
       }, 3, "t.shp", "record 3 runs past the end"},
      {"table of three records", [](const temp_dir& d) {
         std::vector<uint8_t> dbf = read_bytes(d.file("t.dbf"));
         dbf.resize(dbf.size() - 1 - 31);  // end-of-file mark and the last record
         write_bytes(d.file("t.dbf"), dbf);
       }, 3, "t.dbf", "the table ends before record 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    temp_dir set_dir;
    tokyo_set(set_dir, "t", "UTF-8");
    c.damage(set_dir);
    Shape layer;
    ASSERT_TRUE(layer.load(set_dir.path("t.shp"), nullptr));
    EXPECT_EQ(layer.record_count(), c.records);
    const std::string warning = to_utf8(layer.get_warning_message());
    if (!c.file) {
      EXPECT_EQ(warning, "");
      continue;
    }
    EXPECT_NE(warning.find(set_dir.file(c.file)), std::string::npos) << warning;
    EXPECT_NE(warning.find(c.says), std::string::npos) << warning;
    const std::string read = c.records == 1 ? "The one whole record that is there was read."
                                            : "The " + std::to_string(c.records) + " whole records that are there were read.";
    EXPECT_NE(warning.find(read), std::string::npos) << warning;
  }
}

}  // namespace shp_reader_test
