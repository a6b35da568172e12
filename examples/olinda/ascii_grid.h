#pragma once
// An ESRI ASCII grid read from its text: the header (ncols, nrows,
// xllcorner, yllcorner, cellsize, nodata_value), then the values row by row
// from the north. The reader trusts no count of the header: it takes the
// values as they come and refuses a body shorter or longer than the header
// says.
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct AsciiGrid {
  int columns = 0, rows = 0;
  double x0 = 0, y0 = 0, cell = 0, noData = -1e300;
  std::vector<double> values;  // row 0 north

  // The value of the cell holding (x, y); false off the grid or in NODATA.
  bool At(double x, double y, double& v) const {
    const double c = std::floor((x - x0) / cell), r = std::floor((y0 + rows * cell - y) / cell);
    if (!(c >= 0 && r >= 0 && c < columns && r < rows)) return false;
    v = values[size_t(r) * size_t(columns) + size_t(c)];
    return v != noData;
  }
};

// The largest number of columns or rows a grid may have.
inline constexpr int kMaxGridSide = 100000;

// Reads `text`, the bytes of the file `name` (named in the error). False
// with `error` ("<name>: line <n>: ...") when the text is not such a grid.
bool ReadAsciiGrid(std::string_view text, const std::string& name, AsciiGrid& grid, std::string& error);
