// File operations: temporary names in base 36, folder creation shortcuts,
// empty paths, and which temporary names keep their files.
#include <gtest/gtest.h>

#include <string>

#include "kernel/foundation/file_ops.h"
#include "temp_tree.h"

namespace file_ops_conformance2_test {

using Kelo::pathname;
using kelo_test::temp_tree;
using kelo_test::utf8;

namespace {

// Both names are made in the same folder with the same suffix, so only the part in the middle can
// keep them apart.
TEST(FileOpsCorners, TemporaryFileNamesAreBase36AndUnique) {
  temp_tree tree;
  pathname a, b;
  ASSERT_TRUE(a.temporary_file_name(tree.path(), u".x"));
  ASSERT_TRUE(b.temporary_file_name(tree.path(), u".x"));  // the first one's file reserves its name
  EXPECT_NE(a, b);
  for (const pathname* p : {&a, &b}) {
    std::string name = utf8(p->filename());
    // Three characters of prefix and two of suffix make five, so a longer name has at least one
    // digit. Of an eight-character name, the three characters from index 3 are the digits.
    ASSERT_GT(name.size(), 5u) << name;
    std::string digits = name.substr(3, name.size() - 5);
    EXPECT_EQ(digits.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos) << name;
    EXPECT_EQ(name.substr(name.size() - 2), ".x") << name;
  }
}

TEST(FileOpsCorners, FolderCreation) {
  temp_tree tree;
  tree.dir("d");
  tree.file("f");
  // The rows run in order on one shared tree, and the checks after the loop look at what they left
  // behind. The lambdas capture nothing, which lets them convert to plain function pointers.
  struct row {
    const char* edge;
    bool (*op)(const temp_tree&);
    bool result;
  } rows[] = {
      {"mkdir of an existing folder", [](const temp_tree& t) { return t.path("d").mkdir(); }, true},
      {"mkdir makes one level only", [](const temp_tree& t) { return t.path("x/y").mkdir(); }, false},
      {"mkdirheir with a trailing separator", [](const temp_tree& t) { return t.path("a/b/c/").mkdirheir(); }, true},
      {"mkdirheir through a file", [](const temp_tree& t) { return t.path("f/g").mkdirheir(); }, false},
      {"file_mkdirheir makes the file's folder",
       [](const temp_tree& t) { return t.path("p/q/file.txt").file_mkdirheir(); }, true},
      {"file_mkdirheir without a folder needs nothing",
       [](const temp_tree&) { return pathname(u"only.txt").file_mkdirheir(); }, true},
      {"delete_files of an empty path", [](const temp_tree&) { return pathname().delete_files(-1); }, false},
  };
  for (const row& r : rows) EXPECT_EQ(r.op(tree), r.result) << r.edge;
  EXPECT_TRUE(tree.path("a/b/c").is_directory());
  EXPECT_TRUE(tree.path("p/q").is_directory());
  // Only the folders above the file are made, never the file itself.
  EXPECT_FALSE(tree.exists("p/q/file.txt"));
  EXPECT_FALSE(tree.exists("only.txt"));
}

TEST(FileOpsCorners, TemporaryNamesThatLetGo) {
  temp_tree tree;
  tree.file("assigned");
  tree.file("attached");
  tree.file("cleared");
  tree.file("last");
  {
    // The inner block matters: the checks after it see the files once all three destructors have
    // run.
    Kelo::CTemporaryPathName a(tree.path("assigned"));
    a = Kelo::CTemporaryPathName();  // the previous file is not deleted
    Kelo::CTemporaryPathName b(tree.path("attached"));
    // From here on b owns the new name, so the end of the block deletes last and leaves attached
    // alone.
    b.Attach(tree.path("last"));  // nor is it when another name is attached
    Kelo::CTemporaryPathName c(tree.path("cleared"));
    c.Clear();
    EXPECT_TRUE(c.IsEmpty());
  }
  EXPECT_TRUE(tree.exists("assigned"));
  EXPECT_TRUE(tree.exists("attached"));
  EXPECT_TRUE(tree.exists("cleared"));
  EXPECT_FALSE(tree.exists("last"));  // the attached name died with its object
  Kelo::CTemporaryPathName d(tree.path("missing"));
  EXPECT_TRUE(d.DeleteFileW());  // a missing file counts as deleted
  // Deleting also empties the name, so the destructor has nothing left to delete.
  EXPECT_TRUE(d.IsEmpty());
}

}  // namespace

}  // namespace file_ops_conformance2_test
