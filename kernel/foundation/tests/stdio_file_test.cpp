// File streams: opens with sharing, recorded errors and their texts, gzip.
#include <fcntl.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/foundation/last_error.h"
#include "kernel/foundation/message_box.h"
#include "kernel/foundation/stdio_file.h"
#include "temp_tree.h"

namespace stdio_file_test {

using Kelo::pathname;
using Kelo::stdio_file;
using Kelo::stdio_file_ex;
using kelo_test::temp_tree;
using kelo_test::utf8;

namespace {

std::string s8(const CKeloString& s) { return Kelo::to_utf8(s); }

// Follows one stream through writing, moving and closing, then checks how failed opens report: by
// the last error for a missing path, by errno for a mode that does not fit.
TEST(StdioFile, OpenCloseAndMove) {
  temp_tree tree;
  stdio_file f;
  EXPECT_TRUE(f.close());  // nothing open
  ASSERT_TRUE(f.open(tree.path("a.txt"), u"wt"));
  // The object converts to FILE*, so runtime functions work on it directly. The six bytes may
  // still sit in the stream's buffer, and file_length has to count them all the same.
  fputs("hello\n", f);
  EXPECT_EQ(f.file_length(), 6);
  EXPECT_EQ(f.getpos(), 6);
  // The open stream and its position pass to g, and f is left closed, so the file is not closed
  // twice.
  stdio_file g(std::move(f));
  EXPECT_FALSE(f.is_open());
  EXPECT_TRUE(g.seek(1, SEEK_SET));
  EXPECT_EQ(g.getpos(), 1);
  EXPECT_TRUE(g.close());
  EXPECT_EQ(tree.read("a.txt"), "hello\n");
  EXPECT_FALSE(g.open(tree.path("missing/x"), u"r"));
  EXPECT_EQ(Kelo::get_last_error(), Kelo::win_error::file_not_found);

  // Descriptor flags: a stream whose mode does not fit the descriptor fails
  // and leaves the errno of the failed call.
  EXPECT_TRUE(g.open(tree.path("b.txt"), u"w", O_WRONLY | O_CREAT, 0600, Kelo::share::deny_none));
  EXPECT_TRUE(g.close());
  // Cleared first, so that the EINVAL seen below must come from this open.
  errno = 0;
  EXPECT_FALSE(g.open(tree.path("b.txt"), u"r", O_WRONLY, 0600, Kelo::share::deny_none));
  EXPECT_EQ(errno, EINVAL);
  EXPECT_FALSE(g.is_open());
}

TEST(StdioFile, SharingViolationIsReportedWithoutAsking) {
  temp_tree tree;
  stdio_file_ex writer, reader;
  // With this sharing mode a writer keeps other openers out while it lives. The `false` before it
  // means a conflict is recorded at once, without a question to the user.
  ASSERT_TRUE(writer.open(tree.path("shared.log"), u"w", false, Kelo::share::default_secure));
  EXPECT_FALSE(reader.open(tree.path("shared.log"), u"r", false, Kelo::share::default_secure));
  EXPECT_EQ(reader.get_os_error(), Kelo::win_error::sharing_violation);
  EXPECT_TRUE(reader.is_failed());
  // rfind with position 0 matches only at the start, so this checks that the message begins with
  // the file's name on a line of its own.
  EXPECT_EQ(s8(reader.get_error_message()).rfind(tree.at("shared.log") + "\n", 0), 0u);
  // Deny-none sharing takes no lock, as does the runtime's plain open.
  stdio_file_ex relaxed;
  EXPECT_TRUE(relaxed.open(tree.path("shared.log"), u"r", false, Kelo::share::deny_none));
  EXPECT_FALSE(relaxed.is_failed());
  writer.close();
  EXPECT_TRUE(reader.open(tree.path("shared.log"), u"r", false, Kelo::share::default_secure));
  EXPECT_FALSE(reader.is_failed());  // a successful open clears the flag
  EXPECT_TRUE(reader.has_error_message());  // the text stays until cleared
}

TEST(StdioFile, ShortReadIsAReadErrorNotAStreamError) {
  temp_tree tree;
  tree.file("five", "12345");
  stdio_file_ex f;
  ASSERT_TRUE(f.open(tree.path("five"), u"rb", false, -1));
  char buf[10];
  // Ten bytes are asked for and five exist: a partial read counts as a failure, although the
  // runtime itself only reports the end of the file.
  EXPECT_FALSE(f.read(buf, 1, 10));
  EXPECT_EQ(f.get_os_error(), 1117u);
  EXPECT_EQ(s8(f.get_raw_error_message()), "readError");
  EXPECT_TRUE(f.read(buf, 0, 10));  // nothing asked, nothing wrong
  // The failed read still consumed the five bytes, so the stream is at its end.
  EXPECT_EQ(f.get(), EOF);
}

TEST(StdioFile, MessagesStartWithTheFileName) {
  stdio_file_ex f;
  f.set_invalid_format();
  EXPECT_EQ(s8(f.get_error_message()), "invalidFormat");  // no name: the text alone
  EXPECT_EQ(f.get_os_error(), 13u);
  // The name is put in front of messages from here on; the raw text stays without it.
  f.set_filename(pathname(u"/data/in.csv"));
  f.set_write_error();
  EXPECT_EQ(s8(f.get_error_message()), "/data/in.csv\nwriteError");
  EXPECT_EQ(s8(f.get_raw_error_message()), "writeError");
  f.set_filename(pathname(u"in.csv").combine(pathname(u"/data/out")));  // joined with a backslash
  f.set_read_error();
  EXPECT_EQ(s8(f.get_error_message()), "/data/out/in.csv\nreadError");
  // The text and the failed flag are cleared separately: dropping the message leaves the object
  // failed until clear_failed.
  f.clear_error_message();
  EXPECT_FALSE(f.has_error_message());
  EXPECT_TRUE(f.is_failed());
  f.clear_failed();
  EXPECT_FALSE(f.is_failed());
  EXPECT_EQ(f.show_error_message(0), 1);  // nothing pending
}

// Each row sets an errno value and expects the Windows code recorded for it. Several values may
// share a code, as EACCES and EROFS both give 5. One outside the table gives code 0 and the
// unknown text, but still marks the object as failed.
TEST(StdioFile, RuntimeErrorsTranslateByName) {
  struct row {
    int err;
    uint32_t code;
  };
  const row rows[] = {
      {ENOENT, 2},   {EACCES, 5},       {EEXIST, 80},        {EINVAL, 87},  {ENOSPC, 112},
      {EXDEV, 17},   {ENOTEMPTY, 145},  {ENAMETOOLONG, 206}, {EPIPE, 109},  {EIO, 1117},
      {ENOMEM, 8},   {EBADF, 6},        {EPERM, 4317},       {EROFS, 5},    {EMFILE, 4},
      {EHOSTDOWN, 0},  // outside the table
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.err);
    stdio_file_ex f;
    f.set_crt_error(r.err);
    EXPECT_EQ(f.get_os_error(), r.code);
    EXPECT_TRUE(f.is_failed());
    if (r.code == 0) {
      EXPECT_EQ(s8(f.get_raw_error_message()), "unknownError");
    }
    if (r.code == 8) {
      EXPECT_EQ(s8(f.get_raw_error_message()), "notEnoughMemory");
    }
  }
  stdio_file_ex f;
  // The second argument is used when it is given: 32 is recorded, not the 2 that ENOENT alone
  // would yield.
  f.set_crt_error(ENOENT, 32);  // a DOS error wins
  EXPECT_EQ(f.get_os_error(), 32u);
  f.set_win32_error(0);
  EXPECT_EQ(f.get_os_error(), 0u);
  EXPECT_EQ(s8(f.get_raw_error_message()), "unknownError");
  // Records 14, whereas ENOMEM in the table above records 8.
  f.set_out_of_memory();
  EXPECT_EQ(f.get_os_error(), 14u);
}

// Every way a write finds no room (a full disk, a quota, a file-size
// limit) is the one system error callers handle as a full disk.
TEST(StdioFile, NoRoomToWriteIsAFullDisk) {
  for (int err : {ENOSPC, EDQUOT, EFBIG})
    EXPECT_EQ(Kelo::win32_error_from_errno(err), Kelo::win_error::disk_full) << err;
}

TEST(StdioFile, WriteRecordsOverflowAndWritesInPieces) {
  temp_tree tree;
  stdio_file_ex f;
  ASSERT_TRUE(f.open(tree.path("big"), u"wb", false, -1));
  char byte = 'x';
  // The product does not fit in size_t, and the buffer holds a single byte, so the call has to be
  // refused before anything is read from it. The length of 0 below confirms nothing was written.
  EXPECT_FALSE(f.write(&byte, SIZE_MAX / 2, 3));  // size times count overflows
  EXPECT_EQ(f.get_os_error(), 87u);
  EXPECT_EQ(f.file_length(), 0);
  // The three extra bytes leave a remainder for any piece size that is a larger power of two, so
  // the last, short piece is exercised as well.
  std::vector<char> data(5 * 1024 * 1024 + 3, 'a');
  EXPECT_TRUE(f.write(data.data(), 1, data.size()));
  EXPECT_TRUE(f.write(data.data(), 0, 1));
  EXPECT_EQ(f.file_length(), int64_t(data.size()));
  // A position before the start is an invalid argument, recorded with the same code as the
  // overflow above.
  EXPECT_FALSE(f.seek(-10, SEEK_SET));
  EXPECT_EQ(f.get_os_error(), 87u);
  // Both calls return the number of characters written: "7-x" is three, and the accented letter is
  // one.
  EXPECT_EQ(f.printf("%d-%s", 7, "x"), 3);
  EXPECT_EQ(f.wprintf(u"%s", u"\u00e9"), 1);
}

TEST(GzipFile, ModesAndDirectness) {
  temp_tree tree;
  tree.file("plain.txt", "not compressed");
  Kelo::gzip_file g;
  // The last argument says whether the file is opened plainly. With false it goes through gzip,
  // which refuses a mode that both reads and writes.
  EXPECT_FALSE(g.open(tree.path("plain.txt"), u"r+", false));  // gzip streams go one way
  EXPECT_FALSE(g);
  EXPECT_FALSE(g.open(tree.path("plain.txt"), u"b", false));   // no direction at all
  EXPECT_TRUE(g.open(tree.path("plain.txt"), u"r+", true));    // plain files take any mode
  EXPECT_TRUE(g.is_direct());
  EXPECT_TRUE(g.close());

  ASSERT_TRUE(g.open(tree.path("plain.txt"), u"rb", false));
  EXPECT_TRUE(g.is_direct());  // an uncompressed file read through gzip
  // Zeroed, so that the 14 bytes read below end in a terminator for the string comparison.
  char buf[64] = {};
  EXPECT_EQ(g.read(buf, sizeof buf), 14);
  EXPECT_STREQ(buf, "not compressed");
  g.close();

  const std::string text(100000, 'z');
  ASSERT_TRUE(g.open(tree.path("c.gz"), u"wb", false));
  EXPECT_FALSE(g.is_direct());
  EXPECT_EQ(g.write(text.data(), uint32_t(text.size())), int(text.size()));
  // The close writes the remaining compressed data and the gzip trailer, so the file is complete
  // only after it.
  EXPECT_TRUE(g.close());
  std::string raw = tree.read("c.gz");
  ASSERT_GE(raw.size(), 2u);
  // A gzip file starts with the bytes 1F 8B, which tells real compression from a plain copy.
  EXPECT_EQ(uint8_t(raw[0]), 0x1f);
  EXPECT_EQ(uint8_t(raw[1]), 0x8b);
  EXPECT_LT(raw.size(), text.size() / 10);

  ASSERT_TRUE(g.open(tree.at("c.gz").c_str(), "rb", false));
  std::string back(text.size(), '\0');
  EXPECT_EQ(g.read(back.data(), uint32_t(back.size())), int(text.size()));
  EXPECT_EQ(back, text);
  // getpos counts uncompressed bytes, 100000 here, while get_offset counts those consumed from the
  // compressed file, which is its whole size at the end.
  EXPECT_EQ(g.getpos(), int64_t(text.size()));
  EXPECT_EQ(g.get_offset(), int64_t(raw.size()));
  // Going back in a gzip stream means decompressing again from the start up to byte 10.
  EXPECT_TRUE(g.seek64(10, SEEK_SET));
  EXPECT_EQ(g.getpos(), 10);
}

}  // namespace

namespace {

std::vector<unsigned> g_box_styles;
std::vector<int> g_box_answers;
// Stands in for the message box: notes the style it was asked for and gives the next scripted
// answer. When the script runs out it answers 2, cancel, so an open that keeps asking still ends.
int scripted_box(const char16_t*, unsigned style) {
  g_box_styles.push_back(style);
  int answer = g_box_answers.empty() ? 2 : g_box_answers.front();
  if (!g_box_answers.empty()) g_box_answers.erase(g_box_answers.begin());
  return answer;
}

TEST(StdioFile, SharingViolationOffersRetryAndIgnore) {
  temp_tree tree;
  stdio_file_ex writer;
  ASSERT_TRUE(writer.open(tree.path("held"), u"w", false, -1));
  // The handler serves the whole process, so the previous one is put back after the loop. The
  // checks inside the loop are EXPECTs, which do not return, so that line is reached.
  auto previous = Kelo::set_message_box_handler(&scripted_box);
  struct row {
    const char* what;
    int shflag;
    std::vector<int> answers;
    bool opened;
    std::vector<unsigned> styles;
  };
  // Answer 4 retries, 5 ignores and 2 cancels. The writer keeps its hold throughout, so a retry
  // meets the same conflict and asks again: answers {4, 5} show two boxes. The style depends on
  // the sharing argument, because an explicit mode does not offer to ignore the conflict.
  const row rows[] = {
      {"retry, then ignore opens without sharing", -1, {4, 5}, true, {0x32, 0x32}},
      {"cancel gives up", -1, {2}, false, {0x32}},
      {"explicit sharing offers retry and cancel", Kelo::share::deny_wr, {4, 2}, false, {0x35, 0x35}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    g_box_styles.clear();
    g_box_answers = r.answers;
    stdio_file_ex reader;
    EXPECT_EQ(reader.open(tree.path("held"), u"r", true, r.shflag), r.opened);
    // One style is noted for each box, so this checks the number of questions as well as their
    // kind.
    EXPECT_EQ(g_box_styles, r.styles);
    EXPECT_FALSE(reader.has_error_message());  // a shown message is consumed
  }
  Kelo::set_message_box_handler(previous);
}

}  // namespace

}  // namespace stdio_file_test
