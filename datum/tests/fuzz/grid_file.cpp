// The parameter grid read from a file, as the library loads it at first use:
// the file source's reads and the same refusals as the text reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "datum/grid_table.h"
#include "kernel/foundation/tests/fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = kelo_fuzz::write_input("tky-jgd-grid.txt", data, size);
  Kelo::datum::GridTable table;
  std::string error;
  const Kelo::datum::grid_file_result r = Kelo::datum::load_grid_file(path, table, error);
  if (r == Kelo::datum::grid_file_result::loaded) {
    if (table.rows.size() != Kelo::datum::kRowCount) __builtin_trap();
    for (const Kelo::datum::GridRow& row : table.rows)
      if (row.first <= row.last && std::size_t(row.index) + (row.last - row.first) >= table.points.size())
        __builtin_trap();
  } else if (r == Kelo::datum::grid_file_result::missing || error.rfind(path, 0) != 0) {
    __builtin_trap();  // the file is there; a refusal names it
  }
  return 0;
}
