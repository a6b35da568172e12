// The layer manager: layers from a definition file in the content code page,
// the category map of the vector and road datasets (data-type prefixes, the
// translated names), symbols, a second load, and the failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/data/dataset_manager.h"
#include "kernel/data/layer_manager.h"
#include "kernel/data/tests/dataset_fixtures.h"
#include "kernel/foundation/tests/memory_limit.h"
#include "kernel/foundation/tests/temp_tree.h"

namespace layer_manager_test {

using namespace Kelo;

std::string utf8(const char16_t* s) { return to_utf8(CKeloString(s)); }

struct manager_fixture : ::testing::Test {
  kelo_test::temp_tree t;
  world w;
  intrusive_ptr<dataset_mgr_impl> datasets{new dataset_mgr_impl(&w)};
  int vector_road = -1, vector_rivers = -1, drm_road = -1;

  void SetUp() override {
    ASSERT_TRUE(datasets->start());
    vector_rivers = datasets->get_vector_dataset()->ensure_category(u"rivers");
    vector_road = datasets->get_vector_dataset()->ensure_category(u"roadMap");
    drm_road = datasets->get_drm_dataset()->ensure_category(u"roadMap");
    t.file("defs/roads.txt", "1, 1, 2, 0, 0, 2, 0, 0, 1, 0, 0, road\n");
    t.file("defs/rivers.txt", "1, 1, 2, 0, 0, 2, 0, 0, 1, 0, 0, river\n");
    t.file("defs/more.txt", "1, 1, 2, 0, 0, 2, 0, 0, 1, 0, 0, more\n");
    t.file("defs/img/a.bmp", kelo_test::bmp_2x2());
    t.file("defs/marks.txt", "4,16,16,img/a.bmp\n");
  }
  void ini(const std::string& rel, const std::string& utf8_text) { t.file(rel, kelo_test::cp932(utf8_text)); }
};

TEST_F(manager_fixture, LoadsLayersCategoriesAndSymbols) {
  ini("defs/dataset.ini",
      "[metadata]\ndataType=vector\n"
      "[Layers]\nroads=roads.lyr\nrivers=rivers\n"
      "[datasetLayers]\n"
      "drm.roadMap=roads\n"
      "道路地図=rivers\n"
      ".roadMap=roads\n"
      "vector.rivers=roads\n"
      "vector.rivers=rivers\n"
      "unknown=roads\n"
      "drm.rivers=roads\n"
      "vector.roadMap=nobody\n"
      "[symbols]\nrivers=marks.txt\nnobody=marks.txt\n");
  layer_manager_impl m(t.path("user/"));
  ASSERT_TRUE(m.load(*datasets, t.path("defs/dataset.ini")));
  ASSERT_EQ(m.layer_size(), 2);
  EXPECT_EQ(m.find(u"roads"), 0);
  EXPECT_EQ(m.find(u"rivers"), 1);
  EXPECT_EQ(m.find(u"Roads"), -1);
  EXPECT_EQ(utf8(m.get_layer_name(1)), "rivers");
  EXPECT_EQ(utf8(m.get_layer_name(2)), "");
  EXPECT_EQ(utf8(m.get_layer_name(-1)), "");
  EXPECT_FALSE(m.get_layer(2));
  EXPECT_EQ(utf8((*m.get_layer(0))[1].name), "road");

  // The road dataset's roadMap, and the vector dataset's (the translated name,
  // then the key with a leading dot, which maps it again to the later layer).
  EXPECT_EQ(m.get_layer_id(4, drm_road), 0);
  EXPECT_EQ(m.get_layer_id(3, vector_road), 0);
  EXPECT_EQ(m.get_layer_id(3, vector_rivers), 1);  // mapped twice: the later
  EXPECT_EQ(m.get_layer_id(4, 99), -1);
  EXPECT_EQ(m.get_layer_from_category_id(3, vector_rivers), m.get_layer(1));
  EXPECT_FALSE(m.get_layer_from_category_id(3, 99));
  layer_manager_impl::data_key key;
  ASSERT_TRUE(m.find_data_key(u"roads", key));
  EXPECT_EQ(key, (layer_manager_impl::data_key{3, vector_road}));
  ASSERT_TRUE(m.find_data_key(1, key));
  EXPECT_EQ(key, (layer_manager_impl::data_key{3, vector_rivers}));
  EXPECT_FALSE(m.find_data_key(u"nobody", key));
  EXPECT_FALSE(m.find_data_key(5, key));

  image_buffer image;
  EXPECT_TRUE(m.get_layer(1)->get_symbol_data(4, image));
  EXPECT_FALSE(m.get_layer(0)->get_symbol_data(4, image));

  // Edits go through the manager and are saved in the user folder.
  std::vector<layer_entry> entries;
  ASSERT_TRUE(m.get_layer_data(0, entries));
  EXPECT_EQ(entries.size(), 10000u);
  entries.resize(1);
  entries[0].fontType = 5;
  ASSERT_TRUE(m.set_layer_data(0, entries));
  EXPECT_FALSE(m.set_layer_data(2, entries));
  EXPECT_FALSE(m.get_layer_data(-1, entries));
  EXPECT_TRUE(m.save());
  EXPECT_TRUE(t.exists("user/layers/roads.xml"));
  EXPECT_FALSE(t.exists("user/layers/rivers.xml"));

  // A second load: a layer of the same name replaces the held one in place,
  // a new one is appended, and the edited copy is what loads.
  ini("defs/second.ini", "[layers]\nmore=more\nroads=roads\n[datasetLayers]\ndrm.roadMap=more\n");
  ASSERT_TRUE(m.load(*datasets, t.path("defs/second.ini")));
  ASSERT_EQ(m.layer_size(), 3);
  EXPECT_EQ(m.find(u"more"), 2);
  EXPECT_EQ((*m.get_layer(0))[1].fontType, 5);
  EXPECT_EQ(m.get_layer_id(4, drm_road), 2);
  EXPECT_EQ(m.get_layer_id(3, vector_road), 0);
}

TEST_F(manager_fixture, Failures) {
  struct {
    const char* what;
    std::string ini;
    bool ok;
    int layers;
  } cases[] = {
      {"no layers section", "[datasetLayers]\nroadMap=roads\n", false, 0},
      {"empty layers section", "[layers]\n[symbols]\nroads=marks.txt\n", true, 0},
      {"a layer that is missing", "[layers]\nroads=roads\nlost=nowhere\nrivers=rivers\n", false, 1},
  };
  for (const auto& c : cases) {
    ini("defs/case.ini", c.ini);
    layer_manager_impl m(t.path("user/"));
    EXPECT_EQ(m.load(*datasets, t.path("defs/case.ini")), c.ok) << c.what;
    EXPECT_EQ(m.layer_size(), c.layers) << c.what;
  }
  layer_manager_impl m(t.path("user/"));
  EXPECT_FALSE(m.load(*datasets, t.path("defs/absent.ini")));
  EXPECT_EQ(layer_manager_impl::get_data_type(u"DRM"), 4);
  EXPECT_EQ(layer_manager_impl::get_data_type(u"vector"), 3);
  EXPECT_EQ(layer_manager_impl::get_data_type(u"texture"), 3);
  EXPECT_EQ(layer_manager_impl::get_data_type(nullptr), 3);
}

TEST_F(manager_fixture, OneLayerFileListedThousandsOfTimesIsReadOnce) {
  // 51 kB of definitions naming one small layer file 2,500 times: read one by
  // one, each a table of 10,001 entries, that was 4.7 GB.
  std::string text = "[layers]\n";
  for (int i = 0; i < 2500; ++i) text += "layer" + std::to_string(i) + "=roads\n";
  text += "more=more\n";
  ini("defs/many.ini", text);
  const std::string outcome = kelo_test::run_with_memory_limit(256 << 20, [&] {
    world here;
    intrusive_ptr<dataset_mgr_impl> own(new dataset_mgr_impl(&here));
    layer_manager_impl m(t.path("user/"));
    return own->start() && m.load(*own, t.path("defs/many.ini")) && m.layer_size() == 2501;
  });
  EXPECT_EQ(outcome, "ok");

  layer_manager_impl m(t.path("user/"));
  ASSERT_TRUE(m.load(*datasets, t.path("defs/many.ini")));
  ASSERT_EQ(m.layer_size(), 2501);
  EXPECT_EQ(utf8(m.get_layer_name(1999)), "layer1999");
  EXPECT_EQ(&(*m.get_layer(0))[1], &(*m.get_layer(2499))[1]);  // one table
  EXPECT_EQ(utf8((*m.get_layer(2500))[1].name), "more");
  // An edit of one of them is that layer's alone.
  std::vector<layer_entry> entries;
  ASSERT_TRUE(m.get_layer_data(7, entries));
  entries.resize(1);
  entries[0].fontType = 6;
  ASSERT_TRUE(m.set_layer_data(7, entries));
  EXPECT_EQ((*m.get_layer(7))[1].fontType, 6);
  EXPECT_EQ((*m.get_layer(8))[1].fontType, 2);
  EXPECT_EQ(utf8((*m.get_layer(7))[1].name), "road");
}
}  // namespace layer_manager_test
