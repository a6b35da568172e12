#pragma once
// Kelo::CKeloGridCtrl: a report list used as a small spreadsheet. Rows of
// text cells, one current cell edited in place with a text editor or a
// date and time editor, optional row labels in column 0, read-only columns,
// deletion of the focused row, an empty row kept at the end for new data,
// and a last column stretched to the window. The cell values are the list's
// item texts; the host steers edits through label-edit notifications that
// carry Kelo::LV_GRID_DISPINFO.
#include <set>
#include <string>

#include "platform/ui/date_time_ctrl.h"
#include "platform/ui/list_ctrl.h"
#include "platform/ui/std_controls.h"
#include "ui/keloview_export.h"

namespace Kelo {

class CKeloGridCtrl;

// The record of every edit notification.
struct KELOVIEW_API LV_GRID_DISPINFO {
  kwin::NMLVDISPINFO dispinfo;
  std::u16string text;  // the cell text, both ways
  int kind = 0;         // editor kind, set by the host on begin-edit
};

// Editor kinds.
enum : int { grid_edit_text = 0, grid_edit_datetime = 1, grid_edit_date = 2, grid_edit_time = 3 };

class KELOVIEW_API CGridEdit : public kwin::CEdit {
 public:
  explicit CGridEdit(CKeloGridCtrl* grid) : m_grid(grid) {}
  ~CGridEdit() override;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  CKeloGridCtrl* m_grid;
};

class KELOVIEW_API CGridDateTimeCtrl : public kwin::CDateTimeCtrl {
 public:
  explicit CGridDateTimeCtrl(CKeloGridCtrl* grid) : m_grid(grid) {}
  ~CGridDateTimeCtrl() override;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  CKeloGridCtrl* m_grid;
};

class KELOVIEW_API CKeloGridCtrl : public kwin::CListCtrl {
 public:
  // The message the editors' loss of focus is handled by.
  static constexpr kwin::UINT WM_GRID_EDIT_FOCUS = kwin::WM_APP + 1000;
  enum : int { text_editor_id = 1, date_editor_id = 101 };

  CKeloGridCtrl();
  ~CKeloGridCtrl() override;

  int row() const;
  int column() const { return m_column; }
  int max_row() const { return GetItemCount(); }
  int max_column() const;
  bool select_row(int row);
  bool select_column(int column);
  bool select_rowcol(int row, int column);
  int extend_row();
  int move_rows(int from, int to, kwin::UINT mask);

  bool has_label() const { return m_hasLabel; }
  void set_has_label(bool on) { m_hasLabel = on; }
  bool is_read_only() const { return m_readOnly; }
  void set_read_only(bool on) { m_readOnly = on; }
  bool is_auto_extend() const { return m_autoExtend; }
  void set_auto_extend(bool on) { m_autoExtend = on; }
  bool is_extend_line() const { return m_extendLine; }
  void set_extend_line(bool on) { m_extendLine = on; }
  int label_format() const { return m_labelFormat; }
  void set_label_format(int format) { m_labelFormat = format; }
  bool is_auto_sizing() const { return m_autoSizing; }
  void set_auto_sizing(bool on);
  void set_column_read_only(int column, bool readOnly);
  bool is_column_read_only(int column) const;

  // The open editor's window (null when none) and its kind.
  kwin::HWND editor_window() const;
  int editor_kind() const { return m_editKind; }
  int edit_row() const { return m_editRow; }
  int edit_column() const { return m_editColumn; }

  virtual void on_change_row(int row) { (void)row; }
  virtual void on_change_column(int column) { (void)column; }

  void DrawItem(kwin::DRAWITEMSTRUCT* dis) override;
  int MeasureItem() override { return 16; }
  bool OnReflectedNotify(kwin::NMHDR* header, kwin::LRESULT* result) override;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;
  void PreSubclassWindow() override;

  // Used by the editors.
  int start_edit(bool withText, const kwin::POINT* click);
  int end_edit(bool cancel, bool focusElsewhere);
  void edit_escape() { end_edit(true, false); }
  bool edit_enter() { return end_edit(false, false) != 0; }
  bool edit_end() { return end_edit(false, false) != 0; }
  void edit_up();
  void edit_down();
  void edit_tab(bool backward);
  void editor_lost_focus();

 private:
  void init_sys_colors();
  bool bounds_rect(int row, int column, kwin::RECT& rect) const;
  bool point_item(kwin::POINT point, int& row, int& column) const;
  void delete_row();
  void do_auto_sizing(int width);
  void select_and_notify(int row);
  void invalidate_cell(int row, int column);
  void cell_click(kwin::POINT point);
  kwin::LRESULT notify_parent(LV_GRID_DISPINFO& info, kwin::UINT code);

  bool m_hasLabel = false;
  int m_column = 0;
  kwin::COLORREF m_colors[8] = {};
  CGridEdit m_edit{this};
  CGridDateTimeCtrl m_date{this};
  int m_editRow = -1;
  int m_editColumn = -1;
  int m_endEditGuard = 0;
  bool m_readOnly = false;
  bool m_autoExtend = false;
  bool m_extendLine = false;
  int m_labelFormat = 0;
  bool m_autoSizing = false;
  int m_lastAutoWidth = 0;
  // A flag per column (columns beyond 31 are told apart too).
  std::set<int> m_readOnlyColumns;
  int m_editKind = 0;
};

// The grid's three date formats; false when the text is none of them.
KELOVIEW_API bool parse_grid_date(const std::u16string& text, int kind, kwin::SYSTEMTIME& out);
KELOVIEW_API std::u16string format_grid_date(const kwin::SYSTEMTIME& value, int kind);

}  // namespace Kelo
