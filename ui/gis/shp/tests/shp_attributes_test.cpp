// The layer's display attributes: reading ".atr" with its clamps and
// per-value sections, the legend items, visibility, and what is written
// back (".atr", ".prj") for a local set and never for a downloaded one.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "kernel/foundation/text_codepage.h"
#include "kernel/foundation/text_file.h"
#include "kernel/geo/wkt.h"
#include "kernel/xml/profile_file.h"
#include "ui/gis/shp/shp_shape.h"
#include "ui/gis/shp/tests/shp_test_util.h"

namespace shp_attributes_test {


using namespace Kelo;
using namespace Kelo::SHP;
using namespace shp_test;

// A set of three polygons with the fields KIND and NAME; KIND holds "a",
// "b" and "a".
void make_polygons(const temp_dir& dir, const std::string& name) {
  // The base path goes in single quotes in each command, so a folder name with blanks stays one
  // argument.
  const std::string base = dir.file(name);
  run("shpcreate '" + base + "' polygon");
  // Each ring is a closed triangle whose last point repeats the first. For i = 1 the command adds
  // 10 0, 10 5, 15 5, 10 0, so the three shapes lie side by side without touching.
  for (int i = 0; i < 3; ++i) {
    const std::string x = std::to_string(i * 10);
    run("shpadd '" + base + "' " + x + " 0 " + x + " 5 " + std::to_string(i * 10 + 5) + " 5 " + x + " 0");
  }
  run("dbfcreate '" + base + "' -s KIND 4 -s NAME 8");
  // Rows pair with shapes by position, so they must be added in the same order. NAME becomes "na",
  // "nb", "na"; the download test relies on record 2 reading "na".
  for (const char* kind : {"a", "b", "a"}) run("dbfadd '" + base + "' " + kind + " n" + kind);
}

// Serves a folder over HTTP on a free loopback port while it lives.
class folder_server {
 public:
  // Starts a Python child that binds port 0, which lets the system pick a free port, and prints
  // the number once it listens. The constructor blocks until that line arrives, so a request made
  // afterwards finds the socket open. On failure the port stays 0, which callers must check before
  // using url().
  explicit folder_server(const std::string& folder) {
    const std::string code =
        "import http.server, functools, sys\n"
        "h = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])\n"
        "h.log_message = lambda *a: None\n"
        "s = http.server.HTTPServer(('127.0.0.1', 0), h)\n"
        "print('PORT', s.server_address[1], flush=True)\n"
        "s.serve_forever()\n";
    std::vector<std::string> args = {"/usr/bin/python3", "-c", code, folder};
    std::vector<char*> argv;
    // These pointers lead into the strings of args, so args must stay unchanged until the spawn
    // call has returned. The array ends with a null pointer, as posix_spawn requires.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end, which is how the port number gets
    // back. The read end is of no use to the child and is closed there.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // posix_spawn returns an error number and leaves the pid unspecified on failure, so the pid is
    // set back to -1 for the destructor's test.
    if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its copy of the write end. Otherwise a child that died before
    // printing would leave fscanf waiting, since the pipe would never report its end.
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    if (f && std::fscanf(f, "PORT %d", &m_port) != 1) m_port = 0;
    // Closing the stream also closes the pipe's read end; nothing more is read after the port
    // line.
    if (f) std::fclose(f);
  }
  ~folder_server() {
    // The test matters because kill with pid -1 would signal every process the user may reach.
    // After SIGTERM, waitpid collects the child so that no zombie remains.
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
  }
  std::string url(const std::string& name) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/" + name;
  }
  int port() const { return m_port; }

 private:
  pid_t m_pid = -1;
  int m_port = 0;
};

class ShpAttributes : public ::testing::Test {
 protected:
  // Runs before each test. A failed assertion or a skip here also keeps the test body from
  // running, so the bodies can count on the set "p" being there.
  void SetUp() override {
    ASSERT_TRUE(load_texts());
    if (!have_tool("shpcreate")) GTEST_SKIP() << "shapelib tools missing";
    make_polygons(dir, "p");
  }
  // A new fixture object is built for each test, so an ".atr" or ".prj" written by one test is not
  // seen by the next.
  temp_dir dir;
};

TEST_F(ShpAttributes, DefaultsClampsAndPerValueStyles) {
  // The file must exist before load, which reads it. It mixes values outside their range, a colour
  // of three numbers, a value with blanks around it, a duplicate, a blank value and a section that
  // matches no field.
  write_text(dir.file("p.atr"),
             "[DefaultAttributes]\n"
             "lineColor=10,20,30,40\nlineWidth=9\nlineStyle=-3\nfillColor=1,2,3\n"
             "pointMarkerType=2\nfitMode=0\nparticularAttributeName=kind\n"
             "[kind]\ncount=4\nvalue0= a \nfillColor0=200,0,0,255\nvalue1=b\nlineWidth1=0\nfillColor1=0,0,200\n"
             "value2=a\nfillColor2=100,0,0,255\nvalue3=   \n"
             "[nosuchfield]\ncount=1\nvalue0=a\n");
  Shape layer;
  ASSERT_TRUE(layer.load(dir.path("p.shp"), nullptr));
  EXPECT_EQ(layer.line_style().code2, 5);  // width 9 clamped
  EXPECT_EQ(layer.line_style().code1, 0);  // style -3 clamped
  EXPECT_EQ(layer.line_style().color.alpha, 40);
  EXPECT_EQ(layer.fill_style().color.blue, 3);
  EXPECT_EQ(layer.fill_style().color.alpha, 255);  // three numbers keep the alpha
  EXPECT_EQ(layer.get_point_marker_type(), 2);
  EXPECT_EQ(layer.fit_mode(), 0);
  ASSERT_EQ(layer.particular_attributes().size(), 1u);
  // The table's field is KIND and the section is [kind]: they match without regard to case, but
  // the map key keeps the section's spelling. [nosuchfield] matches no field and is dropped, hence
  // the single entry.
  const ParticularAttribute& kind = layer.particular_attributes().at(u"kind");
  EXPECT_EQ(kind.values.size(), 3u);  // "a" twice, the blank value skipped
  ASSERT_EQ(kind.styles.size(), 2u);
  const ParticularStyle& a = kind.styles.at("a");
  EXPECT_EQ(a.fill_color.red, 100);  // the later index wins
  EXPECT_EQ(a.key, style_key_of_index(2));
  EXPECT_EQ(a.fill_code_b, 40);
  // lineWidth1=0 is raised to 1, while the 9 above was cut to 5.
  EXPECT_EQ(kind.styles.at("b").line_width, 1);

  // "particularAttributeName" names the section exactly: "kind" applies.
  layer.init_legend();
  ASSERT_EQ(layer.legend_items().size(), 2u);  // one per distinct value
  EXPECT_EQ(to_utf8(layer.legend_items()[0]->name()), "a");
  // The colour is packed with red in the lowest byte: 100,0,0 gives 100, and 0,0,200 gives 200
  // shifted left by 16.
  EXPECT_EQ(layer.legend_items()[0]->color(), 100u);
  EXPECT_EQ(layer.legend_items()[1]->color(), 200u << 16);
  EXPECT_EQ(layer.legend_items()[0]->geometry_type(), geometry_polygon);

  // The records take their value's style key.
  layer.convert_objects();
  EXPECT_EQ(layer.objs()[0]->style_key(), style_key_of_index(2));
  EXPECT_EQ(layer.objs()[1]->style_key(), style_key_of_index(1));

  // Spelled in other letters it names no section: no legend.
  write_text(dir.file("p.atr"), "[DefaultAttributes]\nparticularAttributeName=KIND\n[kind]\ncount=1\nvalue0=a\n");
  // Loading again into the same object replaces the earlier attributes. The section is still read
  // and matched to its field, so the map has one entry; only the choice of the legend's section
  // depends on exact case.
  ASSERT_TRUE(layer.load(dir.path("p.shp"), nullptr));
  EXPECT_EQ(layer.particular_attributes().size(), 1u);
  layer.init_legend();
  EXPECT_TRUE(layer.legend_items().empty());
}

// The ".atr" is the program's own file, in the content code page: its
// Japanese values pick the same records, and name the legend items as the
// table shows those records, whatever the interface language and whether
// the table declares its encoding or not.
TEST_F(ShpAttributes, JapaneseValuesPickTheSameRecordsWhateverTheLanguage) {
  // The fixture has only looked for shpcreate; this test also needs the table tool and iconv.
  if (!have_tool("dbfcreate") || !have_tool("iconv")) GTEST_SKIP() << "shapelib or iconv missing";
  const std::u16string atr = u"[DefaultAttributes]\nparticularAttributeName=NAME\n[NAME]\ncount=2\n"
                             u"value0=\u6771\u4eac\u99c5\npointColor0=200,0,0\n"  // 東京駅
                             u"value1=\u7687\u5c45\npointColor1=0,0,200\n";       // 皇居
  std::string atr_bytes;
  ASSERT_TRUE(utf16_to_codepage(932, atr.data(), atr.size(), atr_bytes));
  const struct {
    const char* encoding;
    const char* cpg;  // null: none
    int driver;       // byte 29 of the table's header
  } tables[] = {{"CP932", nullptr, 0x57}, {"CP932", nullptr, 0x13}, {"UTF-8", "UTF-8", 0x57}};
  const int saved = get_legacy_text_code_page();
  // The legacy code page is shared by the whole process. Resetting it in a destructor also covers
  // an ASSERT that returns early, which would otherwise leave later tests running under 1252.
  struct restore {
    int code_page;
    ~restore() { set_legacy_text_code_page(code_page); }
  } restore_code_page{saved};
  // Two legacy code pages times three tables give six runs, each with a new folder and a new
  // layer.
  for (const int legacy : {932, 1252})
    for (const auto& t : tables) {
      SCOPED_TRACE(std::string(t.encoding) + " driver " + std::to_string(t.driver) + " legacy " +
                   std::to_string(legacy));
      set_legacy_text_code_page(legacy);
      temp_dir set_dir;
      tokyo_set(set_dir, "tokyo", t.encoding);
      std::vector<uint8_t> table = read_bytes(set_dir.file("tokyo.dbf"));
      // Byte 29 is patched below, so the table must at least hold its fixed header of 32 bytes.
      ASSERT_GT(table.size(), 32u);
      table[29] = uint8_t(t.driver);
      write_bytes(set_dir.file("tokyo.dbf"), table);
      if (t.cpg) write_text(set_dir.file("tokyo.cpg"), t.cpg);
      write_text(set_dir.file("tokyo.atr"), atr_bytes);
      Shape layer;
      ASSERT_TRUE(layer.load(set_dir.path("tokyo.shp"), nullptr));
      layer.convert_objects();
      // The ".atr" names two values only, so record 2 matches neither and its style key stays
      // null.
      ASSERT_EQ(layer.record_count(), 4);
      EXPECT_EQ(layer.objs()[0]->style_key(), style_key_of_index(0));
      EXPECT_EQ(layer.objs()[1]->style_key(), style_key_of_index(1));
      EXPECT_EQ(layer.objs()[2]->style_key(), nullptr);
      layer.init_legend();
      ASSERT_EQ(layer.legend_items().size(), 2u);
      // Both lists are sorted before comparing, so the check concerns the texts and not the order
      // in which the legend lists them.
      std::vector<std::string> shown, legend;
      for (int i = 0; i < 2; ++i) {
        shown.push_back(to_utf8(layer.table_text(layer.objs()[size_t(i)]->value(layer.field_desc()[0]))));
        legend.push_back(to_utf8(layer.legend_items()[size_t(i)]->name()));
      }
      std::sort(shown.begin(), shown.end());
      std::sort(legend.begin(), legend.end());
      EXPECT_EQ(legend, shown);
    }
}

TEST_F(ShpAttributes, AHugeCountIsCutToTheKeysOfItsSection) {
  // The section has three keys, because count is one of them, so only the indices 0 to 2 are
  // tried. Taken literally, the count would mean over two billion lookups.
  write_text(dir.file("p.atr"),
             "[DefaultAttributes]\nparticularAttributeName=KIND\n[KIND]\ncount=2147483647\nvalue0=a\nvalue5=b\n");
  Shape layer;
  ASSERT_TRUE(layer.load(dir.path("p.shp"), nullptr));  // returns at once
  const ParticularAttribute& kind = layer.particular_attributes().at(u"KIND");
  EXPECT_EQ(kind.values.size(), 1u);  // three keys: value0 is read, value5 lies beyond them
}

TEST_F(ShpAttributes, LegendVisibilityAndSwatches) {
  write_text(dir.file("p.atr"), "[DefaultAttributes]\nparticularAttributeName=KIND\n[KIND]\ncount=2\nvalue0=a\nvalue1=b\n");
  Shape layer;
  ASSERT_TRUE(layer.load(dir.path("p.shp"), nullptr));
  layer.init_legend();
  ASSERT_EQ(layer.legend_items().size(), 2u);
  GeometryType type;
  uint32_t rgb;
  ASSERT_TRUE(layer.GeometryTypeAndColor(type, rgb));
  EXPECT_EQ(type, geometry_polygon);
  // The default fill is green. Its byte is the middle one, so this value alone would not show red
  // and blue being swapped.
  EXPECT_EQ(rgb, 0x00FF00u);
  // Slot 4 holds 44 instead of 4, so a result of 44 proves that the table was looked up and not
  // that the slot number was returned.
  IconIndices icons{{0, 1, 2, 3, 44, 5, 6, 7, 8, 9}};
  int index = 0;
  EXPECT_TRUE(layer.IconImageIndex(false, icons, index));
  EXPECT_EQ(index, -1);  // a swatch

  layer.convert_objects();
  // Borrowed pointers: the layer owns the items, so these hold only as long as its legend is not
  // built again.
  CKeloShapeLegendImpl* a = layer.legend_items()[0].get();
  CKeloShapeLegendImpl* b = layer.legend_items()[1].get();
  // Hiding "a" takes record 0 with it, but "b" is still shown, so the layer as a whole stays
  // visible.
  layer.set_visible(a, false);
  EXPECT_TRUE(layer.IsVisible());
  EXPECT_FALSE(layer.objs()[0]->visible());
  EXPECT_TRUE(layer.objs()[1]->visible());
  // Hiding the only visible legend item hides the layer.
  layer.set_visible(b, false);
  EXPECT_FALSE(layer.IsVisible());
  // Passing the layer itself instead of a legend item switches the layer, both its items and the
  // records back on.
  layer.set_visible(&layer, true);
  EXPECT_TRUE(a->IsVisible() && b->IsVisible());
  EXPECT_TRUE(layer.objs()[2]->visible());

  // Points and polygons mixed: no swatch, the layer icon.
  temp_dir mixed;
  // The header says type 5, yet the first record is a point of 16 zero bytes, that is (0, 0). The
  // mixture therefore shows only in the records' own types.
  std::vector<uint8_t> shp = main_header(5, 100);
  put_record(shp, 1, 1, std::vector<uint8_t>(16, 0));
  put_record(shp, 2, 5, multipart({0}, {0, 0, 0, 1, 1, 1, 0, 0}));
  write_bytes(mixed.file("m.shp"), shp);
  Shape m;
  ASSERT_TRUE(m.load(mixed.path("m.shp"), nullptr));
  // Bit n stands for shape type n: 2 for the point and 32 for the polygon, 34 together.
  EXPECT_EQ(m.type_bits(), (1 << 1) | (1 << 5));
  EXPECT_FALSE(m.GeometryTypeAndColor(type, rgb));
  EXPECT_TRUE(m.IconImageIndex(false, icons, index));
  EXPECT_EQ(index, 44);
}

TEST_F(ShpAttributes, SavingWritesOnlyWhatChangedAndWasAsked) {
  {
    // The layer lives in an inner block, so its destructor has run and the files are written
    // before the checks below read them.
    Shape layer;
    ASSERT_TRUE(layer.load(dir.path("p.shp"), nullptr));
    layer.set_save_attributes(true);
    layer.set_save_projection(true);
    layer.set_line_style(layer.line_style());  // the same: nothing changes
    EXPECT_FALSE(layer.attributes_changed());
    // With nothing changed, saving reports success without creating a file.
    EXPECT_TRUE(layer.save_attributes());
    EXPECT_FALSE(std::filesystem::exists(dir.file("p.atr")));
    layer.set_line_style({3, 4, {1, 2, 3, 4}});
    layer.set_point_marker_size(12);
    EXPECT_TRUE(layer.attributes_changed());
    EXPECT_FALSE(layer.set_cs(CoordinateSystem()));  // already undefined
    // set_cs returns whether the system really changed, so the first call gives false and this one
    // true.
    EXPECT_TRUE(layer.set_cs(CoordinateSystem(cs_proj_jpr_jgd, 9)));
    // The destructor saves.
  }
  // The fallback of -1 is a value never stored here, so a missing key cannot pass for a saved one.
  EXPECT_EQ(GetLocalProfileInt(dir.path("p.atr"), u"DefaultAttributes", u"lineStyle", -1), 3);
  EXPECT_EQ(GetLocalProfileInt(dir.path("p.atr"), u"DefaultAttributes", u"pointMarkerSize", -1), 12);
  EXPECT_EQ(to_utf8(GetLocalProfileString(dir.path("p.atr"), u"DefaultAttributes", u"lineColor", u"")), "1,2,3,4");
  // Fit mode was not touched, yet its value 1 is in the file: once something has changed, more
  // than the changed keys is written.
  EXPECT_EQ(GetLocalProfileInt(dir.path("p.atr"), u"DefaultAttributes", u"fitMode", -1), 1);
  Shape again;
  ASSERT_TRUE(again.load(dir.path("p.shp"), nullptr));
  EXPECT_EQ(again.cs(), CoordinateSystem(cs_proj_jpr_jgd, 9));
  EXPECT_EQ(again.line_style().code2, 4);
  // Reading a system from the ".prj" does not count as a change, so a layer that was only loaded
  // has no projection to write back.
  EXPECT_FALSE(again.cs_changed());
  // The written ".prj" is one GDAL reads as the same zone.
  if (have_tool("gdalsrsinfo")) {
    // EPSG:2451 is the JGD2000 plane rectangular system of zone 9, the zone set above.
    const std::string epsg = run("gdalsrsinfo -e '" + dir.file("p.prj") + "' 2>/dev/null");
    EXPECT_NE(epsg.find("EPSG:2451"), std::string::npos) << epsg;
  }
}

TEST_F(ShpAttributes, ADownloadedSetReadsButNeverWritesCompanions) {
  write_text(dir.file("p.atr"), "[DefaultAttributes]\nlineWidth=4\n");
  const OGC::WKT::CoordinateSystem utm(CoordinateSystem(cs_proj_utm_n, 54));
  ASSERT_TRUE(utm.save(dir.path("p.prj")));
  folder_server server(dir.str());
  // Port 0 means that the server did not start; stopping here avoids misleading load errors.
  ASSERT_GT(server.port(), 0);
  Shape layer;
  ASSERT_TRUE(layer.load(pathname(from_utf8(server.url("p.shp"))), nullptr)) << to_utf8(layer.get_error_message());
  EXPECT_EQ(layer.source_scheme(), Shape::source_url);
  EXPECT_EQ(layer.record_count(), 3);
  EXPECT_EQ(layer.field_count(), 2);
  EXPECT_STREQ(layer.objs()[2]->value(layer.field_desc()[1]), "na");
  EXPECT_EQ(layer.cs(), CoordinateSystem(cs_proj_utm_n, 54));  // the ".prj" came over HTTP
  EXPECT_EQ(layer.line_style().code2, 2);                      // the ".atr" did not
  // Both flags are on and both values are really changed, so the refusals below can only come from
  // the layer's source.
  layer.set_save_attributes(true);
  layer.set_save_projection(true);
  layer.set_line_style({1, 1, {0, 0, 0, 255}});
  layer.set_cs(CoordinateSystem(cs_geog_grs, 0));
  EXPECT_FALSE(layer.save_attributes());
  EXPECT_FALSE(layer.save_projection_file());
  // The served folder is local, so the file can be read directly: it still says 4 and not the 1
  // set on the layer.
  EXPECT_EQ(GetLocalProfileInt(dir.path("p.atr"), u"DefaultAttributes", u"lineWidth", -1), 4);

  // A missing set names the URL and says why.
  Shape missing;
  EXPECT_FALSE(missing.load(pathname(from_utf8(server.url("none.shp"))), nullptr));
  const std::string error = to_utf8(missing.get_error_message());
  EXPECT_NE(error.find(server.url("none.shp")), std::string::npos) << error;
  EXPECT_NE(error.find("not found"), std::string::npos) << error;
}

}  // namespace shp_attributes_test
