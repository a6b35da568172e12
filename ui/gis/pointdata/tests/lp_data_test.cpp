// Point data text files: the ".def" settings, the choices carried across an
// import, the colour ramp, the positions (PROJ's cs2cs for a plane zone) and
// the bounds.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>

#include "draw/fake/recording_view3d.h"
#include "draw/overlay_item.h"
#include "kernel/xml/profile_file.h"
#include "ui/gis/pointdata/lp_data.h"
#include "ui/gis/shp/tests/shp_test_util.h"

namespace lp_data_test {

using namespace Kelo;
using shp_test::temp_dir;
using shp_test::write_text;

// Files hold degrees while points and bounds hold radians.
constexpr double deg = M_PI / 180.0;

// Latitude, longitude and elevation in columns 0 to 2. The colours stay unset, so points take
// theirs from the elevation ramp.
LPData::Conf geographic_conf() {
  LPData::Conf c;
  c.cs = CoordinateSystem(cs_geog_grs, 0);
  c.indices[0] = 0;
  c.indices[1] = 1;
  c.indices[2] = 2;
  return c;
}

// Installs a scripted import dialog for its lifetime.
class scripted_dialog {
 public:
  // The callback captures this object, so it must stay where it is while installed. A request is
  // recorded before its choice is overwritten and therefore shows what the dialog was given.
  scripted_dialog(int result, LPData::Conf conf) {
    m_previous = LPData::set_import_dialog([this, result, conf](LPData::import_request& r) {
      requests.push_back(r);
      r.conf = conf;
      return result;
    });
  }
  // Puts the previous dialog back even when a failed assertion leaves the test early.
  ~scripted_dialog() { LPData::set_import_dialog(m_previous); }
  std::vector<LPData::import_request> requests;

 private:
  LPData::import_dialog m_previous;
};

class PointData : public ::testing::Test {
 protected:
  // Error messages are formatted from these texts. A failure here keeps the test body from
  // running.
  void SetUp() override { ASSERT_TRUE(shp_test::load_texts()); }
  temp_dir dir;
};

// Starts from a valid choice and changes one index at a time, so a wrong result points to a single
// rule.
TEST_F(PointData, ConfValidity) {
  LPData::Conf c = geographic_conf();
  EXPECT_TRUE(c);
  // In order: latitude unset, the highest index allowed, one beyond it, longitude sharing the
  // latitude's column, and red set without green and blue.
  struct change {
    int index, value;
    bool valid;
  } cases[] = {{0, -1, false}, {2, 31, true}, {2, 32, false}, {1, 0, false}, {3, 5, false}};
  for (const auto& k : cases) {
    LPData::Conf d = c;
    d.indices[k.index] = k.value;
    EXPECT_EQ(bool(d), k.valid) << k.index << "=" << k.value;
  }
  c.indices[3] = 3, c.indices[4] = 4, c.indices[5] = 5;
  EXPECT_TRUE(c);
  // Blue now shares the column of green, which is refused although all three colours are set.
  c.indices[5] = 4;
  EXPECT_FALSE(c);
  c = geographic_conf();
  // Valid columns do not make up for a coordinate system that is not set.
  c.cs = CoordinateSystem();
  EXPECT_FALSE(c);
}

TEST_F(PointData, RampColours) {
  // Covers values below, on, between and above the table's entries. -100 and NaN take the first
  // colour, 9000 the last, and 127.9 is cut to 127 before the lookup.
  struct ramp_case {
    double z;
    int r, g, b;
  } cases[] = {{-100, 221, 252, 142}, {-44, 221, 252, 142}, {9000, 255, 255, 255}, {300, 189, 221, 63},
               {127, 124, 249, 48},   {127.9, 124, 249, 48}, {8500, 255, 255, 255}, {NAN, 221, 252, 142}};
  for (const auto& c : cases) {
    const auto col = LPData::ramp_color(c.z);
    EXPECT_EQ(int(col.red), c.r) << c.z;
    EXPECT_EQ(int(col.green), c.g) << c.z;
    EXPECT_EQ(int(col.blue), c.b) << c.z;
    EXPECT_EQ(int(col.alpha), 255);
  }
}

TEST_F(PointData, ValidDefLoadsWithoutDialogAndStaysUntouched) {
  // Two of the five lines give points. "1,2" and the blank line have too few fields, and "1,,2,3"
  // has an empty longitude. The trailing comma of the third line adds a fourth field that no index
  // reads.
  write_text(dir.file("a.txt"), "35.5, 139.5, 127\n1,2\n36,140,300,\n  \n1,,2,3\n");
  LPData::save_defs(dir.path("a.def"), geographic_conf());
  // Kept to compare the bytes after the load: settings that were read must not be written again.
  const std::string before = [&] {
    std::ifstream in(dir.file("a.def"), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  // This dialog would cancel, so a successful load already shows that it was not asked.
  scripted_dialog dialog(LPData::import_cancel, LPData::Conf());
  LPData data;
  LPData::CLoadState state;
  state.set_last();
  ASSERT_TRUE(data.load(dir.path("a.txt"), state, nullptr)) << to_utf8(data.get_error_message());
  EXPECT_TRUE(dialog.requests.empty());
  EXPECT_FALSE(state.is_first());
  ASSERT_EQ(data.points().size(), 2u);
  const auto& p = data.points()[0];
  EXPECT_NEAR(p.position.lat, 35.5 * deg, 1e-12);
  EXPECT_NEAR(p.position.lon, 139.5 * deg, 1e-12);
  EXPECT_EQ(p.position.alt, 127);
  // 127 is itself an entry of the ramp, so its colour comes out without interpolation.
  EXPECT_EQ(int(p.color.red), 124);
  EXPECT_EQ(int(p.color.green), 249);
  EXPECT_EQ(int(p.color.blue), 48);
  std::ifstream in(dir.file("a.def"), std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), before);
  EXPECT_EQ(data.filename(), dir.path("a.txt"));
}

// The first file asks, and the other two take the choice from the shared state. All three get a
// settings file of their own.
TEST_F(PointData, ImportAllCarriesTheChoiceToTheOtherFiles) {
  for (const char* name : {"f1", "f2", "f3"}) write_text(dir.file(std::string(name) + ".txt"), "10,20,5,300,1,2\n");
  LPData::Conf chosen = geographic_conf();
  chosen.indices[3] = 3, chosen.indices[4] = 4, chosen.indices[5] = 5;
  scripted_dialog dialog(LPData::import_all, chosen);
  LPData::CLoadState state;
  for (const char* name : {"f1", "f2", "f3"}) {
    // Marked before the load, which reads the flag when it prepares a request.
    if (std::string(name) == "f3") state.set_last();
    LPData data;
    ASSERT_TRUE(data.load(dir.path(std::string(name) + ".txt"), state, nullptr)) << name;
    ASSERT_EQ(data.points().size(), 1u);
    EXPECT_EQ(int(data.points()[0].color.red), 44);  // 300 modulo 256
    LPData::Conf written;
    EXPECT_TRUE(LPData::load_defs(dir.path(std::string(name) + ".def"), written)) << name;
    EXPECT_EQ(written.indices[5], 5);
  }
  // The one request comes from f1, which is first but not last: the buttons for all files are
  // shown and act.
  ASSERT_EQ(dialog.requests.size(), 1u);
  EXPECT_TRUE(dialog.requests[0].show_all_buttons);
  EXPECT_TRUE(dialog.requests[0].all_buttons_act);
  EXPECT_EQ(dialog.requests[0].column_count, 6);
  ASSERT_EQ(dialog.requests[0].preview.size(), 1u);
  EXPECT_EQ(to_utf8(dialog.requests[0].preview[0][3]), "300");
}

// Three separate imports, each with its own state: everything cancelled, a single file accepted,
// and an incomplete choice accepted.
TEST_F(PointData, CancelAllStopsTheRestAndSingleFilesHideTheAllButtons) {
  write_text(dir.file("c1.txt"), "1,2,3\n");
  write_text(dir.file("c2.txt"), "1,2,3\n");
  {
    scripted_dialog dialog(LPData::import_cancel_all, LPData::Conf());
    LPData::CLoadState state;
    LPData data;
    EXPECT_FALSE(data.load(dir.path("c1.txt"), state, nullptr));
    EXPECT_TRUE(state.is_canceled());
    // Cancelling is no error, so there is no text to show to the user.
    EXPECT_TRUE(data.get_error_message().IsEmpty());
    // Returns before the file is opened, hence still one request below.
    EXPECT_FALSE(data.load(dir.path("c2.txt"), state, nullptr));
    EXPECT_EQ(dialog.requests.size(), 1u);
  }
  {
    scripted_dialog dialog(LPData::import_ok, geographic_conf());
    LPData::CLoadState state;
    // Now the file is both first and last, which is how load recognises an import of one file.
    state.set_last();
    LPData data;
    EXPECT_TRUE(data.load(dir.path("c1.txt"), state, nullptr));
    ASSERT_EQ(dialog.requests.size(), 1u);
    EXPECT_FALSE(dialog.requests[0].show_all_buttons);
    LPData::Conf written;
    EXPECT_TRUE(LPData::load_defs(dir.path("c1.def"), written));
  }
  {
    // An incomplete choice handed back is no load.
    scripted_dialog dialog(LPData::import_ok, LPData::Conf());
    // The preview of this file succeeds, so the failure comes from the check of the choice after
    // the dialog.
    LPData::CLoadState state;
    LPData data;
    EXPECT_FALSE(data.load(dir.path("c2.txt"), state, nullptr));
  }
}

TEST_F(PointData, FilesWithoutUsableLinesAndMissingFilesFailNamingTheFile) {
  // Neither line has more than two numbers, so the preview stays empty.
  write_text(dir.file("e.txt"), "x,y,z\n1,2\n");
  scripted_dialog dialog(LPData::import_ok, geographic_conf());
  LPData::CLoadState state;
  LPData data;
  // Fails before the dialog is reached, although that would have accepted.
  EXPECT_FALSE(data.load(dir.path("e.txt"), state, nullptr));
  EXPECT_NE(to_utf8(data.get_error_message()).find(dir.file("e.txt")), std::string::npos);
  EXPECT_TRUE(dialog.requests.empty());
  // With valid settings but no line holding enough numbers.
  LPData::save_defs(dir.path("e.def"), geographic_conf());
  // The preview is skipped this time and the reader itself finds no point: the first line has
  // three fields but no numbers, the second just two fields.
  EXPECT_FALSE(data.load(dir.path("e.txt"), state, nullptr));
  EXPECT_TRUE(data.points().empty());
  // Here opening fails, and the message comes from the file object instead of the resources.
  EXPECT_FALSE(data.load(dir.path("missing.txt"), state, nullptr));
  EXPECT_NE(to_utf8(data.get_error_message()).find("missing.txt"), std::string::npos);
}

TEST_F(PointData, LineRulesAndBounds) {
  // A number out of range voids the line; an over-long line is read in
  // pieces of 1023 bytes; carriage returns are trailing text.
  std::string text = "1e999,2,3\r\n10,20,30\r\n";
  // With its line end this is 1101 bytes, read as pieces of 1023 and 78. Both hold blanks alone
  // and give no point.
  text += std::string(1100, ' ') + "\n";
  write_text(dir.file("l.txt"), text);
  LPData::save_defs(dir.path("l.def"), geographic_conf());
  LPData::CLoadState state;
  LPData data;
  ASSERT_TRUE(data.load(dir.path("l.txt"), state, nullptr));
  // Only "10,20,30" is left: 1e999 is not finite, so its line has no latitude.
  ASSERT_EQ(data.points().size(), 1u);
  const latlon_range& b = data.bounds();
  // A single point has no extent, so the range was widened by the constant on both sides, which
  // makes the height twice that value.
  EXPECT_NEAR(b.height(), 2 * 7.27220521664304e-5, 1e-15);
  EXPECT_NEAR(b.center().lat, 10 * deg, 1e-12);

  // Fields after the leading numbers keep their places; those that are no
  // number (empty, a name) are NaN.
  double v[32];
  EXPECT_EQ(parse_point_line("1, 2 ,3,,4", v, 32), 5u);
  EXPECT_EQ(v[2], 3);
  EXPECT_TRUE(std::isnan(v[3]));
  EXPECT_EQ(v[4], 4);
  // The first field is no number, so nothing counts as leading and "3 x" is judged on its own.
  EXPECT_EQ(parse_point_line("a, 2,3 x\r\n", v, 32), 3u);
  EXPECT_TRUE(std::isnan(v[0]));
  EXPECT_EQ(v[1], 2);
  EXPECT_TRUE(std::isnan(v[2]));  // trailing text only after the leading numbers
}

// CSV files as people write them: a header line and a column of names. The
// dialog opens with the header's texts as column names and the names in the
// preview; the header is never a point.
TEST_F(PointData, HeaderLineAndTextColumnsAreNoPoints) {
  const std::string tokyo = "\u6771\u4eac\u99c5";
  // A first line counts as a header when it has at least two fields and at most two numbers.
  // "35.5,139.5,1,A" has three numbers, so it is a row and the names stay empty.
  const struct {
    const char* what;
    std::string text;
    int columns;
    std::vector<std::string> names;   // offered as column names
    std::vector<std::string> first;   // the first preview row
    int x, y, z;                      // the columns read
    size_t points;
    double lat;  // of the first point
  } cases[] = {
      {"header and a name column", "name,lat,lon,value\n" + tokyo + ",35.6812,139.7671,10\nB,35.5,139.5,20\n", 4,
       {"name", "lat", "lon", "value"}, {tokyo, "35.6812", "139.7671", "10"}, 1, 2, 3, 2, 35.6812},
      {"header of numbers only", "lat, lon, z\r\n35.5,139.5,1\r\n", 3, {"lat", "lon", "z"}, {"35.5", "139.5", "1"},
       0, 1, 2, 1, 35.5},
      {"name column last, no header", "35.5,139.5,1,A\n35.6,139.6,2,B\n", 4, {}, {"35.5", "139.5", "1", "A"}, 0, 1,
       2, 2, 35.5},
      {"numbers only", "35.5,139.5,1\n", 3, {}, {"35.5", "139.5", "1"}, 0, 1, 2, 1, 35.5},
      // Without commas the fields lie between blanks: the dialog reads them.
      {"space-separated with a header", "id lat  lon\televation\n1 35.5 139.5 12\n2 35.6 139.6 13\n", 4,
       {"id", "lat", "lon", "elevation"}, {"1", "35.5", "139.5", "12"}, 1, 2, 3, 2, 35.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_text(dir.file("h.txt"), c.text);
    // The case before saved its choice under the same name; left in place, it would be used and
    // the dialog would not open.
    std::remove(dir.file("h.def").c_str());
    LPData::Conf chosen = geographic_conf();
    chosen.indices[0] = c.x, chosen.indices[1] = c.y, chosen.indices[2] = c.z;
    scripted_dialog dialog(LPData::import_ok, chosen);
    LPData::CLoadState state;
    // One file per case, so the state is first and last at once.
    state.set_last();
    LPData data;
    ASSERT_TRUE(data.load(dir.path("h.txt"), state, nullptr)) << to_utf8(data.get_error_message());
    ASSERT_EQ(dialog.requests.size(), 1u);
    const LPData::import_request& r = dialog.requests[0];
    EXPECT_EQ(r.column_count, c.columns);
    std::vector<std::string> names, first;
    for (const auto& n : r.column_names) names.push_back(to_utf8(n));
    // at throws on an empty preview, which fails the test instead of reading past the end.
    for (const auto& f : r.preview.at(0)) first.push_back(to_utf8(f));
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(first, c.first);
    // Header lines must not be counted here: the first case has three lines and two points.
    ASSERT_EQ(data.points().size(), c.points);
    EXPECT_NEAR(data.points()[0].position.lat / deg, c.lat, 1e-6);
  }
}

TEST_F(PointData, PlaneZoneFileUsesTheSameIndicesAsAGeographicOne) {
  // The expected position comes from an outside tool; without it there is nothing to compare with.
  if (!shp_test::have_tool("cs2cs")) GTEST_SKIP() << "cs2cs missing";
  // Zone IX of the JGD2000 plane rectangular system: x easting first.
  write_text(dir.file("p.txt"), "-5000.25,12000.5,42\n");
  LPData::Conf c = geographic_conf();
  // Same indices as for a geographic file, but 0 now means easting and 1 northing.
  c.cs = CoordinateSystem(cs_proj_jpr_jgd, 9);
  LPData::save_defs(dir.path("p.def"), c);
  LPData::CLoadState state;
  LPData data;
  ASSERT_TRUE(data.load(dir.path("p.txt"), state, nullptr));
  ASSERT_EQ(data.points().size(), 1u);
  // The same point with its two numbers exchanged, as this tool expects the northing first.
  const std::string out =
      shp_test::run("echo '12000.5 -5000.25' | cs2cs -f %.12f EPSG:2451 EPSG:4612 2>/dev/null");
  double lat = 0, lon = 0;
  // Both numbers must be read, otherwise the zeros above would be compared.
  ASSERT_EQ(std::sscanf(out.c_str(), "%lf %lf", &lat, &lon), 2) << out;
  // EPSG:2451 has northing first and EPSG:4612 latitude first.
  EXPECT_NEAR(data.points()[0].position.lat / deg, lat, 1e-8) << out;
  // The tolerance is in degrees, since the stored radians are divided by deg.
  EXPECT_NEAR(data.points()[0].position.lon / deg, lon, 1e-8) << out;
}

TEST_F(PointData, DrawableHoldsEveryPointInFileOrder) {
  write_text(dir.file("d.txt"), "35,139,127\n36,140,-100\n");
  LPData::save_defs(dir.path("d.def"), geographic_conf());
  // The view outlives the layer, whose drawable leaves it when it goes.
  draw::recording_view3d view;
  const intrusive_ptr<view3d> view_ptr(&view);
  LPData::CLoadState state;
  LPData data;
  ASSERT_TRUE(data.load(dir.path("d.txt"), state, nullptr));
  data.create_shape(view_ptr);
  ASSERT_TRUE(data.drawable());
  const auto& points = data.drawable()->get_points();
  ASSERT_EQ(points.size(), 2u);
  // The elevation is kept as read; just the colour is held to the ramp's lowest entry, whose red
  // is 221.
  EXPECT_EQ(points[1].position.alt, -100);
  EXPECT_EQ(int(points[1].color.red), 221);
  // 4294967295 is 0xFFFFFFFF, the second argument create_shape passes.
  EXPECT_EQ(data.drawable()->log().named("set_level").at(0).args, "6 4294967295");
  // Dots large enough to see, edged so that light colours show on green ground.
  std::vector<draw::overlay_item> dots;
  data.drawable()->geometry(dots);
  ASSERT_EQ(dots.size(), 2u);
  EXPECT_GE(dots[0].width, 5.0f);
  EXPECT_EQ(dots[0].frame[3], 1.0f);
  EXPECT_LT(dots[0].frame[0] + dots[0].frame[1] + dots[0].frame[2], 1.0f);
  // The drawable exists by now, so the change has to reach it as well.
  data.set_visible(false);
  EXPECT_FALSE(data.drawable()->is_visible());
  EXPECT_TRUE(data.lookat(view_ptr, false));
  // The range handed to the view must reach the northernmost point, the second one.
  EXPECT_NEAR(view.last_range.max.lat, 36 * deg, 1e-12);
}

// The dialog's first choice of columns follows the header's names: easting
// (X) and northing (Y) for a system that is not geographic or not chosen
// yet, latitude and longitude for a geographic one.
TEST(PointDataImportGuess, HeaderNamesChooseTheColumns) {
  auto names = [](std::initializer_list<const char16_t*> l) {
    std::vector<CKeloString> out;
    for (const char16_t* n : l) out.emplace_back(n);
    return out;
  };
  // The first two cases differ in the geographic flag alone, which swaps the first two columns. In
  // the Japanese case longitude comes first in the file, so the result starts with 1, 0. In the
  // last case "b" does mean blue, but without a position nothing is guessed.
  const struct {
    const char* what;
    std::vector<CKeloString> names;
    bool geographic;
    bool guessed;
    std::array<std::int32_t, 6> columns;
  } cases[] = {
      {"lat/lon, no system yet", names({u"id", u"lat", u"lon", u"depth"}), false, true, {2, 1, 3, -1, -1, -1}},
      {"lat/lon, geographic", names({u"id", u"lat", u"lon", u"depth"}), true, true, {1, 2, 3, -1, -1, -1}},
      {"Japanese names and colours", names({u"経度", u"緯度", u"標高", u"R", u"G", u"B"}), true, true, {1, 0, 2, 3, 4, 5}},
      {"x, y, z", names({u"X", u"Y", u"Z"}), false, true, {0, 1, 2, -1, -1, -1}},
      {"no names", names({}), false, false, {-1, -1, -1, -1, -1, -1}},
      {"names that tell nothing", names({u"a", u"b", u"c"}), false, false, {-1, -1, -1, -1, -1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::int32_t columns[6] = {-1, -1, -1, -1, -1, -1};
    // At least three columns, so the case without names fails for want of names and not of
    // columns.
    const auto count = std::uint32_t(std::max<std::size_t>(c.names.size(), 3));
    EXPECT_EQ(LPData::guess_columns(columns, count, c.names, c.geographic), c.guessed);
    // Also checks that a failed guess leaves the array at -1 throughout.
    EXPECT_EQ(std::vector<std::int32_t>(columns, columns + 6), std::vector<std::int32_t>(c.columns.begin(), c.columns.end()));
  }
}

}  // namespace lp_data_test
