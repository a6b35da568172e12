// Address rows as the application's database may hold them: the input's first
// line is the typed text, every further line a row "table<TAB>field<TAB>..."
// (table 0 to 3 for the levels' tables, 4 for the positions). The search
// reads the areas and three levels below the first ones, filters them by the
// text and picks an area by prefix; every index it gives is a row's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/sqlite_db.h"
#include "plugins/std/std_address.h"

namespace {

// The database is made on the first call and kept for the life of the process, so one in-memory
// copy serves every input. Its rows therefore outlive a run, and the caller has to empty the five
// tables before it fills them.
Kelo::SQLiteDatabase& address_rows_db() {
  static Kelo::SQLiteDatabase* db = [] {
    auto* d = new Kelo::SQLiteDatabase;
    d->Open(u":memory:");
    d->Execute(
        u"CREATE TABLE ADDR0 (CODE0 TEXT, NAME TEXT, READ TEXT);"
        u"CREATE TABLE ADDR1 (CODE1 TEXT, NAME TEXT, READ TEXT);"
        u"CREATE TABLE ADDR2 (CODE1 TEXT, CODE2 TEXT, NAME TEXT, READ TEXT);"
        u"CREATE TABLE ADDR3 (CODE1 TEXT, CODE2 TEXT, CODE3 TEXT, NAME TEXT, READ TEXT);"
        u"CREATE TABLE ADDR (CODE1 TEXT, CODE2 TEXT, CODE3 TEXT, LEVEL INTEGER, LAT REAL, LON REAL);");
    return d;
  }();
  return *db;
}

const char16_t* const address_rows_inserts[] = {
    u"INSERT INTO ADDR0 VALUES (?, ?, ?)", u"INSERT INTO ADDR1 VALUES (?, ?, ?)",
    u"INSERT INTO ADDR2 VALUES (?, ?, ?, ?)", u"INSERT INTO ADDR3 VALUES (?, ?, ?, ?, ?)",
    u"INSERT INTO ADDR VALUES (?, ?, ?, ?, ?, ?)"};
// How many placeholders the insert of the same index has; the two arrays must stay in step, since
// the table digit indexes both.
const int address_rows_columns[] = {3, 3, 4, 5, 6};

// An empty result passes, also when there are no rows.
void check_indexes(const std::vector<std::size_t>& found, std::size_t rows) {
  for (std::size_t i : found)
    if (i >= rows) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace std_plugin;
  Kelo::SQLiteDatabase& db = address_rows_db();
  db.Execute(u"DELETE FROM ADDR0; DELETE FROM ADDR1; DELETE FROM ADDR2; DELETE FROM ADDR3; DELETE FROM ADDR;");
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < size && lines.size() < 200; ++i) {
    if (data[i] == '\n')
      lines.emplace_back();
    else
      lines.back() += char(data[i]);
  }
  const CKeloString typed = Kelo::from_utf8(lines[0]);
  for (size_t n = 1; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    if (line.size() < 2 || line[0] < '0' || line[0] > '4' || line[1] != '\t') continue;
    const int table = line[0] - '0';
    Kelo::SQLiteStmt insert(db, address_rows_inserts[table]);
    size_t start = 2;
    for (int column = 1; column <= address_rows_columns[table]; ++column) {
      size_t end = line.find('\t', start);
      if (end == std::string::npos) end = line.size();
      // A missing field becomes empty text, so every placeholder is bound. For "1\ta" the first
      // field takes 2 to 3 and start becomes 4, past the end; clamped to 3, substr gives "" where
      // 4 would throw.
      const CKeloString field = Kelo::from_utf8(line.substr(std::min(start, line.size()), end - std::min(start, line.size())));
      // Numbers are bound as text too: SQLite turns text that looks like a number into one for the
      // INTEGER and REAL columns and stores other text as it is, so a latitude may hold words.
      insert.BindText(column, field.GetString());
      start = end + 1;
    }
    insert.Step();
  }
  try {
    address_source source(db);
    std::vector<AddressArea> areas;
    source.Areas([&](AddressArea&& a) { areas.push_back(std::move(a)); });
    const int area = find_area_by_prefix(areas, typed);
    // The cast keeps the comparison signed: the -1 of no match would otherwise turn into a huge
    // index and abort.
    if (area >= int(areas.size())) std::abort();
    // Two areas with two rows each bound the work to two queries at level 1 and four each at
    // levels 2 and 3.
    for (size_t a = 0; a < areas.size() && a < 2; ++a) {
      std::vector<AddressRow> rows;
      source.Rows(1, areas[a].code0, nullptr, [&](AddressRow&& r) { rows.push_back(std::move(r)); });
      check_indexes(filter_address_rows(rows, typed), rows.size());
      for (size_t r = 0; r < rows.size() && r < 2; ++r) {
        (void)address_distance(rows[r].level);
        std::vector<AddressRow> towns;
        source.Rows(2, areas[a].code0, &rows[r], [&](AddressRow&& t) { towns.push_back(std::move(t)); });
        check_indexes(filter_address_rows(towns, typed), towns.size());
        if (towns.empty()) continue;
        std::vector<AddressRow> blocks;
        source.Rows(3, areas[a].code0, &towns[0], [&](AddressRow&& b) { blocks.push_back(std::move(b)); });
        check_indexes(filter_address_rows(blocks, typed), blocks.size());
      }
    }
  } catch (const Kelo::SQLiteException&) {
  }
  return 0;
}
