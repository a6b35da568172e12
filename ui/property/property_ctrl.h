#pragma once
// Kelo::CKeloPropertyCtrl: shows one property item as a two-column table,
// label left and value right, one row per row of the item's map, and lets
// the user edit the values in place. The grid is a window of its own that
// keeps the list behaviour the values rely on (rows, one focused and
// selected row, scrolling, an optional header) and draws every cell through
// the canvas. One row at a time is active: its value gets the mouse and
// keyboard input and opens its in-place editor, and the grid runs the edit
// protocol between the values, the item's hooks and its own.
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/foundation/intrusive_ptr.h"
#include "platform/ui/canvas.h"
#include "platform/ui/gdi_objects.h"
#include "platform/ui/window.h"
#include "ui/controls/control_templates.h"
#include "ui/keloview_export.h"
#include "ui/property/property_item.h"

namespace Kelo {

class CKeloPropertyCtrl;

// Drags the split between the grid's columns: a press within 3 pixels of
// the label column's right edge starts it, moves set the column width.
class KELOVIEW_API CResizePropertyCtrlHeader {
 public:
  explicit CResizePropertyCtrlHeader(kwin::CWnd* window) : m_window(window) {}
  void set_grid(CKeloPropertyCtrl* grid) { m_grid = grid; }
  bool dragging() const { return m_dragging; }
  bool OnLButtonDown(std::uint32_t flags, kwin::POINT point);
  bool OnLButtonUp(std::uint32_t flags, kwin::POINT point);
  bool OnMouseMove(std::uint32_t flags, kwin::POINT point);
  bool OnSetCursor(kwin::HWND window, std::uint32_t hitTest, std::uint32_t message);

 private:
  bool near_split(int x) const;

  kwin::CWnd* m_window;
  CKeloPropertyCtrl* m_grid = nullptr;
  bool m_dragging = false;
};

class KELOVIEW_API CKeloPropertyCtrl : public CKeloCtrl_Base<kwin::CWnd> {
 public:
  static const char16_t* const window_class_name;
  static constexpr int row_height = 20;
  // Posted to itself after a size change.
  static constexpr kwin::UINT WM_DELAYED_SIZE = kwin::WM_APP + 1;

  // The active row: its value, flags, extra word, index and open editor.
  struct item {
    CKeloPropertyValue* value = nullptr;
    std::uint32_t flags = 0;
    std::int64_t extra = 0;
    int index = -1;
    kwin::CWnd* param = nullptr;
    void init(CKeloPropertyValue* v, std::uint32_t f, std::int64_t e, int i) {
      value = v;
      flags = f;
      extra = e;
      index = i;
      param = nullptr;
    }
    void clear() {
      value = nullptr;
      extra = 0;
      index = -1;
      param = nullptr;
    }
    explicit operator bool() const { return value != nullptr; }
  };

  CKeloPropertyCtrl();
  ~CKeloPropertyCtrl() override;

  bool Create(kwin::DWORD style, const kwin::RECT& rect, kwin::HWND parent, kwin::UINT id);

  void SetProperty(const intrusive_ptr<CKeloPropertyItemImpl>& item);
  const intrusive_ptr<CKeloPropertyItemImpl>& GetCurrentProperty() const { return m_item; }
  bool refresh_item(const CKeloPropertyItemImpl* item, const CKeloPropertyValue* value);
  bool select_item(const CKeloPropertyItemImpl* item, const CKeloPropertyValue* value);
  void enable_prop(bool enable);
  bool is_prop_enabled() const { return m_enabled; }

  // The active row's open editor, flags and extra word.
  kwin::CWnd* get_item_param() const { return m_active.param; }
  void set_item_param(kwin::CWnd* editor) { m_active.param = editor; }
  std::uint32_t get_item_style() const { return m_active.flags; }
  std::int64_t get_item_data() const { return m_active.extra; }
  const item& active() const { return m_active; }

  // The active row's value rectangle (empty when none is active or it is
  // not visible), the same reduced to one text line, and its button.
  kwin::RECT get_item_rect() const;
  kwin::RECT get_item_edit_rect() const;
  kwin::RECT get_item_button_rect() const;

  // The edit protocol: the item's hook, then the grid's own; exceptions of
  // the hooks end the step (validate then answers false).
  void before_edit(const CKeloPropertyExchange& px);
  void after_edit(const CKeloPropertyExchange& px);
  void before_apply(const CKeloPropertyExchange& px);
  bool validate(const CKeloPropertyExchange& px);
  void button_clicked(const CKeloPropertyExchange& px);
  // Invalidates a rectangle of the grid (all of it for null).
  void invalidate(const kwin::RECT* rect, bool erase);

  // Whether the window belongs to the grid: a child, the active value's
  // editor or the modal dialog run over it.
  bool is_descendants(kwin::HWND window) const;
  // The grid, or one of its editors, lost the focus to window.
  void kill_focus(kwin::HWND window);
  // Runs a modal dialog over the grid; focus moving into it keeps the row.
  template <class Dialog>
  std::int64_t do_modal(Dialog& dialog) {
    modal_scope scope(*this, &dialog);
    return dialog.DoModal();
  }
  void set_modal_window(kwin::HWND window) { m_modal = window; }

  // Only before the window exists; index 0 or 1.
  bool set_header_text(int column, const std::u16string& text);
  void set_column0_ratio(double ratio);
  void set_margin(int labelLeft, int labelRight, int valueLeft, int valueRight);
  const kwin::TEXTMETRICW& tm() const { return m_tm; }
  const kwin::LOGFONTW& font() const { return m_font; }
  // The split at x, as the user drags it.
  void set_column_width(int x);
  int column_width(int column) const { return column == 0 ? m_width0 : m_width1; }

  // Rows as shown: the map row of each.
  int row_count() const { return static_cast<int>(m_rows.size()); }
  const Kelo_PROPERTY_MAP_ENTRY* row_entry(int row) const;
  CKeloPropertyValue* row_value(int row) const;
  int focused_row() const { return m_focused; }
  int top_row() const { return m_top; }
  int header_height() const;
  // Row and column at a client point; false outside the rows.
  bool hit_test(kwin::POINT p, int& row, int& column) const;
  kwin::RECT cell_rect(int row, int column) const;
  kwin::RECT value_rect(int row, bool button) const;
  kwin::RECT label_rect(int row) const;
  // The text a cell shows (the list's text); false for none.
  bool cell_text(int row, int column, std::u16string& out) const;
  // Whether a cell's text is cut off, so its tooltip shows it whole.
  bool needs_tooltip(int row, int column, std::u16string& text) const;
  // Focuses and selects a row (which activates it), scrolling it into view.
  void select_row(int row);
  // Paints the whole client area; focus tells whether the grid has it.
  void paint(kwin::canvas& dc, bool focus) const;

 protected:
  // The grid's own hooks, after the item's.
  virtual bool on_propvalidate(const CKeloPropertyExchange& px);
  virtual void on_after_propvalidate(const CKeloPropertyExchange& px);
  virtual void on_before_edit(const CKeloPropertyExchange& px);
  virtual void on_after_edit(const CKeloPropertyExchange& px);
  virtual void on_label_color(const CKeloPropertyValue* value, bool focused, kwin::COLORREF& text,
                              kwin::COLORREF& back);
  virtual void on_before_apply(const CKeloPropertyExchange& px);

  void OnInitOnce() override;
  bool PreCreateWindow(kwin::CREATESTRUCT& cs) override;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  class modal_scope {
   public:
    modal_scope(CKeloPropertyCtrl& grid, const void* dialog);
    ~modal_scope();

   private:
    CKeloPropertyCtrl& m_grid;
    kwin::HWND m_previous;
  };
  friend class CResizePropertyCtrlHeader;

  void resize_columns(int width);
  void update_client();
  void measure_font();
  std::uint32_t draw_flags(int row) const;
  bool row_has_focus(int row, bool focus) const;
  CKeloPropertyValue* activate_row(int row);
  void activate(CKeloPropertyValue* value, std::uint32_t flags, std::int64_t extra, int row);
  void deactivate(bool cancel);
  void selection_changed(int row, bool selected);
  void release_button();
  void invalidate_row(int row);
  void ensure_visible(int row);
  void scroll_to(int top);
  bool hook_visible(CKeloPropertyValue* value) const;
  bool hook_enabled(CKeloPropertyValue* value) const;
  void on_lbutton_down(std::uint32_t flags, kwin::POINT p);
  void on_lbutton_up(std::uint32_t flags, kwin::POINT p);
  void on_mouse_move(std::uint32_t flags, kwin::POINT p);
  bool on_key_down(std::uint32_t key);
  void update_tooltip(kwin::POINT p);
  void draw_row(kwin::canvas& dc, int row, bool focus) const;
  void draw_header(kwin::canvas& dc) const;

  intrusive_ptr<CKeloPropertyItemImpl> m_item;
  std::vector<const Kelo_PROPERTY_MAP_ENTRY*> m_rows;
  kwin::RECT m_client;
  kwin::HWND m_modal;
  item m_active;
  int m_pressedRow = -1;
  bool m_pressed = false;
  bool m_activating = false;
  bool m_deactivating = false;
  bool m_enabled = true;
  int m_labelLeft = 8, m_labelRight = 3, m_valueLeft = 3, m_valueRight = 4;
  double m_ratio = 0.5;
  std::u16string m_header[2];
  int m_width0 = 0, m_width1 = 0;
  int m_focused = -1;
  int m_top = 0;
  CResizePropertyCtrlHeader m_tracker;
  int m_tipRow = -1, m_tipColumn = -1;
  std::u16string m_tipText;
  kwin::LOGFONTW m_font;
  kwin::TEXTMETRICW m_tm;
};

}  // namespace Kelo
