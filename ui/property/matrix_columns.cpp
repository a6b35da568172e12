// Column set-up of a matrix from the XML column definitions of dialogs.
#include "ui/controls/column_defs.h"
#include "ui/property/matrix_ctrl.h"

namespace Kelo {

namespace {

// Links the shared column set-up to the matrix: the base class is given the control's width and
// id, and Insert puts the resulting records into the column headers.
class matrix_helper : public CInitColumnsHelper {
 public:
  matrix_helper(CKeloMatrixCtrl& m, int minWidth)
      : CInitColumnsHelper(m.client_width(), m.GetDlgCtrlID(), minWidth), m_matrix(m) {}

 protected:
  void Insert(const std::vector<ColumnRecord>& records, int c) override {
    for (const ColumnRecord& r : records) {
      // Surplus records are dropped: five records from column 1 in a matrix of three columns set
      // only the first three.
      if (c > m_matrix.get_col_max()) break;
      m_matrix.set_text(0, c, r.title);
      m_matrix.set_width(c, r.width);
      const auto align = r.alignment == 1   ? CKeloMatrixCtrl::align_right
                         : r.alignment == 2 ? CKeloMatrixCtrl::align_center
                                            : CKeloMatrixCtrl::align_left;
      // Only the header text: the cells keep their own alignment.
      if (c > 0) m_matrix.column_info(c, matrix_header::col_default()).header_align = align;
      ++c;
    }
    // One refresh after the whole run rather than one per column.
    m_matrix.refresh();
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

// A null definition is handed on as a null pointer, not as an empty string, so Init can tell the
// two apart. The local text has to live until Init returns.
bool InitMatrixColumns(CKeloMatrixCtrl& matrix, const char16_t* definition, int columnCount, bool scrollBar,
                       int minWidth, int firstColumn) {
  matrix_helper helper(matrix, minWidth);
  const std::u16string text = definition ? definition : u"";
  return helper.Init(definition ? &text : nullptr, columnCount, scrollBar, firstColumn);
}

}  // namespace Kelo
