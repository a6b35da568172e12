/*
 * Checks reading, writing and type detection of coordinate system texts in WKT. Texts pass through
 * real files in a temporary folder set up for the test, so file handling is tested along with the
 * parser and the writer. Systems built from a type and a zone are saved, compared with projinfo's
 * texts or with literals, loaded again and detected, and results are compared as short "type/zone"
 * strings. Further tables list accepted spellings, number forms and refused texts. The tests on
 * saving check that a failed save keeps the old file and leaves no temporary file, one of them in
 * a child process with a file size limit.
 */
#include "kernel/geo/wkt.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kernel/foundation/tests/temp_tree.h"
#include "kernel/geo/tests/oracle.h"

namespace wkt_test {

namespace {

namespace fs = std::filesystem;
using Kelo::CoordinateSystem;
using Kelo::pathname;
namespace WKT = Kelo::OGC::WKT;

pathname to_path(const fs::path& p) { return pathname(CKeloString(p.string().c_str())); }

std::string read_all(const fs::path& p) {
  // Binary mode keeps line ends as they are, since the tests compare character for character. A
  // file that cannot be opened gives an empty string.
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_all(const fs::path& p, const std::string& text) {
  // Opening this way empties an existing file first, so no rest of an earlier, longer text
  // remains. The stream is flushed and closed when the function returns, before anyone loads the
  // file.
  std::ofstream out(p, std::ios::binary);
  out << text;
}

class WktFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running. With an empty root the file names
    // would be relative and the tests would write into the working directory.
    ASSERT_FALSE(tree.root().empty());
    dir = tree.root();
  }

  // Loads a text through a file, as a ".prj" is read.
  bool load_text(const std::string& text, WKT::CoordinateSystem& out) {
    // One name serves all calls in a test; each call replaces the text of the one before.
    const fs::path p = dir / "in.prj";
    write_all(p, text);
    return out.load(to_path(p));
  }

  std::string saved_text(const WKT::CoordinateSystem& cs) {
    const fs::path p = dir / "out.prj";
    // Without this, a save that wrote nothing could pass by handing back the text of an earlier
    // call.
    fs::remove(p);
    // EXPECT rather than ASSERT, because the fatal form can only be used in functions returning
    // void. After a failed save the text read back is empty.
    EXPECT_TRUE(cs.save(to_path(p)));
    return read_all(p);
  }

  kelo_test::temp_tree tree;
  fs::path dir;
};

// Gives test failures a readable value and lets the tables state results as text: Japanese zone 9
// on JGD2000 is "2/9", UTM zone 54 north is "4/54", and an undefined system is "-1/0".
std::string cs_text(const CoordinateSystem& cs) {
  return std::to_string(int(cs.type)) + "/" + std::to_string(cs.zone);
}

// ---- texts made by projinfo --------------------------------------------------------

struct epsg_case {
  int code;
  CoordinateSystem expected;  // cs_undefined: not one of ours
};

std::vector<epsg_case> epsg_cases() {
  std::vector<epsg_case> v;
  // The codes follow the zones without gaps: zone 1 is 2443 and zone 19 is 2461. In the Tokyo loop
  // below, the zones run from 30161 to 30179.
  for (unsigned z = 1; z <= 19; ++z) v.push_back({int(2442 + z), {Kelo::cs_proj_jpr_jgd, z}});   // JGD2000 zones
  for (unsigned z = 1; z <= 19; ++z) v.push_back({int(30160 + z), {Kelo::cs_proj_jpr_tky, z}});  // Tokyo zones
  // Single codes that the loops do not reach: UTM zones on both hemispheres including the end
  // zones 1 and 60, geographic systems, and systems that must be read without error but not be
  // taken for one of ours.
  const epsg_case more[] = {
      {6677, {Kelo::cs_proj_jpr_jgd, 9}},  // JGD2011: same ellipsoid and origin
      {3097, {Kelo::cs_proj_utm_n, 51}},
      {3100, {Kelo::cs_proj_utm_n, 54}},
      {32654, {Kelo::cs_proj_utm_n, 54}},  // WGS 84's ellipsoid counts as GRS80
      {26910, {Kelo::cs_proj_utm_n, 10}},
      {25830, {Kelo::cs_proj_utm_n, 30}},
      {3373, {Kelo::cs_proj_utm_n, 60}},
      {32601, {Kelo::cs_proj_utm_n, 1}},
      {32730, {Kelo::cs_proj_utm_s, 30}},
      {2133, {Kelo::cs_proj_utm_s, 58}},
      {2975, {Kelo::cs_proj_utm_s, 40}},
      {32701, {Kelo::cs_proj_utm_s, 1}},
      {4612, {Kelo::cs_geog_grs, 0}},
      {6668, {Kelo::cs_geog_grs, 0}},
      {4326, {Kelo::cs_geog_grs, 0}},
      {4301, {Kelo::cs_geog_bsl, 0}},
      {3092, {Kelo::cs_undefined, 0}},   // UTM on the Bessel ellipsoid
      {2193, {Kelo::cs_undefined, 0}},   // transverse Mercator with other false easting
      {27700, {Kelo::cs_undefined, 0}},  // Airy ellipsoid
      {3857, {Kelo::cs_undefined, 0}},   // not transverse Mercator
      {4230, {Kelo::cs_undefined, 0}},   // International 1924 ellipsoid
  };
  v.insert(v.end(), std::begin(more), std::end(more));
  return v;
}

// The texts projinfo writes for the codes, kept as a fixture so that the test
// neither needs the tool nor waits for its database.
std::map<int, std::string> projinfo_texts() {
  std::map<int, std::string> texts;
  std::ifstream in(KELO_TEST_DATA_DIR "/projinfo_wkt1_esri.txt");
  std::string line;
  while (std::getline(in, line)) {
    // A fixture line is a code, one blank, and the text. Only the first blank separates, so blanks
    // inside the text survive.
    const size_t blank = line.find(' ');
    // The test for an empty line comes before line[0] is looked at. Lines starting with # are
    // remarks.
    if (line.empty() || line[0] == '#' || blank == std::string::npos) continue;
    // A line "2443 PROJCS[..." is stored under 2443 with everything after the blank. If the file
    // cannot be opened the map stays empty, and the tests then report the code as missing.
    texts[std::stoi(line.substr(0, blank))] = line.substr(blank + 1);
  }
  return texts;
}

TEST_F(WktFiles, ProjinfoTextsAreDetected) {
  const auto cases = epsg_cases();
  // Not const, since the lookup below uses operator[], which a const map does not offer.
  auto texts = projinfo_texts();
  for (size_t i = 0; i < cases.size(); ++i) {
    WKT::CoordinateSystem cs;
    // Comes before the lookup because operator[] would quietly insert an empty text for a missing
    // code, and the failure would then look like a parser error.
    ASSERT_EQ(texts.count(cases[i].code), 1u) << "EPSG:" << cases[i].code << " missing from the fixture";
    const std::string& text = texts[cases[i].code];
    ASSERT_TRUE(load_text(text, cs)) << "EPSG:" << cases[i].code << " " << text;
    const CoordinateSystem got = cs.detect_type();
    // For a system that is not ours only the type is compared; the zone has no meaning there.
    if (cases[i].expected.type == Kelo::cs_undefined) {
      EXPECT_EQ(got.type, Kelo::cs_undefined) << "EPSG:" << cases[i].code;
    } else {
      EXPECT_EQ(cs_text(got), cs_text(cases[i].expected)) << "EPSG:" << cases[i].code;
    }
  }
}

// Presets whose names and numbers are written by projinfo character for character.
TEST_F(WktFiles, PresetsWriteTheTextOfProjinfo) {
  const epsg_case cases[] = {
      {2443, {Kelo::cs_proj_jpr_jgd, 1}},   {2444, {Kelo::cs_proj_jpr_jgd, 2}},
      {2450, {Kelo::cs_proj_jpr_jgd, 8}},   {2456, {Kelo::cs_proj_jpr_jgd, 14}},
      {2461, {Kelo::cs_proj_jpr_jgd, 19}},  {30161, {Kelo::cs_proj_jpr_tky, 1}},
      {30175, {Kelo::cs_proj_jpr_tky, 15}}, {3100, {Kelo::cs_proj_utm_n, 54}},
      {26910, {Kelo::cs_proj_utm_n, 10}},   {3372, {Kelo::cs_proj_utm_n, 59}},
      {25830, {Kelo::cs_proj_utm_n, 30}},   {2195, {Kelo::cs_proj_utm_s, 2}},
      {31993, {Kelo::cs_proj_utm_s, 18}},   {2133, {Kelo::cs_proj_utm_s, 58}},
      {4612, {Kelo::cs_geog_grs, 0}},       {4301, {Kelo::cs_geog_bsl, 0}},
  };
  auto texts = projinfo_texts();
  for (const epsg_case& c : cases) {
    ASSERT_EQ(texts.count(c.code), 1u) << "EPSG:" << c.code << " missing from the fixture";
    // The fixture texts were read line by line and carry no line feed, so the writer must not end
    // its text with one either.
    EXPECT_EQ(saved_text(WKT::CoordinateSystem(c.expected)), texts[c.code]) << "EPSG:" << c.code;
  }
}

// ---- presets ----------------------------------------------------------------------------

TEST_F(WktFiles, JapanZone9PresetLineAndRoundTrip) {
  // Pins the whole line, including how numbers are written: whole values keep ".0", and the
  // meridian of 139 degrees 50 minutes, 139 + 50/60, appears with thirteen decimals. A change to
  // the number format shows up here first.
  const std::string expected =
      "PROJCS[\"JGD_2000_Japan_Zone_9\",GEOGCS[\"GCS_JGD_2000\",DATUM[\"D_JGD_2000\",SPHEROID[\"GRS_1980\","
      "6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION["
      "\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",0.0],PARAMETER[\"False_Northing\",0.0],PARAMETER["
      "\"Central_Meridian\",139.8333333333333],PARAMETER[\"Scale_Factor\",0.9999],PARAMETER[\"Latitude_Of_Origin\","
      "36.0],UNIT[\"Meter\",1.0]]";
  const WKT::CoordinateSystem preset(CoordinateSystem(Kelo::cs_proj_jpr_jgd, 9));
  EXPECT_EQ(saved_text(preset), expected);
  WKT::CoordinateSystem back;
  // Loads the literal and not the saved file, so reading is checked on its own even if writing
  // went wrong.
  ASSERT_TRUE(load_text(expected, back));
  EXPECT_EQ(cs_text(back.detect_type()), "2/9");
}

TEST_F(WktFiles, EveryPresetIsDetectedAgain) {
  // Together with the loops this makes 2 + 19 * 2 + 60 * 2 = 160 systems, the full range of zones
  // for each type.
  std::vector<CoordinateSystem> all = {{Kelo::cs_geog_grs, 0}, {Kelo::cs_geog_bsl, 0}};
  for (unsigned z = 1; z <= 19; ++z) {
    all.push_back({Kelo::cs_proj_jpr_jgd, z});
    all.push_back({Kelo::cs_proj_jpr_tky, z});
  }
  for (unsigned z = 1; z <= 60; ++z) {
    all.push_back({Kelo::cs_proj_utm_n, z});
    all.push_back({Kelo::cs_proj_utm_s, z});
  }
  for (const CoordinateSystem& cs : all) {
    WKT::CoordinateSystem back;
    // The trip goes through decimal text, so detection has to recognise values that were rounded
    // on the way, such as 139.8333333333333.
    ASSERT_TRUE(load_text(saved_text(WKT::CoordinateSystem(cs)), back)) << cs_text(cs);
    EXPECT_EQ(cs_text(back.detect_type()), cs_text(cs));
  }
}

TEST(WktPresets, UtmNamesAndInvalidZones) {
  // The names depend on zone and hemisphere, not just on the type. Zones with a regional system
  // take its names, and the others fall back to GRS_1980, as zone 24 north does.
  struct row {
    CoordinateSystem cs;
    const char* projcs;
    const char* geogcs;
    double false_northing;
  } rows[] = {
      {{Kelo::cs_proj_utm_n, 54}, "JGD_2000_UTM_Zone_54N", "GCS_JGD_2000", 0},
      {{Kelo::cs_proj_utm_s, 30}, "GRS_1980_UTM_Zone_30S", "GCS_GRS_1980", 10000000},
      {{Kelo::cs_proj_utm_n, 10}, "NAD_1983_UTM_Zone_10N", "GCS_North_American_1983", 0},
      {{Kelo::cs_proj_utm_n, 24}, "GRS_1980_UTM_Zone_24N", "GCS_GRS_1980", 0},  // between the named rows
      {{Kelo::cs_proj_utm_s, 2}, "NAD_1983_HARN_UTM_Zone_2S", "GCS_North_American_1983_HARN", 10000000},
      {{Kelo::cs_proj_utm_s, 40}, "RGR_1992_UTM_Zone_40S", "GCS_RGR_1992", 10000000},
  };
  for (const row& r : rows) {
    const WKT::CoordinateSystem cs(r.cs);
    // Kind 2 means that projcs holds the system. The members read below would tell nothing
    // otherwise, so the check is fatal.
    ASSERT_EQ(cs.kind, 2) << r.projcs;
    EXPECT_STREQ(cs.projcs.name.GetString(), r.projcs);
    EXPECT_STREQ(cs.projcs.geogcs.name.GetString(), r.geogcs);
    WKT::PROJCS::Parameters p;
    cs.projcs.parse_parameters(p);
    // South of the equator 10000000 is added to the northing, which keeps the coordinates there
    // positive; in the north it is 0.
    EXPECT_EQ(p.False_Northing, r.false_northing) << r.projcs;
    // Zones are 6 degrees wide and counted eastward from 180 west. Zone 54 gives 6 * 54 - 183 =
    // 141, zone 30 gives -3, zone 10 gives -123.
    EXPECT_EQ(p.Central_Meridian, 6.0 * r.cs.zone - 183.0);
  }

  // Values just outside the ranges, 1 to 19 for the Japanese zones and 1 to 60 for UTM. The
  // constructor has no return value, so it reports them by leaving kind at 0.
  const CoordinateSystem invalid[] = {
      {Kelo::cs_proj_jpr_jgd, 0}, {Kelo::cs_proj_jpr_tky, 20}, {Kelo::cs_proj_utm_n, 0},
      {Kelo::cs_proj_utm_s, 61},  {Kelo::cs_undefined, 0},
  };
  for (const CoordinateSystem& c : invalid) EXPECT_EQ(WKT::CoordinateSystem(c).kind, 0) << cs_text(c);

  // The init calls must check the zone before they write anything: after a refusal the name and
  // the empty parameter list are as they were.
  WKT::PROJCS untouched;
  untouched.name = "kept";
  EXPECT_FALSE(untouched.init_Japan({Kelo::cs_proj_jpr_jgd, 20}));
  EXPECT_FALSE(untouched.init_UTM({Kelo::cs_proj_utm_n, 61}));
  EXPECT_STREQ(untouched.name.GetString(), "kept");
  EXPECT_TRUE(untouched.parameters.empty());
}

TEST(WktPresets, ParametersMatchedWithoutCaseLaterWins) {
  WKT::PROJCS p;
  // The first and the last entry name the same parameter in different case, so the value 1 is
  // replaced by 4. "Other" matches no field and is passed over.
  p.parameters = {{"false_easting", 1}, {"CENTRAL_MERIDIAN", 2}, {"Other", 3}, {"False_Easting", 4}};
  WKT::PROJCS::Parameters out;
  // The list has no scale factor, so this 9 has to be gone afterwards; a parser that only filled
  // in what it found would leave it.
  out.Scale_Factor = 9;  // every number starts at 0
  p.parse_parameters(out);
  EXPECT_EQ(out.False_Easting, 4);
  EXPECT_EQ(out.Central_Meridian, 2);
  EXPECT_EQ(out.Scale_Factor, 0);
}

// ---- reading ---------------------------------------------------------------------------

const char* const kGeogWgs =
    "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
    "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]%s]";

// The constant is a format with one %s before the last bracket, so the tail becomes the last part
// of the GEOGCS element. A tail has to bring its own leading comma; an empty one gives the plain
// system. The buffer cuts off anything beyond 1023 characters.
std::string geog(const char* tail) {
  char buf[1024];
  std::snprintf(buf, sizeof buf, kGeogWgs, tail);
  return buf;
}

// Builds a UTM text around the WGS 84 system. The meridian and false northing come in as text, so
// that a row decides how they are written. The tail goes behind the projected unit, inside the
// outer bracket, and not into the inner GEOGCS.
std::string utm(const char* central_meridian, const char* false_northing, const char* tail = "") {
  return std::string("PROJCS[\"u\",") + geog("") +
         ",PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000],PARAMETER[\"False_Northing\"," +
         false_northing + "],PARAMETER[\"Central_Meridian\"," + central_meridian +
         "],PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0],UNIT[\"Meter\",1]" + tail + "]";
}

TEST_F(WktFiles, ReaderAcceptsAndDetects) {
  struct row {
    const char* what;
    std::string text;
    const char* detected;
  } rows[] = {
      {"lat/lon axes", geog(",AXIS[\"Lat\",NORTH],AXIS[\"Lon\",EAST]"), "0/0"},
      {"lon/lat axes, any case", geog(",AXIS[\"lon\",east],AXIS[\"LAT\",North]"), "0/0"},
      {"axes then authority", geog(",AXIS[\"Lat\",NORTH],AXIS[\"Lon\",EAST],AUTHORITY[\"EPSG\",\"4326\"]"), "0/0"},
      {"authority alone", geog(",AUTHORITY[\"EPSG\",\"4326\"]"), "0/0"},
      {"other axes", geog(",AXIS[\"E\",EAST],AXIS[\"N\",NORTH]"), "-1/0"},
      {"utm 54 north", utm("141", "0"), "4/54"},
      {"utm south", utm("-3.0", "10000000"), "5/30"},
      {"meridian off the zone centre", utm("140", "0"), "-1/0"},
      {"other false northing", utm("141", "5"), "-1/0"},
      {"projected axes", utm("141", "0", ",AXIS[\"Y\",NORTH],AXIS[\"X\",EAST]"), "4/54"},
      {"parentheses for brackets",
       "GEOGCS(\"g\",DATUM(\"d\",SPHEROID(\"s\",6378137,298.257222101)),PRIMEM(\"p\",0),UNIT(\"u\",0.0174532925199433))",
       "0/0"},
      {"blanks of every kind between tokens",
       " \t\r\nGEOGCS [ \"g\" ,\f DATUM[\"d\",SPHEROID[\"s\", 6377397.155 ,299.1528128]],PRIMEM[\"p\",0],"
       "UNIT[\"u\",0.0174532925199433]]\r\n",
       "1/0"},
      {"datum shift makes it another datum",
       "GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",6377397.155,299.1528128],TOWGS84[-146.4,507.3,680.5,0,0,0,0]],"
       "PRIMEM[\"p\",0],UNIT[\"u\",0.0174532925199433]]",
       "-1/0"},
      {"towgs84 of zeros and authority",
       "GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",6378137,298.257222101,AUTHORITY[\"EPSG\",\"7019\"]],"
       "TOWGS84[0,0,0,0,0,0,0],AUTHORITY[\"EPSG\",\"6612\"]],PRIMEM[\"p\",0,AUTHORITY[\"EPSG\",\"8901\"]],"
       "UNIT[\"u\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]]]",
       "0/0"},
  };
  // Reading and detecting are judged separately: a text may be valid and still be no system of
  // ours, which gives "-1/0". For UTM the zone follows from the meridian: (141 + 183) / 6 = 54 and
  // (-3 + 183) / 6 = 30, while 140 gives 53.8 and so belongs to no zone.
  for (const row& r : rows) {
    WKT::CoordinateSystem cs;
    ASSERT_TRUE(load_text(r.text, cs)) << r.what << ": " << r.text;
    EXPECT_EQ(cs_text(cs.detect_type()), r.detected) << r.what;
  }
}

TEST_F(WktFiles, NumberForms) {
  struct row {
    const char* text;
    bool ok;
    // Looked at only when ok is true; the refused rows hold a filler 0.
    double value;
  } rows[] = {
      {"- 5", true, -5},        // blanks after the sign
      {"+7", true, 7},
      {".5", true, 0.5},
      {"5.", true, 5},
      {"1e3", true, 1000},
      {"-2.5E-1", true, -0.25},
      {"4294967295", true, 4294967295.0},   // the largest whole number
      {"4294967296", false, 0},             // refused, not clamped
      {"99999999999999999999", false, 0},
      {"4294967296.0", true, 4294967296.0}, // with a point it is a double
      {".", false, 0},
      {"-", false, 0},
      {"1e", false, 0},
      {"1e+", false, 0},
      {"0x10", false, 0},
  };
  for (const row& r : rows) {
    // The number is placed in the prime meridian, whose value is stored as read, so it can be
    // compared exactly. The rest of the text is valid, and a refusal can only come from the
    // number.
    const std::string text = std::string("GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",6378137,298.257222101]],PRIMEM[\"p\",") +
                             r.text + "],UNIT[\"u\",0.0174532925199433]]";
    WKT::CoordinateSystem cs;
    EXPECT_EQ(load_text(text, cs), r.ok) << r.text;
    if (r.ok) {
      EXPECT_EQ(cs.geogcs.primem.longitude, r.value) << r.text;
    }
  }
}

TEST_F(WktFiles, ReaderRefuses) {
  // A text the reader accepts. Rows built on it or with geog and utm add or remove one thing, so a
  // refusal points to what the row names. For instance, substr(0, size - 1) drops only the last
  // bracket, and substr(6) only the word GEOGCS.
  const std::string ok_geog = geog("");
  struct row {
    const char* what;
    std::string text;
  } rows[] = {
      {"empty file", ""},
      {"compound system", "COMPD_CS[\"c\"," + ok_geog + "]"},
      {"geocentric system", "GEOCCS[\"c\",DATUM[\"d\",SPHEROID[\"s\",6378137,298.257222101]],PRIMEM[\"p\",0],UNIT[\"m\",1]]"},
      {"two elements", ok_geog + ok_geog},
      {"unterminated string", "GEOGCS[\"GCS_WGS_1984"},
      {"line feed inside a string", "GEOGCS[\"GCS\nWGS\",DATUM[\"d\",SPHEROID[\"s\",6378137,298.257222101]],PRIMEM[\"p\",0],UNIT[\"u\",1]]"},
      {"vertical tab is no blank", "\v" + ok_geog},
      {"authority right after a projected unit", utm("141", "0", ",AUTHORITY[\"EPSG\",\"32654\"]")},
      {"a single axis", utm("141", "0", ",AXIS[\"X\",EAST]")},
      {"parameter without a comma after it",
       "PROJCS[\"u\"," + ok_geog + ",PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"a\",1]UNIT[\"m\",1]]"},
      {"keyword as axis direction", geog(",AXIS[\"Lat\",UNIT],AXIS[\"Lon\",EAST]")},
      {"missing close", ok_geog.substr(0, ok_geog.size() - 1)},
      {"lower-case keyword", "geogcs" + ok_geog.substr(6)},
      {"stray character", ok_geog + ";"},
      {"bare element", "DATUM[\"d\",SPHEROID[\"s\",6378137,298.257222101]]"},
  };
  for (const row& r : rows) {
    WKT::CoordinateSystem cs;
    EXPECT_FALSE(load_text(r.text, cs)) << r.what;
  }
  // A missing file is refused like a bad text, and the object stays without a system.
  WKT::CoordinateSystem cs;
  EXPECT_FALSE(cs.load(to_path(dir / "missing.prj")));
  EXPECT_EQ(cs.kind, 0);
}

// ---- saving --------------------------------------------------------------------------------

TEST_F(WktFiles, SaveReplacesWholeFileAndLeavesNoTemporary) {
  const fs::path target = dir / "layer.prj";
  // If the new text were written over the old one without cutting the file, the surplus x
  // characters would still be there at the end.
  write_all(target, std::string(5000, 'x'));  // longer than the new text
  const WKT::CoordinateSystem geog_preset(CoordinateSystem(Kelo::cs_geog_grs, 0));
  ASSERT_TRUE(geog_preset.save(to_path(target)));
  EXPECT_EQ(read_all(target),
            "GEOGCS[\"GCS_JGD_2000\",DATUM[\"D_JGD_2000\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],"
            "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]");
  // Counts the entries of the folder. One is the target itself; a temporary file left behind would
  // make it two.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(WktFiles, FailedSavesKeepTheOldFile) {
  const fs::path target = dir / "layer.prj";
  const std::string old_text = "GEOGCS[\"old\"]";
  write_all(target, old_text);

  // Nothing to write: false, and the old file is not emptied.
  EXPECT_FALSE(WKT::CoordinateSystem().save(to_path(target)));
  EXPECT_EQ(read_all(target), old_text);

  // A folder that does not exist.
  EXPECT_FALSE(WKT::CoordinateSystem(CoordinateSystem(Kelo::cs_geog_grs, 0)).save(to_path(dir / "no" / "x.prj")));

  // A write that fails part-way (file size limit) reports false in a child
  // process, and the old file keeps its text.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The default action of this signal ends the process. Ignoring it turns the exceeded limit
    // into a write error that save can see and report.
    std::signal(SIGXFSZ, SIG_IGN);
    // 64 bytes, as soft and as hard limit. The text of the preset is several hundred characters
    // long, so the write starts and then runs into the limit.
    const rlimit limit{64, 64};
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool saved = WKT::CoordinateSystem(CoordinateSystem(Kelo::cs_proj_jpr_jgd, 9)).save(to_path(target));
    // Leaves at once, because returning would run the rest of the test a second time in the child,
    // and a normal exit would flush output buffers copied from the parent. The code is 1 if save
    // claimed success, so 0 is the expected result.
    _exit(saved ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // Separates a child that ended by itself from one killed by a signal, whose exit status would
  // mean nothing.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a failed write was reported as saved";
  EXPECT_EQ(read_all(target), old_text);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "temporary file left";
}

TEST_F(WktFiles, ElementsWrittenWithAuthoritiesAxesAndShift) {
  // Holds the optional parts at several levels: authorities, datum shift and axes, each in the
  // place where the writer puts it, with axes before the authority. The numbers are already in the
  // writer's form, for instance -2.0 and 1e-06, since the result must equal the input exactly.
  const std::string text =
      "PROJCS[\"p\",GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",6378137.0,298.257222101,AUTHORITY[\"EPSG\",\"7019\"]],"
      "TOWGS84[1.5,-2.0,3.0,0.0,0.0,0.0,1e-06],AUTHORITY[\"EPSG\",\"6612\"]],PRIMEM[\"Greenwich\",0.0],"
      "UNIT[\"Degree\",0.0174532925199433],AXIS[\"Lat\",NORTH],AXIS[\"Lon\",EAST],AUTHORITY[\"EPSG\",\"4612\"]],"
      "PROJECTION[\"Transverse_Mercator\",AUTHORITY[\"EPSG\",\"9807\"]],PARAMETER[\"Scale_Factor\",0.9999],"
      "UNIT[\"Meter\",1.0],AXIS[\"X\",NORTH],AXIS[\"Y\",EAST],AUTHORITY[\"EPSG\",\"2451\"]]";
  WKT::CoordinateSystem cs;
  ASSERT_TRUE(load_text(text, cs));
  EXPECT_EQ(saved_text(cs), text);
  // The seventh number of the shift is kept just as written, without a change of unit.
  EXPECT_EQ(cs.projcs.geogcs.datum.towgs84.ds, 1e-6);
}

}  // namespace

}  // namespace wkt_test
