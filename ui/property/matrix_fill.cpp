// The fill drag: the current cell's text copied over a block of cells by
// dragging its fill handle, with auto-scrolling past the edges.
#include <algorithm>

#include "platform/ui/timer.h"
#include "platform/ui/window_ops.h"
#include "ui/property/matrix_impl.h"

namespace Kelo {

using namespace kwin;

// A missing or read-only cell, or a control that is not editable, refuses the drag. Both ends
// start on the source cell, so a release without movement leaves drag_apply nothing to do. The
// mouse is captured because drag_hittest treats a lost capture as the end of the drag.
bool CKeloMatrixCtrl::drag_start(int row, int col) {
  const matrix_cell* c = cell(row, col);
  if (!c || c->readonly || !is_editable()) return false;
  m_dragSrcRow = m_dragDstRow = row;
  m_dragSrcCol = m_dragDstCol = col;
  m_dragging = true;
  m_scrollSteps = 0;
  if (GetSafeHwnd()) SetCapture(GetSafeHwnd());
  on_drag_move(m_dragSrcRow, m_dragSrcCol, m_dragDstRow, m_dragDstCol);
  repaint();
  return true;
}

bool CKeloMatrixCtrl::drag_hittest(POINT point, matrix_hittest_info& hit) {
  if (!m_dragging) return false;
  if (GetSafeHwnd() && GetCapture() != GetSafeHwnd()) {
    drag_cancel();
    return false;
  }
  return hittest_drag_target(point, hit);
}

bool CKeloMatrixCtrl::drag_move(int, POINT point) {
  // While the scroll timer runs, mouse moves are ignored, so auto-scrolling keeps the timer's pace
  // however fast the mouse moves. The WM_TIMER handler clears the flag and calls back here.
  if (m_timerPending) return false;
  const int oldSteps = m_scrollSteps;
  m_scrollSteps = 0;
  matrix_hittest_info hit;
  if (!drag_hittest(point, hit)) return false;
  const bool rowChanged = (m_dragMode & drag_rows) && hit.row != m_dragDstRow;
  const bool colChanged = (m_dragMode & drag_cols) && hit.col != m_dragDstCol;
  if (!rowChanged && !colChanged) return true;
  m_dragDstRow = hit.row;
  m_dragDstCol = hit.col;
  if (ensurevisible(m_dragDstRow, m_dragDstCol)) {
    // Each scroll in a row shortens the wait: 300 ms for the first, 280 for the second, down to 60
    // once twelve steps have gone before. A move that scrolls nothing leaves the count at 0, so
    // the next scroll starts slowly again.
    const int n = std::min(oldSteps, 12);
    m_dragInterval = 300 - 20 * n;
    if (GetSafeHwnd()) SetTimer(GetSafeHwnd(), scroll_timer, static_cast<UINT>(m_dragInterval));
    m_timerPending = true;
    m_scrollSteps = n + 1;
  }
  repaint();
  on_drag_move(m_dragSrcRow, m_dragSrcCol, m_dragDstRow, m_dragDstCol);
  return true;
}

bool CKeloMatrixCtrl::drag_cancel() {
  if (!m_dragging) return false;
  // Cleared before ReleaseCapture, because the WM_CAPTURECHANGED handler calls drag_cancel again
  // while this flag is set.
  m_dragging = false;
  const HWND self = GetSafeHwnd();
  if (self && GetCapture() == self) ReleaseCapture();
  if (self) KillTimer(self, scroll_timer);
  m_timerPending = false;
  m_scrollSteps = 0;
  set_cursor_for_point();
  repaint();
  on_drag_end(m_impl->cur_row, m_impl->cur_col);
  return true;
}

bool CKeloMatrixCtrl::drag_end(int, POINT point) {
  matrix_hittest_info hit;
  if (!drag_hittest(point, hit)) return false;
  // The hit test must come first, since it needs m_dragging. The cancel then does the teardown but
  // keeps the source and target cells, which drag_apply reads.
  drag_cancel();
  if (m_dragMode & drag_rows) m_dragDstRow = hit.row;
  if (m_dragMode & drag_cols) m_dragDstCol = hit.col;
  drag_apply();
  return true;
}

void CKeloMatrixCtrl::drag_apply() {
  if (!is_editable() || !is_cell(m_dragSrcRow, m_dragSrcCol)) return;
  if (m_dragSrcRow == m_dragDstRow && m_dragSrcCol == m_dragDstCol) return;
  // A hook that returns true has done the fill itself, so the built-in copy and its before and
  // after hooks are skipped.
  if (!on_drag_apply(m_dragSrcRow, m_dragSrcCol, m_dragDstRow, m_dragDstCol)) {
    on_before_drag_apply();
    const std::u16string s = cell(m_dragSrcRow, m_dragSrcCol)->text;
    const int r0 = std::min(m_dragSrcRow, m_dragDstRow), r1 = std::max(m_dragSrcRow, m_dragDstRow);
    const int c0 = std::min(m_dragSrcCol, m_dragDstCol), c1 = std::max(m_dragSrcCol, m_dragDstCol);
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) {
        if (r == m_dragSrcRow && c == m_dragSrcCol) continue;
        matrix_cell* target = cell(r, c);
        if (!target || target->readonly || target->text == s) continue;
        std::u16string out1, out2;
        on_before_edit(r, c, target->text.c_str(), out1);
        on_after_edit(r, c, s.c_str(), out2);
        // The cell is looked up again because the hooks ran in between. Only out2 is stored, so
        // on_after_edit decides the final text; out1 is dropped.
        if ((target = cell(r, c))) target->text = out2;
      }
    on_after_drag_apply();
  }
  repaint();
}

}  // namespace Kelo
