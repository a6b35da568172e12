/*
 * Plays recorded cell texts and positions back into the matrix control. Playing a record first
 * adds a new one to the session and then changes the control. Records hold a reference to the
 * control, so it must outlive them.
 */
#include "ui/property/matrix_undo.h"

#include "ui/property/matrix_ctrl.h"

namespace Kelo {

namespace {

std::u16string text_of(const CKeloMatrixCtrl& ctrl, int row, int col) {
  const char16_t* t = ctrl.get_text(row, col);
  return t ? std::u16string(t) : std::u16string();
}

}  // namespace

CKeloMatrixCellUndoInfoImpl::CKeloMatrixCellUndoInfoImpl(CKeloMatrixCtrl& ctrl, int row, int col, bool select)
    : CKeloMatrixCellUndoInfoImpl(ctrl, row, col, text_of(ctrl, row, col), select) {}

CKeloMatrixCellUndoInfoImpl::CKeloMatrixCellUndoInfoImpl(CKeloMatrixCtrl& ctrl, int row, int col,
                                                         const std::u16string& text, bool select)
    : m_ctrl(ctrl), m_row(row), m_col(col), m_text(text), m_select(select) {}

CKeloMatrixCellUndoInfoImpl::~CKeloMatrixCellUndoInfoImpl() = default;

void CKeloMatrixCellUndoInfoImpl::operator()(CKeloUndoSession& session) {
  // Must come before set_text: the constructor reads the cell's present text, and after the change
  // it would store the restored text instead.
  session.add(new CKeloMatrixCellUndoInfoImpl(m_ctrl, m_row, m_col, m_select));
  // A refused text skips the move and the notification.
  if (!m_ctrl.set_text(m_row, m_col, m_text.c_str())) return;
  if (m_select) m_ctrl.set_pos(m_row, m_col);
  m_ctrl.on_after_undo(m_row, m_col);
}

CKeloMatrixPositionUndoInfoImpl::CKeloMatrixPositionUndoInfoImpl(CKeloMatrixCtrl& ctrl, int row, int col)
    : m_ctrl(ctrl), m_row(row), m_col(col) {}

CKeloMatrixPositionUndoInfoImpl::~CKeloMatrixPositionUndoInfoImpl() = default;

void CKeloMatrixPositionUndoInfoImpl::operator()(CKeloUndoSession& session) {
  session.add(new CKeloMatrixPositionUndoInfoImpl(m_ctrl, m_row, m_col));
  m_ctrl.set_pos(m_row, m_col);
}

}  // namespace Kelo
