// The dataset menu's list: categories within the reserved ids, the extra
// first item, excluded and first categories, and the "none" entry.
#include <gtest/gtest.h>

#include <string>

#include "kernel/data/dataset_attributes.h"
#include "kernel/data/tests/dataset_fixtures.h"
#include "ui/framework/menu_dataset.h"

namespace menu_dataset_test {

using namespace Kelo;

namespace {

// The member order matters: the dataset gets the address of tiles, the manager is built from the
// dataset, and the attributes from the manager. Destruction runs in the reverse order.
struct dataset_menu_world {
  loader tiles;
  intrusive_ptr<kelo_test::test_dataset_interface> dataset{new kelo_test::test_dataset(u"test", 7, &tiles)};
  kelo_test::one_dataset_manager manager{dataset};
  dataset_attributes attributes{manager};

  // Category 0 is the dataset's own first one.
  explicit dataset_menu_world(int categories) {
    // Names are "c" plus one character counted up from '0', so index 10 gives "c:" and the names
    // stay distinct for the 20 categories of the largest case. The "&" in the label shows whether
    // menu texts double it.
    for (int i = 0; i < categories; ++i) {
      const std::u16string name = u"c" + std::u16string(1, char16_t(u'0' + i));
      const int index = i == 0 ? 0 : dataset->ensure_category(name.c_str());
      dataset->set_category_label(index, (u"Cat&" + name).c_str());
    }
  }
  // The 7 is the number the dataset was constructed with; the two must stay the same.
  void exclude(int category) { attributes.modify_attributes(7, category, 0, attribute_invisible); }
};

// "id:text" items, then "|" and the entries' categories.
std::string listing(CKeloDatasetMenu& menu, dataset_menu_world& w, const char16_t* extra) {
  std::string out;
  // list_items has to run before the entries are read, since nitems and category_id describe the
  // list it built last. Each item ends in a space, so a lone none text reads "100:(none) |".
  for (const auto& i : menu.list_items(100, w.dataset.get(), &w.attributes, extra, u"(none)"))
    out += std::to_string(i.id) + ":" + to_utf8(i.text) + " ";
  out += "|";
  for (unsigned k = 0; k < menu.nitems(); ++k) out += " " + std::to_string(menu.category_id(k));
  return out;
}

}  // namespace

// The capacity limits both the category index and the number of ids. With 3 and no first category,
// only indexes 1 and 2 are listed; with the extra item, "All", 0 and 1 fill the three ids.
TEST(DatasetMenu, ListsCategoriesWithinTheReservedIds) {
  const struct {
    const char* name;
    unsigned capacity;
    int categories;
    bool includeFirst;
    const char16_t* extra;
    std::vector<int> excluded;
    const char* expected;
  } cases[] = {
      {"capacity bounds the category indexes", 3, 5, false, nullptr, {}, "100:Cat&&c1 101:Cat&&c2 | 1 2"},
      {"first category when asked", 3, 5, true, nullptr, {}, "100:Cat&&c0 101:Cat&&c1 102:Cat&&c2 | 0 1 2"},
      {"extra item takes the first id", 3, 5, true, u"All", {},
       "100:All 101:Cat&&c0 102:Cat&&c1 | -1 0 1"},
      {"excluded categories are skipped", 4, 5, false, nullptr, {2}, "100:Cat&&c1 101:Cat&&c3 | 1 3"},
      {"everything excluded shows the none text alone", 4, 3, false, nullptr, {1, 2}, "100:(none) |"},
      {"only the first category, not listed", 4, 1, false, nullptr, {}, "100:(none) |"},
      {"capacity held at 16 even with the extra item", 40, 20, true, u"All", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dataset_menu_world w(c.categories);
    for (int e : c.excluded) w.exclude(e);
    CKeloDatasetMenu menu(attribute_invisible, c.includeFirst);
    ASSERT_TRUE(menu.init(c.capacity));
    const std::string got = listing(menu, w, c.extra);
    // An empty expected text selects the checks for the capacity limit.
    if (*c.expected) {
      EXPECT_EQ(got, c.expected);
    } else {
      // A request for 40 is held at 16. The extra item is entry 0, so entry 15 is category 14, and
      // the ids end at 115.
      EXPECT_EQ(menu.capacity(), 16u);
      EXPECT_EQ(menu.nitems(), 16u);
      EXPECT_EQ(menu.category_id(15), 14);
      EXPECT_EQ(got.find("116:"), std::string::npos) << got;
    }
  }
}

TEST(DatasetMenu, MessageStringNamesTheCategory) {
  dataset_menu_world w(4);
  CKeloDatasetMenu menu(0, false);
  menu.init(4);
  menu.list_items(100, w.dataset.get(), &w.attributes, u"All", u"(none)");
  CKeloString text;
  // 102 - 100 is entry 2. Entry 0 is the extra item and category 0 is left out, so entry 2 is
  // category 2. The "&" stays single here, unlike in a menu text.
  EXPECT_TRUE(menu.get_message_string(102, 100, u"Show {0}", text, w.dataset));
  EXPECT_EQ(to_utf8(text), "Show Cat&c2");
  EXPECT_FALSE(menu.get_message_string(100, 100, u"Show {0}", text, w.dataset));  // the extra item
  EXPECT_FALSE(menu.get_message_string(109, 100, u"Show {0}", text, w.dataset));
  // Entry 1 is a valid category, so it is the empty or null format that makes these two calls
  // fail.
  EXPECT_FALSE(menu.get_message_string(101, 100, u"", text, w.dataset));
  EXPECT_FALSE(menu.get_message_string(101, 100, nullptr, text, w.dataset));
  EXPECT_EQ(menu.category_flags(9), 0);
  // No dataset: the none text.
  const auto none = menu.list_items(100, nullptr, nullptr, nullptr, u"(none)");
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].id, 100u);
  // The none text takes an id in the menu but does not count as an entry.
  EXPECT_EQ(menu.nitems(), 0u);
}

}  // namespace menu_dataset_test
