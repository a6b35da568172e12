// The recent file list without a window: front moves, a full list, removal,
// menu texts, loading duplicates, empty and surplus entries, saving (and the
// emptied list that keeps what was stored) and the list that is not set up.
#include "ui/framework/recent_file_list.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "kernel/foundation/tests/temp_tree.h"
#include "ui/framework/module_mgr.h"

namespace recent_file_list_test {

using namespace Kelo;
using kelo_test::temp_tree;

namespace {

// Front to back as UTF-8 strings, so that a failed comparison prints readable paths.
std::vector<std::string> entries(const CKeloRecentFileList& list) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < list.size(); ++i) out.push_back(to_utf8(list.Get(i).string()));
  return out;
}

// Paths are added in the given order and each goes to the front, so the result reads backwards:
// adding /a.prj and /b.prj gives /b.prj, /a.prj.
CKeloRecentFileList made(std::size_t capacity, const std::vector<const char16_t*>& adds) {
  CKeloModuleMgr mgr;
  CKeloModule module{mgr};
  CKeloRecentFileList list;
  EXPECT_TRUE(list.Init(module, 40100, capacity));
  for (const char16_t* p : adds) list.Add(pathname(p));
  return list;
}

// Writes body into module.xml of the tree and loads it from there, so a second call on the same
// tree overwrites the first file. An empty body gives a configuration without any section. The
// tree has to live as long as the document may still be written back.
xml::CConfiguration config(const temp_tree& tree, const std::string& body) {
  tree.file("module.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><configuration>" + body + "</configuration>");
  xml::CConfiguration conf;
  xml::LoadErrorInfo error;
  EXPECT_TRUE(conf.loadDocument(tree.path("module.xml"), &error, false, false, u"configuration"));
  return conf;
}

// Reads the nodes straight from the document and not through the list's own Load, so that a
// mistake in Save cannot be hidden by a matching one in Load.
std::vector<std::string> stored(const xml::CConfiguration& conf) {
  std::vector<std::string> out;
  // The list owns the nodes: it must outlive the loop.
  const auto list = conf.selectNodes(u"recentProjects", u"fileName");
  for (const dom::node& n : list.nodes()) out.push_back(to_utf8(n.text()));
  return out;
}

}  // namespace

TEST(RecentFileList, AddMovesToTheFrontAndKeepsTheCapacity) {
  struct row {
    const char* what;
    std::size_t capacity;
    std::vector<const char16_t*> adds;
    std::vector<std::string> expected;
  } rows[] = {
      {"newest first", 4, {u"/a.prj", u"/b.prj", u"/c.prj"}, {"/c.prj", "/b.prj", "/a.prj"}},
      {"third moves to the front, others keep their order",
       4,
       {u"/a.prj", u"/b.prj", u"/c.prj", u"/a.prj"},
       {"/a.prj", "/c.prj", "/b.prj"}},
      {"same path in another case is the same entry", 4, {u"/a.prj", u"/b.prj", u"/A.PRJ"}, {"/A.PRJ", "/b.prj"}},
      {"full list drops the oldest", 2, {u"/a.prj", u"/b.prj", u"/c.prj"}, {"/c.prj", "/b.prj"}},
  };
  for (const row& r : rows) EXPECT_EQ(entries(made(r.capacity, r.adds)), r.expected) << r.what;
}

TEST(RecentFileList, AddingTheFirstEntryAgainChangesNothing) {
  CKeloRecentFileList list = made(4, {u"/a.prj", u"/b.prj"});
  temp_tree tree;
  xml::CConfiguration conf = config(tree, "");
  // Saving first brings the modified mark to false, so the checks below see the effect of one Add
  // each. The list is b, a here: adding b leaves the order alone, adding a changes it.
  EXPECT_TRUE(list.Save(conf, u"recentProjects"));
  EXPECT_FALSE(list.IsModified());
  list.Add(pathname(u"/b.prj"));
  EXPECT_FALSE(list.IsModified()) << "already first";
  list.Add(pathname(u"/a.prj"));
  EXPECT_TRUE(list.IsModified());
}

TEST(RecentFileList, RemoveGetAndExists) {
  CKeloRecentFileList list = made(4, {u"/a.prj", u"/b.prj", u"/c.prj"});
  // Added as a, b, c, the list is c, b, a, so b is at index 1.
  EXPECT_EQ(list.Exists(pathname(u"/b.prj")), 1u);
  EXPECT_EQ(list.Exists(pathname(u"/z.prj")), CKeloRecentFileList::npos);
  // Index 3 is one past the last of three entries. The explicit type selects the overload that
  // takes an index and not a path.
  EXPECT_FALSE(list.Remove(std::size_t(3)));
  EXPECT_FALSE(list.Remove(pathname(u"/z.prj")));
  // Removal ignores case just as adding does. It leaves c, a, and removing index 0 then leaves
  // only a.
  EXPECT_TRUE(list.Remove(pathname(u"/B.prj")));
  EXPECT_TRUE(list.Remove(std::size_t(0)));
  EXPECT_EQ(entries(list), std::vector<std::string>{"/a.prj"});
  // An index out of range gives an empty path and is not an error.
  EXPECT_TRUE(list.Get(5).empty());
}

// The first nine entries have their digit as the access key and the tenth has 0, written as 1&0.
// From the eleventh on there is no single digit left, so the number stands without a key. An
// ampersand in a path is doubled, because a menu would otherwise take it as the mark of an access
// key.
TEST(RecentFileList, MenuTexts) {
  struct row {
    std::size_t index;
    const char16_t* path;
    const char16_t* expected;
  } rows[] = {
      {0, u"/a.prj", u"&1 /a.prj"},
      {8, u"/a.prj", u"&9 /a.prj"},
      {9, u"/a.prj", u"1&0 /a.prj"},
      {10, u"/a.prj", u"11 /a.prj"},
      {11, u"/R&D/x&y.prj", u"12 /R&&D/x&&y.prj"},
  };
  for (const row& r : rows)
    EXPECT_EQ(std::u16string(CKeloRecentFileList::MenuText(r.index, pathname(r.path)).GetString()), r.expected)
        << r.index;
}

TEST(RecentFileList, LoadSkipsEmptyAndDuplicateEntriesAndKeepsTheFirst) {
  temp_tree tree;
  xml::CConfiguration conf = config(tree,
                                    "<recentProjects><fileName>/a.prj</fileName><fileName></fileName>"
                                    "<fileName>/b.prj</fileName><fileName>/A.prj</fileName>"
                                    "<other>/x.prj</other><fileName>/c.prj</fileName>"
                                    "<fileName>/d.prj</fileName></recentProjects>");
  // With three places: /a.prj is taken, the empty entry is skipped, /b.prj is taken, /A.prj equals
  // the first entry apart from case, the other element is not a fileName, and /c.prj fills the
  // last place. /d.prj no longer fits.
  CKeloRecentFileList list = made(3, {});
  EXPECT_TRUE(list.Load(conf, u"recentProjects"));
  EXPECT_EQ(entries(list), (std::vector<std::string>{"/a.prj", "/b.prj", "/c.prj"}));
  // Loading does not count as a change, so a list that was only read does not ask to be saved.
  EXPECT_FALSE(list.IsModified());
  // A missing section loads nothing.
  CKeloRecentFileList other = made(3, {});
  EXPECT_TRUE(other.Load(conf, u"recentMaps"));
  EXPECT_EQ(other.size(), 0u);
}

TEST(RecentFileList, AHugeSectionIsReadOnlyUpToTheCapacity) {
  // 100,000 different names: checked each against all before it, that was
  // 5 x 10^9 path comparisons and half a minute; read up to the capacity it
  // is a fraction of a second, sanitizers included.
  temp_tree tree;
  // The second name is a duplicate and takes no place, so the reader has to go past it: /a.prj and
  // the next three names fill the four places.
  std::string body = "<recentProjects><fileName>/a.prj</fileName><fileName>/A.prj</fileName>";
  for (int i = 0; i < 100000; ++i) body += "<fileName>/p" + std::to_string(i) + ".prj</fileName>";
  xml::CConfiguration conf = config(tree, body + "</recentProjects>");
  CKeloRecentFileList list = made(4, {});
  // The clock starts after the document is parsed, so the limit covers only the list's own
  // reading.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(list.Load(conf, u"recentProjects"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(entries(list), (std::vector<std::string>{"/a.prj", "/p0.prj", "/p1.prj", "/p2.prj"}));
}

TEST(RecentFileList, SaveWritesInOrderAndAnEmptiedListKeepsTheStoredOnes) {
  temp_tree tree;
  // The old entry must be gone after Save, which shows that the section is replaced and not added
  // to.
  xml::CConfiguration conf = config(tree, "<recentProjects><fileName>/old.prj</fileName></recentProjects>");
  CKeloRecentFileList list = made(4, {u"/a.prj", u"/b.prj"});
  EXPECT_TRUE(list.Save(conf, u"recentProjects"));
  EXPECT_TRUE(conf.is_modified());
  EXPECT_EQ(stored(conf), (std::vector<std::string>{"/b.prj", "/a.prj"}));
  // Written to disk and read back by another list.
  ASSERT_TRUE(conf.closeDocument(false));
  // A separate document, loaded only after the first one is closed, so the entries can come from
  // nowhere but the file.
  xml::CConfiguration again;
  ASSERT_TRUE(again.loadDocument(tree.path("module.xml"), nullptr, false, false, u"configuration"));
  CKeloRecentFileList reread = made(4, {});
  EXPECT_TRUE(reread.Load(again, u"recentProjects"));
  EXPECT_EQ(entries(reread), (std::vector<std::string>{"/b.prj", "/a.prj"}));
  // Removing every entry and saving leaves the stored list.
  EXPECT_TRUE(reread.Remove(std::size_t(0)));
  EXPECT_TRUE(reread.Remove(std::size_t(0)));
  // Clears the document's mark, so that a later true could only come from the Save below.
  again.modify(false);
  // Save still returns true for the emptied list, yet it leaves the document untouched, and the
  // two stored names stay.
  EXPECT_TRUE(reread.Save(again, u"recentProjects"));
  EXPECT_FALSE(again.is_modified());
  EXPECT_EQ(stored(again), (std::vector<std::string>{"/b.prj", "/a.prj"}));
}

// A list counts as set up only after a successful Init, and a capacity of 0 is refused. Until then
// Add is ignored, and Load and Save return false even though the document has a matching section.
TEST(RecentFileList, NotSetUpDoesNothing) {
  temp_tree tree;
  xml::CConfiguration conf = config(tree, "<recentProjects><fileName>/a.prj</fileName></recentProjects>");
  CKeloModuleMgr mgr;
  CKeloModule module{mgr};
  CKeloRecentFileList list;
  EXPECT_FALSE(list);
  EXPECT_FALSE(list.Init(module, 40100, 0)) << "no capacity";
  EXPECT_FALSE(list);
  list.Add(pathname(u"/a.prj"));
  EXPECT_EQ(list.size(), 0u);
  EXPECT_FALSE(list.Load(conf, u"recentProjects"));
  EXPECT_EQ(list.size(), 0u);
  EXPECT_FALSE(list.Save(conf, u"recentProjects"));
  // There is nothing to compare here: the call has to return without using the null menu.
  list.UpdateMenu(nullptr, 0);
}

}  // namespace recent_file_list_test
