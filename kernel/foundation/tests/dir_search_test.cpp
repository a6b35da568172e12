// Directory search: entry paths, depth rules of the tree walks, failures.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "kernel/foundation/dir_search.h"
#include "kernel/foundation/last_error.h"
#include "temp_tree.h"

namespace dir_search_test {

using Kelo::pathname;
using kelo_test::temp_tree;
using kelo_test::utf8;

namespace {

// root: a.txt, b.dat, sub/ (c.txt, deep/ (d.txt))
class DirSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.file("a.txt");
    tree.file("b.dat");
    tree.file("sub/c.txt");
    tree.file("sub/deep/d.txt");
  }
  // Paths relative to the root of every reported entry.
  std::set<std::string> walk(unsigned depth, const char16_t* pattern) {
    std::set<std::string> seen;
    size_t cut = tree.root().size() + 1;
    bool ok = Kelo::find_dirhier(
        tree.path(), [&](const Kelo::find_dir& f) { seen.insert(utf8(f.get_pathname()).substr(cut)); }, depth,
        pattern);
    EXPECT_TRUE(ok);
    return seen;
  }
  temp_tree tree;
};

TEST_F(DirSearch, EntryPathKeepsTheFoldersSeparator) {
  Kelo::find_dir f(tree.path("sub"), u"*.txt");
  ASSERT_TRUE(f);
  EXPECT_EQ(utf8(f.get_pathname()), tree.at("sub") + "/c.txt");  // '/' added
  Kelo::find_dir g(pathname(Kelo::from_utf8(tree.at("sub") + "\\")), u"*.txt");
  ASSERT_TRUE(g);
  EXPECT_EQ(utf8(g.get_pathname()), tree.at("sub") + "\\c.txt");  // one separator kept
  EXPECT_FALSE(g.is_directory());
  EXPECT_EQ(g->size, 1u);
  EXPECT_FALSE(g.find_next());  // after the last entry
  EXPECT_EQ(g.get_filename()[0], u'\0');
}

TEST_F(DirSearch, TreeWalkDepthRules) {
  struct row {
    unsigned depth;
    const char16_t* pattern;
    std::set<std::string> expected;
  };
  const row rows[] = {
      {0, u"*.txt", {"a.txt", "sub/c.txt", "sub/deep/d.txt"}},  // every level
      {1, nullptr, {".", "..", "a.txt", "b.dat", "sub"}},        // the folder's own entries, dots too
      {2, nullptr, {"sub/.", "sub/..", "sub/c.txt", "sub/deep"}},  // one level below only
      {3, u"*.TXT", {"sub/deep/d.txt"}},
      {4, nullptr, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.depth);
    EXPECT_EQ(walk(r.depth, r.pattern), r.expected);
  }
}

TEST_F(DirSearch, SymbolicLinksAreNotDescended) {
  temp_tree outside;
  outside.file("secret.txt");
  ASSERT_EQ(symlink(outside.root().c_str(), tree.at("link").c_str()), 0);
  std::set<std::string> seen = walk(0, u"*.txt");
  EXPECT_EQ(seen.count("link/secret.txt"), 0u);
  EXPECT_EQ(walk(1, u"link").size(), 1u);  // the link itself is an entry
}

TEST_F(DirSearch, SecondTreeFollowsTheFirst) {
  std::set<std::string> seconds;
  EXPECT_TRUE(Kelo::find_dirhier2(
      tree.path(), pathname(u"/mirror"),
      [&](const Kelo::find_dir2& f) { seconds.insert(utf8(f.get_pathname2())); }, 0, u"*.txt"));
  EXPECT_EQ(seconds, (std::set<std::string>{"/mirror/a.txt", "/mirror/sub/c.txt", "/mirror/sub/deep/d.txt"}));
}

TEST_F(DirSearch, FailuresReportTheSystemsErrors) {
  bool called = false;
  EXPECT_FALSE(Kelo::find_dirhier(tree.path("missing"), [&](const Kelo::find_dir&) { called = true; }, 0, nullptr));
  EXPECT_FALSE(called);
  EXPECT_EQ(Kelo::get_last_error(), Kelo::win_error::path_not_found);

  // A file is not a folder to list.
  EXPECT_FALSE(Kelo::find_dirhier(tree.path("a.txt"), [&](const Kelo::find_dir&) { called = true; }, 0, nullptr));
  EXPECT_FALSE(called);

  Kelo::find_file none(tree.path("*.none"));
  EXPECT_FALSE(none);
  EXPECT_EQ(Kelo::get_last_error(), Kelo::win_error::file_not_found);

  Kelo::find_file exact(tree.path("b.dat"));  // no wildcard: that one entry
  ASSERT_TRUE(exact);
  EXPECT_EQ(Kelo::to_utf8(exact.get_filename()), "b.dat");
  EXPECT_FALSE(exact.find_next());

  Kelo::find_file all(tree.path("*.*"));  // matches names without a dot too
  int count = 0;
  if (all) do ++count; while (all.find_next());
  EXPECT_EQ(count, 5);  // . .. a.txt b.dat sub
}

TEST_F(DirSearch, CallbackExceptionsCloseTheSearch) {
  // The walk unwinds through the callback; nothing leaks or hangs.
  EXPECT_THROW(Kelo::find_dirhier(
                   tree.path(), [](const Kelo::find_dir&) { throw std::runtime_error("stop"); }, 0, nullptr),
               std::runtime_error);
}

}  // namespace

}  // namespace dir_search_test
