#pragma once
// Kelo::CKeloPropertyPanel: the borderless popup panel that drops down from
// a value (colour cells, style buttons). It runs modally from an empty
// in-memory template, opens at a point or along a rectangle with a drop
// shadow, holds the mouse so that a press outside ends it (and still acts
// on the window under it), and hands painting and the mouse to the
// deriving class in client coordinates. So far the least the colour picker
// needs; the property grid's panels build on the same operations.
#include <cstdint>
#include <memory>

#include "platform/ui/dc.h"
#include "ui/controls/drop_shadow.h"
#include "ui/controls/kelo_dialog.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloPropertyPanel : public CKeloSyncActiveWnd<CKeloDialog> {
 public:
  // Top-left corner at the screen point.
  CKeloPropertyPanel(const kwin::POINT& at, wxWindow* owner);
  // Along the screen rectangle: 0 below it (above when there is no room),
  // 1 to its right.
  CKeloPropertyPanel(const kwin::RECT& rect, int alignment, wxWindow* owner);
  ~CKeloPropertyPanel() override;

  std::intptr_t DoModal() override;
  // Where the press that ended the panel happened (screen coordinates).
  kwin::POINT last_point() const { return m_lastPoint; }
  // The panel's background: the menu colour.
  kwin::COLORREF GetBackColor() const;
  // True when the panel ended by a press outside it (not cancelled with Esc)
  // that was also outside the rectangle (screen coordinates), such as the
  // button that opened it.
  bool is_prop_lost_focus(const kwin::RECT& rect) const;
  bool cancelled() const { return m_cancelled; }
  // The window that paints and takes the mouse (the panel's whole client area).
  kwin::HWND surface() const { return m_surface.GetSafeHwnd(); }
  void invalidate(const kwin::RECT* rect = nullptr);
  // The panel's placement for a window of that size inside the work area.
  kwin::POINT placement(const kwin::SIZE& size, const kwin::RECT& workArea) const;
  // The shadow it casts while it runs.
  const CKeloDropShadow& shadow() const { return m_shadow; }

  // The deriving class's part, in this order.
  virtual kwin::SIZE calc_win_size() = 0;
  virtual void on_initdialog() {}
  virtual void on_activate(kwin::UINT state, kwin::HWND other, bool minimized) {
    (void)state, (void)other, (void)minimized;
  }
  virtual void on_lbuttondown(kwin::UINT flags, const kwin::POINT& point) { (void)flags, (void)point; }
  virtual void on_lbuttonup(kwin::UINT flags, const kwin::POINT& point) { (void)flags, (void)point; }
  virtual void on_mousemove(kwin::UINT flags, const kwin::POINT& point) { (void)flags, (void)point; }
  virtual void on_paint(kwin::CDC& dc) { (void)dc; }
  // A press outside the panel: ends it with IDCANCEL. The press then also
  // reaches the window under it.
  virtual void lbuttondown_end(kwin::UINT flags, const kwin::POINT& point);

 protected:
  bool OnInitDialog() override;
  void OnCancel() override;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;
  // Paints the client area: the menu colour, the UI font, then on_paint.
  void paint_into(kwin::CDC& dc);
  void capture_when_shown(int tries);

 private:
  class surface_wnd : public kwin::CWnd {
   public:
    explicit surface_wnd(CKeloPropertyPanel& panel) : m_panel(panel) {}
    kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

   private:
    CKeloPropertyPanel& m_panel;
  };

  bool m_cancelled = false;
  // The surface was painted: its window is viewable, which a window manager
  // makes it only some time after the toolkit shows it, and only a viewable
  // window can take the mouse.
  bool m_painted = false;
  kwin::POINT m_at;
  kwin::RECT m_rect;
  int m_alignment = -1;  // -1: opened at a point
  kwin::POINT m_lastPoint;
  kwin::RECT m_placed;
  surface_wnd m_surface{*this};
  CKeloDropShadow m_shadow;
  // Gone with the panel: a retry of capture_when_shown queued on the
  // surface, whose window the toolkit deletes later, then does nothing.
  std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

}  // namespace Kelo
