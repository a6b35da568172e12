// The tile-server source: URL templates, locations, the Mercator tables
// against PROJ, and composed tiles from pattern tiles on the loopback server
// against an independent Python resampling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dataset_fixtures.h"
#include "kernel/data/gmt_data_source.h"
#include "kernel/data/gmt_tile_math.h"
#include "kernel/data/http_headers.h"
#include "kernel/data/metadata.h"
#include "kernel/data/url_cache.h"
#include "kernel/data/urlcache_fetch.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/tests/temp_tree.h"
#include "loopback_server.h"

namespace gmt_data_source_test {

using namespace Kelo;

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180;

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

metadata_ptr tile_metadata(int cx, int cy, const char16_t* extension = u".png", int dirdiv = 1) {
  METADATA_DATA d;
  d.name = u"gmt test";
  d.level = 2;
  d.dirdiv = dirdiv;
  d.tiles = {cx, cy};
  d.pixels = {256, 256};
  d.extension = extension;
  return metadata_impl::create(d);
}

gmt_data_source_impl* as_gmt(const data_source_ptr& s) { return dynamic_cast<gmt_data_source_impl*>(s.get()); }

}  // namespace

TEST(GmtTemplate, Sequences) {
  struct {
    const char16_t* tmpl;
    uint32_t x, y;
    unsigned z;
    const char* expected;
  } cases[] = {
      {u"%z/%x/%y.png", 3, 5, 4, "4/3/5.png"},
      {u"%Y|%j|%Z|%q|%r|%s", 3, 5, 4, "2|10|5|0213|1|alileo"},
      {u"%l", 3, 5, 4, "00/00/00/00/00/00/00000030000005"},
      {u"%l", 1234567, 7654321, 4, "17/26/35/44/53/62/12345677654321"},
      {u"%s", 0, 7, 4, "Galileo"},  // k = 7: the whole word
      {u"[%s]", 0, 8, 4, "[]"},     // k = 0: nothing
      {u"%%|%a|50%", 1, 1, 1, "%|a|50%"},
      {u"%Y %j %q", 0, 0, 0, "-1 0 "},  // zoom 0: no shift out of range
      {u"%j", 0, 0, 30, "1073741823"},
      {u"%Y", 0, 4294967295u, 30, "-3758096384"},
      {u"%x", 1, 1, 31, ""},  // no zoom above 30
      {u"", 1, 1, 1, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(to_utf8(gmt_expand_template(c.tmpl, c.x, c.y, c.z)), c.expected) << to_utf8(c.tmpl);
  EXPECT_EQ(gmt_expand_template(nullptr, 1, 1, 1).GetLength(), 0);
}

TEST(GmtLocation, FormsAndCachePrefix) {
  kelo_test::temp_tree t;
  t.dir("base");
  const data_source_ptr parent = data_source_factory::create(t.path("base/"), nullptr);
  ASSERT_TRUE(parent);
  const metadata_ptr md = tile_metadata(8, 4);
  gmt_data_source_factory factory;  // a second instance; the built-in one answers first
  EXPECT_TRUE(factory.accepts(pathname(u"gmt:a:1:b:c")));
  EXPECT_FALSE(factory.accepts(pathname(u"gmted/")));
  EXPECT_FALSE(factory.is_valid(pathname(u"gm")));

  const data_source_ptr s = data_source_factory::create(parent, pathname(u"gmt:base:5:tiles/:%z/%x/%y.png"), md.get());
  ASSERT_TRUE(as_gmt(s));
  EXPECT_EQ(as_gmt(s)->zoom(), 5u);
  EXPECT_EQ(to_utf8(s->location().c_str()), "%z/%x/%y.png");
  EXPECT_EQ(to_utf8(as_gmt(s)->cache_prefix().c_str()), "Tarvel://base/");
  EXPECT_EQ(to_utf8(as_gmt(s)->inner()->location().c_str()), t.at("base/tiles/"));

  // A folder whose name begins with "gm" is an ordinary relative folder.
  const data_source_ptr folder = data_source_factory::create(parent, pathname(u"gmted/"), md.get());
  ASSERT_TRUE(folder);
  EXPECT_FALSE(as_gmt(folder));
  EXPECT_EQ(to_utf8(folder->location().c_str()), t.at("base/gmted/"));

  struct {
    const char16_t* location;
    const char* prefix;  // null: no source
  } cases[] = {
      {u"gmt:base:5:tiles/", nullptr},
      {u"gmt:base:5:tiles/:", nullptr},
      {u"gmt:base:x:tiles/:%x", nullptr},
      {u"gmt:base:-1:tiles/:%x", nullptr},
      {u"gmt:base:31:tiles/:%x", nullptr},
      {u"gmt:base:99999999999:tiles/:%x", nullptr},
      {u"gmt:base", nullptr},
      {u"gmt:", nullptr},
      {u"gmt:base: 30:tiles/:%x", "Tarvel://base/"},
      {u"gmt::0::%x", "Tarvel:/"},
      {u"gmt:a\\b\\:3:http://127.0.0.1:9/x/:%x", "Tarvel://a/b/"},
      {u"gmt:a//:3:tiles/:%x", "Tarvel://a/"},
  };
  for (const auto& c : cases) {
    const data_source_ptr made = data_source_factory::create(parent, pathname(c.location), md.get());
    if (!c.prefix) {
      EXPECT_FALSE(made) << to_utf8(c.location);
      continue;
    }
    ASSERT_TRUE(as_gmt(made)) << to_utf8(c.location);
    EXPECT_EQ(to_utf8(as_gmt(made)->cache_prefix().c_str()), c.prefix) << to_utf8(c.location);
  }
  // Without a parent or metadata there is nothing to resolve against.
  EXPECT_FALSE(factory.create_source(data_source_ptr(), pathname(u"gmt:b:1:/t/:%x"), md.get()));
  EXPECT_FALSE(factory.create_source(parent, pathname(u"gmt:b:1:/t/:%x"), nullptr));
}

TEST(GmtTables, AgreeWithProj) {
  // Mercator coordinates of the pixel positions of one tile, from PROJ.
  const double south = -10 * kDeg, west = 20 * kDeg, north = 35 * kDeg, east = 65 * kDeg;
  const unsigned z = 5;
  std::ostringstream in;
  in.precision(17);
  for (int i = 0; i < 256; ++i)
    in << (west + i * (east - west) / 256) / kDeg << ' ' << (south + i * (north - south) / 256) / kDeg << '\n';
  kelo_test::temp_tree t;
  t.file("in.txt", in.str());
  std::istringstream out(run("proj -f %.6f +proj=merc +R=6378137 < " + t.at("in.txt")));
  gmt_tile_tables tables;
  gmt_build_tables(south, west, north, east, z, tables);
  const double m = 32, span = 2 * M_PI * 6378137 / m;
  for (int i = 0; i < 256; ++i) {
    double x, y;
    ASSERT_TRUE(out >> x >> y) << "proj gave too few lines at " << i;
    EXPECT_NEAR(gmt_mercator_y(south + i * (north - south) / 256), y, 1e-5);
    const int64_t column = int64_t(std::floor((x + M_PI * 6378137) / span));
    const int64_t row = int64_t(std::floor((M_PI * 6378137 - y) / span));
    ASSERT_GE(tables.column_slot[i], 0);
    ASSERT_GE(tables.row_slot[i], 0);
    EXPECT_EQ(tables.columns[tables.column_slot[i]], column) << i;
    EXPECT_EQ(tables.rows[tables.row_slot[i]], row) << i;
    const double fx = (x + M_PI * 6378137) / span - double(column);
    const double fy = 1 - ((M_PI * 6378137 - y) / span - double(row));
    // Away from sample edges the byte offsets must agree exactly.
    if (std::abs(fx * 256 - std::round(fx * 256)) > 1e-6) {
      EXPECT_EQ(tables.column_byte[i], uint32_t(std::floor(fx * 256)) * 3) << i;
    }
    if (std::abs(fy * 256 - std::round(fy * 256)) > 1e-6) {
      EXPECT_EQ(tables.row_byte[i], uint32_t(std::floor(fy * 256)) * 768) << i;
    }
  }
  EXPECT_EQ(tables.first_column, tables.columns.front());
  EXPECT_EQ(tables.last_row, tables.rows.back());
}

TEST(GmtBlankTile, IsTheKernelResource) {
  const image_buffer& blank = gmt_blank_tile();
  ASSERT_EQ(blank.width(), 256);
  ASSERT_EQ(blank.height(), 256);
  ASSERT_EQ(blank.bit_count(), 24);
  const unsigned char* p = blank.pixels();
  EXPECT_EQ(p[0], 216);
  size_t dark = 0;
  for (size_t i = 0; i < 256 * 768; i += 3) dark += p[i] == 168 && p[i + 1] == 168 && p[i + 2] == 168;
  EXPECT_GT(dark, 1000u);
}

// Pattern tiles at zoom 2 on the loopback server; each test folder below
// /f/ is one set of tiles.
class GmtServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_root = new kelo_test::temp_tree;
    const std::string tiles = std::string(KELO_TEST_DATA_DIR) + "/gmt_tiles";
    namespace fs = std::filesystem;
    fs::copy(tiles, s_root->at("good"), fs::copy_options::recursive);
    // A mixed set: one good tile, a non-image, a 512-square tile, a 500
    // answer and no tile at all.
    s_root->file("mixed/2/0/1.png", read_file(tiles + "/2/0/1.png"));
    s_root->file("mixed/2/1/1.png", "this is not a picture");
    s_root->file("mixed/2/0/2.png", read_file(std::string(KELO_TEST_DATA_DIR) + "/gmt_tile_512.png"));
    s_root->file("mixed/2/1/2.png.status", "500");
    s_root->dir("none");
    s_server = new kelo_test::loopback_server({"--root", s_root->root()});
  }
  static void TearDownTestSuite() {
    delete s_server;
    delete s_root;
  }
  void SetUp() override {
    urlcache_set_folder(m_cache.path("cache/"));
    urlcache_set_retry_pause(1);
  }
  void TearDown() override {
    urlcache_set_folder(pathname());
    urlcache_set_retry_pause(50);
  }

  static std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  // A source over the tile set `folder` for the metadata.
  data_source_ptr source(const std::string& folder, const metadata_ptr& md, const std::string& name) {
    const std::string location =
        "gmt:" + name + ":2:" + s_server->base() + "/f/" + folder + "/:%z/%x/%y.png";
    return data_source_factory::create(m_parent, pathname(from_utf8(location)), md.get());
  }

  // The pixels of the composed tile against the script's, for tiles cx x cy.
  void expect_pattern(const xbuffer& bytes, int cx, int cy, int x, int y, const std::string& missing = "") {
    image_buffer image;
    ASSERT_TRUE(image.load(bytes, load_no_alpha));
    ASSERT_EQ(image.width(), 256);
    ASSERT_EQ(image.bit_count(), 24);
    const std::string script = std::string(KELO_TEST_DATA_DIR) + "/gmt_expected.py";
    const std::string command = "/usr/bin/python3 " + script + " 2 " + std::to_string(cx) + " " + std::to_string(cy) + " " +
                                std::to_string(x) + " " + std::to_string(y) + " " + missing;
    static std::map<std::string, std::string> answers;  // the script's answer per question
    if (!answers.count(command)) answers[command] = run(command);
    std::istringstream expected(answers[command]);
    const unsigned char* px = static_cast<const image_buffer&>(image).pixels();
    int compared = 0, off = 0, blank_wrong = 0, blanks = 0;
    for (int i = 0; i < 256; ++i)
      for (int j = 0; j < 256; ++j) {
        std::string item;
        ASSERT_TRUE(expected >> item) << "script output ends at " << i << "," << j;
        const unsigned char* p = px + i * 768 + j * 3;  // blue, green, red
        if (item == "-") {
          ++blanks;
          blank_wrong += !(p[0] == p[1] && p[1] == p[2] && (p[0] == 216 || p[0] == 168));
          continue;
        }
        int r, g, b;
        ASSERT_EQ(std::sscanf(item.c_str(), "%d,%d,%d", &r, &g, &b), 3);
        ++compared;
        // A sample right on an edge may round to its neighbour.
        if (p[0] != b || std::abs(p[1] - g) > 1 || std::abs(p[2] - r) > 1) ++off;
      }
    EXPECT_EQ(blank_wrong, 0) << "of " << blanks << " blank pixels";
    EXPECT_EQ(off, 0) << "of " << compared << " pattern pixels";
    m_last_blanks = blanks;
  }

  static kelo_test::temp_tree* s_root;
  static kelo_test::loopback_server* s_server;
  kelo_test::temp_tree m_cache;
  data_source_ptr m_parent = data_source_factory::create(m_cache.path(""), nullptr);
  int m_last_blanks = 0;
};

kelo_test::temp_tree* GmtServer::s_root = nullptr;
kelo_test::loopback_server* GmtServer::s_server = nullptr;

TEST_F(GmtServer, ComposesAcrossTilesAndServesTheSecondReadFromTheCache) {
  ASSERT_GT(s_server->port(), 0);
  const metadata_ptr md = tile_metadata(6, 3);  // 60-degree tiles
  const data_source_ptr s = source("good", md, "compose");
  ASSERT_TRUE(s);
  xbuffer first;
  int64_t expiry = 0;
  const int64_t before = file_time_now();
  const int served = s_server->count("good");
  ASSERT_TRUE(s->read(u"1_1", first, 0, &expiry));  // 120W-60W, 30S-30N: four server tiles
  EXPECT_EQ(first.cdata()[0], 'B');
  expect_pattern(first, 6, 3, 1, 1);
  EXPECT_EQ(m_last_blanks, 0);
  // The earliest expiry of the server tiles, at most a day.
  EXPECT_GT(expiry, before);
  EXPECT_LE(expiry, file_time_now() + 864'000'000'000);
  const int fetched = s_server->count("good");
  EXPECT_EQ(fetched - served, 4);

  xbuffer second;
  int64_t expiry2 = 0;
  ASSERT_TRUE(s->read(u"1_1", second, 0, &expiry2));
  EXPECT_EQ(s_server->count("good"), fetched);
  EXPECT_EQ(expiry2, expiry);
  ASSERT_GT(second.size(), 8u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(second.cdata()) + 1, 3), "PNG");
  expect_pattern(second, 6, 3, 1, 1);
  EXPECT_TRUE(urlcache_lookup(u"Tarvel://compose/2_1_1").found());

  // Across the latitude limit: blank rows in the north, fetched ones below.
  xbuffer north;
  ASSERT_TRUE(s->read(u"4_0", north, 0, nullptr));
  expect_pattern(north, 6, 3, 4, 0);
  EXPECT_GT(m_last_blanks, 0);
  EXPECT_LT(m_last_blanks, 256 * 40);
}

TEST_F(GmtServer, FoldersInTheNameAndJpegCache) {
  const metadata_ptr md = tile_metadata(6, 3, u".jpg", 4);
  const data_source_ptr s = source("good", md, "jpeg");
  xbuffer out;
  EXPECT_FALSE(s->read(u"1_1", out, 0, nullptr));  // the folders are missing
  int64_t expiry = 0;
  ASSERT_TRUE(s->read(u"0/0/2_1.jpg", out, 0, &expiry));
  EXPECT_GT(expiry, 0);
  ASSERT_TRUE(s->read(u"0/0/2_1.jpg", out, 0, nullptr));
  ASSERT_GT(out.size(), 3u);
  EXPECT_EQ(out.cdata()[0], 0xFF);  // the cached JPEG
  EXPECT_EQ(out.cdata()[1], 0xD8);
  EXPECT_FALSE(s->read(u"x_1", out, 0, nullptr));
  EXPECT_FALSE(s->read(u"-1_1", out, 0, nullptr));
  EXPECT_FALSE(s->read(u"0/0/99999999999_1", out, 0, nullptr));
}

TEST_F(GmtServer, BadTilesShowTheBlankTile) {
  const metadata_ptr md = tile_metadata(6, 3);
  const data_source_ptr s = source("mixed", md, "mixed");
  xbuffer out;
  ASSERT_TRUE(s->read(u"1_1", out, 0, nullptr));
  expect_pattern(out, 6, 3, 1, 1, "1,1 0,2 1,2");
  EXPECT_GT(m_last_blanks, 256 * 100);

  // Nothing served at all: the blank tile itself, and no cache entry.
  const data_source_ptr none = source("none", md, "none");
  int64_t expiry = 5;
  ASSERT_TRUE(none->read(u"1_1", out, 0, &expiry));
  EXPECT_EQ(expiry, 0);
  EXPECT_EQ(out.size(), gmt_blank_tile().buffer().size());
  EXPECT_EQ(out.cdata(), gmt_blank_tile().buffer().cdata());
  EXPECT_FALSE(urlcache_lookup(u"Tarvel://none/2_1_1").found());
}

TEST_F(GmtServer, TilesBeyondTheMercatorLimitFetchNothing) {
  const metadata_ptr md = tile_metadata(144, 72);  // 2.5-degree tiles
  const data_source_ptr s = source("good", md, "polar");
  const int before = s_server->count("good");
  xbuffer out;
  ASSERT_TRUE(s->read(u"10_0", out, 0, nullptr));
  ASSERT_TRUE(s->read(u"10_71", out, 0, nullptr));
  EXPECT_EQ(out.cdata(), gmt_blank_tile().buffer().cdata());
  EXPECT_EQ(s_server->count("good"), before);
}

TEST_F(GmtServer, DatasetDescriptionsMakeTheSource) {
  loader tiles;
  intrusive_ptr<kelo_test::test_dataset_interface> dataset{new kelo_test::test_dataset(u"test", 1, &tiles)};
  kelo_test::one_dataset_manager manager{dataset};
  const std::string description = "[metadata]\ndataType=test\nlevel=2\ntiles=6,3\nextension=png\nlocation=gmt:desc:2:" +
                                   s_server->base() + "/f/good/:%z/%x/%y.png\n";
  const metadata_ptr md =
      metadata_impl::create(manager, m_parent, kelo_test::profile_of(to_u16string(description)));
  ASSERT_TRUE(md);
  ASSERT_TRUE(as_gmt(md->data_source()));
  xbuffer out;
  const int served = s_server->count("good");
  ASSERT_TRUE(md->data_source()->read(u"2_2", out, 0, nullptr));  // 60W-0, 30S-90S
  expect_pattern(out, 6, 3, 2, 2);
  EXPECT_GT(s_server->count("good"), served);
  const int after = s_server->count("good");
  ASSERT_TRUE(md->data_source()->read(u"2_2", out, 0, nullptr));
  EXPECT_EQ(s_server->count("good"), after);
  ASSERT_GT(out.size(), 4u);
  EXPECT_EQ(out.cdata()[1], 'P');
}

}  // namespace gmt_data_source_test
