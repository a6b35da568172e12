#pragma once
// The address tables of the application's database as the address search
// reads them: the first-level areas and, level by level, municipalities,
// towns and blocks with their positions; and the filter that matches typed
// text against names and readings.
#include <cstdint>
#include <functional>
#include <vector>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/sqlite_db.h"

namespace std_plugin {

struct AddressArea {
  CKeloString name, reading, code0;
};

struct AddressRow {
  CKeloString name, reading, code1, code2, code3;
  std::int32_t level = 0;
  double latitude = 0, longitude = 0;  // degrees
  // Only a row with a position becomes a result.
  bool HasPosition() const { return latitude != 0 && longitude != 0; }
};

namespace address_sql {
extern const char16_t* const areas;
extern const char16_t* const municipalities;
extern const char16_t* const towns;
extern const char16_t* const blocks;
}  // namespace address_sql

// Runs the statements; each row goes to the sink as it is read, so the rows
// before a database error are kept (the error is thrown as
// Kelo::SQLiteException).
class address_source {
 public:
  explicit address_source(Kelo::SQLiteDatabase& db) : m_db(db) {}
  void Areas(const std::function<void(AddressArea&&)>& sink);
  // Level 1: municipalities of the area; 2: towns of the municipality;
  // 3: blocks of the town (parent null for level 1).
  void Rows(int level, const CKeloString& code0, const AddressRow* parent,
            const std::function<void(AddressRow&&)>& sink);

 private:
  Kelo::SQLiteDatabase& m_db;
};

// Typed text as readings are kept: half-width katakana, letters in upper
// case.
CKeloString address_reading_key(const CKeloString& text);
// The rows whose name contains the text or whose reading contains its
// reading key; all of them for an empty text.
std::vector<std::size_t> filter_address_rows(const std::vector<AddressRow>& rows, const CKeloString& text);
// The first area whose name, or whose reading, begins with the text (its
// reading key); -1 for none or an empty text.
int find_area_by_prefix(const std::vector<AddressArea>& areas, const CKeloString& text);
// The camera's distance from the globe's centre for a result's level.
double address_distance(std::int32_t level);

}  // namespace std_plugin
