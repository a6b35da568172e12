// CSV records: splitting with quotes and blanks, quoting on writing, and the
// record size limit.
#include "kernel/foundation/csv_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/foundation/tests/temp_tree.h"

namespace csv_file_test {

namespace {

using Kelo::csv_file_reader;
using Kelo::csv_file_writer;
using Records = std::vector<std::vector<std::u16string>>;

Records read_records(csv_file_reader& r) {
  Records out;
  std::vector<CKeloString> fields;
  while (r.get_fields(fields)) {
    out.emplace_back();
    for (auto& f : fields) out.back().emplace_back(f.GetString(), size_t(f.GetLength()));
  }
  return out;
}

TEST(CsvFileReader, SplitsRecords) {
  struct Case {
    std::u16string text;
    char16_t sep;
    Records records;
  } cases[] = {
      {u"  \" a,\"\"b\"\" \"  ,x", u',', {{u" a,\"b\" ", u"x"}}},  // blanks outside quotes go, inside stay
      {u"\"x\"y", u',', {{u"xy"}}},                                // quoted part then plain text
      {u",,\n\nz", u',', {{u"", u"", u""}, {}, {u"z"}}},           // separators only; empty line
      {u"a b  ,c\t\r\n", u',', {{u"a b", u"c"}}},                  // trailing blanks cut, inner kept
      {u"\"l1\nl2\",2\n3", u',', {{u"l1\nl2", u"2"}, {u"3"}}},     // line feed inside quotes
      {u"a\t b\t", u'\t', {{u"a", u"b", u""}}},                    // tab as the separator
      {u"\"\",\"\"\"\"", u',', {{u"", u"\""}}},                     // empty quoted and a lone quote
      {u"a;b,c", u';', {{u"a", u"b,c"}}},
      {u"  \n", u',', {{}}},  // blanks only: an empty record
  };
  for (const auto& c : cases) {
    csv_file_reader r(c.sep);
    r.from_string(c.text.c_str());
    EXPECT_EQ(read_records(r), c.records) << std::string(c.text.begin(), c.text.end());
  }
}

TEST(CsvFileReader, LineCounterFollowsQuotedLineFeeds) {
  csv_file_reader r;
  r.from_string(u"a\n\"b\nc\"\nd");
  std::vector<CKeloString> f;
  int lines[] = {1, 3, 4};
  for (int want : lines) {
    ASSERT_TRUE(r.get_fields(f));
    EXPECT_EQ(r.linenum(), want);
  }
  EXPECT_FALSE(r.get_fields(f));
  EXPECT_TRUE(r.reset());
  EXPECT_EQ(r.linenum(), 0);
  EXPECT_TRUE(r.get_fields(f));
}

TEST(CsvFileReader, OverlongRecordFailsNamingFileAndLine) {
  kelo_test::temp_tree t;
  t.file("big.csv", "a,b\nc,d\n" + std::string(300, 'x') + "\ne\n");
  csv_file_reader r;
  r.set_max_record(100);
  ASSERT_TRUE(r.open(0, t.path("big.csv"), false, 0));
  std::vector<CKeloString> f;
  EXPECT_TRUE(r.get_fields(f));
  EXPECT_TRUE(r.get_fields(f));
  EXPECT_FALSE(r.get_fields(f));
  EXPECT_TRUE(r.file().is_failed());
  CKeloString msg = r.file().get_error_message();
  EXPECT_NE(msg.Find(u"big.csv"), -1);
  EXPECT_NE(msg.Find(u"line 3"), -1);
  EXPECT_FALSE(r.get_fields(f));  // stays stopped until reset
  // An unterminated quote runs on to the end: refused the same way.
  csv_file_reader q;
  q.set_max_record(100);
  std::u16string open_quote = u"\"" + std::u16string(200, u'y');
  q.from_string(open_quote.c_str());
  EXPECT_FALSE(q.get_fields(f));
  EXPECT_NE(q.file().get_error_message().Find(u"line 1"), -1);
}

TEST(CsvFileWriter, QuotesWhenNeededAndFollowsFlags) {
  kelo_test::temp_tree t;
  csv_file_writer w;
  ASSERT_TRUE(w.open(100004, t.path("o.csv"), false, 0));
  EXPECT_TRUE(w.put(u"plain", false));
  EXPECT_TRUE(w.put(1, u"say \"hi\""));         // separator then the quoted field
  EXPECT_TRUE(w.put(1 | 4, u"a,b"));            // separator, field, line end
  EXPECT_TRUE(w.put(u"", false));               // nothing at all
  EXPECT_TRUE(w.put(8 | 2, u"q"));              // forced quotes, separator after
  EXPECT_TRUE(w.put(u"two\nlines", false));
  EXPECT_TRUE(w.put_newline());
  EXPECT_TRUE(w.format(4, u"%d;%s", 7, u"x"));
  EXPECT_TRUE(w.set_separator(u';'));
  EXPECT_TRUE(w.is_escape_required(u"a;b"));
  EXPECT_FALSE(w.is_escape_required(u"a,b"));
  ASSERT_TRUE(w.close());
  EXPECT_EQ(t.read("o.csv"), "plain,\"say \"\"hi\"\"\",\"a,b\"\r\n\"q\",\"two\r\nlines\"\r\n7;x\r\n");
  // What was written reads back as written.
  csv_file_reader r;
  ASSERT_TRUE(r.open(100004, t.path("o.csv"), false, 0));
  Records want = {{u"plain", u"say \"hi\"", u"a,b"}, {u"q", u"two\nlines"}, {u"7;x"}};
  EXPECT_EQ(read_records(r), want);
}

}  // namespace

}  // namespace csv_file_test
