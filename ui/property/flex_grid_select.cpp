// The flex grid's selection: the selection list with its added blocks,
// selection shapes per mode, keyboard moves (arrows, paging, Home, End,
// Ctrl to the data edge, Shift to extend), stepping through the selection
// with Enter and Tab, keeping the focus cell in view and the auto-scroll
// timers of mouse selection and drag copy.
#include <algorithm>

#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/property/flex_grid_ctrl.h"

namespace Kelo {

using namespace kwin;

namespace {

constexpr UINT key_prior = 0x21, key_next = 0x22, key_f2 = 0x71;

}  // namespace

// ---- the selection list ---------------------------------------------------------------------

void CKeloFlexGridCtrl::clear_selection_list() {
  // Entry 0 is the current selection with the focus cell, and added blocks start at index 1. The
  // old list is kept for restore_last_selection_list, and entry 0 survives, so selection() stays
  // valid.
  m_saved = m_selections;
  m_selections.resize(1);
  m_selRows.clear();
  m_selCols.clear();
  m_cycle = 0;
  refresh_focus();
}

void CKeloFlexGridCtrl::append_selection_list(const KeloFlexGridRange& range) {
  const KeloFlexGridRange n = range.normalized();
  // Blocks are compared in normalized form, so the same cells dragged from the opposite corner
  // count as a duplicate and are not added again.
  for (std::size_t i = 1; i < m_selections.size(); ++i)
    if (m_selections[i].range.normalized() == n) return;
  const KeloFlexGridRange last = m_selections.back().range;
  // When the last added block is (2,2)-(3,3) and the new range is (2,2)-(5,3), the block is
  // replaced instead of a second one being added. The size test keeps entry 0 from being replaced
  // this way.
  if (m_selections.size() > 1 && n.contains(last.first()) && n.contains(last.second())) {
    m_selections.back().range = range;  // a growing drag
  } else {
    KeloFlexGridSelection s;
    s.range = range;
    m_selections.push_back(s);
  }
  // Adding to the sets is enough even after a replacement, because the new range contains the old
  // block.
  for (int r = n.r1; r <= n.r2; ++r) m_selRows.insert(r);
  for (int c = n.c1; c <= n.c2; ++c) m_selCols.insert(c);
  m_cycle = m_selections.size() - 1;
  refresh_focus();
}

// The sets do not record which block a row came from, so removing a block means building them
// anew: with blocks on rows 1 to 3 and 3 to 5, dropping the second must keep row 3.
void CKeloFlexGridCtrl::rebuild_sets() {
  m_selRows.clear();
  m_selCols.clear();
  for (std::size_t i = 1; i < m_selections.size(); ++i) {
    const KeloFlexGridRange n = m_selections[i].range.normalized();
    for (int r = n.r1; r <= n.r2; ++r) m_selRows.insert(r);
    for (int c = n.c1; c <= n.c2; ++c) m_selCols.insert(c);
  }
}

void CKeloFlexGridCtrl::pop_back_selection_list() {
  if (m_selections.size() > 1) m_selections.pop_back();
  rebuild_sets();
  // m_cycle is an index into the list and must stay below its size after the removal.
  if (m_cycle >= m_selections.size()) m_cycle = m_selections.size() - 1;
  refresh_focus();
}

void CKeloFlexGridCtrl::restore_last_selection_list() {
  if (!m_saved.empty()) m_selections = m_saved;
  m_cycle = 0;
  refresh_focus();
}

bool CKeloFlexGridCtrl::is_selection(const KeloFlexGridPos& pos) const {
  const KeloFlexGridRange cur = selection().range.normalized();
  // A current selection of one cell is just the focus and does not count as selected, whereas an
  // added block of one cell does.
  if (cur.cells() > 1 && cur.contains(pos)) return true;
  for (std::size_t i = 1; i < m_selections.size(); ++i)
    if (m_selections[i].range.normalized().contains(pos)) return true;
  return false;
}

bool CKeloFlexGridCtrl::use_selection_color(const KeloFlexGridPos& pos) const {
  // The focus cell is left out so that it stands out inside its block.
  return is_selection(pos) && !(pos == selection().pos);
}

bool CKeloFlexGridCtrl::is_selection_row(int row) const {
  // Entry 0 is tested directly because the sets hold the rows of added blocks only.
  return selection().range.normalized().contains_row(row) || m_selRows.count(row) > 0;
}

bool CKeloFlexGridCtrl::is_selection_col(int col) const {
  return selection().range.normalized().contains_col(col) || m_selCols.count(col) > 0;
}

// ---- shapes ---------------------------------------------------------------------------------------

KeloFlexGridRange CKeloFlexGridCtrl::update_range(KeloFlexGridRange range) const {
  // Grows the range so that merged blocks it touches are taken in whole: rows 1 to 2 of column 1,
  // touching a merged block on rows 2 to 4 and columns 1 to 2, become rows 1 to 4 and columns 1 to
  // 2.
  range.normalize();
  KeloFlexGridRange grown = range;
  for (int r = range.r1; r <= range.r2; ++r)
    for (int c = range.c1; c <= range.c2; ++c) {
      if (!check_position({r, c})) continue;
      const auto& cell = cells()->at(r, c);
      if (!cell || !cell->is_union()) continue;
      const KeloFlexGridRange b = cell->union_info()->range;
      grown.r1 = std::min(grown.r1, b.r1);
      grown.c1 = std::min(grown.c1, b.c1);
      grown.r2 = std::max(grown.r2, b.r2);
      grown.c2 = std::max(grown.c2, b.c2);
    }
  return grown;
}

// Derives the range from the mode, so sel.pos must be set before the call. Modes 2 and 3 take the
// whole row and mode 5 the whole column, both ignoring the range passed in; modes not listed leave
// sel.range as it was.
void CKeloFlexGridCtrl::update_selection(KeloFlexGridSelection& sel, const KeloFlexGridRange& range) const {
  switch (get_config().selection_mode) {
    case 0:
    case 1:
      // A range of one cell is replaced by the merged block at sel.pos, or by sel.pos alone.
      if (range.cells() > 1) {
        sel.range = update_range(range);
      } else if (check_position(sel.pos) && cells()->at(sel.pos.row, sel.pos.col) &&
                 cells()->at(sel.pos.row, sel.pos.col)->is_union()) {
        sel.range = cells()->at(sel.pos.row, sel.pos.col)->union_info()->range;
      } else {
        sel.range = KeloFlexGridRange(sel.pos);
      }
      break;
    case 2:
    // In a grid of 5 columns, row 2 gives (2,0)-(2,4). The max keeps the last column from becoming
    // -1 when there are none.
    case 3: sel.range = {sel.pos.row, 0, sel.pos.row, std::max(col_size() - 1, 0)}; break;
    case 5: sel.range = {0, sel.pos.col, std::max(row_size() - 1, 0), sel.pos.col}; break;
    default: break;
  }
}

// Moves the focus and replaces entry 0 only; added blocks stay, which lets step_inside walk
// through them. Returns false if an open edit cannot end or the change is refused.
bool CKeloFlexGridCtrl::set_selection(const KeloFlexGridPos& pos) {
  if (!end_edit(false, false)) return false;
  KeloFlexGridSelection next = selection();
  next.pos = pos;
  update_selection(next, KeloFlexGridRange(pos));
  const KeloFlexGridSelection old = selection();
  // A nonzero answer to KFGN_SELCHANGING refuses the change, so nothing may be stored before this
  // point.
  if (notify(KFGN_SELCHANGING, old, next)) return false;
  m_selections.front() = next;
  ensurevisible(pos);
  notify(KFGN_SELCHANGED, old, next);
  return true;
}

// ---- keys -----------------------------------------------------------------------------------------

int CKeloFlexGridCtrl::data_edge(int f, int step, bool rows) const {
  // Returns a signed distance from f to the data edge along the focus row or column, not a
  // position.
  const int n = rows ? row_size() : col_size();
  const KeloFlexGridPos focus = selection().pos;
  const auto empty = [&](int i) { return rows ? get_is_empty(i, focus.col) : get_is_empty(focus.row, i); };
  if (step > 0) {
    // There is no second cell ahead to compare with, so the step is 1. From the last cell this
    // points one past the end, and the caller clamps it.
    if (f >= n - 2) return 1;
    // The neighbour, not the focus cell itself, decides whether a run of filled or of empty cells
    // is crossed.
    const bool e = empty(f + 1);
    int c = f + 2;
    bool stopped = false;
    for (; c <= n - 1; ++c)
      if (empty(c) != e) {
        stopped = true;
        break;
      }
    // From 0 with 1 to 3 filled and 4 empty, the run stops at 4 and the target is 3, the last
    // filled cell. With 1 to 3 empty and 4 filled, the target is 4 itself. An unbroken run goes to
    // the last cell.
    int target = stopped ? (e ? c : c - 1) : n - 1;
    return target - f;
  }
  if (f < 2) return -1;
  const bool e = empty(f - 1);
  int c = f - 2;
  bool stopped = false;
  for (; c >= 0; --c)
    if (empty(c) != e) {
      stopped = true;
      break;
    }
  // The mirror case: from 6 with 5 and 4 filled and 3 empty, the target is 4 and the result is -2.
  const int target = stopped ? (e ? c : c + 1) : 0;
  return target - f;
}

// Turns a key into steps without moving anything, so the editor can ask first and end its edit
// before move_current runs. False means the key is not a move.
bool CKeloFlexGridCtrl::move_data_from_key(std::uint64_t key, move_data& out) const {
  const bool shift = IsKeyDown(VK_SHIFT), ctrl = IsKeyDown(VK_CONTROL);
  const KeloFlexGridPos f = selection().pos;
  const int rows = row_size(), cols = col_size();
  out = {};
  switch (key) {
    case VK_TAB:
      if (ctrl) return false;
      // In a grid of one column Tab would have nowhere to go sideways, so it moves by rows.
      if (cols > 1) out.col_step = shift ? -1 : 1;
      else out.row_step = shift ? -1 : 1;
      // For Tab and Enter, Shift means backwards. The plain flag stops move_current from reading
      // it as extending the selection.
      out.plain = true;
      return true;
    case VK_RETURN:
      if (ctrl) return false;
      out.row_step = shift ? -1 : 1;
      out.plain = true;
      return true;
    case key_prior:
    case key_next:
      if (ctrl) return false;
      out.row_step = key == key_prior ? -m_visibleRows : m_visibleRows;
      out.page = true;
      return true;
    case VK_END:
      out.col_step = cols - 1 - f.col;
      // This step overshoots on purpose of the clamp: for an unmerged cell at row 40 of 100, row
      // 140 is cut back to 99.
      if (ctrl) out.row_step = rows;
      return true;
    case VK_HOME:
      out.col_step = -f.col;
      if (ctrl) out.row_step = -rows;
      return true;
    case VK_LEFT: out.col_step = ctrl ? data_edge(f.col, -1, false) : -1; return true;
    case VK_RIGHT: out.col_step = ctrl ? data_edge(f.col, 1, false) : 1; return true;
    case VK_UP: out.row_step = ctrl ? data_edge(f.row, -1, true) : -1; return true;
    case VK_DOWN: out.row_step = ctrl ? data_edge(f.row, 1, true) : 1; return true;
    default: return false;
  }
}

// Finds the next cell for Enter or Tab within the selection and changes nothing itself; the caller
// stores out.cycle once the move has succeeded. False for a lone cell leaves the key to the
// ordinary move.
bool CKeloFlexGridCtrl::step_inside(bool enter, bool back, move_data& out) const {
  const bool added = m_selections.size() > 1;
  if (!added && selection().range.cells() <= 1) return false;
  const std::size_t n = m_selections.size();
  const std::size_t at = std::min(m_cycle, n - 1);
  const KeloFlexGridRange b = m_selections[at].range.normalized();
  std::size_t next = at, prev = at;
  if (added) {
    // Among the added blocks only (1 .. n - 1), wrapping around.
    const std::size_t base = at == 0 ? 1 : at;
    // With n = 4 the added blocks are 1 to 3: forward from 3 leads to 1, and backward from 1 leads
    // to 3. From entry 0, forward starts at 1 and backward at 3.
    next = at == 0 ? 1 : (base + 1 < n ? base + 1 : 1);
    prev = at == 0 ? n - 1 : (base > 1 ? base - 1 : n - 1);
  }
  const KeloFlexGridPos p = selection().pos;
  out = {};
  out.inside = true;
  out.cycle = at;
  // A focus outside the block enters it at the first corner, or at the last one when going back.
  if (!b.contains(p)) {
    out.target = back ? b.second() : b.first();
    return true;
  }
  if (!back) {
    // In a block of rows 1 to 2 and columns 3 to 4, Enter visits (1,3), (2,3), (1,4), (2,4), while
    // Tab visits (1,3), (1,4), (2,3), (2,4).
    if (enter ? p.row < b.r2 : p.col < b.c2) {
      out.target = enter ? KeloFlexGridPos{p.row + 1, p.col} : KeloFlexGridPos{p.row, p.col + 1};
    } else if (enter ? p.col < b.c2 : p.row < b.r2) {
      out.target = enter ? KeloFlexGridPos{b.r1, p.col + 1} : KeloFlexGridPos{p.row + 1, b.c1};
    } else {
      // The block is used up, so the next one begins. Without added blocks next equals at, and the
      // walk returns to the same block's first cell.
      out.cycle = next;
      out.target = m_selections[next].range.normalized().first();
    }
  } else {
    // Going back walks the same orders in reverse and enters the previous block at its last
    // corner.
    if (enter ? p.row > b.r1 : p.col > b.c1) {
      out.target = enter ? KeloFlexGridPos{p.row - 1, p.col} : KeloFlexGridPos{p.row, p.col - 1};
    } else if (enter ? p.col > b.c1 : p.row > b.r1) {
      out.target = enter ? KeloFlexGridPos{b.r2, p.col - 1} : KeloFlexGridPos{p.row - 1, b.c2};
    } else {
      out.cycle = prev;
      out.target = m_selections[prev].range.normalized().second();
    }
  }
  return true;
}

// Tries stepping inside the selection first, then moves, Delete and F2, and offers what is left to
// the overload with the handled flag.
bool CKeloFlexGridCtrl::on_keydown(std::uint64_t key, std::int64_t keyData) {
  const bool shift = IsKeyDown(VK_SHIFT), ctrl = IsKeyDown(VK_CONTROL);
  move_data m;
  if ((key == VK_RETURN || key == VK_TAB) && !ctrl && step_inside(key == VK_RETURN, shift, m)) {
    if (set_selection(m.target)) {
      m_cycle = m.cycle;
      ensurevisible(m.target);
    }
    // The key is used up even when the change is refused; otherwise it would go on to move_current
    // and clear the added blocks.
    return true;
  }
  if (move_data_from_key(key, m)) {
    move_current(m.row_step, m.col_step, m.page, m.plain);
    return true;
  }
  const KeloFlexGridPos f = selection().pos;
  if (key == VK_DELETE) {
    delete_cell(f.row, f.col);
    return true;
  }
  if (key == key_f2) {
    start_edit(f.row, f.col, true, nullptr, false);
    return true;
  }
  bool handled = false;
  on_keydown(key, keyData, handled);
  return handled;
}

// ---- moving ------------------------------------------------------------------------------------------

KeloFlexGridPos CKeloFlexGridCtrl::move_offset(const KeloFlexGridPos& from, int rs, int cs, bool page) {
  const int rows = row_size(), cols = col_size();
  // The inner max keeps the upper bound at 0 for an empty grid, since std::clamp requires bounds
  // that do not cross.
  const auto clamp_row = [&](int r) { return std::clamp(r, 0, std::max(rows - 1, 0)); };
  const auto clamp_col = [&](int c) { return std::clamp(c, 0, std::max(cols - 1, 0)); };
  if (page) {
    const int top = clamp_row(m_top + rs);
    // Paging keeps the focus at the same distance from the top row: with m_top 20, focus 23 and a
    // step of 10, the top becomes 30 and the focus 33.
    KeloFlexGridPos to{clamp_row(top + (from.row - m_top)), from.col};
    if (top != m_top) scroll_row(top);
    return to;
  }
  if (check_position(from)) {
    const auto& cell = cells()->at(from.row, from.col);
    if (cell && cell->is_union()) {
      // A move leaves a merged block from its edge, not from the focus cell: in a block of rows 2
      // to 4, Down from row 2 goes to row 5.
      const KeloFlexGridRange b = cell->union_info()->range;
      KeloFlexGridPos to = from;
      if (rs > 0) to.row = b.r2 + 1;
      else if (rs < 0) to.row = b.r1 - 1;
      if (cs > 0) to.col = b.c2 + 1;
      else if (cs < 0) to.col = b.c1 - 1;
      return {clamp_row(to.row), clamp_col(to.col)};
    }
  }
  // The sum is formed in long long and cut to -1..rows before narrowing, so a large step cannot
  // overflow int.
  return {clamp_row(int(std::clamp<long long>((long long)from.row + rs, -1, rows))),
          clamp_col(int(std::clamp<long long>((long long)from.col + cs, -1, cols)))};
}

bool CKeloFlexGridCtrl::move_current(int rs, int cs, bool page, bool plain) {
  if (!end_edit(false, false)) return false;
  // Copied before the list is cleared, to serve as the starting point and as the old state in both
  // notifications.
  const KeloFlexGridSelection old = selection();
  clear_selection_list();
  const int rows = row_size(), cols = col_size();
  if (rows <= 0 || cols <= 0) return false;
  KeloFlexGridSelection next = old;
  // The cell to scroll to: the new focus after a plain move, but the moved edge when Shift extends
  // the selection.
  KeloFlexGridPos shown = old.pos;
  const int mode = get_config().selection_mode;
  const bool shift = IsKeyDown(VK_SHIFT);
  switch (mode) {
    case 0:
      if (plain || !shift) {
        next.pos = move_offset(old.pos, rs, cs, page);
        update_selection(next, KeloFlexGridRange(next.pos));
        shown = next.pos;
      } else {
        // With Shift the focus stays and one edge moves. For rows 3 to 6, Down grows the block to
        // row 7 if the focus is on row 3, but shrinks it to start at row 4 if the focus is on row
        // 6.
        KeloFlexGridRange b = old.range.normalized();
        const KeloFlexGridPos f = old.pos;
        // Moves one edge; a shrinking edge that would cut a merged block
        // jumps past it.
        const auto cuts_row = [&](int row, int& beyond, bool down) {
          for (int c = b.c1; c <= b.c2; ++c) {
            if (!check_position({row, c})) continue;
            const auto& cell = cells()->at(row, c);
            if (!cell || !cell->is_union()) continue;
            const KeloFlexGridRange u = cell->union_info()->range;
            // Moving down, a merged block is cut if it begins above the new top edge. With one on
            // rows 3 to 5 and the edge going from 3 to 4, the edge jumps on to 6.
            if (down ? u.r1 < row : u.r2 > row) {
              beyond = down ? u.r2 + 1 : u.r1 - 1;
              return true;
            }
          }
          return false;
        };
        const auto cuts_col = [&](int col, int& beyond, bool right) {
          for (int r = b.r1; r <= b.r2; ++r) {
            if (!check_position({r, col})) continue;
            const auto& cell = cells()->at(r, col);
            if (!cell || !cell->is_union()) continue;
            const KeloFlexGridRange u = cell->union_info()->range;
            if (right ? u.c1 < col : u.c2 > col) {
              beyond = right ? u.c2 + 1 : u.c1 - 1;
              return true;
            }
          }
          return false;
        };
        if (rs > 0) {
          if (b.r1 < f.row) {
            // A shrinking edge stops at the focus row, so the focus cell never drops out of the
            // block.
            b.r1 = std::min(b.r1 + rs, f.row);
            int beyond;
            if (cuts_row(b.r1, beyond, true)) b.r1 = std::min(beyond, f.row);
            shown.row = b.r1;
          } else {
            b.r2 = std::min(b.r2 + rs, rows - 1);
            shown.row = b.r2;
          }
        } else if (rs < 0) {
          if (b.r2 > f.row) {
            b.r2 = std::max(b.r2 + rs, f.row);
            int beyond;
            if (cuts_row(b.r2, beyond, false)) b.r2 = std::max(beyond, f.row);
            shown.row = b.r2;
          } else {
            b.r1 = std::max(b.r1 + rs, 0);
            shown.row = b.r1;
          }
        }
        // Columns follow the same scheme, using the row bounds already updated above.
        if (cs > 0) {
          if (b.c1 < f.col) {
            b.c1 = std::min(b.c1 + cs, f.col);
            int beyond;
            if (cuts_col(b.c1, beyond, true)) b.c1 = std::min(beyond, f.col);
            shown.col = b.c1;
          } else {
            b.c2 = std::min(b.c2 + cs, cols - 1);
            shown.col = b.c2;
          }
        } else if (cs < 0) {
          if (b.c2 > f.col) {
            b.c2 = std::max(b.c2 + cs, f.col);
            int beyond;
            if (cuts_col(b.c2, beyond, false)) b.c2 = std::max(beyond, f.col);
            shown.col = b.c2;
          } else {
            b.c1 = std::max(b.c1 + cs, 0);
            shown.col = b.c1;
          }
        }
        // A growing edge may cover part of a merged block, so update_range takes such blocks in
        // whole.
        update_selection(next, update_range(b));
        if (next.range.cells() == 1) update_selection(next, next.range);
      }
      break;
    case 1:
      next.pos = move_offset(old.pos, rs, cs, page);
      update_selection(next, KeloFlexGridRange(next.pos));
      shown = next.pos;
      break;
    case 2:
    case 5:
      // Row and column modes clamp the plain sum; merged blocks do not lengthen the step here.
      next.pos = {std::clamp(old.pos.row + rs, 0, rows - 1), std::clamp(old.pos.col + cs, 0, cols - 1)};
      update_selection(next, KeloFlexGridRange(next.pos));
      shown = next.pos;
      break;
    default: return false;
  }
  // At the grid's border the clamped position equals the old one, and no notifications are sent.
  if (next == old) return false;
  if (notify(KFGN_SELCHANGING, old, next)) return false;
  m_selections.front() = next;
  ensurevisible(shown);
  notify(KFGN_SELCHANGED, old, next);
  // move_offset may already have scrolled, in which case ensurevisible finds nothing to move and
  // does not ask for a redraw itself.
  if (page) request_redraw();
  refresh_focus();
  return true;
}

// ---- keeping the focus in view ------------------------------------------------------------------------

void CKeloFlexGridCtrl::ensurevisible(const KeloFlexGridPos& pos) {
  if (!check_position(pos)) return;
  // The visible counts and fixed sizes used below come from the layout, so a stale one is renewed
  // first.
  if (m_stale) layout();
  const SIZE cl = client();
  const bool virt = get_config().virtual_mode;
  int top = m_top, left = m_left;
  // Fixed rows stay in view without scrolling, so a position among them leaves the top row alone.
  if (!(m_fixedRow > 0 && pos.row < m_fixedRow)) {
    if (pos.row < top) {
      top = pos.row;
    } else if (pos.row > top + m_visibleRows) {
      if (virt) {
        // Virtual mode takes the height of row 0 for every row, with 18 in place of a zero
        // divisor. With 200 pixels below the fixed rows and a height of 20, row 50 gives top 41.
        const int h0 = row_px(0) > 0 ? row_px(0) : 18;
        top = std::max(0, pos.row - (cl.cy - m_fixedHeight) / h0 + 1);
      } else {
        // Adds up the heights down to the target, then drops rows from the top until it fits. With
        // a height of 100, 20 of it fixed, and rows of 20, going from top 0 to row 6 starts at 160
        // and ends at top 3.
        long long bottom = m_fixedHeight;
        for (int r = top; r <= pos.row; ++r) bottom += row_px(r);
        while (bottom > cl.cy && top < pos.row) bottom -= row_px(top++);
      }
    }
  }
  if (!(m_fixedCol > 0 && pos.col < m_fixedCol)) {
    if (pos.col < left) {
      left = pos.col;
    } else if (pos.col >= left + m_visibleCols) {
      long long right = m_fixedWidth;
      for (int c = left; c <= pos.col; ++c) right += col_px(c);
      while (right > cl.cx && left < pos.col) right -= col_px(left++);
      if (right > cl.cx) left = pos.col;
    }
  }
  const auto& cell = cells()->at(pos.row, pos.col);
  if (cell && cell->is_union()) {
    const KeloFlexGridRange b = cell->union_info()->range;
    // Scrolls further to bring in the rest of a merged block: with 10 visible rows, top 0 and a
    // block on rows 8 to 12, top becomes 3. The max prevents scrolling back up.
    if (b.r1 < top && b.r1 >= m_fixedRow) top = b.r1;
    else if (b.r2 >= top + m_visibleRows && m_visibleRows > 0) top = std::max(top, b.r2 - m_visibleRows + 1);
    if (b.c1 < left && b.c1 >= m_fixedCol) left = b.c1;
    else if (b.c2 >= left + m_visibleCols && m_visibleCols > 0) left = std::max(left, b.c2 - m_visibleCols + 1);
  }
  const bool moved = top != m_top || left != m_left;
  if (top != m_top) scroll_row(top);
  if (left != m_left) scroll_col(left);
  // Without a scroll only the focus needs refreshing.
  if (moved) request_redraw(true);
  else refresh_focus();
}

// ---- auto-scroll timers ------------------------------------------------------------------------------------

int CKeloFlexGridCtrl::row_from_y(int y) const {
  const int rows = row_size();
  if (get_config().virtual_mode) {
    // The fallback height avoids a division by zero when there are no rows or row 0 has no height.
    const int h0 = rows > 0 && row_px(0) > 0 ? row_px(0) : 14;
    return m_top + (y - m_fixedHeight) / h0;
  }
  // The walk starts at the first scrolled row, and a y above the scrolled area gives that row too.
  // A y below the last row gives the last row.
  int at = m_fixedHeight, r = std::max(m_top, std::min(m_fixedRow, rows));
  if (y < at) return r;
  for (; r < rows; ++r) {
    at += row_px(r);
    if (y < at) return r;
  }
  return rows - 1;
}

int CKeloFlexGridCtrl::col_from_x(int x) const {
  const int cols = col_size();
  int at = m_fixedWidth, c = std::max(m_left, std::min(m_fixedCol, cols));
  // With a fixed width of 30 and columns 50 and 60 wide, x = 85 lies past the first column's end
  // at 80 and before 140, so the second one is returned.
  if (x < at) return c;
  for (; c < cols; ++c) {
    at += col_px(c);
    if (x < at) return c;
  }
  return cols - 1;
}

bool CKeloFlexGridCtrl::on_timer(std::uint64_t id) {
  if (id == select_timer && m_mouseMode == 2) {
    const POINT p = get_cursor_pos();
    const bool left = p.x < m_fixedWidth, right = p.x >= m_right;
    const bool above = p.y < m_fixedHeight, below = p.y >= m_bottom;
    // Inside the cell area there is nothing to scroll, but the timer still counts as handled.
    if (!left && !right && !above && !below) return true;
    KeloFlexGridPos sc = m_current;
    // When the pointer is outside on one axis only, the other axis follows it: below the grid over
    // column 5, (9,3) becomes (10,5). Past a corner, both axes move by one.
    if ((left || right) && !above && !below) sc.row = row_from_y(p.y);
    if ((above || below) && !left && !right) sc.col = col_from_x(p.x);
    sc.row += above ? -1 : below ? 1 : 0;
    sc.col += left ? -1 : right ? 1 : 0;
    // Clamped after stepping, so the selection stops at the grid's border however long the timer
    // runs.
    sc = m_container->clamp(sc);
    m_current = sc;
    // Only the far corner moves and r1 and c1 stay as the anchor. The range may therefore run
    // backwards, which is why readers normalize it first.
    m_selections.front().range.r2 = sc.row;
    m_selections.front().range.c2 = sc.col;
    ensurevisible(sc);
    return true;
  }
  if (id == drag_timer && m_mouseMode == 4) {
    const POINT p = get_cursor_pos();
    // Drag copy scrolls up and down only; a pointer beyond the left or right side has no effect
    // here.
    if (p.y < m_fixedHeight) --m_current.row;
    else if (p.y >= m_bottom) ++m_current.row;
    else return true;
    m_current = m_container->clamp(m_current);
    ensurevisible(m_current);
    return true;
  }
  return false;
}

}  // namespace Kelo
