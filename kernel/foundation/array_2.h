#pragma once
// A two-dimensional array stored row-major with its row and column counts,
// and the row-by-column dimension of a table.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kelo {

template <class T>
class array_2 {
 public:
  array_2() = default;
  array_2(std::uint32_t rows, std::uint32_t columns, const T& value = T())
      : m_values(std::size_t(rows) * columns, value), m_rows(rows), m_columns(columns) {}

  std::uint32_t rows() const { return m_rows; }
  std::uint32_t columns() const { return m_columns; }
  std::size_t size() const { return m_values.size(); }
  bool empty() const { return m_values.empty(); }

  // Every value becomes value.
  void resize(std::uint32_t rows, std::uint32_t columns, const T& value = T()) {
    m_values.assign(std::size_t(rows) * columns, value);
    m_rows = rows;
    m_columns = columns;
  }
  void clear() {
    m_values.clear();
    m_values.shrink_to_fit();
    m_rows = m_columns = 0;
  }

  // Adds a row of value at the end; the column count stays.
  T* append_row(const T& value = T()) {
    m_values.resize(m_values.size() + m_columns, value);
    return row(m_rows++);
  }

  T* row(std::uint32_t r) { return m_values.data() + std::size_t(r) * m_columns; }
  const T* row(std::uint32_t r) const { return m_values.data() + std::size_t(r) * m_columns; }
  T& operator()(std::uint32_t r, std::uint32_t c) { return row(r)[c]; }
  const T& operator()(std::uint32_t r, std::uint32_t c) const { return row(r)[c]; }
  std::vector<T>& values() { return m_values; }
  const std::vector<T>& values() const { return m_values; }

  friend bool operator==(const array_2& a, const array_2& b) {
    return a.m_rows == b.m_rows && a.m_columns == b.m_columns && a.m_values == b.m_values;
  }

 private:
  std::vector<T> m_values;
  std::uint32_t m_rows = 0;
  std::uint32_t m_columns = 0;
};

// Number of rows and of columns.
struct CRowColDimension {
  std::uint32_t rows = 0;
  std::uint32_t columns = 0;

  friend bool operator==(const CRowColDimension& a, const CRowColDimension& b) {
    return a.rows == b.rows && a.columns == b.columns;
  }
};

}  // namespace Kelo
