// Fuzz entry point: the parameter grid's text reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "datum/grid_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Kelo::datum::GridTable table;
  std::string error;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (Kelo::datum::parse_grid_text(text, "fuzz", table, error)) {
    // A loaded table is consistent: every row's span lies inside the points.
    if (table.rows.size() != Kelo::datum::kRowCount) __builtin_trap();
    for (const Kelo::datum::GridRow& r : table.rows)
      if (r.first <= r.last && std::size_t(r.index) + (r.last - r.first) >= table.points.size()) __builtin_trap();
  } else if (error.rfind("fuzz", 0) != 0 || !table.rows.empty()) {
    __builtin_trap();  // a refusal names the file and loads nothing
  }
  return 0;
}
