#pragma once
// Templates that add one behaviour to a window class: a one-time
// initialisation hook that runs whether the control is created in code or
// bound to a dialog item (CKeloCtrl_Base), flat controls that track mouse-
// over and focus of themselves and a child and repaint when that turns on or
// off (CKeloFlatControl), and edits and statics with colours of their own
// (CKeloColorCtl_Base).
#include <cstdint>

#include "platform/ui/gdi_objects.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "ui/keloview_export.h"

namespace Kelo {

using kwin::COLORREF;

// Per channel (window x (100 - p) + face x p) / 100 of the system's window
// and button-face colours, read at the call.
KELOVIEW_API COLORREF get_half_gray_color(int percent);
// The normal state background of the system palette (tool-bar background).
KELOVIEW_API COLORREF get_iconbar_color();

template <class T>
class CKeloCtrl_Base : public T {
 protected:
  CKeloCtrl_Base() = default;
  virtual void OnInitOnce() {}

  bool PreCreateWindow(kwin::CREATESTRUCT& cs) override {
    if (!T::PreCreateWindow(cs)) return false;
    m_createdInCode = true;
    return true;
  }
  void PreSubclassWindow() override {
    T::PreSubclassWindow();
    if (!m_createdInCode) OnInitOnce();
  }
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override {
    if (msg == kwin::WM_CREATE) {
      if (T::WindowProc(msg, wParam, lParam) == -1) return -1;
      OnInitOnce();
      return 0;
    }
    return T::WindowProc(msg, wParam, lParam);
  }

  bool m_createdInCode = false;
};

template <class T>
class CKeloFlatControl_Base : public T {
 public:
  static constexpr std::uint32_t mouse_over = 0x1, has_focus = 0x2, child_mouse_over = 0x100,
                                 child_focus = 0x200;
  using T::T;

  bool IsHovering() const { return m_state != 0; }
  std::uint32_t flat_state() const { return m_state; }
  void OnChildStateChange(std::uint32_t clear, std::uint32_t set) { OnStateChange(clear << 8, set << 8); }
  // new = set | (old & ~clear); true when the state turned on or off.
  virtual bool OnStateChange(std::uint32_t clear, std::uint32_t set) {
    const std::uint32_t old = m_state;
    m_state = set | (old & ~clear);
    return (m_state != 0) != (old != 0);
  }

 protected:
  void SetTracking() { kwin::TrackMouseLeave(this->GetSafeHwnd()); }

  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override {
    switch (msg) {
      case kwin::WM_MOUSEMOVE:
        if (!(m_state & mouse_over)) {
          SetTracking();
          OnStateChange(0, mouse_over);
        }
        break;
      case kwin::WM_MOUSELEAVE:
        if (m_state & mouse_over) OnStateChange(mouse_over, 0);
        return 0;
      case kwin::WM_SETFOCUS:
        if (!(m_state & has_focus)) OnStateChange(0, has_focus);
        break;
      case kwin::WM_KILLFOCUS:
        if (m_state & has_focus) OnStateChange(has_focus, 0);
        break;
      default: break;
    }
    return T::WindowProc(msg, wParam, lParam);
  }

 private:
  std::uint32_t m_state = 0;
};

template <class T>
class CKeloFlatControl : public CKeloFlatControl_Base<T> {
 public:
  using CKeloFlatControl_Base<T>::CKeloFlatControl_Base;
  bool OnStateChange(std::uint32_t clear, std::uint32_t set) override {
    const bool changed = CKeloFlatControl_Base<T>::OnStateChange(clear, set);
    if (changed && this->GetSafeHwnd()) kwin::InvalidateRect(this->GetSafeHwnd(), nullptr, false);
    return changed;
  }
};

// What a colour control answers to its parent's colour request: the text
// colour to set (-1: the system's), the background colour (-1: the system's
// brush) and the brush.
struct ctl_colors {
  COLORREF text = 0xFFFFFFFF;
  COLORREF back = 0xFFFFFFFF;
  const kwin::CBrush* brush = nullptr;  // null: the default brush
};

template <class T>
class CKeloColorCtl_Base : public T {
 public:
  static constexpr COLORREF system_color = 0xFFFFFFFF;

  CKeloColorCtl_Base(COLORREF text, COLORREF back, int halfGray)
      : m_text(text), m_back(back), m_halfGray(halfGray < -1 ? -1 : halfGray > 100 ? 100 : halfGray) {}
  ~CKeloColorCtl_Base() override { m_brush.DeleteObject(); }

  // The toolkit's controls take new colours at once (there is no colour
  // request before each paint).
  void set_fore_color(COLORREF c) {
    m_text = c;
    invalidate();
  }
  void set_back_color(COLORREF c) {
    if (c == m_back) return;
    m_back = c;
    m_brush.DeleteObject();
    invalidate();
  }
  void set_half_gray(int percent) {
    percent = percent < -1 ? -1 : percent > 100 ? 100 : percent;
    if (percent == m_halfGray) return;
    m_halfGray = percent;
    invalidate();
  }
  void set_is_toolbar(bool toolbar) {
    if (toolbar == m_toolbar) return;
    m_toolbar = toolbar;
    invalidate();
  }
  COLORREF fore_color() const { return m_text; }
  COLORREF back_color() const { return m_back; }
  int half_gray() const { return m_halfGray; }
  bool is_toolbar() const { return m_toolbar; }

  // The colour request reflected from the parent.
  ctl_colors CtlColor() {
    ctl_colors out;
    if (m_text != system_color) out.text = m_text;
    COLORREF wanted = m_back;
    bool have_wanted = false;
    if (m_halfGray >= 0) {
      wanted = get_half_gray_color(m_halfGray);
      have_wanted = true;
    } else if (m_toolbar) {
      wanted = get_iconbar_color();
      have_wanted = true;
    }
    if (have_wanted && wanted != m_back) {
      m_back = wanted;
      m_brush.DeleteObject();
    }
    if (m_back == system_color) return out;
    out.back = m_back;
    if (!m_brush.GetSafeHandle()) m_brush.CreateSolidBrush(m_back);
    out.brush = &m_brush;
    return out;
  }

 protected:
  // Repaints with the colours of a new colour request: the toolkit's
  // controls take their colours as window colours.
  void invalidate() {
    if (!this->GetSafeHwnd()) return;
    apply_ctl_colors(this->GetSafeHwnd(), CtlColor());
  }

  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override {
    const kwin::LRESULT r = T::WindowProc(msg, wParam, lParam);
    if (msg == kwin::WM_CREATE && r != -1) invalidate();
    return r;
  }
  void PreSubclassWindow() override {
    T::PreSubclassWindow();
    invalidate();
  }

 private:
  static void apply_ctl_colors(kwin::HWND hwnd, const ctl_colors& c);

  COLORREF m_text;
  COLORREF m_back;
  kwin::CBrush m_brush;
  int m_halfGray;
  bool m_toolbar = false;
};

KELOVIEW_API void apply_window_colors(kwin::HWND hwnd, COLORREF text, COLORREF back);

template <class T>
void CKeloColorCtl_Base<T>::apply_ctl_colors(kwin::HWND hwnd, const ctl_colors& c) {
  apply_window_colors(hwnd, c.text, c.back);
}

class KELOVIEW_API CKeloColorEdit : public CKeloColorCtl_Base<kwin::CEdit> {
 public:
  CKeloColorEdit() : CKeloColorCtl_Base(system_color, system_color, -1) {}
  CKeloColorEdit(COLORREF text, COLORREF back, int halfGray) : CKeloColorCtl_Base(text, back, halfGray) {}
};

class KELOVIEW_API CKeloColorStatic : public CKeloColorCtl_Base<kwin::CStatic> {
 public:
  CKeloColorStatic() : CKeloColorCtl_Base(system_color, system_color, -1) {}
  CKeloColorStatic(COLORREF text, COLORREF back, int halfGray) : CKeloColorCtl_Base(text, back, halfGray) {}
};

}  // namespace Kelo
