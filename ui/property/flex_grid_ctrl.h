#pragma once
// Kelo::CKeloFlexGridCtrl: the spreadsheet-like table window ("KeloFlexGridCtrl")
// over a flex grid container. Row and column headers, fixed rows and
// columns, scroll bars, merged blocks, a cached picture of the cells with a
// focus layer over it, block selections moved by mouse and keys, and
// in-place editing under a change protocol of virtual operations. In virtual
// mode the cells come from a caller's cell container and the texts, labels,
// alignments and colours from a derived class.
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include <wx/event.h>

#include "ui/controls/control_base.h"
#include "ui/keloview_export.h"
#include "ui/property/flex_grid_container.h"
#include "ui/property/flex_grid_types.h"

namespace kwin {
class CImageList;
}

namespace Kelo {

class CKeloEditCtrl;
class CKeloMemDC;

// The selection notifications, sent to the parent as command events: the
// event carries the old and the new selection; answering the changing
// event with Veto() (or a non-zero SetInt) refuses the change.
class KELOVIEW_API KeloFlexGridEvent : public wxNotifyEvent {
 public:
  KeloFlexGridEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxNotifyEvent(type, id) {}
  wxEvent* Clone() const override { return new KeloFlexGridEvent(*this); }
  KeloFlexGridNotify notify;
};

wxDECLARE_EXPORTED_EVENT(KELOVIEW_API, EVT_KFGN_SELCHANGING, KeloFlexGridEvent);
wxDECLARE_EXPORTED_EVENT(KELOVIEW_API, EVT_KFGN_SELCHANGED, KeloFlexGridEvent);

// The working value of a keyboard move.
struct KeloFlexGridUpdateSelection {
  KeloFlexGridSelection selection;
  KeloFlexGridPos visible;
  int row_step = 0;
  int col_step = 0;
  bool page = false;
};

class KELOVIEW_API CKeloFlexGridCtrl : public CKeloControlBase {
 public:
  // The result of interpreting a key.
  struct move_data {
    int row_step = 0;
    int col_step = 0;
    bool page = false;
    bool plain = false;
    bool inside = false;  // a step inside the selection
    KeloFlexGridPos target;
    std::size_t cycle = 0;
  };
  // A scroll bar's state (the classic range, page and position).
  struct scroll_state {
    int max = 0;
    int page = 0;
    int pos = 0;
    bool shown = false;
  };
  static constexpr int editor_id = 1000;
  static constexpr std::uintptr_t select_timer = 1, drag_timer = 2;

  CKeloFlexGridCtrl() : CKeloFlexGridCtrl(nullptr, nullptr, nullptr) {}
  CKeloFlexGridCtrl(CKeloMemDC* surface, KeloFlexGridCells* cells, CKeloMemDC* overlay);
  ~CKeloFlexGridCtrl() override;

  // ---- settings and data ------------------------------------------------
  const KeloFlexGridConfig& get_config() const { return m_container->config(); }
  void set_config(const KeloFlexGridConfig& config);
  // Empties the grid and gives it rows x cols default cells.
  void resize(int rows, int cols);
  int row_size() const { return cells()->row_size(); }
  int col_size() const { return cells()->col_size(); }
  bool set_fixed_row(int n);
  bool set_fixed_col(int n);
  int get_fixed_row() const { return m_fixedRow; }
  int get_fixed_col() const { return m_fixedCol; }
  void set_height(int row, float points);
  void set_width(int col, float points);
  void set_header_font(const shape_font_style& font);
  const shape_font_style& header_font() const { return m_headerFont; }
  void set_image_list(kwin::CImageList* list) { m_container->set_image_list(list); }

  bool set_back_color(const KeloFlexGridRange& range, color_3<unsigned char> color);
  bool set_fore_color(const KeloFlexGridRange& range, color_3<unsigned char> color);
  bool set_align(const KeloFlexGridRange& range, int align);
  bool set_font(const KeloFlexGridRange& range, shape_font_style font);
  bool set_string(const KeloFlexGridRange& range, const CKeloString& text);
  bool set_image(const KeloFlexGridRange& range, int image);
  bool set_lines(const KeloFlexGridRange& range, int flags);
  bool union_cells(const KeloFlexGridRange& range);
  bool release_union_cells(const KeloFlexGridRange& range);

  bool check_position(const KeloFlexGridPos& pos) const;
  bool check_range(const KeloFlexGridRange& range) const;
  bool hittest(const kwin::POINT& point, KeloFlexGridHittestInfo& info) const;
  bool get_cell_bound(int row, int col, kwin::RECT& out) const;
  bool is_editing() const { return m_editor != nullptr; }
  CKeloFlexGridContainer& container() { return *m_container; }
  KeloFlexGridCells* cells() const { return m_container->cells(); }
  // The text a cell shows (the display operation in virtual mode).
  CKeloString cell_text(int row, int col) const;

  // ---- selection and navigation -------------------------------------------
  const KeloFlexGridSelection& selection() const { return m_selections.front(); }
  const std::vector<KeloFlexGridSelection>& selection_list() const { return m_selections; }
  void clear_selection_list();
  void append_selection_list(const KeloFlexGridRange& range);
  void pop_back_selection_list();
  void restore_last_selection_list();
  bool is_selection(const KeloFlexGridPos& pos) const;
  bool use_selection_color(const KeloFlexGridPos& pos) const;
  bool is_selection_row(int row) const;
  bool is_selection_col(int col) const;
  bool set_selection(const KeloFlexGridPos& pos);
  void ensurevisible(const KeloFlexGridPos& pos);
  void scroll_row(int row);
  void scroll_col(int col);
  bool move_current(int row_step, int col_step, bool page, bool plain);
  std::size_t cycle_index() const { return m_cycle; }

  // ---- editing --------------------------------------------------------------
  void start_edit(int row, int col, bool caret_mode, const kwin::POINT* click, bool typing);
  bool end_edit(bool cancel, bool quiet);
  void delete_cell(int row, int col);
  void drag_copy(const KeloFlexGridPos& source, const KeloFlexGridRange& range);
  CKeloEditCtrl* editor() const { return m_editor.get(); }
  bool caret_mode() const { return m_caretMode; }
  // Fits a column (col < 0: the row-header column) to its texts.
  void adjust_cell_widths(int col);

  // ---- painting -----------------------------------------------------------------
  // Stale picture and invalidation while redraw is on, then an update.
  void request_redraw(bool update = true);
  // Only the focus layer changed.
  void refresh_focus();
  bool picture_stale() const { return m_stale; }
  int render_count() const { return m_renders; }
  // Renders the whole picture (and the focus layer) into a canvas of the
  // client size; what a paint shows.
  void paint_to(kwin::canvas& target) const;

  // ---- layout results -------------------------------------------------------------
  int top_row() const { return m_top; }
  int left_col() const { return m_left; }
  int fixed_width() const { return m_fixedWidth; }
  int fixed_height() const { return m_fixedHeight; }
  int visible_rows() const { return m_visibleRows; }
  int visible_cols() const { return m_visibleCols; }
  int mouse_mode() const { return m_mouseMode; }
  const scroll_state& vscroll() const { return m_vscroll; }
  const scroll_state& hscroll() const { return m_hscroll; }
  // Lays out for the current client size (what every full render does first).
  void layout() const;
  int row_px(int row) const;
  int col_px(int col) const;
  // The column label of normal mode: A..Z, then AA, AB...
  static CKeloString column_label(int col);

  // ---- the derived class's operations ------------------------------------------------
  virtual bool get_label_string(int row, int col, CKeloString& text) const;
  virtual int get_label_align(int row, int col) const;
  virtual bool get_disp_string(int row, int col, CKeloString& text) const;
  virtual bool get_is_empty(int row, int col) const;
  virtual int get_data_align(int row, int col) const;
  virtual bool can_edit(int row, int col) const;
  virtual bool on_start_edit(int row, int col) const;
  virtual void on_before_edit(int row, int col, CKeloEditCtrl* editor) const;
  virtual bool on_validate_edit(int row, int col, CKeloString& text, std::int64_t& user_data) const;
  virtual void on_apply_edit(int row, int col, const CKeloString& text, std::int64_t user_data);
  virtual void on_end_edit(const std::vector<bool>& changed_cols, std::int64_t user_data);
  virtual void on_keydown(std::uint64_t key, std::int64_t keyData, bool& handled);
  virtual int get_sort_mark(int col) const;
  virtual void on_click_column_header(int col);
  virtual bool no_sort_header() const;
  virtual kwin::COLORREF on_back_color(int row, int col, kwin::COLORREF color) const;

  // ---- the control base's operations ----------------------------------------------------
  std::u16string class_name() const override { return u"KeloFlexGridCtrl"; }
  void init_control() override;
  void draw_control(CKeloMemDC& dc) const override;
  bool on_keydown(std::uint64_t key, std::int64_t keyData) override;
  bool on_lbutton_down(std::uint32_t flags, const kwin::POINT& point) override;
  bool on_lbutton_up(std::uint32_t flags, const kwin::POINT& point) override;
  bool on_lbutton_dblclk(std::uint32_t flags, const kwin::POINT& point) override;
  bool on_hscroll(std::uint32_t code, std::uint32_t position) override;
  bool on_vscroll(std::uint32_t code, std::uint32_t position) override;
  bool on_mouse_wheel(std::uint32_t flags, std::int16_t delta, kwin::POINT point) override;
  bool on_mouse_move(std::uint32_t flags, const kwin::POINT& point) override;
  bool on_setcursor(kwin::HWND window, kwin::UINT hitTest, kwin::UINT message) override;
  bool on_set_focus(kwin::HWND losing) override;
  bool on_kill_focus(kwin::HWND gaining) override;
  bool on_timer(std::uint64_t id) override;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;
  // Keys addressed to the in-place editor; true when the grid took them.
  bool PreTranslateKey(std::uint64_t key);
  // The editor lost the focus to `gaining`.
  void editor_kill_focus(kwin::HWND gaining);

 protected:
  friend class CKeloFlexGridCell;
  struct region {
    int first_row, last_row, first_col, last_col;
    kwin::POINT origin;
    kwin::RECT clip;
  };
  // The four regions of a pass (corner, fixed rows, fixed columns, main),
  // those that are drawn.
  std::vector<region> regions(int widen_left_top = 0, int widen_right_bottom = 0) const;
  int header_width_px() const;
  int header_height_px() const;
  kwin::SIZE client() const;
  bool has_focus_here() const;

  void draw_cells(kwin::canvas& dc, CKeloFlexGridCell::draw_func_t fn, bool selected_only) const;
  void draw_header(kwin::canvas& dc, bool highlight_only) const;
  void draw_header_rect(kwin::canvas& dc, int x, int y, int w, int h, bool pressed, bool highlight) const;
  void draw_header_label(kwin::canvas& dc, int row, int col, int x, int y, int w, int h, bool pressed) const;
  void draw_focus(kwin::canvas& dc) const;
  void draw_effect(kwin::canvas& dc) const;
  void draw_cell_text(kwin::canvas& dc, const CKeloString& text, const kwin::RECT& cell, int align,
                      const CKeloFlexGridCellFormat* format) const;
  void draw_data_v(kwin::canvas& dc, const kwin::RECT& r, const KeloFlexGridPos& pos) const;
  void render(kwin::canvas& dc) const;

  bool notify(kwin::UINT code, const KeloFlexGridSelection& old_sel, const KeloFlexGridSelection& new_sel);
  void update_selection(KeloFlexGridSelection& sel, const KeloFlexGridRange& range) const;
  KeloFlexGridRange update_range(KeloFlexGridRange range) const;
  KeloFlexGridPos move_offset(const KeloFlexGridPos& from, int row_step, int col_step, bool page);
  bool move_data_from_key(std::uint64_t key, move_data& out) const;
  bool step_inside(bool enter, bool back, move_data& out) const;
  int data_edge(int from, int step, bool rows) const;
  void rebuild_sets();
  void set_scroll_pos(bool vertical, int pos);
  void sync_scroll_bars() const;
  bool apply_change(CKeloString text, bool validate_only_cells_of_selection, std::int64_t& user_data);
  void destroy_editor();
  int row_from_y(int y) const;
  int col_from_x(int x) const;
  template <class Op>
  bool set_range(const KeloFlexGridRange& range, Op op);

  std::unique_ptr<CKeloFlexGridContainer> m_container;
  std::vector<KeloFlexGridSelection> m_selections;
  std::vector<KeloFlexGridSelection> m_saved;
  std::size_t m_cycle = 0;
  std::set<int> m_selRows, m_selCols;
  int m_fixedRow = 0, m_fixedCol = 0;
  KeloFlexGridPos m_anchor, m_current;
  shape_font_style m_headerFont;
  // Layout results (rewritten by every full render).
  mutable int m_fixedWidth = 0, m_fixedHeight = 0;
  mutable int m_visibleRows = 0, m_visibleCols = 0;
  mutable int m_top = 0, m_left = 0;
  mutable int m_right = 0, m_bottom = 0;
  mutable int m_availWidth = 0, m_availHeight = 0;
  mutable scroll_state m_vscroll, m_hscroll;
  std::unique_ptr<CKeloEditCtrl> m_editor;
  KeloFlexGridPos m_editPos;
  int m_busy = 0;
  CKeloMemDC* m_overlay;
  bool m_shiftExtend = false;
  int m_mouseMode = 0;
  int m_pressedCol = 0;
  bool m_headerPressed = false;
  bool m_caretMode = false;
  bool m_stale = true;
  mutable int m_renders = 0;
  int m_quietCells = 0;  // range setters collect the cells' redraw requests
  bool m_cellRedrawWanted = false;
  struct bars;
  std::unique_ptr<bars> m_bars;
  // Expires with the control: calls queued for later check it first.
  std::shared_ptr<int> m_life = std::make_shared<int>(0);
};

}  // namespace Kelo
