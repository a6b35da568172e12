// Command-line options: the corners of clusters and long options, what each
// report receives, and cursors set out of range.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/foundation/kelo_string.h"
#include "kernel/xml/cmdline.h"

namespace cmdline_conformance2_test {

namespace {

using Kelo::CGetOptions;

// "force" and "format" share "fo", which makes --fo ambiguous while --forc is not. The capital
// letters tell a long option from its short form in the results: --output gives 'O', -o gives 'o'.
// The null row ends the table.
const CGetOptions::Option kRows[] = {{u"force", 0, nullptr, 'f'},  {u"format", 1, nullptr, 'F'},
                                     {u"output", 1, nullptr, 'O'}, {u"verbose", 0, nullptr, 'v'},
                                     {nullptr, 0, nullptr, 0}};

// Records what each report was given instead of printing it.
class recording_options : public CGetOptions {
 public:
  using CGetOptions::CGetOptions;
  // Mutable because the reports that append to it are const.
  mutable std::string calls;

 protected:
  // The letter and name overloads write different tags, so a test sees which of the two was
  // called, not just that an error occurred.
  void OptionRequiresArgument(char16_t letter) const override { note("requires-letter", letter); }
  void OptionRequiresArgument(const char16_t* name) const override { note("requires-name", name); }
  void OptionTakesNoArgument(const char16_t* name) const override { note("no-argument", name); }
  void UnrecognizedOption(char16_t letter) const override { note("unknown-letter", letter); }
  void UnrecognizedOption(const char16_t* typed) const override { note("unknown-text", typed); }
  void AmbiguousOption(const char16_t* typed) const override { note("ambiguous", typed); }

 private:
  void note(const char* what, char16_t letter) const { note(what, std::u16string(1, letter).c_str()); }
  // Each entry ends in a space, as in "unknown-letter(x) ", and the expected strings below carry
  // it too.
  void note(const char* what, const char16_t* text) const {
    calls += std::string(what) + "(" + Kelo::to_utf8(text) + ") ";
  }
};

struct Outcome {
  std::string codes;  // each result, then '=' and the argument when there is one
  int index;
  std::string calls;
};

// Runs one scan to its end and returns what it produced. It also checks in each run that
// HasErrors() is true exactly when a report was made.
Outcome run(const std::vector<const char16_t*>& args, const char16_t* shorts, const CGetOptions::Option* rows) {
  recording_options o(int(args.size()), args.data(), shorts, rows);
  Outcome out;
  // The limit turns a scan that fails to end into a failed comparison instead of a hang.
  for (int guard = 0; guard < 50; ++guard) {
    int c = o.GetNext();
    if (c == -1) break;
    // Code 1, an operand handed back in non-option mode, isn't a printable character, so it is
    // written as the digit.
    out.codes += c == 1 ? std::string("1") : std::string(1, char(c));
    // Tests for null, not for empty: an empty argument would still leave its '='.
    if (o.GetArgument()) out.codes += "=" + Kelo::to_utf8(o.GetArgument());
    out.codes += " ";
  }
  out.index = o.GetIndex();
  out.calls = o.calls;
  EXPECT_EQ(o.HasErrors(), !o.calls.empty());
  return out;
}

// In the case of "-x:o" with "o:", x is unknown and gives '?', the colon is refused as a letter
// and gives ':', and o finds neither a rest nor a next argument and gives ':' again. The index
// ends at 2, past the cluster.
TEST(CGetOptionsCorners, ClustersLongOptionsAndReports) {
  struct Case {
    const char* edge;
    std::vector<const char16_t*> args;
    const char16_t* shorts;
    const CGetOptions::Option* rows;
    Outcome want;
  } cases[] = {
      {"cluster ending in '-' ends the scan past it", {u"p", u"-a-", u"-b"}, u"ab", kRows, {"a ", 2, ""}},
      {"'-' inside a cluster starts a long option", {u"p", u"-a-verb", u"-b"}, u"ab", kRows, {"a v b ", 3, ""}},
      {"an abbreviation reports the table's full name", {u"p", u"--forc=1", u"--out"}, u"", kRows,
       {": : ", 3, "no-argument(force) requires-name(output) "}},
      {"typed text with '=value' in unknown and ambiguous reports", {u"p", u"--zz=1", u"--fo=2"}, u"", kRows,
       {"? ? ", 3, "unknown-text(zz=1) ambiguous(fo=2) "}},
      {"letter reports: unknown, ':' and missing argument", {u"p", u"-x:o"}, u"o:", kRows,
       {"? : : ", 2, "unknown-letter(x) unknown-letter(:) requires-letter(o) "}},
      {"a required argument may itself start with '-'", {u"p", u"--output", u"-a", u"-o", u"--"}, u"o:a", kRows,
       {"O=-a o=-- ", 5, ""}},
      {"without a table a long option ends the scan", {u"p", u"--verbose", u"-a"}, u"a", nullptr, {"", 1, ""}},
      {"without a table non-option mode hands it back", {u"p", u"--verbose", u"-a"}, u"-a", nullptr,
       {"1=--verbose a ", 3, ""}},
      {"non-option mode after '--' still ends the scan", {u"p", u"x", u"--", u"-a"}, u"-a", kRows, {"1=x ", 3, ""}},
  };
  for (const Case& c : cases) {
    Outcome got = run(c.args, c.shorts, c.rows);
    EXPECT_EQ(got.codes, c.want.codes) << c.edge;
    EXPECT_EQ(got.index, c.want.index) << c.edge;
    EXPECT_EQ(got.calls, c.want.calls) << c.edge;
  }
}

TEST(CGetOptionsCorners, CursorOutOfRangeEndsTheScan) {
  const char16_t* argv[] = {u"p", u"-a"};
  // With two arguments, -1 and 2 lie just outside the vector on either side, and the large values
  // lie far outside. A new object for each index keeps one scan from affecting the next.
  for (int index : {-1, -1000, 2, 1000}) {
    CGetOptions o(2, argv, u"a");
    o.SetIndex(index);
    EXPECT_EQ(o.GetNext(), -1) << index;
    EXPECT_EQ(o.GetOptionChar(), -1) << index;
  }
  CGetOptions none(3, nullptr, u"a");  // a count without a vector reads nothing
  EXPECT_EQ(none.GetNext(), -1);
  EXPECT_EQ(none.GetProgramName(), nullptr);
}

TEST(CGetOptionsCorners, SetIndexFinishesTheClusterFirst) {
  // The expected results are a, b, d. The index is set to 2 while b is still pending; finishing
  // the cluster moves it on to 3, so "-c" is passed over.
  const char16_t* argv[] = {u"p", u"-ab", u"-c", u"-d"};
  CGetOptions o(4, argv, u"abcd");
  EXPECT_EQ(o.GetNext(), 'a');
  o.SetIndex(2);
  EXPECT_EQ(o.GetNext(), 'b');  // still the letters of '-ab'
  EXPECT_EQ(o.GetNext(), 'd');  // then on from the index set, past the cluster's argument
  EXPECT_EQ(o.GetNext(), -1);
}

}  // namespace

}  // namespace cmdline_conformance2_test
