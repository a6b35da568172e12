#pragma once
// Kelo::CKeloControlBase: the base of every custom-drawn control. The
// control renders its whole client area into a memory surface through one
// virtual drawing operation, and its paint copies that surface to the
// window; mouse, keyboard, focus, scroll, timer, cursor and font messages
// become virtual handlers with plain arguments. A surface handed to the
// constructor may be shared by several controls of one thread; it is grown
// (never shrunk) to cover each control's client area.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/window.h"
#include "platform/ui/window_class.h"
#include "ui/keloview_export.h"

namespace Kelo {

class CKeloMemDC;

class KELOVIEW_API CKeloControlBase : public kwin::CWnd {
 public:
  // Null: the control renders into a surface of its own.
  explicit CKeloControlBase(CKeloMemDC* sharedSurface = nullptr);
  ~CKeloControlBase() override;

  // Creates the window under class_name() (registered by the derived class).
  bool create(kwin::DWORD style, const kwin::RECT& rect, kwin::HWND parent, kwin::UINT id);
  // Marks the image out of date and invalidates; with updateNow also paints.
  void refresh(bool updateNow = false);
  void SetRedraw(bool redraw);
  kwin::SIZE get_border_size() const;
  kwin::POINT get_cursor_pos() const;
  CKeloMemDC& get_memdc() const { return *m_memdc; }
  kwin::SIZE client_size() const { return m_client; }
  bool redraw_enabled() const { return m_redraw; }
  bool needs_drawing() const { return m_needsDrawing; }

  // The control's own operations, in this order.
  virtual std::u16string class_name() const = 0;
  virtual void init_control() {}
  virtual void draw_control(CKeloMemDC& dc) const = 0;
  virtual bool on_keydown(std::uint64_t key, std::int64_t keyData);
  virtual bool on_keyup(std::uint64_t key, std::int64_t keyData);
  virtual bool on_lbutton_down(std::uint32_t flags, const kwin::POINT& point);
  virtual bool on_lbutton_up(std::uint32_t flags, const kwin::POINT& point);
  virtual bool on_lbutton_dblclk(std::uint32_t flags, const kwin::POINT& point);
  virtual bool on_rbutton_down(std::uint32_t flags, const kwin::POINT& point);
  virtual bool on_rbutton_up(std::uint32_t flags, const kwin::POINT& point);
  virtual bool on_rbutton_dblclk(std::uint32_t flags, const kwin::POINT& point);
  virtual bool on_hscroll(std::uint32_t code, std::uint32_t position);
  virtual bool on_vscroll(std::uint32_t code, std::uint32_t position);
  virtual bool on_mouse_wheel(std::uint32_t flags, std::int16_t delta, kwin::POINT point);
  virtual bool on_set_focus(kwin::HWND losing);
  virtual bool on_kill_focus(kwin::HWND gaining);
  virtual bool on_mouse_move(std::uint32_t flags, const kwin::POINT& point);
  virtual bool on_setcursor(kwin::HWND window, kwin::UINT hitTest, kwin::UINT message);
  virtual bool on_timer(std::uint64_t id);
  virtual void on_setfont(const void* font);

  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;
  void PreSubclassWindow() override;

 protected:
  // Registers class_name() with no brush, the arrow cursor and style 0x400B.
  bool register_class();
  std::int64_t notify_parent(kwin::UINT code, kwin::NMHDR* header) const;
  void start_timer(std::uintptr_t id, kwin::UINT ms);
  void stop_timer(std::uintptr_t id);

 private:
  void created_control();
  void grow_surface();
  void mark_and_invalidate();
  void paint();

  CKeloMemDC* m_memdc;
  kwin::SIZE m_client;
  bool m_redraw = true;
  bool m_needsDrawing = true;
  std::unique_ptr<CKeloMemDC> m_own;
  bool m_created = false;
};

}  // namespace Kelo
