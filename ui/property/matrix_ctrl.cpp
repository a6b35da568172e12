/*
 * Keeps titles, widths and header alignments for a matrix's columns, with column 0, the row
 * header, stored apart from the numbered ones. Entries for numbered columns are made when first
 * written, while the getters fall back to defaults and create nothing. Successful setters raise
 * the redraw flag. InitMatrixColumns feeds column definitions through a helper that ends in these
 * same setters.
 */
#include "ui/property/matrix_ctrl.h"

#include "ui/controls/column_defs.h"

namespace Kelo {

CKeloMatrixCtrl::CKeloMatrixCtrl(int columnCount, int clientWidth, int controlId)
    : m_columnCount(columnCount < 0 ? 0 : columnCount), m_clientWidth(clientWidth), m_controlId(controlId) {}

// Grows the storage up to the column asked for: with two entries, a request for column 4 adds 3
// and 4 and returns index 3. Use the pointer at once, since a later call for a higher column may
// resize the storage.
CKeloMatrixCtrl::column_info* CKeloMatrixCtrl::GetColumnInfo(int col) {
  if (col < 1 || col > m_columnCount) return nullptr;
  if (m_columns.size() < static_cast<std::size_t>(col)) m_columns.resize(static_cast<std::size_t>(col));
  return &m_columns[static_cast<std::size_t>(col - 1)];
}

bool CKeloMatrixCtrl::SetColumnTitle(int col, const std::u16string& title) {
  if (col == 0) {
    m_rowHeader.title = title;
  } else if (column_info* info = GetColumnInfo(col)) {
    info->title = title;
  } else {
    return false;
  }
  m_redraw = true;
  return true;
}

bool CKeloMatrixCtrl::set_width(int col, int width) {
  // This check must come before the dereference below, because GetColumnInfo returns null outside
  // the range.
  if (col < 0 || col > m_columnCount) return false;
  (col == 0 ? m_rowHeader : *GetColumnInfo(col)).width = width;
  m_redraw = true;
  return true;
}

int CKeloMatrixCtrl::get_width(int col) const {
  if (col == 0) return m_rowHeader.width;
  // A column never written and one out of range both report the width of a fresh entry.
  if (col < 1 || static_cast<std::size_t>(col) > m_columns.size()) return column_info{}.width;
  return m_columns[static_cast<std::size_t>(col - 1)].width;
}

bool CKeloMatrixCtrl::set_text_align(int row, int col, align value, bool) {
  if (row != 0 || col < 0 || col > m_columnCount) return false;
  // Cells follow their column; a cell model arrives with the grid window.
  if (col == 0)
    m_cornerAlign = value;
  else
    GetColumnInfo(col)->text_align = value;
  m_redraw = true;
  return true;
}

CKeloMatrixCtrl::align CKeloMatrixCtrl::get_text_align(int col) const {
  if (col == 0) return m_cornerAlign;
  if (col < 1 || static_cast<std::size_t>(col) > m_columns.size()) return left;
  return m_columns[static_cast<std::size_t>(col - 1)].text_align;
}

namespace {

class matrix_helper : public CInitColumnsHelper {
 public:
  matrix_helper(CKeloMatrixCtrl& m, int minWidth)
      : CInitColumnsHelper(m.ClientWidth(), m.GetDlgCtrlID(), minWidth), m_matrix(m) {}

 protected:
  // The column number advances for each record; past the last column the setters refuse, so the
  // extra records change nothing.
  void Insert(const std::vector<ColumnRecord>& records, int c) override {
    for (const ColumnRecord& r : records) {
      if (c <= m_matrix.GetColumnCount()) m_matrix.SetColumnTitle(c, r.title);
      m_matrix.set_width(c, r.width);
      const auto align = r.alignment == 1 ? CKeloMatrixCtrl::right
                         : r.alignment == 2 ? CKeloMatrixCtrl::center
                                            : CKeloMatrixCtrl::left;
      m_matrix.set_text_align(0, c, align, false);
      ++c;
    }
  }

 private:
  CKeloMatrixCtrl& m_matrix;
};

}  // namespace

bool InitMatrixColumns(resource_mgr& mgr, unsigned dialogId, CKeloMatrixCtrl& matrix, int columnCount, bool scrollBar,
                       int minWidth, int firstColumn) {
  matrix_helper helper(matrix, minWidth);
  return helper.Init(&mgr, dialogId, columnCount, scrollBar, firstColumn);
}

bool InitMatrixColumns(CKeloMatrixCtrl& matrix, const char16_t* definition, int columnCount, bool scrollBar,
                       int minWidth, int firstColumn) {
  matrix_helper helper(matrix, minWidth);
  // Only gives Init something to point at; a null definition is still passed on as null.
  const std::u16string text = definition ? definition : u"";
  return helper.Init(definition ? &text : nullptr, columnCount, scrollBar, firstColumn);
}

}  // namespace Kelo
