// The dataset manager built from description files written in code page 932
// (by iconv) over a local folder and a loopback HTTP server: datasets and
// their ids, nested files, blocks, categories, attributes, texture tiles read
// in the background (gzip made by gzip), purging, and the files it refuses.
#include <unistd.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "dataset_fixtures.h"
#include "kernel/data/dataset_manager.h"
#include "kernel/data/dataset_view_categories.h"
#include "kernel/data/url_cache.h"
#include "kernel/foundation/tests/temp_tree.h"
#include "recording_view3d.h"

namespace dataset_manager_test {


using namespace Kelo;

// Keeps each notification as "subject|message" so that null and empty texts stay apart: a null
// becomes "-", while a subject that is present gets the prefix "s:". A file's progress reads
// "-|path" and the closing empty notification "s:|".
struct recording_handler : world_notify_handler {
  std::vector<std::string> messages;
  void notify(const char16_t* subject, const char16_t* message, bool) override {
    messages.push_back(std::string(subject ? "s:" + to_utf8(CKeloString(subject)) : "-") + "|" +
                       (message ? to_utf8(CKeloString(message)) : "-"));
  }
};

// A plain HTTP server over one folder (python's own), on a free port.
class folder_server {
 public:
  // Starts a python child that binds port 0, lets the system choose a free port and prints it. The
  // constructor blocks until that line arrives. The socket is already listening by then, so
  // requests may follow at once. If anything fails, port() stays 0, which callers must check.
  explicit folder_server(const std::string& folder) {
    const std::string script =
        "import http.server,functools,sys\n"
        "h=functools.partial(http.server.SimpleHTTPRequestHandler,directory=sys.argv[1])\n"
        "h.func.log_message=lambda *a:None\n"
        "s=http.server.ThreadingHTTPServer(('127.0.0.1',0),h)\n"
        "print('PORT',s.server_address[1],flush=True)\n"
        "s.serve_forever()\n";
    std::vector<std::string> args = {"python3", "-c", script, folder};
    // argv points into the strings of args, so args must stay unchanged until the spawn call. The
    // list has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe, which is how the PORT line
    // gets back here.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (posix_spawnp(&m_pid, "python3", &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its own write end before reading. Otherwise a child that dies
    // without printing would leave fscanf waiting for ever instead of seeing the end of the pipe.
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    if (f && fscanf(f, "PORT %d", &m_port) != 1) m_port = 0;
    if (f) fclose(f);
  }
  ~folder_server() {
    // The test for a positive pid matters: after a failed spawn m_pid is -1, and kill with -1
    // would signal every process the user may signal.
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      // Collects the ended child so that it does not remain as a zombie.
      waitpid(m_pid, nullptr, 0);
    }
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }
  int port() const { return m_port; }

 private:
  pid_t m_pid = -1;
  int m_port = 0;
};

// Gives each test a fresh folder tree and world. The order of the members counts: w is destroyed
// before t, so the world goes while its files still exist.
struct manager_test : ::testing::Test {
  kelo_test::temp_tree t;
  world w;

  void SetUp() override {
    w.initialize();
    urlcache_set_folder(t.path("cache/"));
  }
  // Runs before the members are destroyed, so the cache no longer points into the tree when that
  // is deleted.
  void TearDown() override { urlcache_set_folder(pathname()); }
  // Writes a description file in code page 932. The conversion yields an empty string when iconv
  // fails, hence the check. The ASSERT leaves only this helper; the test goes on, already marked
  // as failed.
  void ini(const std::string& rel, const std::string& utf8) {
    const std::string bytes = kelo_test::cp932(utf8);
    ASSERT_FALSE(bytes.empty()) << rel;
    t.file(rel, bytes);
  }
  // The contents fit blocks with compress=gzip and extension=bmp.gz, and the image is 2 pixels
  // wide, which the tests check after loading.
  void texture_tile(const std::string& rel) { t.file(rel, kelo_test::gzipped(kelo_test::bmp_2x2())); }
  dataset_manager_ptr load(const std::string& rel, world_notify_handler* handler = nullptr) {
    return w.load_dataset(t.path(rel), handler);
  }
};

// Polls without a time limit. Call it after the last request, since a tile requested later is not
// covered by the wait.
void wait_idle(dataset_manager_interface& m) {
  while (m.is_loading()) std::this_thread::yield();
}

TEST_F(manager_test, NestedDescriptionFiles) {
  // The root lists three children, one of them with a backslash, and has a block of its own that
  // must be passed over. Its attributes mix case and blanks, name an unknown category and include
  // a key without a dot.
  ini("data/dataset.ini",
      "; the data folder\n[dataset]\ntexture/dataset.ini\ndem\\dataset.ini\nvector/dataset.ini\n"
      "[metadata]\ndataType=texture\nlevel=1\nlocation=ignored\n"
      "[datasetAttributes]\nvector.道路地図=overlay , INVISIBLE\nvector.noSuch=overlay\nnoDot=invisible\n"
      "texture.衛星写真=uneditable\n");
  // Both blocks take their defaults from photoCommon. The bounds of photo17 cover columns 10 to 13
  // and rows 20 to 21, as the right and bottom ends are exclusive. Its sparse rows then leave
  // columns 10, 11 and 13 in row 20 and column 12 in row 21.
  ini("data/texture/dataset.ini",
      "[metadataList]\nphoto3\nphoto17\n"
      "[photoCommon]\ndataType=Texture\ncategory=衛星写真\ncompress=gzip\nextension=bmp.gz\n"
      "acknowledgement=(c) 写真\\nline two\n"
      "[photo3]\ncommon=photoCommon\nlevel=3\nlocation=3\nbounds=whole\n"
      "[photo17]\ncommon=photoCommon\nlevel=17\nlocation=17\nbounds=10,20,14,22\nsparse=yes\nsparseMap=rows17\n"
      "[rows17]\n20=10-11,13\n21=12\n"
      "[datasetAttributes]\ntexture.衛星写真=invisible\n");
  ini("data/dem/dataset.ini",
      "[metadata]\ndataType=dem\ncategory=demLevel2\nlevel=14\nlocation=tiles\ncompress=gzip\nextension=dem.gz\n"
      "dirDiv=100\nbounds=whole\n");
  ini("data/vector/dataset.ini",
      "[metadataList]\nroads\nrivers\n"
      "[roads]\ndataType=vector\ncategory=道路地図\nlevel=12\nlocation=r\n"
      "[rivers]\ndataType=vector\ncategory=rivers\nlevel=12\nlocation=v\n");
  recording_handler handler;
  dataset_manager_ptr m = load("data/dataset.ini", &handler);
  ASSERT_TRUE(m);

  // Datasets, ids and names.
  EXPECT_EQ(m->dataset_count(), 5);
  EXPECT_EQ(m->find_dataset(u"dem"), 1u);
  EXPECT_EQ(m->find_dataset(u"TEXTURE"), 2u);
  EXPECT_EQ(m->find_dataset(u"Vector"), 3u);
  EXPECT_EQ(m->find_dataset(u"drm"), 4u);
  EXPECT_EQ(m->find_dataset(u"LandUse"), 5u);
  // 0 means "not found" and is never an id, so get_dataset answers it with null, as it does for 6,
  // one past the last id.
  EXPECT_EQ(m->find_dataset(u""), 0u);
  EXPECT_EQ(m->find_dataset(nullptr), 0u);
  EXPECT_FALSE(m->get_dataset(0));
  EXPECT_FALSE(m->get_dataset(6));
  EXPECT_EQ(std::u16string(m->get_dataset(5)->name()), u"landuse");
  EXPECT_EQ(m->get_dem_dataset(), m->get_dataset(1));
  EXPECT_EQ(std::u16string(m->get_dem_dataset()->category_name(4)), u"demLevel4");

  // Blocks went to their datasets; the listing file's own block did not.
  auto texture = m->get_texture_dataset();
  // The file gives the category in Japanese, but it is registered under its English name. It gets
  // index 1 because index 0 is the default category, which no block has filled here.
  const int photo = texture->find_category(u"satellitePhoto");
  ASSERT_EQ(photo, 1);
  EXPECT_EQ(texture->level_count(0), 0);
  // The count is the deepest level plus one, 17 + 1 = 18, whether or not the levels between have
  // blocks. The lowest level with a block is reported separately as 3.
  EXPECT_EQ(texture->level_count(photo), 18);
  EXPECT_EQ(texture->min_level(photo), 3);
  EXPECT_EQ(std::u16string(texture->acknowledgement(photo)), u"(c) 写真\nline two");
  EXPECT_TRUE(texture->exists(photo, datum_id(17, 13, 20)));
  // Column 12 of row 20 lies within the bounds, so only the sparse map can rule it out.
  EXPECT_FALSE(texture->exists(photo, datum_id(17, 12, 20)));
  const std::string location = to_utf8(CKeloString(texture->get_metadata(photo, 3, 0)->location().c_str()));
  // "location=3" is resolved against the folder of the file that holds the block, not against the
  // root description.
  EXPECT_EQ(location, t.at("data/texture/3/"));

  // The DEM got dummy levels up to the deepest texture level.
  auto dem = m->get_dem_dataset();
  for (int cat = 0; cat < dem->category_count(); ++cat) EXPECT_EQ(dem->level_count(cat), 18) << cat;
  EXPECT_EQ(dem->get_metadata(2, 14, 0)->dirdiv(), 100u);
  // Level 15 lies below the only real DEM block, at level 14, so a dummy fills it. A dummy has
  // metadata but no tiles, so exists must be false for it.
  EXPECT_EQ(dem->get_metadata(2, 15, 0)->name(), u"dummy");
  EXPECT_FALSE(dem->exists(2, datum_id(15, 0, 0)));
  EXPECT_EQ(dem->get_metadata(0, 3, 0)->name(), u"dummy");

  // Attributes from two files add up; unknown names are skipped.
  const auto& attributes = m->get_attributes();
  const int roads = m->get_vector_dataset()->find_category(u"roadMap");
  // The flags combine as bits: overlay (4) and invisible (1) make 5 for the roads. For the photo,
  // uneditable (2) from the root and invisible (1) from the texture file make 3.
  EXPECT_EQ(attributes.get_attributes(3, roads), 5u);
  EXPECT_EQ(attributes.get_attributes(2, photo), 3u);
  EXPECT_EQ(attributes.get_attributes(3, 0), 0u);

  // Progress: every file by its location with forward slashes, then an empty notification.
  ASSERT_EQ(handler.messages.size(), 5u);
  EXPECT_EQ(handler.messages[0], "-|" + t.at("data/dataset.ini"));
  EXPECT_EQ(handler.messages[2], "-|" + t.at("data/dem/dataset.ini"));
  EXPECT_EQ(handler.messages[4], "s:|");

  // show_vector over a recording view: non-overlay categories exclude each
  // other and fall back to "default"; the overlay one is switched alone.
  kelo_test::recording_view3d view;
  const int rivers = m->get_vector_dataset()->find_category(u"rivers");
  // One digit for each vector category in index order: the default, the roads, the rivers. "011"
  // means roads and rivers shown with the default hidden.
  auto shown = [&] {
    std::string s;
    for (int i = 0; i < 3; ++i) s += view.is_vector_category_shown(i, 100) ? '1' : '0';
    return s;
  };
  attributes.show_vector(view, rivers, sv_show, 100, false);
  EXPECT_EQ(shown(), "001");
  attributes.show_vector(view, roads, sv_toggle, 100, false);  // overlay, hidden: shown
  EXPECT_EQ(shown(), "011");
  attributes.show_vector(view, rivers, sv_toggle, 100, true);  // shown: hidden, falls back
  EXPECT_EQ(shown(), "110");
  // Only the call just made passes true as its last argument, and the redraw must come after the
  // changes to the categories.
  EXPECT_EQ(view.calls.back(), "redraw");
  // An index of -1 with hide clears every category, the overlay included. With show it brings back
  // only the default, so the roads stay hidden.
  attributes.show_vector(view, -1, sv_hide, 100, false);
  EXPECT_EQ(shown(), "000");
  attributes.show_vector(view, -1, sv_show, 100, false);
  EXPECT_EQ(shown(), "100");

  // The views reach the same through the manager's category source.
  dataset_view_categories categories(*m);
  EXPECT_EQ(categories.find_texture_category(u"satellitePhoto"), photo);
  EXPECT_EQ(std::u16string(categories.texture_category_name(photo)), u"satellitePhoto");
  EXPECT_EQ(std::u16string(categories.vector_category_name(rivers)), u"rivers");
  EXPECT_EQ(categories.find_vector_category(u"roadMap"), roads);
  EXPECT_EQ(categories.vector_category_count(), 3);
  EXPECT_TRUE(categories.is_vector_category_invisible(roads));
  EXPECT_FALSE(categories.is_vector_category_invisible(rivers));
  categories.show_vector(view, rivers, sv_show, 100, false);
  EXPECT_EQ(shown(), "001");
}

// Takes eight tiles of one row through the background loader: six good ones, one that cannot be
// inflated and one that inflates to something other than an image.
TEST_F(manager_test, TexturesLoadInTheBackground) {
  ini("data/dataset.ini",
      "[metadata]\ndataType=texture\nlevel=3\nlocation=t\ncompress=gzip\nextension=bmp.gz\nbounds=0,0,8,8\n");
  for (int x = 0; x < 6; ++x) texture_tile("data/t/" + std::to_string(x) + "_1.bmp.gz");
  t.file("data/t/6_1.bmp.gz", "not gzip at all");
  t.file("data/t/7_1.bmp.gz", kelo_test::gzipped("not an image"));
  dataset_manager_ptr m = load("data/dataset.ini");
  ASSERT_TRUE(m);
  auto texture = m->get_texture_dataset();
  // The answer tells only whether the tile exists by its metadata. Columns 6 and 7 therefore give
  // true although their files are bad, while column 8 is outside the exclusive right bound of 8.
  for (uint32_t x = 0; x < 9; ++x) EXPECT_EQ(texture->request_datum(0, datum_id(3, x, 1)), x < 8) << x;
  wait_idle(*m);
  // Failed loads must be counted down like successful ones, or the manager would never become
  // idle.
  EXPECT_EQ(m->loading_count(), 0u);
  for (uint32_t x = 0; x < 6; ++x) {
    auto tile = texture->find_datum(0, datum_id(3, x, 1));
    ASSERT_TRUE(tile) << x;
    EXPECT_EQ(tile->image().width(), 2);
    EXPECT_EQ(tile->texture_dataset(), texture);
  }
  EXPECT_FALSE(texture->find_datum(0, datum_id(3, 6, 1)));  // does not inflate
  EXPECT_FALSE(texture->find_datum(0, datum_id(3, 7, 1)));  // not an image
  // Row 2 is within the bounds, but no file was written for it, so the failure comes from the read
  // and not from the bounds.
  EXPECT_FALSE(texture->get_datum(0, datum_id(3, 2, 2)));   // missing

  // A purge keeps the modified tile only.
  texture->find_datum(0, datum_id(3, 0, 1))->modify(true);
  // A time well past the loads, so that no tile is kept merely for having been used recently.
  const systime later(dataset_clock_now().value() + 1000);
  EXPECT_TRUE(m->purge_dataset(2, later, false));
  // There is no dataset 9. The result reports an unknown id, whereas id 2 is the texture dataset.
  EXPECT_FALSE(m->purge_dataset(9, later, false));
  m->purge_all(later, true);
  EXPECT_TRUE(texture->find_datum(0, datum_id(3, 0, 1)));
  for (uint32_t x = 1; x < 8; ++x) EXPECT_FALSE(texture->find_datum(0, datum_id(3, x, 1))) << x;
  EXPECT_TRUE(m->stop());
}

// The local root names its child by URL, so the description and then the tile are both fetched
// over HTTP.
TEST_F(manager_test, DescriptionAndTilesOverHttp) {
  ini("remote/dataset.ini",
      "[metadata]\ndataType=texture\ncategory=住宅地図\nlevel=2\nlocation=tiles\ncompress=gzip\nextension=bmp.gz\n"
      "bounds=whole\ndirDiv=10\n");
  // With dirDiv=10 the folders are the row and then the column, each divided by 10: column 12, row
  // 3 gives 3 / 10 = 0 and 12 / 10 = 1, hence 0/1/12_3.
  texture_tile("remote/tiles/0/1/12_3.bmp.gz");
  folder_server server(t.root());
  ASSERT_GT(server.port(), 0);
  // Can be written only once the server runs, because the port is not known earlier.
  ini("data/dataset.ini", "[dataset]\n" + server.base() + "/remote/dataset.ini\n");
  dataset_manager_ptr m = load("data/dataset.ini");
  ASSERT_TRUE(m);
  auto texture = m->get_texture_dataset();
  const int housing = texture->find_category(u"housingMap");
  ASSERT_GT(housing, 0);
  // The relative "tiles" is joined to the URL of the child file's folder, just as a local path
  // would be.
  EXPECT_EQ(to_utf8(CKeloString(texture->get_metadata(housing, 2, 0)->location().c_str())),
            server.base() + "/remote/tiles/");
  EXPECT_TRUE(texture->request_datum(housing, datum_id(2, 12, 3)));
  wait_idle(*m);
  EXPECT_TRUE(texture->find_datum(housing, datum_id(2, 12, 3)));
}

TEST_F(manager_test, RefusedFiles) {
  world never;
  EXPECT_FALSE(never.load_dataset(t.path("none.ini"), nullptr));

  // Each text has one reason to be refused. In "bad bounds" the right edge 2 lies before the left
  // edge 4; in "bad sparse row" column 5 is outside the columns 0 and 1 that the bounds allow.
  struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"no sections", "dataType=texture\nlevel=3\n"},
      {"no known section", "[other]\na=b\n"},
      {"bad level", "[metadata]\ndataType=texture\nlevel=-3\nlocation=t\n"},
      {"bad bounds", "[metadata]\ndataType=texture\nlevel=3\nlocation=t\nbounds=4,0,2,2\n"},
      {"bad sparse row", "[metadata]\ndataType=texture\nlevel=3\nlocation=t\nbounds=0,0,2,2\nsparse=yes\n"
                         "[sparseMap]\n0=5\n"},
      {"unknown dataset", "[metadata]\ndataType=terrain\nlevel=3\nlocation=t\n"},
      {"missing child", "[dataset]\nnothing/dataset.ini\n"},
      {"itself", "[dataset]\nself.ini\n"},
      {"listed block missing", "[metadataList]\nb\n"},
  };
  for (const auto& c : cases) {
    // The case that lists itself must be saved as self.ini, the name its text refers to. The
    // others take their file name from the case.
    const std::string rel = c.name == std::string("itself") ? "bad/self.ini" : std::string("bad/") + c.name + ".ini";
    ini(rel, c.text);
    EXPECT_FALSE(load(rel)) << c.name;
  }
  EXPECT_FALSE(load("bad/absent.ini"));

  // Files listing each other fail instead of recursing without end.
  ini("loop/a.ini", "[dataset]\nsub/b.ini\n");
  // "../a.ini" is relative to loop/sub, so it leads back to loop/a.ini and must be recognised as
  // the file already being read.
  ini("loop/sub/b.ini", "[dataset]\n../a.ini\n");
  recording_handler loop;
  EXPECT_FALSE(load("loop/a.ini", &loop));
  // The third message shows that a file is announced before it is refused. A failed load sends no
  // closing empty notification, or there would be four.
  EXPECT_EQ(loop.messages.size(), 3u);  // a, b, and a again, refused

  // The second listed file fails: the load fails, the first file's blocks stay.
  ini("half/dataset.ini", "[dataset]\ngood.ini\nbad.ini\n");
  ini("half/good.ini", "[metadata]\ndataType=texture\nlevel=4\nlocation=t\n");
  ini("half/bad.ini", "[metadata]\ndataType=texture\nlevel=40\nlocation=t\n");
  // Uses the manager directly, since load_dataset returns null on failure and would leave nothing
  // to inspect. It has to be started before load.
  intrusive_ptr<dataset_mgr_impl> m(new dataset_mgr_impl(&w));
  ASSERT_TRUE(m->start());
  EXPECT_FALSE(m->load(t.path("half/dataset.ini"), nullptr));
  // Level 4 from good.ini makes the count 4 + 1 = 5, although level=40 in bad.ini made the load as
  // a whole fail.
  EXPECT_EQ(m->get_texture_dataset()->level_count(0), 5);

  // The same file listed twice, one after the other, loads twice: only
  // nesting is refused.
  ini("twice/dataset.ini", "[dataset]\nchild.ini\nchild.ini\n");
  ini("twice/child.ini", "[metadata]\ndataType=texture\nlevel=2\nlocation=t\n");
  dataset_manager_ptr twice = load("twice/dataset.ini");
  ASSERT_TRUE(twice);
  // The last argument is the position among the blocks of one level, so a block at index 1 proves
  // that the second reading added its own.
  EXPECT_TRUE(twice->get_texture_dataset()->get_metadata(0, 2, 1));
}

}  // namespace dataset_manager_test
