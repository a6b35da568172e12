#pragma once
// The parameter grid in memory: one entry per 30" row from 2884 to 5463 and,
// row after row, one point per 45" column of the row's span. Row r lies
// r / 120 degrees north, column c 100 + c / 80 degrees east. Values are
// radians, JGD2000 minus Tokyo; nodes the file does not list hold kNoValue.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Kelo::datum {

inline constexpr unsigned kFirstRow = 2884;
inline constexpr unsigned kLastRow = 5463;
inline constexpr unsigned kRowCount = kLastRow - kFirstRow + 1;
inline constexpr float kNoValue = -9999.0f;
// Larger files are refused before anything is allocated.
inline constexpr std::uint64_t kMaxGridFileBytes = 64ull << 20;

struct GridRow {
  std::uint16_t first = 1;  // an empty row: first 1, last 0, index 0
  std::uint16_t last = 0;
  std::uint32_t index = 0;  // of the row's first point
};

struct GridPoint {
  float dlat;
  float dlon;
};

struct GridTable {
  std::vector<GridRow> rows;  // kRowCount entries once loaded
  std::vector<GridPoint> points;

  const GridRow& row(unsigned r) const { return rows[r - kFirstRow]; }
};

// Reads the text of the published parameter file: header lines up to the
// first line that begins with eight digits, then "code dB dL" per line
// (arc-seconds, separated by blanks). On failure `out` is left untouched and
// `error` reads "<name>:<line>: <reason>".
bool parse_grid_text(std::string_view text, std::string_view name, GridTable& out, std::string& error);

enum class grid_file_result { loaded, missing, refused };

// Reads and parses one file. `missing` when there is no such file; `refused`
// with the reason in `error` (which names the file) for anything else.
grid_file_result load_grid_file(const std::string& path, GridTable& out, std::string& error);

}  // namespace Kelo::datum
