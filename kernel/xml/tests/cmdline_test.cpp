// Command-line options: results, indices and messages, with glibc's
// getopt_long as the oracle where the two agree by design.
#include "kernel/xml/cmdline.h"

#include <getopt.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/foundation/kelo_string.h"

namespace cmdline_test {

namespace {

using Kelo::CGetOptions;

// An absent argument and an empty one are different results: --level without a value gives "",
// while -a gives "<null>".
struct Step {
  int code;
  std::string arg;  // "<null>" for no argument
};

struct Scan {
  std::vector<Step> steps;
  int index;
  std::string messages;
  bool errors;
};

// "forma" is a full name and also a prefix of "format", so it tests that an exact match beats an
// abbreviation. --forc fits only "force"; --fo and --for fit three rows. The second field is 0 for
// no argument, 1 for a required one and 2 for an optional one.
const CGetOptions::Option kLong[] = {
    {u"force", 0, nullptr, 'f'}, {u"format", 1, nullptr, 'F'}, {u"level", 2, nullptr, 'l'},
    {u"forma", 0, nullptr, 'A'}, {u"verbose", 0, nullptr, 'v'}, {nullptr, 0, nullptr, 0}};

// Runs a whole scan and collects its results, final index and printed messages. Arguments are
// given in UTF-8 and converted, so the same lines can also be passed to getopt_long.
Scan scan(const std::vector<std::string>& args, const char16_t* shorts, const CGetOptions::Option* longs = kLong) {
  std::vector<CKeloString> wide;
  for (const auto& a : args) wide.emplace_back(Kelo::from_utf8(a));
  // The pointers are gathered in a second pass, once wide is complete: adding strings could move
  // the earlier ones. Both vectors must outlive opts, which reads through them.
  std::vector<const char16_t*> argv;
  for (auto& w : wide) argv.push_back(w.GetString());
  CGetOptions opts(int(argv.size()), argv.data(), shorts, longs);
  Scan s;
  // Capture has to begin before the first GetNext(), which prints the messages, and ends after the
  // last one.
  testing::internal::CaptureStderr();
  // Bounds the loop, so a scan that doesn't end fails the test instead of hanging it.
  for (int guard = 0; guard < 100; ++guard) {
    int c = opts.GetNext();
    if (c == -1) break;
    s.steps.push_back({c, opts.GetArgument() ? Kelo::to_utf8(opts.GetArgument()) : "<null>"});
  }
  s.messages = testing::internal::GetCapturedStderr();
  s.index = opts.GetIndex();
  s.errors = opts.HasErrors();
  return s;
}

// "-ofile" takes the rest of its own argument, while "-o" "f2" takes the next one, which puts the
// index at 4. In "-ao" with "ao:", o ends both the cluster and the line, so it gives ':' and a
// message.
TEST(CGetOptions, ResultsIndicesAndMessages) {
  struct Case {
    std::vector<std::string> args;
    const char16_t* shorts;
    std::vector<Step> steps;
    int index;
    std::string messages;
  } cases[] = {
      {{"p", "-abc", "x"}, u"abc", {{'a', "<null>"}, {'b', "<null>"}, {'c', "<null>"}}, 2, ""},  // cluster
      {{"p", "-ofile", "-o", "f2"}, u"o:", {{'o', "file"}, {'o', "f2"}}, 4, ""},
      {{"p", "-ao"}, u"ao:", {{'a', "<null>"}, {':', "<null>"}}, 2, "p: option requires an argument -- o\n"},
      {{"p", "--fo"}, u"", {{'?', "<null>"}}, 2, "p: option `--fo' is ambiguous\n"},
      {{"p", "--for=1"}, u"", {{'?', "<null>"}}, 2, "p: option `--for=1' is ambiguous\n"},
      {{"p", "--forc", "--forma"}, u"", {{'f', "<null>"}, {'A', "<null>"}}, 3, ""},  // exact match wins
      {{"p", "--force=1"}, u"", {{':', "<null>"}}, 2, "p: option `--force' takes no argument\n"},
      {{"p", "--format"}, u"", {{':', "<null>"}}, 2, "p: option `--format' requires an argument\n"},
      {{"p", "--format=a=b", "--format", "c"}, u"", {{'F', "a=b"}, {'F', "c"}}, 4, ""},
      {{"p", "--level", "--level=3"}, u"", {{'l', ""}, {'l', "3"}}, 3, ""},  // optional: empty, not null
      {{"p", "--nope=1"}, u"", {{'?', "<null>"}}, 2, "p: unrecognized option `--nope=1'\n"},
      {{"p", "-x", "-:"}, u"a", {{'?', "<null>"}, {':', "<null>"}}, 3,
       "p: unrecognized option -- x\np: unrecognized option -- :\n"},
      {{"p", "-a", "--", "-b"}, u"ab", {{'a', "<null>"}}, 3, ""},  // '--' ends the scan
      {{"p", "-", "-a"}, u"a", {}, 2, ""},                           // a lone '-' ends it too
      {{"p", "file", "-a"}, u"a", {}, 1, ""},                        // stop at the first operand
      {{"p", "file", "-a", "g"}, u"-a", {{1, "file"}, {'a', "<null>"}, {1, "g"}}, 4, ""},  // non-option mode
  };
  for (const auto& c : cases) {
    Scan s = scan(c.args, c.shorts);
    // Must be an ASSERT, because the loop below indexes both vectors by the same i. The label
    // args[1] means each case needs at least one argument after the program name.
    ASSERT_EQ(s.steps.size(), c.steps.size()) << c.args[1];
    for (size_t i = 0; i < s.steps.size(); ++i) {
      EXPECT_EQ(s.steps[i].code, c.steps[i].code) << c.args[1] << " step " << i;
      EXPECT_EQ(s.steps[i].arg, c.steps[i].arg) << c.args[1] << " step " << i;
    }
    EXPECT_EQ(s.index, c.index) << c.args[1];
    EXPECT_EQ(s.messages, c.messages) << c.args[1];
    EXPECT_EQ(s.errors, !c.messages.empty()) << c.args[1];
  }
}

// In "--=x" the name before '=' is empty and so a prefix of every row. With one row that is a
// unique match, and x becomes its argument; with the five rows of kLong it is ambiguous and gives
// '?'.
TEST(CGetOptions, EmptyLongNameMatchesOnlyASingleRow) {
  const CGetOptions::Option one[] = {{u"only", 1, nullptr, 'o'}, {nullptr, 0, nullptr, 0}};
  Scan s = scan({"p", "--=x"}, u"", one);
  ASSERT_EQ(s.steps.size(), 1u);
  EXPECT_EQ(s.steps[0].code, 'o');
  EXPECT_EQ(s.steps[0].arg, "x");
  EXPECT_EQ(scan({"p", "--=x"}, u"").steps[0].code, '?');
}

TEST(CGetOptions, FlagIndexRewindAndCopy) {
  int32_t flag = 0;
  int index = -1;
  // A row with a flag pointer stores its value there and makes GetNext() return 0. GetOptionChar()
  // still reports the 42, and index receives the row's position, 1.
  const CGetOptions::Option rows[] = {{u"a", 0, nullptr, 1}, {u"set", 0, &flag, 42}, {nullptr, 0, nullptr, 0}};
  const char16_t* argv[] = {u"p", u"--set", u"-z", u"op"};
  CGetOptions o(4, argv, u"z", rows, &index);
  EXPECT_EQ(o.GetNext(), 0);
  EXPECT_EQ(flag, 42);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(o.GetOptionChar(), 42);
  // Copied in mid-scan, after "--set". Each object then has its own cursor, so both return the 'z'
  // of the same "-z".
  CGetOptions copy(o);
  EXPECT_EQ(o.GetNext(), 'z');
  EXPECT_EQ(copy.GetNext(), 'z');  // the copy continues the same scan
  // "op" is an operand, so the scan stops in front of it and the index stays at 3.
  EXPECT_EQ(o.GetNext(), -1);
  EXPECT_EQ(o.GetIndex(), 3);
  // Goes back to the first argument after the program name and forgets the last option.
  o.Rewind();
  EXPECT_EQ(o.GetIndex(), 1);
  EXPECT_EQ(o.GetOptionChar(), -1);
  EXPECT_EQ(std::u16string(o.GetProgramName()), u"p");
}

// glibc in POSIX order ('+') agrees on codes and indices for these lines; it
// differs by design on a missing argument (it answers '?') and on '-:'.
TEST(CGetOptions, CodesAndIndicesMatchGetoptLong) {
  // Must match kLong row for row, or the two scans would be answering different questions.
  const option glong[] = {{"force", no_argument, nullptr, 'f'},   {"format", required_argument, nullptr, 'F'},
                          {"level", optional_argument, nullptr, 'l'}, {"forma", no_argument, nullptr, 'A'},
                          {"verbose", no_argument, nullptr, 'v'},  {nullptr, 0, nullptr, 0}};
  // In the last line c and b are plain letters, o takes "val" from its own cluster, --format takes
  // "v", and the scan stops at "x" with index 4.
  const std::vector<std::vector<std::string>> lines = {
      {"p", "-abc", "-o", "x", "rest"},
      {"p", "-ooo", "-b", "--verb", "--", "-a"},
      {"p", "--format=1", "--forc", "--level", "--level=2", "-q", "--forma", "op"},
      {"p", "--for", "--zz", "-a", "op"},  // (glibc keeps a lone "-" as an operand)
      {"p", "-cboval", "--format", "v", "x", "-a"},
  };
  for (const auto& line : lines) {
    Scan mine = scan(line, u"abco:");
    // getopt_long takes pointers to writable characters, so it gets a copy of the constant line.
    std::vector<std::string> copy = line;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    // The vector ends in a null pointer as argv does in main(); the count passed below leaves it
    // out.
    argv.push_back(nullptr);
    // Zero makes glibc start afresh, including its position inside a cluster, so that no line
    // inherits state from the one before.
    optind = 0;
    // Silences glibc's own messages; only codes, arguments and indices are compared.
    opterr = 0;
    std::vector<Step> theirs;
    // The leading '+' makes glibc stop at the first operand instead of moving operands to the end.
    for (int c; (c = getopt_long(int(line.size()), argv.data(), "+abco:", glong, nullptr)) != -1;)
      theirs.push_back({c, optarg ? optarg : "<null>"});
    ASSERT_EQ(mine.steps.size(), theirs.size()) << line[1];
    for (size_t i = 0; i < theirs.size(); ++i) {
      EXPECT_EQ(mine.steps[i].code, theirs[i].code) << line[1] << " step " << i;
      // Arguments of 'l' are left out: for --level without a value glibc gives null, where this
      // class gives an empty string.
      if (theirs[i].code != 'l') { EXPECT_EQ(mine.steps[i].arg, theirs[i].arg) << line[1] << " step " << i; }
    }
    // Both indices name the first argument not consumed, so they must agree at the end of the scan
    // as well.
    EXPECT_EQ(mine.index, optind) << line[1];
  }
}

}  // namespace

}  // namespace cmdline_test
