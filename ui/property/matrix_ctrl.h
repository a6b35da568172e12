#pragma once
// Kelo::CKeloMatrixCtrl: so far the column model that column definitions set
// up: column titles (column 0 is the row-header column), widths and text
// alignment, and the flag that asks for a redraw. The grid window itself
// comes with the property grid.
#include <string>
#include <vector>

#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloMatrixCtrl {
 public:
  enum align { left = 2, center = 3, right = 4 };

  struct column_info {
    std::u16string title;
    int width = 64;
    align text_align = left;
  };

  explicit CKeloMatrixCtrl(int columnCount = 0, int clientWidth = 0, int controlId = 0);

  int GetColumnCount() const { return m_columnCount; }
  int ClientWidth() const { return m_clientWidth; }
  void SetClientWidth(int width) { m_clientWidth = width; }
  // The control id the matrix has in its dialog.
  int GetDlgCtrlID() const { return m_controlId; }

  // Column c from 1 (records made on demand); null beyond the column count.
  column_info* GetColumnInfo(int col);
  const std::u16string& RowHeaderTitle() const { return m_rowHeader.title; }
  // Column 0 titles the row-header column.
  bool SetColumnTitle(int col, const std::u16string& title);

  // Column 0 is the row-header column; false for a negative column or one
  // beyond the count.
  bool set_width(int col, int width);
  int get_width(int col) const;
  // Row 0: the column's alignment (every cell follows unless keepCells);
  // column 0: the corner. False for other indices.
  bool set_text_align(int row, int col, align value, bool keepCells);
  align get_text_align(int col) const;

  bool NeedsRedraw() const { return m_redraw; }
  void ClearRedraw() { m_redraw = false; }

 private:
  int m_columnCount;
  int m_clientWidth;
  int m_controlId;
  column_info m_rowHeader;
  std::vector<column_info> m_columns;  // index c - 1
  align m_cornerAlign = left;
  bool m_redraw = false;
};

}  // namespace Kelo
