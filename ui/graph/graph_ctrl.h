#pragma once
// Kelo::CKeloGraphCtrl: the window that shows a graph. It owns the graph
// container, paints it through a back buffer, selects series on click and
// drags a zoom band in zoom mode; what it decides lives in graph_ctrl_logic.
// Derived controls hear of clicks, zooms, tooltips, selection changes and
// scrolling through the virtual hooks.
#include <memory>

#include "platform/ui/window.h"
#include "ui/controls/mem_dc.h"
#include "ui/graph/graph_container.h"
#include "ui/graph/graph_ctrl_logic.h"
#include "ui/keloview_export.h"

class wxScrollBar;

namespace Kelo {

class CKeloGraphCtrl;
class CKeloToolTipCtrl;

// How the graph asks the user about an axis range: the choice from the
// popup menu "graphAxisRange" and the range dialog. The application's menus
// and dialogs by default; tests put their own in place.
class KELOVIEW_API graph_range_prompt {
 public:
  enum choice { none = 0, set_range = 1, reset_range = 2 };
  virtual ~graph_range_prompt();
  // The command chosen at a screen point; reset is offered greyed unless allowed.
  virtual choice choose(CKeloGraphCtrl& graph, kwin::POINT screen, bool can_reset) = 0;
  // True on OK, with the two texts as typed.
  virtual bool ask(CKeloGraphCtrl& graph, CAxisRangeInfo& info, CKeloString& low, CKeloString& high) = 0;
};
// Installs a prompt (null: the application's) and returns the previous one.
KELOVIEW_API graph_range_prompt* set_graph_range_prompt(graph_range_prompt* prompt);
// The application's prompt; the library's start-up installs the framework's.
KELOVIEW_API void set_application_graph_range_prompt(graph_range_prompt* prompt);

class KELOVIEW_API CKeloGraphCtrl : public kwin::CWnd, public graph_container_events {
 public:
  // A null surface gives the control its own back buffer.
  explicit CKeloGraphCtrl(CKeloMemDC* shared = nullptr);
  ~CKeloGraphCtrl() override;

  bool Create(const kwin::RECT& rect, kwin::HWND parent, kwin::DWORD style, kwin::DWORD ex_style = 0);
  // Over a placeholder child of the parent, which is then hidden.
  bool Create(kwin::UINT placeholder_id, kwin::HWND parent, kwin::DWORD style, kwin::DWORD ex_style = 0);

  gobject_axis create_x_axis() { return m_container.create_x_axis(); }
  gobject_axis create_y_axis() { return m_container.create_y_axis(); }
  gobject_graph create_graph(gobject_axis& x, gobject_axis& y) { return m_container.create_graph(x, y); }
  gobject_fill create_fill(const gobject_graph& a, const gobject_graph& b) { return m_container.create_fill(a, b); }
  gobject_text create_text(gobject_axis& x, gobject_axis& y) { return m_container.create_text(x, y); }
  gobject_group create_group() { return m_container.create_group(); }
  void remove_graph(const gobject_graph& g) { m_container.remove_graph(g); }
  void clear() { m_container.clear(); }

  void SetRedraw(bool redraw) { m_container.set_redraw(redraw); }
  bool GetRedraw() const { return m_container.get_redraw(); }
  void Refresh() { m_container.request_redraw(); }
  void enable_tooltip(bool enable) { m_container.m_tooltips_enabled = enable; }
  void enable_select_graph(bool enable) { m_logic.enable_select_graph(enable); }
  bool is_graph_selectable() const { return m_logic.is_graph_selectable(); }
  int get_cursor_mode() const { return m_logic.cursor_mode(); }
  void set_cursor_mode(int mode) { m_logic.set_cursor_mode(mode); }

  // --- scrolling along the scroll axis ---------------------------------------
  bool set_hscroll_axis(gobject_axis& axis);
  void clear_hscroll_axis();
  void ensure_visible_x(double x);
  // A scroll bar action (with the thumb position for the thumb codes).
  void hscroll(graph_hscroll code, int track_position = 0);
  const graph_scroll_info& scroll_info() const { return m_scroll; }
  // The horizontal scroll bar, shown while the scroll axis has more than a page.
  wxScrollBar* scroll_bar() const { return m_hbar; }
  CKeloToolTipCtrl* tooltip() const { return m_tooltip.get(); }

  // The values under a client point, with the geometry of the last paint.
  point_2<double> get_point(kwin::POINT point, const gobject_axis& x, const gobject_axis& y) const;

  // Prints the graph at a resolution: title in tenths of a point, margins
  // in millimetres (null: the control's); with fit every axis follows the
  // page. The screen graph is left as it was.
  bool DrawDC(kwin::canvas& dc, int dpi, kwin::SIZE size, const char16_t* title, int title_size, bool fit,
              const rect_2<double>* margins);

  graph_data_container& container() { return m_container; }
  const graph_data_container& container() const { return m_container; }

  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

  // --- hooks of derived controls --------------------------------------------
  virtual void OnChangeScrollPos(gobject_axis&) {}
  virtual void OnClick(kwin::UINT, kwin::POINT) {}
  virtual void OnZoom(const kwin::RECT&) {}
  void OnDisplayToolTip(graph_tooltip_info&) override {}
  void OnSelectedChanged(gobject_graph&) override {}

 protected:
  void invalidate_and_update() override;
  void recalc_scroll_info() override;
  void change_scroll_pos() override;

 private:
  void paint();
  void selection_click(kwin::POINT point);
  void axis_range_popup(kwin::POINT point);
  void show_tooltip(kwin::POINT point);
  void sync_scroll_bar();
  // The client area the graph paints, above a shown scroll bar.
  kwin::SIZE graph_client() const;

  graph_data_container m_container;
  CKeloMemDC m_own;
  CKeloMemDC* m_back;
  graph_ctrl_logic m_logic;
  graph_scroll_info m_scroll;
  wxScrollBar* m_hbar = nullptr;
  std::unique_ptr<CKeloToolTipCtrl> m_tooltip;
};

}  // namespace Kelo
