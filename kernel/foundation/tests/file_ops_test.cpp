// File operations on path names: queries, retries, trees, temporary names.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kernel/foundation/file_ops.h"
#include "kernel/foundation/last_error.h"
#include "kernel/foundation/message_box.h"
#include "kernel/foundation/tests/scoped_env.h"
#include "temp_tree.h"

namespace file_ops_test {

using Kelo::pathname;
using kelo_test::temp_tree;
using kelo_test::utf8;
namespace err = Kelo::win_error;

namespace {

// A global, because the pause hook is a plain function pointer and cannot carry state of its own.
int g_pauses = 0;
// Stands in for the real sleep, so the retry tests take no time, and checks that each pause asked
// for is 50 ms.
void count_pause(unsigned ms) {
  EXPECT_EQ(ms, 50u);
  ++g_pauses;
}

// Replaces the pause between tries by a counter.
class FileOps : public ::testing::Test {
 protected:
  void SetUp() override {
    g_pauses = 0;
    m_previous = Kelo::set_file_retry_sleep(&count_pause);
  }
  // The hook applies to the whole process, so the earlier one has to be put back for the tests
  // that follow.
  void TearDown() override { Kelo::set_file_retry_sleep(m_previous); }
  temp_tree tree;

 private:
  Kelo::file_retry_sleep_fn m_previous = nullptr;
};

// An operation either stops after its first try, with no pause, or is tried ten times, which makes
// nine pauses. Which of the two happens depends on the operation as well as the error: rename
// retries when the target exists, copy does not.
TEST_F(FileOps, RetriesFollowTheErrorRules) {
  tree.file("full/x");
  tree.file("src", "new");
  tree.file("dst", "old");
  struct row {
    const char* what;
    bool (*op)(const temp_tree&);
    bool result;
    int pauses;
    // The last error is expected after success too: deleting a missing file returns true but still
    // leaves file_not_found behind.
    uint32_t error;
  };
  const row rows[] = {
      {"delete of a missing file counts as done",
       [](const temp_tree& t) { return t.path("none").delete_file(); }, true, 0, err::file_not_found},
      {"so does a file in a missing folder",
       [](const temp_tree& t) { return t.path("nodir/none").delete_file(); }, true, 0, err::path_not_found},
      {"delete of a folder is retried and fails",
       [](const temp_tree& t) { return t.path("full").delete_file(); }, false, 9, err::access_denied},
      {"removing a non-empty folder is retried",
       [](const temp_tree& t) { return t.path("full").remove_directory(); }, false, 9, err::dir_not_empty},
      {"removing a missing folder counts as done",
       [](const temp_tree& t) { return t.path("gone").remove_directory(); }, true, 0, err::file_not_found},
      {"rename of a missing source stops at once",
       [](const temp_tree& t) { return t.path("none").rename_file(t.path("z"), true); }, false, 0,
       err::file_not_found},
      {"rename onto an existing file without replace is retried",
       [](const temp_tree& t) { return t.path("src").rename_file(t.path("dst"), false); }, false, 9,
       err::already_exists},
      {"copy onto an existing file without overwrite fails after one try",
       [](const temp_tree& t) { return t.path("src").copy_file(t.path("dst"), false); }, false, 0,
       err::file_exists},
      {"copy of a missing source fails after one try",
       [](const temp_tree& t) { return t.path("none").copy_file(t.path("z"), true); }, false, 0,
       err::file_not_found},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // The counter is reset for each row, or the pauses of earlier rows would add up.
    g_pauses = 0;
    EXPECT_EQ(r.op(tree), r.result);
    EXPECT_EQ(g_pauses, r.pauses);
    EXPECT_EQ(Kelo::get_last_error(), r.error);
  }
  EXPECT_EQ(tree.read("dst"), "old");  // nothing was overwritten
  EXPECT_TRUE(tree.exists("full/x"));
}

TEST_F(FileOps, RenameAndCopyReplaceWholeFiles) {
  tree.file("a", "alpha");
  tree.file("b", "beta");
  ASSERT_EQ(chmod(tree.at("a").c_str(), 0640), 0);
  EXPECT_TRUE(tree.path("a").copy_file(tree.path("c"), false));
  EXPECT_EQ(tree.read("c"), "alpha");
  struct stat st;
  ASSERT_EQ(stat(tree.at("c").c_str(), &st), 0);
  // The mask leaves only the permission bits, since st_mode also holds the file type. The copy
  // must take over the mode of its source.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // The new text is shorter than the old one, so a copy that did not cut the target would leave
  // betaa.
  EXPECT_TRUE(tree.path("b").copy_file(tree.path("c"), true));
  EXPECT_EQ(tree.read("c"), "beta");
  EXPECT_TRUE(tree.path("a").rename_file(tree.path("c"), true));
  EXPECT_EQ(tree.read("c"), "alpha");
  EXPECT_FALSE(tree.exists("a"));
  EXPECT_TRUE(tree.path("c").rename_file(tree.path("d"), false));
  EXPECT_EQ(tree.read("d"), "alpha");
}

// The system's rename cannot move a file from one file system to another, so rename_file() has to
// copy it and delete the source. The test needs two different devices and is skipped when /dev/shm
// is missing or on the same device as the tree.
TEST_F(FileOps, RenameAcrossFileSystemsCopiesAndDeletes) {
  struct stat a, b;
  if (stat("/dev/shm", &b) != 0 || stat(tree.root().c_str(), &a) != 0 || a.st_dev == b.st_dev)
    GTEST_SKIP() << "no second file system";
  tree.file("moved", "payload");
  // The process id keeps test runs at the same time from using one target name.
  pathname target(Kelo::from_utf8("/dev/shm/kelo-files-" + std::to_string(getpid())));
  ASSERT_TRUE(tree.path("moved").rename_file(target, false));
  EXPECT_FALSE(tree.exists("moved"));
  EXPECT_TRUE(target.exists());
  // The way back crosses the file systems too, this time with replace allowed, and leaves nothing
  // in /dev/shm.
  EXPECT_TRUE(target.rename_file(tree.path("back"), true));
  EXPECT_EQ(tree.read("back"), "payload");
  EXPECT_FALSE(target.exists());
}

TEST_F(FileOps, MkdirHierarchy) {
  tree.dir("a");
  // A backslash separates folders just like a slash, so this makes b and then c below it.
  EXPECT_TRUE(tree.path("a/b\\c").mkdirheir());
  EXPECT_TRUE(tree.path("a/b/c").is_directory());
  EXPECT_TRUE(tree.path("a/b/c").mkdir());  // already there
  EXPECT_FALSE(pathname(u"\\\\kelo-no-server").mkdirheir());  // malformed root
  EXPECT_TRUE(tree.path("x/y/file.txt").file_mkdirheir());
  EXPECT_TRUE(tree.path("x/y").is_directory());
  EXPECT_TRUE(pathname(u"file.txt").file_mkdirheir());  // no folder to make
  tree.file("plain");
  EXPECT_FALSE(tree.path("plain/sub").mkdirheir());  // a file blocks the way
}

// Links inside the tree lead to a folder and a file elsewhere. Deleting has to remove the links
// themselves and never follow them, or it would destroy files outside the tree.
TEST_F(FileOps, DeleteTreeNeverLeavesIt) {
  temp_tree outside;
  outside.file("keep.txt", "keep");
  tree.file("t/a.txt");
  tree.file("t/s/b.txt");
  ASSERT_EQ(symlink(outside.root().c_str(), tree.at("t/s/link").c_str()), 0);
  ASSERT_EQ(symlink(outside.at("keep.txt").c_str(), tree.at("t/filelink").c_str()), 0);
  // A depth of -1 means no limit.
  EXPECT_TRUE(tree.path("t").delete_files(-1));
  EXPECT_FALSE(tree.exists("t"));
  EXPECT_EQ(outside.read("keep.txt"), "keep");

  // A link given as the tree itself is removed, not its target.
  ASSERT_EQ(symlink(outside.root().c_str(), tree.at("l").c_str()), 0);
  EXPECT_TRUE(tree.path("l").delete_files(-1));
  EXPECT_FALSE(tree.exists("l"));
  EXPECT_TRUE(outside.exists("keep.txt"));
}

// The folder itself counts as the first level. With a limit of 1 its own files go, but s is on the
// second level and stays, so t cannot be removed and the call returns false. A limit of 2 reaches
// everything.
TEST_F(FileOps, DeleteTreeDepthLimit) {
  tree.file("t/a.txt");
  tree.file("t/s/b.txt");
  EXPECT_FALSE(tree.path("t").delete_files(1));  // the subfolder is one level too deep
  EXPECT_FALSE(tree.exists("t/a.txt"));
  EXPECT_TRUE(tree.exists("t/s/b.txt"));
  // A limit of 0 does not even cover the folder itself, and an empty path names no tree; both
  // return false.
  EXPECT_FALSE(tree.path("t").delete_files(0));
  EXPECT_FALSE(pathname().delete_files(-1));
  EXPECT_TRUE(tree.path("t").delete_files(2));
  EXPECT_FALSE(tree.exists("t"));
}

TEST_F(FileOps, ValidFilenamesNeverOpenAnything) {
  struct row {
    const char16_t* name;
    bool valid;
  };
  // The literal with the control character is split in two because a hex escape takes in every hex
  // digit that follows, and the b would become part of it.
  const row rows[] = {
      {u"report", true}, {u" . ", false}, {u"a:b", false}, {u"", false},   {u"..", false},
      {u"a\x01" "b", false}, {u"a|b", false}, {u"x\x7f", false}, {u"r\u00e9sum\u00e9.txt", true},
  };
  for (const row& r : rows) EXPECT_EQ(pathname::is_valid_filename(r.name), r.valid) << utf8(pathname(r.name));
  EXPECT_FALSE(pathname::is_valid_filename(nullptr));

  // A pipe in the current folder is refused without being opened (an open
  // would wait for a writer).
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  // The pipe has to be reachable by its bare name, because a name with a separator would not be a
  // file name. The current folder belongs to the whole process, so it is changed back below.
  ASSERT_EQ(chdir(tree.root().c_str()), 0);
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  tree.file("plain");
  EXPECT_FALSE(pathname::is_valid_filename(u"pipe"));
  EXPECT_TRUE(pathname::is_valid_filename(u"plain"));
  // Checking for write access must not wait on the pipe either; it reports write_fault.
  EXPECT_EQ(pathname(u"pipe").check_writable(), err::write_fault);
  ASSERT_EQ(chdir(old), 0);

  // The characters are replaced in place, one for one, so this must be a writable array and its
  // length stays the same.
  char16_t text[] = u"a*b?c";
  pathname::replace_invalid_chars(text, u'_');
  EXPECT_EQ(Kelo::to_utf8(text), "a_b_c");
}

TEST_F(FileOps, Queries) {
  tree.file("f", "1");
  tree.dir("d");
  // check_writable() returns an error code, where 0 means writable. It tells a missing file from a
  // missing folder and refuses a folder with access_denied.
  EXPECT_EQ(tree.path("f").check_writable(), 0u);
  EXPECT_EQ(tree.path("none").check_writable(), err::file_not_found);
  EXPECT_EQ(tree.path("nodir/none").check_writable(), err::path_not_found);
  EXPECT_EQ(tree.path("d").check_writable(), err::access_denied);
  EXPECT_TRUE(tree.path("f").is_regular_file());
  EXPECT_FALSE(tree.path("d").is_regular_file());
  EXPECT_TRUE(tree.path("d").is_directory());
  EXPECT_FALSE(tree.path("none").exists());
  // The path comes back resolved, with the step through d and back removed.
  EXPECT_EQ(utf8(tree.path("d/../f").get_long_pathname()), tree.at("f"));
  EXPECT_TRUE(tree.path("none").get_short_pathname().empty());
  // The mode is changed only now because the check at the top needs the file writable.
  ASSERT_EQ(chmod(tree.at("f").c_str(), 0444), 0);
  EXPECT_TRUE(tree.path("f").is_read_only());

  // A hard link is a second name for the same file, so the two are identical although their paths
  // differ.
  ASSERT_EQ(link(tree.at("f").c_str(), tree.at("hard").c_str()), 0);
  EXPECT_TRUE(tree.path("f").is_identical(tree.path("hard")));
  EXPECT_FALSE(tree.path("f").is_identical(tree.path("d")));

  tree.file("older");
  // The first entry is the access time, left as it is; the second sets the modification time to
  // 1000 seconds after the epoch, older than any file made by this test.
  timespec times[2] = {{0, UTIME_OMIT}, {1000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, tree.at("older").c_str(), times, 0), 0);
  EXPECT_TRUE(tree.path("f").is_newer(tree.path("older")));
  EXPECT_FALSE(tree.path("older").is_newer(tree.path("f")));
  // An existing file counts as newer than a missing one, and a missing file is never newer.
  EXPECT_TRUE(tree.path("f").is_newer(tree.path("none")));
  EXPECT_FALSE(tree.path("none").is_newer(tree.path("f")));
}

TEST_F(FileOps, TemporaryFileNames) {
  // An empty base path means the system's temporary folder, which this variable moves into the
  // tree.
  const kelo_test::scoped_env tmpdir("TMPDIR", tree.root().c_str());
  struct row {
    const char16_t* suffix;
    const char* ending;
  };
  // The dot before the suffix is added only when it is not there already. A null suffix leaves
  // just the dot.
  const row rows[] = {{u"tmp", ".tmp"}, {u".tmp", ".tmp"}, {nullptr, "."}};
  for (const row& r : rows) {
    pathname p;
    ASSERT_TRUE(p.temporary_file_name(pathname(), r.suffix));
    std::string name = utf8(p.filename());
    // Searching backwards from position 0 can match only at the very start, so this tests for the
    // prefix.
    EXPECT_EQ(name.rfind("tvt", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - std::string(r.ending).size()), r.ending);
    EXPECT_TRUE(p.is_regular_file());
    EXPECT_EQ(utf8(p.dirname()), tree.root());
  }

  pathname beside;
  tree.file("sub/doc.xml");
  // When the base path names a file, the temporary file is made in that file's folder.
  ASSERT_TRUE(beside.temporary_file_name(tree.path("sub/doc.xml"), u"bak"));
  EXPECT_EQ(utf8(beside.dirname()), tree.at("sub"));

  pathname failed(u"was here");
  EXPECT_FALSE(failed.temporary_file_name(tree.path("missing/x.txt"), u"tmp"));
  // A failure empties the path instead of leaving the old name in it, so a caller cannot go on
  // with a stale one.
  EXPECT_TRUE(failed.empty());
}

TEST_F(FileOps, TemporaryFoldersAndMoves) {
  pathname dir;
  ASSERT_TRUE(dir.create_temporary_directory(u"job", tree.path(), false));
  std::string name = utf8(dir.filename());
  // The three letters of the prefix are followed by 16 hexadecimal digits.
  EXPECT_EQ(name.size(), 3u + 16u);
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 3), std::string::npos) << name;
  EXPECT_TRUE(dir.is_directory());
  EXPECT_FALSE(dir.has_trail_sepchar());

  EXPECT_FALSE(dir.create_temporary_directory(u"job", tree.path("missing"), false));
  EXPECT_TRUE(dir.empty());

  tree.file("victim", "v");
  pathname moved;
  ASSERT_TRUE(moved.move_to_temporary_file(u"old", tree.path("victim"), tree.path()));
  EXPECT_FALSE(tree.exists("victim"));
  EXPECT_EQ(utf8(moved.filename()).rfind("old", 0), 0u);
  // The first call has already moved the file away, so the second finds no source. It returns
  // false and clears the name from the first call.
  EXPECT_FALSE(moved.move_to_temporary_file(u"old", tree.path("victim"), tree.path()));
  EXPECT_TRUE(moved.empty());
}

TEST_F(FileOps, TemporaryPathNameOwnsItsFile) {
  tree.file("scoped");
  tree.file("detached");
  {
    Kelo::CTemporaryPathName a(tree.path("scoped"));
    Kelo::CTemporaryPathName b(tree.path("detached"));
    // Detach() hands over the path and empties b, so at the end of the block only the file named
    // by a is deleted.
    pathname kept = b.Detach();
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(utf8(kept), tree.at("detached"));
  }
  EXPECT_FALSE(tree.exists("scoped"));
  EXPECT_TRUE(tree.exists("detached"));
  Kelo::CTemporaryPathName empty;
  // With no name there is nothing to delete, and that counts as success.
  EXPECT_TRUE(empty.DeleteFileW());
}

TEST_F(FileOps, SpecialFoldersFollowTheUsersDataFolders) {
  const kelo_test::scoped_env home("HOME", tree.root().c_str());
  const kelo_test::scoped_env data_home("XDG_DATA_HOME", tree.at("data").c_str());
  // A null value stands for a variable that is not set, so the appdata folder falls back to
  // .config below HOME.
  const kelo_test::scoped_env config_home("XDG_CONFIG_HOME", nullptr);
  pathname data = pathname::get_special_folder(Kelo::shell_folder::local_appdata);
  // Special folders come back with a trailing slash, ready for a file name to be added.
  EXPECT_EQ(utf8(data), tree.at("data") + "/");
  EXPECT_TRUE(tree.path("data").is_directory());  // created on demand
  // Without the variable: the usual folder below the home folder.
  EXPECT_EQ(utf8(pathname::get_special_folder(Kelo::shell_folder::appdata)), tree.at(".config") + "/");
  // Removes the value set above, so the next call has to use .local/share below HOME.
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(utf8(pathname::get_special_folder(Kelo::shell_folder::common_appdata)), tree.at(".local/share") + "/");
  // A relative value counts as none.
  setenv("XDG_CONFIG_HOME", "relative", 1);
  EXPECT_EQ(utf8(pathname::get_special_folder(Kelo::shell_folder::appdata)), tree.at(".config") + "/");
  // An unknown folder number gives an empty path.
  EXPECT_TRUE(pathname::get_special_folder(12345).empty());
  pathname temp;
  EXPECT_TRUE(temp.get_temp_path());
  EXPECT_TRUE(temp.has_trail_sepchar());
}

}  // namespace

namespace {

// Records the boxes shown and answers from a script.
struct box_script {
  // Static, because the message box handler is a plain function pointer and has no object to store
  // into.
  static inline std::vector<std::string> shown;
  static inline std::vector<unsigned> styles;
  static inline int answer = 0;
  // Notes the text and style, then answers at once with the scripted button, so no test waits for
  // a user.
  static int handler(const char16_t* text, unsigned style) {
    shown.push_back(Kelo::to_utf8(text));
    styles.push_back(style);
    return answer;
  }
};

class FileQuestions : public ::testing::Test {
 protected:
  void SetUp() override {
    // The records outlive each test, so they have to be emptied before the next one starts.
    box_script::shown.clear();
    box_script::styles.clear();
    m_previous = Kelo::set_message_box_handler(&box_script::handler);
  }
  void TearDown() override { Kelo::set_message_box_handler(m_previous); }
  temp_tree tree;

 private:
  Kelo::message_box_handler m_previous = nullptr;
};

// Rows without a box are scripted to answer no, or 7, and still expect true, which shows that
// permission came without a question. Style 0x24 goes with boxes that ask and 0x30 with those that
// only tell.
TEST_F(FileQuestions, QueryWriteFile) {
  tree.file("exists");
  tree.dir("folder");
  struct row {
    const char* what;
    const char* path;
    bool ask;
    int answer;
    bool result;
    const char* box_start;  // empty: no box
    unsigned style;
  };
  const row rows[] = {
      {"a new file may be created", "new.txt", true, 7, true, "", 0},
      {"a file in a missing folder too", "no/new.txt", true, 7, true, "", 0},
      {"overwriting asks, yes", "exists", true, 6, true, "overwritePrompt", 0x24},
      {"overwriting asks, no", "exists", true, 7, false, "overwritePrompt", 0x24},
      {"not asking allows it", "exists", false, 7, true, "", 0},
      {"a folder cannot be written", "folder", false, 1, false, "shown name\n", 0x30},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    box_script::shown.clear();
    box_script::styles.clear();
    box_script::answer = r.answer;
    // Only the row whose box starts with the shown name passes one; the others pass null.
    bool named = std::string(r.box_start).rfind("shown", 0) == 0;
    EXPECT_EQ(tree.path(r.path).query_write_file(r.ask, named ? u"shown name" : nullptr), r.result);
    if (!*r.box_start) {
      EXPECT_TRUE(box_script::shown.empty());
      // The remaining checks read the first recorded box, and here there is none.
      continue;
    }
    ASSERT_EQ(box_script::shown.size(), 1u);
    EXPECT_EQ(box_script::shown[0].rfind(r.box_start, 0), 0u) << box_script::shown[0];
    EXPECT_EQ(box_script::styles[0], r.style);
  }
}

// A missing folder is made only after a yes, with its parents. An existing one needs no question,
// and a file in its place is refused with a message.
TEST_F(FileQuestions, EnsureDirectory) {
  box_script::answer = 7;  // no
  EXPECT_FALSE(tree.path("a/b").ensure_directory());
  // After a no, not even the parent folder may have been made.
  EXPECT_FALSE(tree.exists("a"));
  ASSERT_EQ(box_script::shown.size(), 1u);
  EXPECT_EQ(box_script::styles[0], 0x24u);
  box_script::answer = 6;  // yes
  EXPECT_TRUE(tree.path("a/b").ensure_directory());
  EXPECT_TRUE(tree.path("a/b").is_directory());
  EXPECT_TRUE(tree.path("a/b").ensure_directory());  // no further question
  // One question for each of the first two calls; the third added none.
  EXPECT_EQ(box_script::shown.size(), 2u);
  tree.file("f");
  EXPECT_FALSE(tree.path("f").ensure_directory());
  EXPECT_EQ(box_script::shown.back(), "folderIsNotADirectory");
  EXPECT_EQ(box_script::styles.back(), 0x30u);
  // The answer is still yes, so the question comes first and the failure message after it. A
  // folder cannot be made below a file.
  EXPECT_FALSE(tree.path("f/sub").ensure_directory());  // yes, but creation fails
  EXPECT_EQ(box_script::shown.back(), "createFolderFailed_selectOther");
}

}  // namespace

}  // namespace file_ops_test
