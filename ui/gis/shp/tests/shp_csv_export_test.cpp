// The attribute table as CSV: read back by Python's csv module it equals
// the table; a failed write leaves the target as it was and no temporary
// file behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include "kernel/foundation/message_box.h"
#include "ui/gis/shp/shp_csv_export.h"
#include "ui/gis/shp/shp_shape.h"
#include "ui/gis/shp/tests/shp_test_util.h"

namespace shp_csv_export_test {

using namespace Kelo;
using namespace Kelo::SHP;
using namespace shp_test;

namespace {

// Message boxes answered OK and kept.
struct box_log {
  box_log() {
    s_texts.clear();
    m_previous = set_message_box_handler([](const char16_t* text, unsigned) {
      s_texts.push_back(to_utf8(text));
      return int(IDOK);
    });
  }
  ~box_log() { set_message_box_handler(m_previous); }
  static inline std::vector<std::string> s_texts;
  message_box_handler m_previous;
};

size_t files_in(const std::string& folder) {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) n += e.is_regular_file();
  return n;
}

}  // namespace

TEST(ShpCsvExport, TableReadsBackEqualAndQuotesWhatNeedsIt) {
  ASSERT_TRUE(load_texts());
  temp_dir dir;
  // One field holding a comma, a double quote and leading blanks.
  const std::string base = dir.file("t");
  run("shpcreate '" + base + "' point && shpadd '" + base + "' 1 2 && shpadd '" + base + "' 3 4");
  run("dbfcreate '" + base + "' -s NAME 16 -n VAL 6 1");
  run("dbfadd '" + base + "' 'a,b \"c\"' 1.5 && dbfadd '" + base + "' '   lead' 22");
  Shape layer;
  ASSERT_TRUE(layer.load(dir.path("t.shp"), nullptr));
  write_text(dir.file("t.csv"), "old content\n");
  box_log boxes;
  ASSERT_TRUE(export_attribute_csv(layer, dir.path("t.csv")));
  EXPECT_TRUE(box_log::s_texts.empty());
  const auto bytes = read_bytes(dir.file("t.csv"));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "NAME,VAL\r\n\"a,b \"\"c\"\"\",1.5\r\nlead,22.0\r\n");
  EXPECT_EQ(files_in(dir.str()), 4u);  // shp, shx, dbf and csv: no temporary file left
}

TEST(ShpCsvExport, RealTableMatchesPythonsReading) {
  ASSERT_TRUE(load_texts());
  temp_dir dir;
  Shape layer;
  ASSERT_TRUE(layer.load(pathname(from_utf8(std::string(KELO_TEST_DATA_DIR) + "/nc.shp")), nullptr));
  ASSERT_TRUE(export_attribute_csv(layer, dir.path("nc.csv")));
  // Python reads the CSV and dbfdump the table; both give the same rows.
  const std::string script = dir.file("check.py");
  write_text(script,
             "import csv, subprocess, sys\n"
             "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='cp932')))\n"
             "out = subprocess.run(['dbfdump', '-m', sys.argv[2]], capture_output=True, text=True).stdout\n"
             "recs = []\n"
             "for line in out.splitlines():\n"
             "    if line.startswith('Record:'): recs.append([])\n"
             "    elif ': ' in line and recs: recs[-1].append(line.split(': ', 1)[1].strip().replace('(NULL)', ''))\n"
             "assert rows[0][0] == 'AREA', rows[0]\n"
             "assert rows[1:] == recs, (rows[1], recs[0])\n"
             "print(len(rows))\n");
  EXPECT_EQ(run("/usr/bin/python3 '" + script + "' '" + dir.file("nc.csv") + "' '" + std::string(KELO_TEST_DATA_DIR) +
                "/nc.dbf'"),
            "101\n");
}

TEST(ShpCsvExport, FailedWriteKeepsTheTargetAndShowsTheError) {
  ASSERT_TRUE(load_texts());
  temp_dir dir;
  Shape layer;
  ASSERT_TRUE(layer.load(pathname(from_utf8(std::string(KELO_TEST_DATA_DIR) + "/nc.shp")), nullptr));
  write_text(dir.file("nc.csv"), "old content\n");
  box_log boxes;
  // Files may grow to 4 KiB only: the table (40 KiB) cannot be written.
  rlimit previous{};
  getrlimit(RLIMIT_FSIZE, &previous);
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = previous;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool exported = export_attribute_csv(layer, dir.path("nc.csv"));
  setrlimit(RLIMIT_FSIZE, &previous);
  signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(exported);
  ASSERT_EQ(box_log::s_texts.size(), 1u);
  const auto bytes = read_bytes(dir.file("nc.csv"));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old content\n");
  EXPECT_EQ(files_in(dir.str()), 1u);

  // A folder that does not exist.
  EXPECT_FALSE(export_attribute_csv(layer, dir.path("missing/nc.csv")));
  EXPECT_EQ(box_log::s_texts.size(), 2u);
}

// Every character of the table reaches the CSV: in the table's own code
// page when it holds them all, else in UTF-8 with a mark.
TEST(ShpCsvExport, KeepsEveryCharacterOfTheTable) {
  ASSERT_TRUE(load_texts());
  if (!have_tool("dbfcreate") || !have_tool("iconv")) GTEST_SKIP() << "shapelib or iconv missing";
  std::string utf8_table = "NAME,VAL\r\n";
  for (size_t i = 0; i < tokyo_names.size(); ++i) utf8_table += tokyo_names[i] + "," + std::to_string(10 * (i + 1)) + "\r\n";
  const auto in = [](const std::string& text, const char* encoding) {
    temp_dir d;
    write_text(d.file("t"), text);
    return run("iconv -f UTF-8 -t " + std::string(encoding) + " '" + d.file("t") + "'");
  };
  const struct {
    const char* what;
    const char* encoding;  // of the table
    const char* cpg;       // null: none
    std::vector<std::string> names;
    std::string csv;
  } cases[] = {
      {"UTF-8 table", "UTF-8", "UTF-8", tokyo_names, "\xEF\xBB\xBF" + utf8_table},
      {"Shift-JIS table", "CP932", nullptr, tokyo_names, in(utf8_table, "CP932")},
      {"Latin-1 table", "CP1252", "1252", {"caf\u00e9"}, in("NAME,VAL\r\ncaf\u00e9,10\r\n", "CP1252")},
      // A byte that is no character in the table's code page became U+FFFD
      // on reading; that is kept rather than written as '?'.
      {"Shift-JIS table ending in half a character", "ISO-8859-1", nullptr, {"a\u0081"},
       "\xEF\xBB\xBFNAME,VAL\r\na\xEF\xBF\xBD,10\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    temp_dir dir;
    tokyo_set(dir, "t", c.encoding, c.names);
    if (c.cpg) write_text(dir.file("t.cpg"), c.cpg);
    Shape layer;
    ASSERT_TRUE(layer.load(dir.path("t.shp"), nullptr));
    box_log boxes;
    ASSERT_TRUE(export_attribute_csv(layer, dir.path("t.csv")));
    EXPECT_TRUE(box_log::s_texts.empty());
    const auto bytes = read_bytes(dir.file("t.csv"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.csv);
  }
}

}  // namespace shp_csv_export_test
