// The address search on a generated database of national size (50 areas,
// 2,000 municipalities, 200,000 towns, 2,000,000 blocks, indexed on the
// codes, built once with the sqlite3 shell): filling each level through the
// plug-in's statements, each beside the same statement stepped through the
// SQLite library alone (the reference), and one filter keystroke on the
// largest town list (target: under 50 ms).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "plugins/std/std_address.h"

using namespace Kelo;
using namespace std_plugin;

namespace {

// Gives the finished database's path, or an empty string if the shell could not be started or
// reported an error. The result is fixed for the process on the first call.
const std::string& database_file() {
  static const std::string file = [] {
    const std::string path = (std::filesystem::temp_directory_path() / "kelo-bench-address.sqlite").string();
    // A file left by an earlier run is reused without a look at its contents, so after editing the
    // SQL below delete it by hand.
    if (std::filesystem::exists(path)) return path;
    // The build goes to a .part file that takes the final name only after the shell succeeds, so
    // an interrupted build is not mistaken for a complete one.
    const std::string tmp = path + ".part";
    // A leftover .part would already hold the tables, and the CREATE TABLE statements would fail
    // on it.
    std::filesystem::remove(tmp);
    // Municipality 10001 has the largest town list (2,000 towns); the others
    // 99 or so, 200,000 in all.
    const std::string sql = R"(
PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;
CREATE TABLE ADDR0 (CODE0 TEXT, NAME TEXT, READ TEXT);
CREATE TABLE ADDR1 (CODE1 TEXT, NAME TEXT, READ TEXT);
CREATE TABLE ADDR2 (CODE1 TEXT, CODE2 TEXT, NAME TEXT, READ TEXT);
CREATE TABLE ADDR3 (CODE1 TEXT, CODE2 TEXT, CODE3 TEXT, NAME TEXT, READ TEXT);
CREATE TABLE ADDR (CODE1 TEXT, CODE2 TEXT, CODE3 TEXT, LEVEL INTEGER, LAT REAL, LON REAL);
WITH RECURSIVE a(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM a WHERE i < 59)
  INSERT INTO ADDR0 SELECT i, 'Area ' || i, 'ｴﾘｱ' || i FROM a;
WITH RECURSIVE m(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM m WHERE i < 1999)
  INSERT INTO ADDR1 SELECT (10 + i / 40) || printf('%03d', i % 40 + 1), 'Town ' || i, 'ｼ' || i FROM m;
INSERT INTO ADDR SELECT CODE1, '', '', 0, 35.0, 139.0 FROM ADDR1;
WITH RECURSIVE t(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM t WHERE i < 199999)
  INSERT INTO ADDR2 SELECT CASE WHEN i < 2000 THEN '10001' ELSE (10 + (i % 1999 + 1) / 40) || printf('%03d', (i % 1999 + 1) % 40 + 1) END,
    printf('%05d', i), 'Street ' || i, 'ﾁｮｳ' || (i * 7919 % 100000) FROM t;
INSERT INTO ADDR SELECT CODE1, CODE2, '', 1, 35.1, 139.1 FROM ADDR2;
WITH RECURSIVE b(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM b WHERE i < 9)
  INSERT INTO ADDR3 SELECT CODE1, CODE2, printf('%02d', i), NAME || ' ' || i, READ || i FROM ADDR2, b;
INSERT INTO ADDR SELECT CODE1, CODE2, CODE3, 2, 35.2, 139.2 FROM ADDR3;
CREATE INDEX ADDR1_CODE ON ADDR1 (CODE1);
CREATE INDEX ADDR2_CODE ON ADDR2 (CODE1, CODE2);
CREATE INDEX ADDR3_CODE ON ADDR3 (CODE1, CODE2, CODE3);
CREATE INDEX ADDR_CODE ON ADDR (CODE1, CODE2, CODE3, LEVEL);
)";
    FILE* p = popen(("sqlite3 '" + tmp + "'").c_str(), "w");
    if (!p) return std::string();
    std::fputs(sql.c_str(), p);
    // pclose waits for the shell to work through the script and returns its status, so the rename
    // has to come after it.
    if (pclose(p) != 0) return std::string();
    std::filesystem::rename(tmp, path);
    return path;
  }();
  return file;
}

struct level_case {
  int level;
  const char *code1, *code2;
};
// Each entry stands at the index equal to its level, and the benchmark argument selects it.
// Municipality 10001 owns the towns with i below 2,000, so 00007 is one of its towns; it has 10
// blocks.
const level_case cases[] = {{0, "", ""}, {1, "", ""}, {2, "10001", ""}, {3, "10001", "00007"}};

// Opens the database on first use and keeps it open. The first call may also build the file, which
// takes far longer than any query.
SQLiteDatabase& db() {
  static SQLiteDatabase d;
  if (!d) d.Open(from_utf8(database_file().c_str()).GetString());
  return d;
}

void BM_FillLevel(benchmark::State& state) {
  const level_case& c = cases[state.range(0)];
  // Made before the loop, so that building or opening the database is not timed here.
  address_source source(db());
  AddressRow parent;
  parent.code1 = from_utf8(c.code1);
  parent.code2 = from_utf8(c.code2);
  std::size_t rows = 0;
  for (auto _ : state) {
    // Reset each pass, so the counter reports the rows of one fill and not a running total.
    rows = 0;
    if (c.level == 0)
      source.Areas([&](AddressArea&&) { ++rows; });
    else
      source.Rows(c.level, u"13", &parent, [&](AddressRow&&) { ++rows; });
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = double(rows);
}

// The reference: the same statement prepared and stepped with the library
// (as the shell runs it), every column read as the plug-in reads it.
void BM_FillLevelLibraryReference(benchmark::State& state) {
  const level_case& c = cases[state.range(0)];
  // Indexed by level, so the order has to follow the levels in the cases above.
  const char16_t* sqls[] = {address_sql::areas, address_sql::municipalities, address_sql::towns,
                            address_sql::blocks};
  std::size_t rows = 0;
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare16_v2(db().getHandle(), sqls[c.level], -1, &stmt, nullptr);
    // SQLite numbers parameters from 1. Level 1 takes the area code, level 2 the municipality,
    // level 3 the municipality and the town; level 0 binds nothing. SQLITE_STATIC makes SQLite
    // keep the pointer without copying, which is fine for string literals, as they outlive the
    // statement.
    if (c.level == 1) sqlite3_bind_text(stmt, 1, "13", -1, SQLITE_STATIC);
    if (c.level >= 2) sqlite3_bind_text(stmt, 1, c.code1, -1, SQLITE_STATIC);
    if (c.level == 3) sqlite3_bind_text(stmt, 2, c.code2, -1, SQLITE_STATIC);
    rows = 0;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      // Stepping alone would leave out the conversion to UTF-16; asking for the text of each
      // column puts that cost into the reference.
      for (int i = 0; i < columns; ++i) benchmark::DoNotOptimize(sqlite3_column_text16(stmt, i));
      ++rows;
    }
    // Preparing and finalizing both fall inside the loop, so the reference pays for compiling the
    // statement on each pass.
    sqlite3_finalize(stmt);
  }
  state.counters["rows"] = double(rows);
}

void BM_FilterKeystrokeLargestTownList(benchmark::State& state) {
  std::vector<AddressRow> towns;
  AddressRow parent;
  parent.code1 = u"10001";
  // The list is filled before the loop, so a pass times the filter alone, with no database work.
  address_source(db()).Rows(2, u"", &parent, [&](AddressRow&& r) { towns.push_back(std::move(r)); });
  // Typed in hiragana, while the readings in the database are half-width katakana. Town 2 has the
  // reading ﾁｮｳ15838, which this text can match only once both are brought to one form of kana.
  const CKeloString typed = from_utf8("ちょう1");
  for (auto _ : state) benchmark::DoNotOptimize(filter_address_rows(towns, typed));
  // This is the size of the list searched, not the number of matches.
  state.counters["rows"] = double(towns.size());
}

}  // namespace

// The range 0 to 3 indexes the cases array and has to grow with it. The reference below takes the
// same range, so equal arguments compare equal levels.
BENCHMARK(BM_FillLevel)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillLevelLibraryReference)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterKeystrokeLargestTownList)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
