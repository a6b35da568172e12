// The option table under the kernel's parser, compared with glibc's
// getopt_long over the same table for every command line of the table.
#include <getopt.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/run/shell/command_line.h"
#include "kernel/foundation/kelo_string.h"

namespace command_line_oracle_test {

namespace {

// What one call of a parser gave, in a form both parsers share. The defaulted comparison lets the
// test compare whole lists of steps.
struct Step {
  int code;  // -1 at the end; every error counts as '?'
  std::string argument;
  bool operator==(const Step&) const = default;
};

struct Scan {
  std::vector<Step> steps;
  int index = 0;  // where the scan stopped
};

// Lets gtest print the steps of a failed comparison readably.
std::ostream& operator<<(std::ostream& os, const Step& s) { return os << "{" << s.code << ", " << s.argument << "}"; }

// Up to and including the first error or the end.
Scan KernelScan(const std::vector<std::string>& args) {
  // argv will point into these strings, so the list is filled completely before the first pointer
  // is taken and must not grow afterwards.
  std::vector<CKeloString> wide;
  for (const auto& a : args) wide.push_back(Kelo::from_utf8(a));
  std::vector<const char16_t*> argv;
  for (const auto& w : wide) argv.push_back(w.GetString());
  argv.push_back(nullptr);
  // The parser gets bare pointers to both tables, so they are kept in locals that live as long as
  // it does.
  const auto long_options = VelLongOptions();
  const std::u16string short_options = VelShortOptions();
  Kelo::CGetOptions options(int(args.size()), argv.data(), short_options.c_str(), long_options.data());
  Scan scan;
  for (;;) {
    const int code = options.GetNext();
    // The error state belongs to the call just made, so it is read before the next GetNext.
    const bool error = options.HasErrors();
    const char16_t* arg = options.GetArgument();
    // An argument counts only for a positive code without an error. Otherwise a leftover argument
    // could look like a difference between the parsers. GlibcScan follows the same rule.
    scan.steps.push_back({error ? '?' : code, code > 0 && arg && !error ? Kelo::to_utf8(arg) : ""});
    if (code == -1 || error) break;
  }
  scan.index = options.GetIndex();
  return scan;
}

// Builds glibc's table from the same rows the kernel parser uses, so a difference comes from the
// parsing and not from the options.
Scan GlibcScan(const std::vector<std::string>& args) {
  // The table keeps pointers to these names. A growing vector may move short strings, so all names
  // are stored before any c_str() is taken.
  std::vector<std::string> names;
  std::vector<option> table;
  const auto rows = VelLongOptions();
  for (const auto& row : rows)
    if (row.name) names.push_back(Kelo::to_utf8(row.name));
  size_t n = 0;
  for (const auto& row : rows) {
    if (!row.name) break;
    // With a null flag getopt_long returns val itself; otherwise it would store val and return 0.
    table.push_back({names[n++].c_str(), row.has_arg, nullptr, row.val});
  }
  table.push_back({nullptr, 0, nullptr, 0});
  // '+': stop at the first non-option, as the kernel does without a leading '-'.
  const std::string short_options = "+:" + Kelo::to_utf8(VelShortOptions());
  // getopt_long wants pointers to non-const text, hence a copy of the const arguments.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Zero makes glibc start afresh, including its place inside a letter group. The line before may
  // have stopped in the middle of one, as "-vx" does at its x.
  optind = 0;
  opterr = 0;
  Scan scan;
  for (;;) {
    const int code = getopt_long(int(args.size()), argv.data(), short_options.c_str(), table.data(), nullptr);
    // The ':' after '+' in the short options makes a missing argument come back as ':'. Other
    // errors come back as '?', and both are recorded as '?'.
    const bool error = code == '?' || code == ':';
    scan.steps.push_back({error ? '?' : code, code > 0 && optarg && !error ? std::string(optarg) : ""});
    if (code == -1 || error) break;
  }
  scan.index = optind;
  return scan;
}

}  // namespace

TEST(OptionTable, ShapeAndShortText) {
  EXPECT_EQ(Kelo::to_utf8(VelShortOptions()), "c:d:vhl:L:o:O:I:t:m:r:");
  const auto* table = VelOptionTable();
  int unnamed = 0;
  for (size_t i = 0; i < kVelOptionCount; ++i) {
    if (!table[i].name) ++unnamed;
    // GlibcScan passes a null flag for every row, which matches the table only while this holds.
    EXPECT_EQ(table[i].flag, nullptr);
  }
  EXPECT_EQ(unnamed, 4);
  const auto long_options = VelLongOptions();
  // A null name ends a long table, so the rows without a name must not be among these.
  ASSERT_EQ(long_options.size(), 30u);  // 29 named rows and the end row
  EXPECT_EQ(long_options.back().name, nullptr);
  EXPECT_EQ(long_options.back().val, 0);
}

// For example, "-ca.xml -dset.db -vh" gives c with "a.xml", d with "set.db", v, h and then -1,
// with the index at 4. For "-- -v" the first step is already -1, and the index is 2, past the
// "--".
TEST(OptionTable, KernelParserAgreesWithGetoptLong) {
  const std::vector<std::vector<std::string>> lines = {
      {"hydrorun"},
      {"hydrorun", "project.xml"},
      {"hydrorun", "-c", "a.xml", "-d", "set.db", "project.xml"},
      {"hydrorun", "-ca.xml", "-dset.db", "-vh"},
      {"hydrorun", "-hv", "-t", "600"},
      {"hydrorun", "-lpre", "-L", "/logs", "-orun", "-O/sim", "-I30", "-t", "10", "-m", "100", "-r", "25"},
      {"hydrorun", "--config-file=a.xml", "--config-file", "b.xml"},
      {"hydrorun", "--conf=a.xml", "--data=x"},                  // "data" prefixes dataset and data-folder
      {"hydrorun", "--datas=x", "--data-f", "y"},
      {"hydrorun", "--terrain-resolution=20", "--terrain-resolution-y=40"},
      {"hydrorun", "--terrain-res=20"},                          // ambiguous
      {"hydrorun", "--terrain-resolution-x", "30", "--terrain-c=/c"},
      {"hydrorun", "--timestep=0.3", "--calc-t=5", "--calc-l=9"},
      {"hydrorun", "--calc=5"},                                  // ambiguous
      {"hydrorun", "--parent-process-id=42", "--abort-event-handle=1F4", "--resume-event-handle", "2a",
       "--drawing-event-handle=0x10"},
      {"hydrorun", "--no-buffering", "--invoke-debugger", "--no"},
      {"hydrorun", "--save-project=o.xml", "--reference-time=202601011200", "--forecast-hours=3",
       "--alert-file=a", "--ombrix-folder=f", "--ombrix-hours=6", "--work-data-folder=w", "--ravlon-folder=r"},
      {"hydrorun", "--version", "project.xml", "--help"},         // options after the project are not parsed
      {"hydrorun", "project.xml", "-v"},
      {"hydrorun", "--", "-v"},
      {"hydrorun", "-x"},                                       // unknown letter
      {"hydrorun", "-vx", "-h"},
      {"hydrorun", "--bogus", "-v"},
      {"hydrorun", "-c"},                                       // missing argument
      {"hydrorun", "--dataset"},
      {"hydrorun", "-d", "set.db", "-t"},
      {"hydrorun", "--version=1"},                              // argument to an option that takes none
      {"hydrorun", "--dataset=", "p"},                          // empty argument
      {"hydrorun", "-:"},
      {"hydrorun", "-W", "x"},
  };
  for (const auto& line : lines) {
    std::string shown;
    for (const auto& a : line) shown += a + " ";
    const Scan kernel = KernelScan(line), glibc = GlibcScan(line);
    EXPECT_EQ(kernel.steps, glibc.steps) << shown;
    // The index is compared only for lines read to their end; where a parser stands after an error
    // is not part of the agreement. Both scans record a step before they can stop, so back() has
    // an element.
    if (kernel.steps.back().code == -1) {
      EXPECT_EQ(kernel.index, glibc.index) << shown;
    }
  }
}

}  // namespace command_line_oracle_test
