#pragma once
// Undo records of the matrix control that owners put on an undo session:
// one restores a cell's text, the other the current cell. Each adds its
// own inverse to the session it is played into.
#include <string>

#include "ui/controls/undo_manager.h"
#include "ui/keloview_export.h"

namespace Kelo {

class CKeloMatrixCtrl;

class KELOVIEW_API CKeloMatrixCellUndoInfoImpl : public CKeloUndoInfoBaseImpl {
 public:
  // Holds the cell's present text.
  CKeloMatrixCellUndoInfoImpl(CKeloMatrixCtrl& ctrl, int row, int col, bool select);
  CKeloMatrixCellUndoInfoImpl(CKeloMatrixCtrl& ctrl, int row, int col, const std::u16string& text, bool select);
  ~CKeloMatrixCellUndoInfoImpl() override;
  void operator()(CKeloUndoSession& session) override;
  const std::u16string& text() const { return m_text; }

 private:
  CKeloMatrixCtrl& m_ctrl;
  int m_row;
  int m_col;
  std::u16string m_text;
  bool m_select;
};

class KELOVIEW_API CKeloMatrixPositionUndoInfoImpl : public CKeloUndoInfoBaseImpl {
 public:
  CKeloMatrixPositionUndoInfoImpl(CKeloMatrixCtrl& ctrl, int row, int col);
  ~CKeloMatrixPositionUndoInfoImpl() override;
  void operator()(CKeloUndoSession& session) override;

 private:
  CKeloMatrixCtrl& m_ctrl;
  int m_row;
  int m_col;
};

}  // namespace Kelo
