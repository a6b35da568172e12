// A dataset over its metadata table and tile cache: level queries, coverage,
// the typed lookups, purging and removal, categories and acknowledgements.
#include <gtest/gtest.h>

#include <numbers>

#include "dataset_fixtures.h"

namespace dataset_test {

using namespace Kelo;
using kelo_test::gate_source;
using kelo_test::test_dataset_interface;

struct dataset_test : ::testing::Test {
  loader tiles;
  intrusive_ptr<test_dataset_interface> dataset{new kelo_test::test_dataset(u"test", 1, &tiles)};
  kelo_test::one_dataset_manager manager{dataset};
  gate_source& source = gate_source::instance();

  void SetUp() override {
    source.reset(false);
    ASSERT_TRUE(tiles.start());
  }
  void TearDown() override {
    dataset->clear_cache();
    tiles.stop();
  }
  metadata_ptr add(const std::u16string& body) {
    metadata_ptr md = metadata_impl::create(
        manager, data_source_ptr(), kelo_test::profile_of(u"[metadata]\ndataType=test\nlocation=gate:t\n" + body));
    if (md) dataset->add_metadata(md);
    return md;
  }
};

TEST_F(dataset_test, LevelsAndCoverage) {
  EXPECT_EQ(dataset->level_count(0), 0);
  EXPECT_EQ(dataset->min_level(0), 0);
  EXPECT_EQ(dataset->nearest_level(0, 5), 0);
  ASSERT_TRUE(add(u"level=3\nbounds=0,0,8,8\nname=three"));
  ASSERT_TRUE(add(u"level=5\nbounds=32,16,40,24\nname=five"));
  ASSERT_TRUE(add(u"level=17\nbounds=0,0,1,1\ncategory=deep"));
  EXPECT_EQ(dataset->level_count(0), 6);
  EXPECT_EQ(dataset->min_level(0), 3);
  EXPECT_EQ(dataset->min_level(1), 17);
  EXPECT_EQ(dataset->level_count(1), 18);
  EXPECT_EQ(dataset->level_count(9), 0);
  EXPECT_EQ(dataset->min_level(-1), 0);
  struct {
    int cat, level, nearest;
  } levels[] = {{0, 5, 5}, {0, 4, 3}, {0, 30, 5}, {0, 2, 0}, {1, 30, 17}, {1, 16, 0}, {7, 3, 0}, {0, -4, 0}};
  for (const auto& c : levels) EXPECT_EQ(dataset->nearest_level(c.cat, c.level), c.nearest) << c.cat << " " << c.level;

  EXPECT_TRUE(dataset->exists(0, datum_id(5, 37, 21)));
  EXPECT_FALSE(dataset->exists(0, datum_id(5, 40, 21)));
  EXPECT_FALSE(dataset->exists(0, datum_id(25, 0, 0)));
  datum_id found;
  EXPECT_TRUE(dataset->find_existing_ancestor(0, datum_id(5, 37, 21), found));
  EXPECT_EQ(found, datum_id(5, 37, 21));
  EXPECT_TRUE(dataset->find_existing_ancestor(0, datum_id(6, 10, 5), found));  // (5, 5, 2) no; (4, 2, 1) no; 3
  EXPECT_EQ(found, datum_id(3, 1, 0));
  EXPECT_FALSE(dataset->find_existing_ancestor(0, datum_id(5, 300, 100), found));
  // Levels far beyond the grid walk down from its last level at once.
  EXPECT_TRUE(dataset->find_existing_ancestor(0, datum_id(4000000000u, 5, 5), found));
  EXPECT_EQ(found, datum_id(3, 0, 0));
  EXPECT_TRUE(dataset->find_existing_ancestor(0, datum_id(23, 37u << 18, 21u << 18), found));
  EXPECT_EQ(found, datum_id(5, 37, 21));

  EXPECT_EQ(dataset->find_metadata(0, datum_id(3, 7, 7))->name(), u"three");
  EXPECT_FALSE(dataset->find_metadata(0, datum_id(3, 8, 7)));
  EXPECT_EQ(dataset->get_metadata(0, 5, 0)->name(), u"five");
  EXPECT_FALSE(dataset->get_metadata(0, 5, 1));
  EXPECT_FALSE(dataset->get_metadata(0, 4, 0));
  EXPECT_EQ(dataset->find_metadata_by_name(u"five", 0)->level(), 5);
  EXPECT_FALSE(dataset->find_metadata_by_name(u"FIVE", 0));
}

TEST_F(dataset_test, TypedLookups) {
  ASSERT_TRUE(add(u"level=3\nbounds=whole\nname=a"));
  ASSERT_TRUE(add(u"level=3\nbounds=whole\nname=b\nlocation=gate:second\nextension=b"));
  source.set("1_1", "bad");  // the first block's file fails: the second one serves
  const datum_id id(3, 1, 1);
  EXPECT_FALSE(dataset->find_datum(0, id));
  auto t = dataset->get_datum(0, id);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->content, "ok 1_1.b");
  EXPECT_EQ(dataset->find_datum(0, id), t);
  EXPECT_GT(t->referred_timestamp().value(), 0);
  EXPECT_FALSE(dataset->get_datum(0, datum_id(4, 0, 0)));
  EXPECT_FALSE(dataset->get_datum(3, id));

  // By name: loaded now and not cached.
  auto named = dataset->get_datum_by_name(u"a", 0, datum_id(3, 2, 2));
  ASSERT_TRUE(named);
  EXPECT_FALSE(dataset->find_datum(0, datum_id(3, 2, 2)));
  EXPECT_FALSE(dataset->get_datum_by_name(u"a", 0, id));  // that block's file is bad
  EXPECT_FALSE(dataset->get_datum_by_name(u"c", 0, id));

  // By position: level 3 through the walk from level 14 down to 9 finds
  // nothing; with a lowest level of 0 it stops at 3.
  latlon_range bounds(1, 1, 1, 1);
  EXPECT_FALSE(dataset->find_datum_at(0, latlon(0, 0), 14, &bounds, -1, false));
  EXPECT_EQ(bounds.min.lat, 1);
  auto at = dataset->find_datum_at(0, latlon(0, 0), 14, &bounds, 0, false);
  ASSERT_TRUE(at);
  EXPECT_EQ(at->id(), datum_id(3, 40, 20));
  EXPECT_NEAR(bounds.max.lon, std::numbers::pi / 80, 1e-12);
  // Another category falls back to category 0 unless exact.
  dataset->ensure_category(u"other");
  EXPECT_TRUE(dataset->find_datum_at(1, latlon(0, 0), 3, nullptr, 0, false));
  EXPECT_FALSE(dataset->find_datum_at(1, latlon(0, 0), 3, nullptr, 0, true));
  EXPECT_TRUE(dataset->find_datum_at_by_name(u"b", 0, latlon(0.1, 0.1), 3, nullptr, 0));
}

TEST_F(dataset_test, RequestPurgeRemoveAndClear) {
  ASSERT_TRUE(add(u"level=2\nbounds=whole"));
  const datum_id a(2, 1, 1), b(2, 2, 1), c(2, 3, 1);
  EXPECT_TRUE(dataset->request_datum(0, a));
  EXPECT_TRUE(dataset->request_datum(0, a));  // cached already
  EXPECT_FALSE(dataset->request_datum(0, datum_id(2, 99, 1)));
  EXPECT_FALSE(dataset->request_datum(0, datum_id(3, 1, 1)));
  EXPECT_TRUE(dataset->request_datum(0, b));
  EXPECT_TRUE(dataset->request_datum(0, c));
  // A tile's load on this thread waits for the worker that has it.
  auto ta = dataset->get_datum(0, a);
  auto tb = dataset->get_datum(0, b);
  ASSERT_TRUE(ta && tb);
  EXPECT_EQ(ta->loads.load(), 1);
  ta->modify(true);
  tb->nopurge(true);
  ASSERT_TRUE(dataset->get_datum(0, c));

  dataset->purge(systime(0), false);  // every tile was handed out after that
  EXPECT_TRUE(dataset->find_datum(0, c));
  // A purge at a time after every stamp keeps the modified and pinned tiles only.
  dataset->purge(systime(dataset_clock_now().value() + 1000), false);
  EXPECT_TRUE(dataset->find_datum(0, a));
  EXPECT_TRUE(dataset->find_datum(0, b));
  EXPECT_FALSE(dataset->find_datum(0, c));
  EXPECT_TRUE(dataset->remove_datum(0, a, false));  // modified: stays
  EXPECT_TRUE(dataset->find_datum(0, a));
  EXPECT_FALSE(dataset->remove_datum(0, c, false));  // not cached
  tb->nopurge(false);
  EXPECT_TRUE(dataset->remove_datum(0, b, false));
  EXPECT_FALSE(dataset->find_datum(0, b));

  // A tile that a worker is reading stays with no_wait, and goes once done.
  source.reset(true);
  const datum_id d(2, 4, 1);
  EXPECT_TRUE(dataset->request_datum(0, d));
  source.wait_reads(1);
  EXPECT_FALSE(dataset->remove_datum(0, d, true));
  dataset->purge(systime(dataset_clock_now().value() + 1000), true);
  source.gate.set();
  EXPECT_TRUE(dataset->remove_datum(0, d, false));
  EXPECT_FALSE(dataset->get_metadata(0, 2, 0)->exists(99, 0));

  dataset->clear_cache();
  EXPECT_FALSE(dataset->find_datum(0, a));  // clearing drops modified tiles too
  EXPECT_EQ(tiles.pending_count(), 0u);
}

TEST_F(dataset_test, CategoriesAndAcknowledgements) {
  EXPECT_EQ(dataset->category_count(), 1);
  EXPECT_EQ(std::u16string(dataset->category_name(0)), u"default");
  const int road = dataset->ensure_category(u"roadMap");
  EXPECT_EQ(road, 1);
  EXPECT_EQ(dataset->ensure_category(u"roadMap"), road);
  EXPECT_EQ(std::u16string(dataset->category_label(road)), u"roadMap");
  EXPECT_EQ(dataset->ensure_category(u""), -1);
  EXPECT_EQ(dataset->ensure_category(nullptr), -1);
  EXPECT_EQ(dataset->find_category(u"roadmap"), -1);  // exact
  EXPECT_TRUE(dataset->set_category_label(road, u"Roads"));
  EXPECT_EQ(std::u16string(dataset->category_label(road)), u"Roads");
  EXPECT_FALSE(dataset->set_category_label(5, u"x"));
  EXPECT_EQ(dataset->category_name(5), nullptr);

  EXPECT_TRUE(dataset->set_acknowledgement(0, u"credit"));
  EXPECT_TRUE(dataset->set_acknowledgement(3, u""));  // nothing there: unchanged
  EXPECT_EQ(dataset->acknowledgement(3), nullptr);
  EXPECT_TRUE(dataset->set_acknowledgement(2, u"two"));
  EXPECT_EQ(dataset->acknowledgement(1), nullptr);
  EXPECT_EQ(std::u16string(dataset->acknowledgement(2)), u"two");
  EXPECT_TRUE(dataset->set_acknowledgement(0, u""));
  EXPECT_EQ(dataset->acknowledgement(0), nullptr);
  EXPECT_FALSE(dataset->set_acknowledgement(-1, u"x"));
}

}  // namespace dataset_test
