// In-place editing of the flex grid: the edit window over a cell, ending it
// under the change protocol (validate every cell of every block, then apply
// to all of them and report once), Delete, drag copy, and the editor's keys.
#include <wx/app.h>
#include <wx/window.h>

#include <algorithm>

#include "platform/ui/dc.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/edit_ctrl.h"
#include "ui/property/flex_grid_ctrl.h"
#include "ui/property/property_editors.h"

namespace Kelo {

using namespace kwin;

namespace {

constexpr UINT edit_key_f2 = 0x71;

// The editor hands its keys to the grid first and tells it when the focus
// leaves.
class flex_grid_editor : public CKeloEditCtrl {
 public:
  explicit flex_grid_editor(CKeloFlexGridCtrl& grid) : CKeloEditCtrl(0u), m_grid(&grid) {}
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      // These flags make a dialog leave arrows, Tab and Enter to the editor, so that they arrive
      // as WM_KEYDOWN and reach PreTranslateKey.
      case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
      case WM_KEYDOWN:
        if (m_grid->PreTranslateKey(wParam)) return 1;  // this object may be gone now
        break;
      case WM_KILLFOCUS: {
        // The base class handles the message first and its result is kept, because
        // editor_kill_focus can end the edit and give up this object.
        const LRESULT r = CKeloEditCtrl::WindowProc(msg, wParam, lParam);
        m_grid->editor_kill_focus(HWND{static_cast<std::uint32_t>(wParam)});
        return r;
      }
      default: break;
    }
    return CKeloEditCtrl::WindowProc(msg, wParam, lParam);
  }

 private:
  CKeloFlexGridCtrl* m_grid;
};

std::u16string edit_text_of(const CKeloString& s) { return std::u16string(s.GetString(), std::size_t(s.GetLength())); }

}  // namespace

// Releasing m_editor first makes nested calls return at once. The window and the object are then
// disposed of separately, both later if there is an application object.
void CKeloFlexGridCtrl::destroy_editor() {
  if (!m_editor) return;
  CKeloEditCtrl* editor = m_editor.release();
  const HWND h = editor->GetSafeHwnd();
  wxWindow* w = editor->GetWxWindow();
  const bool hadFocus = h && GetFocus() == h;
  // Unbound first: the focus change below no longer reaches the editor.
  editor->Detach();
  // The grid takes the focus back only if the editor had it, so closing an edit does not pull the
  // focus away from another window.
  if (hadFocus && GetSafeHwnd()) SetFocus(GetSafeHwnd());
  if (w) {
    w->Hide();
    if (wxTheApp) wxTheApp->ScheduleForDestruction(w);
    else w->Destroy();
  }
  // The editor's own procedure may be running: delete it afterwards.
  if (wxTheApp) wxTheApp->CallAfter([editor] { delete editor; });
  else delete editor;
}

void CKeloFlexGridCtrl::start_edit(int row, int col, bool caret, const POINT* click, bool typing) {
  const HWND captured = GetCapture();
  // No edit starts while a window holds the mouse capture, or while a running edit refuses to end
  // because a cell rejected its text.
  if ((captured && IsWindow(captured)) || !end_edit(false, false)) return;
  if (!check_position({row, col})) return;
  // Scrolling comes before get_cell_bound, since it changes where the cell lies.
  ensurevisible({row, col});
  if (!can_edit(row, col) || !on_start_edit(row, col)) return;
  layout();
  RECT r;
  if (!get_cell_bound(row, col, r)) return;
  // The inset leaves the cell's border uncovered: a cell at 100..180 by 40..60 gets an editor at
  // 101..179 by 43..58.
  r.left += 1;
  r.right -= 1;
  r.top += 3;
  r.bottom -= 2;
  const auto& cell = cells()->at(row, col);
  const int align = get_config().virtual_mode ? get_data_align(row, col) : (cell ? cell->format()->align : KFGA_LEFT);
  DWORD style = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
  if ((align & 7) == KFGA_CENTER) style |= ES_CENTER;
  else if ((align & 7) == KFGA_RIGHT) style |= ES_RIGHT;
  auto editor = std::make_unique<flex_grid_editor>(*this);
  // The editor stays in the local pointer until its window exists, so a failure here frees it and
  // leaves m_editor null.
  if (!editor->CreateEx(0, u"Edit", u"", style, r, GetSafeHwnd(), editor_id)) return;
  m_editor = std::move(editor);
  const shape_font_style font = cell ? cell->format()->font : shape_font_style::ui_default();
  const LOGFONTW lf = flex_grid_logfont(font, ScreenDpi());
  SetWindowLogFont(m_editor->GetSafeHwnd(), lf);
  m_editPos = {row, col};
  m_caretMode = caret;
  // When typing starts the edit, the editor stays empty and the typed text replaces the old
  // content.
  if (typing) {
    SetFocus(m_editor->GetSafeHwnd());
  } else {
    CKeloString text;
    if (get_config().virtual_mode) get_disp_string(row, col, text);
    else if (cell) text = cell->get_string();
    const std::u16string s = edit_text_of(text);
    m_editor->SetWindowText(s);
    SetFocus(m_editor->GetSafeHwnd());
    int caretAt = int(s.size());
    if (click) {
      // The caret goes where the user clicked: the nearest gap between
      // characters at the click's distance from the editor's left edge.
      CDC dc;
      dc.SelectFont(lf);
      // With prefix widths 7, 14 and 21 and a click at dx 12, the distances are 12, 5, 2 and 9, so
      // the caret goes to 2. A tie keeps the earlier gap, and a click left of the text gives 0.
      const int dx = click->x - r.left;
      int best = 0, bestDistance = dx < 0 ? -dx : dx;
      for (std::size_t i = 1; i <= s.size(); ++i) {
        const int w = dc.GetTextExtent(s.substr(0, i)).cx;
        const int d = w > dx ? w - dx : dx - w;
        if (d < bestDistance) {
          best = int(i);
          bestDistance = d;
        }
      }
      caretAt = best;
    }
    // Moving the focus runs other handlers, so the editor is tested again before use.
    if (m_editor) {
      m_editor->SetSel(caretAt, caretAt);
      // The toolkit may place the caret again when the focus arrives.
      const HWND edit = m_editor->GetSafeHwnd();
      if (wxTheApp)
        wxTheApp->CallAfter([this, life = std::weak_ptr<int>(m_life), edit, caretAt] {
          // The life token is tested before any member is read, as the grid may be gone by then.
          // The handle comparison skips an editor opened since.
          if (!life.expired() && m_editor && m_editor->GetSafeHwnd() == edit) m_editor->SetSel(caretAt, caretAt);
        });
    }
  }
  if (m_editor) on_before_edit(row, col, m_editor.get());
}

// Writes one text to the cells of all selected blocks, skipping positions outside the grid.
// Callers must have validated them already. user_data carries what the validation hook stored on
// to the apply and end hooks.
bool CKeloFlexGridCtrl::apply_change(CKeloString text, bool validate_only, std::int64_t& user_data) {
  (void)validate_only;
  // One flag per column: a block over columns 2 to 4 sets flags 2, 3 and 4 for on_end_edit.
  std::vector<bool> changed(std::size_t(std::max(col_size(), 0)), false);
  ++m_quietCells;
  for (const KeloFlexGridSelection& s : m_selections) {
    const KeloFlexGridRange b = s.range.normalized();
    for (int row = b.r1; row <= b.r2; ++row)
      for (int col = b.c1; col <= b.c2; ++col) {
        if (!check_position({row, col})) continue;
        if (get_config().virtual_mode) on_apply_edit(row, col, text, user_data);
        else m_container->renew_cell(row, col)->set_string(text);
        changed[std::size_t(col)] = true;
      }
  }
  --m_quietCells;
  // The single request_redraw below covers all the cells written, so a redraw they asked for
  // meanwhile is dropped.
  m_cellRedrawWanted = false;
  on_end_edit(changed, user_data);
  request_redraw();
  return true;
}

// Returns true when no edit is left open, and false when validation is running or a cell refuses
// the text. With quiet set, a refusal leaves the focus where it is.
bool CKeloFlexGridCtrl::end_edit(bool cancel, bool quiet) {
  if (m_busy) return false;
  if (!m_editor) return true;
  if (cancel) {
    destroy_editor();
    return true;
  }
  CKeloString text(m_editor->GetWindowText());
  std::int64_t user_data = 0;
  // While this count is up, a focus change caused by the validation hook can neither end the edit
  // again nor destroy the editor, because end_edit and editor_kill_focus both test it.
  ++m_busy;
  for (const KeloFlexGridSelection& s : m_selections) {
    const KeloFlexGridRange b = s.range.normalized();
    for (int row = b.r1; row <= b.r2; ++row)
      for (int col = b.c1; col <= b.c2; ++col) {
        if (!check_position({row, col})) continue;
        // One refusal stops everything before the first write: if the last cell of a 2 by 3 block
        // refuses, all six keep their content and the editor stays open.
        if (!on_validate_edit(row, col, text, user_data)) {
          --m_busy;
          if (!quiet && m_editor) {
            // Passing the focus through the grid does not close the editor, since
            // editor_kill_focus ignores the grid as the gaining window.
            SetFocus(GetSafeHwnd());
            if (m_editor) SetFocus(m_editor->GetSafeHwnd());
          }
          return false;
        }
      }
  }
  --m_busy;
  destroy_editor();
  return apply_change(text, false, user_data);
}

// Row and column only decide whether deleting may start. The empty text then goes to the whole
// selection, and a refusal by one cell leaves all of them unchanged.
void CKeloFlexGridCtrl::delete_cell(int row, int col) {
  if (!end_edit(false, false)) return;
  if (!check_position({row, col}) || !can_edit(row, col) || !on_start_edit(row, col)) return;
  CKeloString text;
  std::int64_t user_data = 0;
  for (const KeloFlexGridSelection& s : m_selections) {
    const KeloFlexGridRange b = s.range.normalized();
    for (int r = b.r1; r <= b.r2; ++r)
      for (int c = b.c1; c <= b.c2; ++c)
        if (check_position({r, c}) && !on_validate_edit(r, c, text, user_data)) return;
  }
  apply_change(text, false, user_data);
}

void CKeloFlexGridCtrl::drag_copy(const KeloFlexGridPos& source, const KeloFlexGridRange& range) {
  CKeloString sourceText;
  get_disp_string(source.row, source.col, sourceText);
  std::int64_t user_data = 0;
  const KeloFlexGridRange b = range.normalized();
  // The whole range is checked here, so the loops need no test per cell.
  if (!check_range(b)) return;
  for (int r = b.r1; r <= b.r2; ++r)
    for (int c = b.c1; c <= b.c2; ++c) {
      if (KeloFlexGridPos{r, c} == source) continue;
      // Each cell gets a fresh copy, so a change the hook makes to the text for one cell does not
      // carry over to the next.
      CKeloString text = sourceText;
      if (!on_validate_edit(r, c, text, user_data)) return;
    }
  std::vector<bool> changed(std::size_t(std::max(col_size(), 0)), false);
  ++m_quietCells;
  for (int r = b.r1; r <= b.r2; ++r)
    for (int c = b.c1; c <= b.c2; ++c) {
      if (KeloFlexGridPos{r, c} == source) continue;
      CKeloString text = sourceText;
      // The copies of the first pass are gone, so the hook runs again on the text that is about to
      // be written.
      on_validate_edit(r, c, text, user_data);
      if (get_config().virtual_mode) on_apply_edit(r, c, text, user_data);
      else m_container->renew_cell(r, c)->set_string(text);
      changed[std::size_t(c)] = true;
    }
  --m_quietCells;
  m_cellRedrawWanted = false;
  on_end_edit(changed, user_data);
  request_redraw();
}

// Returns true when the key is used up, even if a refused text keeps the editor open, and false to
// let the edit control have it.
bool CKeloFlexGridCtrl::PreTranslateKey(std::uint64_t key) {
  if (!m_editor) return false;
  const bool shift = IsKeyDown(VK_SHIFT), ctrl = IsKeyDown(VK_CONTROL);
  // Remembered so that the move below is dropped if the hooks run by end_edit have moved the
  // selection themselves.
  const KeloFlexGridPos focus = selection().pos;
  move_data m;
  if ((key == VK_RETURN || key == VK_TAB) && !ctrl && step_inside(key == VK_RETURN, shift, m)) {
    if (end_edit(false, false) && selection().pos == focus && set_selection(m.target)) {
      m_cycle = m.cycle;
      ensurevisible(m.target);
    }
    return true;
  }
  // In caret mode arrows, Home, End and paging are not taken as grid moves, while Tab and Enter
  // still leave the cell.
  const bool navigation = !m_caretMode || key == VK_TAB || key == VK_RETURN;
  if (navigation && move_data_from_key(key, m)) {
    if (end_edit(false, false) && selection().pos == focus) move_current(m.row_step, m.col_step, m.page, m.plain);
    return true;
  }
  switch (key) {
    case VK_ESCAPE:
      if (!m_busy) destroy_editor();
      return true;
    // Up and Down get this far only in caret mode, and are swallowed there.
    case VK_UP:
    case VK_DOWN: return true;
    case edit_key_f2: m_caretMode = !m_caretMode; return true;
    default: return false;
  }
}

// If another window gains the focus, the text is applied quietly. If a cell refuses it, or no
// window gains the focus, the text is discarded, except while validation is running.
void CKeloFlexGridCtrl::editor_kill_focus(HWND gaining) {
  if (!m_editor) return;
  if (gaining == GetSafeHwnd()) return;
  if (gaining && IsWindow(gaining) && end_edit(false, true)) return;
  if (!m_busy) destroy_editor();
}

}  // namespace Kelo
