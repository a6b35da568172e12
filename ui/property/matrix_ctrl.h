#pragma once
// Kelo::CKeloMatrixCtrl: a light spreadsheet window. A matrix of text or
// check-box cells with a row header column, a column header row and a corner
// cell; one current cell, scrolling by whole rows and columns, column widths
// changed by dragging or double-clicking header borders, in-place editing,
// tab-separated copy and paste and a fill drag. Owners take part through the
// sixteen virtual hooks; the control sends its parent no notifications.
//
// Indices: rows and columns count from 1; row 0 is the column header row,
// column 0 the row header column and (0, 0) the corner.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/control_base.h"
#include "ui/controls/edit_ctrl.h"
#include "ui/keloview_export.h"
#include "ui/property/matrix_types.h"

namespace kwin {
class canvas;
}

namespace Kelo {

class CKeloMatrixCtrl;

// The in-place editor (control id 1000), made when editing starts.
class KELOVIEW_API CKeloMatrixEdit : public CKeloEditCtrl {
 public:
  explicit CKeloMatrixEdit(CKeloMatrixCtrl& owner) : m_owner(owner) {}
  ~CKeloMatrixEdit() override;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  CKeloMatrixCtrl& m_owner;
};

struct matrix_ctrl_impl;

// One scroll bar: positions are row or column numbers.
struct matrix_scroll_info {
  int min = 1;
  int max = 1;
  int page = 1;
  int pos = 1;
};

class KELOVIEW_API CKeloMatrixCtrl : public CKeloControlBase {
 public:
  enum align : std::int32_t {
    align_follow_row = 0,
    align_follow_col = 1,
    align_left = 2,
    align_center = 3,
    align_right = 4,
  };
  enum cell_type : std::int32_t {
    cell_follow_row = 0,
    cell_follow_col = 1,
    cell_text = 2,
    cell_check = 3,
  };
  enum paste_mode : std::int32_t {
    paste_at_cursor = 0,
    paste_resize = 1,
    paste_resize_rows = 2,
    paste_resize_cols = 3,
  };
  enum drag_mode : std::int32_t { drag_rows = 1, drag_cols = 2 };
  static constexpr int edit_id = 1000;
  static constexpr std::uintptr_t scroll_timer = 100;
  static constexpr kwin::UINT EN_KILLFOCUS = 0x0200;

  explicit CKeloMatrixCtrl(CKeloMemDC* shared = nullptr);
  ~CKeloMatrixCtrl() override;

  // --- window -----------------------------------------------------------
  bool Create(const kwin::RECT& rect, kwin::CWnd* parent, kwin::DWORD style, kwin::DWORD exStyle);
  // Over a placeholder item of the parent, which is hidden.
  bool Create(kwin::UINT placeholderId, kwin::CWnd* parent, kwin::DWORD style, kwin::DWORD exStyle);
  // The client extent used for layout while there is no window.
  void set_client_extent(int width, int height);
  int client_width() const { return m_clientW; }
  int client_height() const { return m_clientH; }

  // --- size and content ---------------------------------------------------
  bool set_rowcol_max(int rows, int cols);
  void append_row();
  void delete_row(int row);
  int get_row_max() const;
  int get_col_max() const;

  bool set_text(int row, int col, const char16_t* text);
  bool set_text(int row, int col, const std::u16string& text) { return set_text(row, col, text.c_str()); }
  const char16_t* get_text(int row, int col) const;
  bool set_value(int row, int col, bool value);
  bool get_value_bool(int row, int col) const;

  bool set_readonly(int row, int col, bool readonly);
  bool get_readonly(int row, int col) const;
  bool set_editable(int row, int col, bool editable);
  bool get_editable(int row, int col) const;
  bool set_limit(int row, int col, int limit);
  int get_limit(int row, int col) const;
  bool set_edit_flags(int row, int col, int flags);
  int get_edit_flags(int row, int col) const;

  bool set_back_color(int row, int col, kwin::COLORREF color);
  bool set_text_color(int row, int col, kwin::COLORREF color);
  kwin::COLORREF get_back_color(int row, int col) const;
  kwin::COLORREF get_text_color(int row, int col) const;
  kwin::COLORREF current_cell_color(bool blend) const;

  bool set_text_align(int row, int col, align a, bool keepCells);
  align get_text_align(int row, int col) const;
  // The alignment a cell draws with (follow values resolved).
  int resolved_align(int row, int col) const;
  bool set_cell_type(int row, int col, cell_type t);
  cell_type get_cell_type(int row, int col) const;
  int resolved_cell_type(int row, int col) const;

  bool set_width(int col, int width);
  int get_width(int col) const;
  bool set_height(int row, int height);
  int get_height(int row) const;
  kwin::SIZE get_text_extent(const char16_t* text) const;
  void set_end_ellipsis(bool on);
  bool end_ellipsis() const;

  // --- position and scrolling -----------------------------------------------
  void set_pos(int row, int col);
  void get_pos(int& row, int& col) const;
  int get_top_row() const;
  int get_left_col() const;
  bool set_top_row(int row);
  bool set_left_col(int col);
  bool ensurevisible(int row, int col);
  void move_current(int drow, int dcol, bool jump = false);
  void SetRedraw(bool redraw);
  bool redraw_on() const;
  const matrix_scroll_info& scroll_info(bool vertical) const { return vertical ? m_vbar : m_hbar; }

  // --- column widths ----------------------------------------------------------
  void set_allow_width_change(bool on) { m_allowWidthChange = on; }
  bool allow_width_change() const { return m_allowWidthChange; }
  void set_allow_row_header_width_change(bool on) { m_allowRowHeaderWidthChange = on; }
  bool allow_row_header_width_change() const { return m_allowRowHeaderWidthChange; }
  int get_header_text_width(kwin::canvas& dc, int col) const;
  int get_max_width(kwin::canvas& dc, int col) const;
  int get_max_column_width(int col) const;
  bool adjust_header_width(int col, int minWidth);
  bool adjust_all_header_widths(int minWidth);
  bool adjust_column_width(int col, int minWidth, double ratio);
  bool adjust_column_width(kwin::canvas& dc, int col, int minWidth, double ratio);
  bool adjust_all_column_widths(int minWidth, double ratio);

  // --- layout and hit-testing ---------------------------------------------------
  bool get_cell_rect(int row, int col, kwin::RECT& rect) const;
  matrix_hittest_info hittest(kwin::POINT point) const;
  void calc_scroll();
  int fully_visible_rows() const;
  int fully_visible_cols() const;
  // Paints the whole control as it shows at this client size.
  void paint(kwin::canvas& dc, int width, int height) const;
  // The text of a column header's tooltip: empty unless the header is cut.
  std::u16string header_tooltip_text(int col) const;
  // The column whose header tooltip is set (-1: none).
  int tooltip_col() const;

  // --- paste, copy and the clipboard text ---------------------------------------------
  void set_paste_mode(paste_mode mode) { m_pasteMode = mode; }
  paste_mode get_paste_mode() const { return m_pasteMode; }
  void enable_paste(bool on) { m_pasteEnabled = on; }
  bool is_enable_paste() const { return m_pasteEnabled; }
  bool copy();
  bool paste();
  // Paste of a given text, as paste does with the clipboard's.
  bool paste_text(const char16_t* text);
  void get_range_text(int row1, int col1, int row2, int col2, std::u16string& out) const;
  static void strdq_surround(const char16_t* text, std::u16string& out);
  // Takes one field off text; the separator read (9, 10, or 0 at the end).
  static int strdiv(const char16_t* text, std::u16string& field, const char16_t** next);
  static void str_to_rowcol(const char16_t* text, int& rows, int& cols);

  // --- editing ----------------------------------------------------------------
  int start_edit(int mode, const kwin::POINT* point);
  int end_edit(bool cancel, bool leaveFocus, bool refocus);
  void edit_escape();
  void edit_enter();
  void edit_down() { edit_enter(); }
  void edit_up();
  void edit_tab(bool shift);
  void edit_end();
  void OnKillfocusEdit();
  CKeloMatrixEdit& edit_ctrl() { return m_edit; }
  bool is_editing() const;
  int edit_row() const { return m_editRow; }
  int edit_col() const { return m_editCol; }
  // A check box toggled by a click or the space key.
  void toggle_check(int row, int col);

  // --- fill drag and width drag -----------------------------------------------------
  bool set_drag_mode(int mode) {
    m_dragMode = mode;
    return true;
  }
  int get_drag_mode() const { return m_dragMode; }
  bool drag_start(int row, int col);
  bool drag_hittest(kwin::POINT point, matrix_hittest_info& hit);
  bool drag_move(int flags, kwin::POINT point);
  bool drag_end(int flags, kwin::POINT point);
  void drag_apply();
  bool drag_cancel();
  bool dragging() const { return m_dragging; }
  void get_drag_target(int& row, int& col) const {
    row = m_dragDstRow;
    col = m_dragDstCol;
  }
  int drag_steps() const { return m_scrollSteps; }
  bool drag_timer_pending() const { return m_timerPending; }
  // The auto-scroll timer's last interval in milliseconds.
  int drag_interval() const { return m_dragInterval; }
  bool width_drag_start(int col, kwin::POINT point);
  void width_drag_move(kwin::POINT point);
  void width_drag_end(kwin::POINT point);
  bool width_drag_cancel();
  bool width_dragging() const { return m_widthDragging; }

  // Used by the column set-up of dialogs: the entries, made with the given
  // defaults when missing.
  matrix_header& column_info(int col, const matrix_header& defaults);
  matrix_header& row_info(int row, const matrix_header& defaults);

  // --- the hooks ------------------------------------------------------------------
  virtual void on_after_undo(int row, int col);
  virtual void on_before_edit(int row, int col, const char16_t* text, std::u16string& out);
  virtual void on_after_edit(int row, int col, const char16_t* text, std::u16string& out);
  virtual bool on_validate_edit(int row, int col, const char16_t* text);
  virtual void on_selchanged(int row, int col, int oldRow, int oldCol) const;
  virtual void on_setup_edit(int row, int col, CKeloMatrixEdit& edit);
  virtual bool on_delkey(int row, int col);
  virtual void on_undo(bool shift);
  virtual void on_before_drag_apply();
  virtual void on_after_drag_apply();
  virtual bool on_drag_apply(int srcRow, int srcCol, int dstRow, int dstCol);
  virtual void on_drag_move(int srcRow, int srcCol, int dstRow, int dstCol);
  virtual void on_drag_end(int row, int col);
  virtual bool on_copy();
  virtual bool on_paste();
  virtual bool is_editable();

  // --- the window's side --------------------------------------------------------------
  std::u16string class_name() const override { return u"KeloMatrixCtrl"; }
  void draw_control(CKeloMemDC& dc) const override;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;
  void PreSubclassWindow() override;
  // The keys the control takes before the window sees them; true: eaten.
  bool pre_translate_keydown(kwin::UINT key);
  bool pre_translate_char(char16_t c);

 protected:
  void repaint();
  void repaint_now();

 private:
  friend class CKeloMatrixEdit;
  bool is_cell(int row, int col) const;
  matrix_cell* cell(int row, int col);
  const matrix_cell* cell(int row, int col) const;
  const matrix_header* find_header(bool rowHeader, int index) const;
  void init_default_labels();
  void resize_matrix(int rows, int cols);
  void set_scroll(bool vertical, const matrix_scroll_info& info);
  void sync_native_scroll(bool vertical);
  void make_scroll_bars();
  void place_scroll_bars(int width, int height);
  void vscroll(kwin::UINT code, int track);
  void hscroll(kwin::UINT code, int track);
  void close_edit_for_scroll();
  void on_lbutton(kwin::POINT point);
  void on_dblclk(kwin::POINT point);
  void on_mousemove(kwin::UINT flags, kwin::POINT point);
  bool set_cursor_for_point();
  void update_tooltip(kwin::POINT point);
  bool hittest_drag_target(kwin::POINT point, matrix_hittest_info& hit) const;
  int count_page(bool vertical, int first) const;
  void paint_headers(kwin::canvas& dc, int width, int height) const;
  void paint_cells(kwin::canvas& dc, int width, int height) const;
  void paint_drag_frame(kwin::canvas& dc) const;
  void draw_header_cell(kwin::canvas& dc, int x, int y, int w, int h, const std::u16string& text, int align,
                        kwin::COLORREF face, kwin::COLORREF light, kwin::COLORREF shadow) const;
  bool has_focus_or_editor() const;

  std::unique_ptr<matrix_ctrl_impl> m_impl;
  int m_clientW = 0;
  int m_clientH = 0;
  matrix_scroll_info m_vbar;
  matrix_scroll_info m_hbar;
  // The scroll bars: child windows along the right and bottom edges.
  kwin::HWND m_vsb;
  kwin::HWND m_hsb;
  CKeloMatrixEdit m_edit{*this};
  int m_editRow = 0;
  int m_editCol = 0;
  int m_editGuard = 0;
  int m_dragSrcRow = 0;
  int m_dragSrcCol = 0;  // also the column of a width drag
  int m_dragDstRow = 0;
  int m_dragDstCol = 0;
  int m_scrollSteps = 0;
  bool m_timerPending = false;
  int m_dragInterval = 0;
  bool m_dragging = false;
  bool m_allowWidthChange = false;
  bool m_allowRowHeaderWidthChange = false;
  bool m_widthDragging = false;
  kwin::POINT m_widthAnchor;
  paste_mode m_pasteMode = paste_at_cursor;
  bool m_pasteEnabled = false;
  int m_dragMode = drag_rows;
};

}  // namespace Kelo
