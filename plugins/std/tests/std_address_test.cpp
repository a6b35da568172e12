// The address tables: the four statements' rows against the sqlite3 shell
// running the same statements on the same fixture, the reading key of typed
// text, the filter and prefix rules, and a database without a table.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kernel/foundation/tests/temp_tree.h"
#include "plugins/std/std_address.h"

namespace std_address_test {

using namespace Kelo;
using namespace std_plugin;

namespace {

std::string u8(const CKeloString& s) { return to_utf8(s.GetString()); }
CKeloString w(const char* s) { return from_utf8(s); }

// Gives what the command writes to standard output. A pipe that can't be opened gives "?", which
// no expected listing equals, so the comparison fails instead of passing on empty text.
std::string shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return "?";
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

// The order of the members matters: file is built from tree, and db, declared last, is destroyed
// before the tree that holds its file.
struct address_db {
  kelo_test::temp_tree tree;
  std::string file = tree.at("addr.sqlite");
  SQLiteDatabase db;
  address_db() {
    // The shell fills the file before db opens it. The paths stand in single quotes, so they must
    // not contain one.
    shell("sqlite3 '" + file + "' < '" KELO_STD_TEST_DATA "/address.sql'");
    db.Open(from_utf8(file.c_str()).GetString());
  }
  // The shell's rows for a statement with its parameters as text literals,
  // one "a|b|c" line each; numbers as the shell prints them.
  std::string oracle(std::u16string sql, const std::vector<std::string>& params) {
    std::string text = to_utf8(CKeloString(sql.c_str()).GetString());
    // Each parameter replaces the first '?' still left, so they go in statement order, and there
    // must be no more of them than placeholders. The quotes keep a code such as 001 a text with
    // its zeros.
    for (const std::string& p : params) text.replace(text.find('?'), 1, "'" + p + "'");
    for (char& c : text)
      if (c == '\n') c = ' ';
    // The statement stands in double quotes for the shell, so it must hold no double quote, dollar
    // sign or backtick.
    return shell("sqlite3 -separator '|' '" + file + "' \"" + text + "\"");
  }
};

// Fifteen significant digits, with ".0" added when there is neither a point nor an exponent: 139
// gives "139.0", 35.68 stays "35.68".
std::string number(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.15g", v);
  std::string s = b;
  if (s.find('.') == std::string::npos && s.find('e') == std::string::npos) s += ".0";
  return s;
}

// The field order has to follow the columns of the statement compared with; codes, 1 to 3, says
// how many code columns that level's statement lists.
std::string lines(const std::vector<AddressRow>& rows, int codes) {
  std::string out;
  for (const AddressRow& r : rows) {
    out += u8(r.code1);
    if (codes > 1) out += "|" + u8(r.code2);
    if (codes > 2) out += "|" + u8(r.code3);
    out += "|" + u8(r.name) + "|" + u8(r.reading) + "|" + std::to_string(r.level) + "|" + number(r.latitude) + "|" +
           number(r.longitude) + "\n";
  }
  return out;
}

std::vector<AddressRow> rows(address_source& s, int level, const char* code0, const AddressRow* parent) {
  std::vector<AddressRow> out;
  s.Rows(level, w(code0), parent, [&](AddressRow&& r) { out.push_back(std::move(r)); });
  return out;
}

}  // namespace

TEST(StdAddress, EachLevelListsTheShellsRowsInOrder) {
  address_db d;
  address_source s(d.db);
  std::vector<AddressArea> areas;
  s.Areas([&](AddressArea&& a) { areas.push_back(std::move(a)); });
  std::string got;
  for (const AddressArea& a : areas) got += u8(a.code0) + "|" + u8(a.name) + "|" + u8(a.reading) + "\n";
  EXPECT_EQ(got, d.oracle(address_sql::areas, {}));
  // Two empty listings would be equal as well, so the count proves that the fixture was loaded.
  // The later counts do the same and also guard the fixed indexes into towns and blocks.
  ASSERT_EQ(areas.size(), 3u);

  const auto municipalities = rows(s, 1, "13", nullptr);
  EXPECT_EQ(lines(municipalities, 1), d.oracle(address_sql::municipalities, {"13"}));
  ASSERT_EQ(municipalities.size(), 5u);
  // Points into municipalities, which is const and outlives each use of the pointer.
  const AddressRow* chiyoda = nullptr;
  for (const AddressRow& r : municipalities)
    if (u8(r.code1) == "13101") chiyoda = &r;
  ASSERT_TRUE(chiyoda);
  // Below level 1 the parent row selects, not the area: the code is left empty and the expected
  // rows come from code 13101 alone.
  const auto towns = rows(s, 2, "", chiyoda);
  EXPECT_EQ(lines(towns, 2), d.oracle(address_sql::towns, {"13101"}));
  ASSERT_EQ(towns.size(), 4u);
  const auto blocks = rows(s, 3, "", &towns[2]);  // 丸の内 in reading order
  EXPECT_EQ(u8(towns[2].name), "丸の内");
  EXPECT_EQ(lines(blocks, 3), d.oracle(address_sql::blocks, {"13101", "001"}));
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(u8(blocks[0].code3), "01");
  // A row without a latitude or longitude never becomes a result.
  EXPECT_FALSE(blocks[2].HasPosition());
  EXPECT_TRUE(blocks[0].HasPosition());
}

TEST(StdAddress, AMissingTableOrColumnIsTheDatabasesError) {
  address_db d;
  d.db.Execute(u"DROP TABLE ADDR3");
  d.db.Execute(u"ALTER TABLE ADDR2 RENAME COLUMN READ TO KANA");
  address_source s(d.db);
  AddressRow parent;
  parent.code1 = u"13101";
  parent.code2 = u"001";
  // Level 2 fails on the renamed column and level 3 on the dropped table; the error text has to
  // name the one that is missing.
  for (int level : {2, 3}) {
    bool thrown = false;
    try {
      rows(s, level, "", &parent);
    } catch (const SQLiteException& e) {
      thrown = true;
      EXPECT_NE(u8(e.GetErrorText()).find(level == 2 ? "READ" : "ADDR3"), std::string::npos) << u8(e.GetErrorText());
    }
    EXPECT_TRUE(thrown) << level;
  }
}

TEST(StdAddress, ReadingKeyFilterAndPrefix) {
  // Hiragana and katakana both become half-width katakana, where a voiced sound takes two
  // characters: だ gives ﾀ and ﾞ. Letters and digits become half-width, letters also upper case,
  // and kanji stay.
  struct key_row {
    const char* typed;
    const char* key;
  } keys[] = {
      {"ちよだ", "ﾁﾖﾀﾞ"},      {"チヨダ", "ﾁﾖﾀﾞ"},   {"ぱぴぷ", "ﾊﾟﾋﾟﾌﾟ"}, {"ｍａｒｕ", "MARU"},
      {"abc", "ABC"},            {"ヴー", "ｳﾞｰ"},      {"東京", "東京"},       {"１２", "12"},
  };
  for (const key_row& k : keys) EXPECT_EQ(u8(address_reading_key(w(k.typed))), k.key) << k.typed;

  std::vector<AddressRow> r(4);
  const char* data[4][2] = {{"丸の内", "ﾏﾙﾉｳﾁ"}, {"大手町", "ｵｵﾃﾏﾁ"}, {"有楽町", "ﾕｳﾗｸﾁｮｳ"}, {"永田町", "ﾅｶﾞﾀﾁｮｳ"}};
  for (int i = 0; i < 4; ++i) r[std::size_t(i)].name = w(data[i][0]), r[std::size_t(i)].reading = w(data[i][1]);
  // A row stays when the text occurs anywhere in its name or the text's key anywhere in its
  // reading: ちょう becomes ﾁｮｳ, which ends the readings of rows 2 and 3, while row 1 reads ﾏﾁ and is
  // found only by 町. Empty text keeps every row.
  struct filter_row {
    const char* text;
    std::vector<std::size_t> rows;
  } filters[] = {
      {"", {0, 1, 2, 3}}, {"町", {1, 2, 3}}, {"ちょう", {2, 3}}, {"なが", {3}}, {"まる", {0}}, {"x", {}},
  };
  for (const filter_row& f : filters) EXPECT_EQ(filter_address_rows(r, w(f.text)), f.rows) << f.text;

  // Here only the beginning counts and the first match wins: 東 starts both names and gives 0, とうぶ
  // fits only the second reading, and 京 inside 東京都 gives -1. Empty text picks nothing, unlike in
  // the filter.
  std::vector<AddressArea> areas = {{w("東京都"), w("ﾄｳｷｮｳﾄ"), w("13")}, {w("東部県"), w("ﾄｳﾌﾞｹﾝ"), w("12")}};
  EXPECT_EQ(find_area_by_prefix(areas, w("東")), 0);
  EXPECT_EQ(find_area_by_prefix(areas, w("とうぶ")), 1);
  EXPECT_EQ(find_area_by_prefix(areas, w("")), -1);
  EXPECT_EQ(find_area_by_prefix(areas, w("京")), -1);

  EXPECT_EQ(address_distance(0), 6374000.0);
  EXPECT_EQ(address_distance(1), 6372500.0);
  EXPECT_EQ(address_distance(2), 6372000.0);
  // Level 7 gets the same distance as level 0.
  EXPECT_EQ(address_distance(7), 6374000.0);
}

}  // namespace std_address_test
