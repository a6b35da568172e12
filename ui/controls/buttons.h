#pragma once
// The library's buttons: a push button that can refuse to become the
// default button, a button that repeats its command while held, and owner-
// drawn buttons (windows of our own) with push, check-box and radio-button
// behaviour: a gradient colour button with a shadowed caption or a tinted
// image, and an icon button with an optional hot-spot cross-hair.
#include <cstdint>
#include <string>

#include "kernel/imaging/image_buffer.h"
#include "platform/ui/cursor.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/window_class.h"
#include "ui/keloview_export.h"

namespace Kelo {

using kwin::COLORREF;

class KELOVIEW_API CKeloButton : public kwin::CButton {
 public:
  // Acts at the next style change; the current style stays.
  void PreventDefaultButton(bool prevent) { m_noDefault = prevent; }
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  bool m_noDefault = false;
};

class KELOVIEW_API CKeloRepeatableButton : public CKeloButton {
 public:
  static constexpr kwin::UINT repeat_code = 100;
  static constexpr std::uintptr_t repeat_timer = 32;
  // Timer repeats since the pushed state last changed (0: the first command).
  int GetRepeatCount() const { return m_repeatCount; }
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  void post_repeat();
  bool m_held = false;
  int m_repeatCount = 0;
};

// The record of the press notification: the header, then 1 on press and 0
// on release or cancel.
struct NMKELOBUTTONPRESS {
  kwin::NMHDR hdr;
  std::int32_t pressed = 0;
};
constexpr kwin::UINT NM_KELO_BUTTON_PRESS = static_cast<kwin::UINT>(-3350);

class KELOVIEW_API CKeloOwnerDrawButton : public kwin::CButton {
 public:
  enum kind_value { kind_push = 0, kind_check = 2, kind_radio = 4 };
  static constexpr int state_pressed = 0x1;

  CKeloOwnerDrawButton();
  // Creates the button as a child of parent (the type bits become owner-drawn).
  bool Create(const std::u16string& caption, kwin::DWORD style, const kwin::RECT& rect, kwin::HWND parent, int id);
  // Binds a dialog's button: the toolkit's button gives way to a window of
  // ours at its place, with its id, text, font and check state.
  bool SubclassDlgItem(int id, const kwin::CWnd& parent);

  void button_click();
  void button_down();
  void button_up();
  int kind() const { return m_kind; }
  bool is_checked() const { return m_checked; }
  int draw_state() const { return m_state; }
  bool is_tracking() const { return m_tracking; }

  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;
  bool PreCreateWindow(kwin::CREATESTRUCT& cs) override;
  void PreSubclassWindow() override;
  // Paints the button as its own paint does, into any canvas (pictures, tests).
  void paint_into(kwin::canvas& dc, bool focus);

  static const char16_t* const window_class_name;

 protected:
  void setup_style(kwin::DWORD style);

 private:
  void press_notify(int pressed);
  void release(kwin::POINT at);
  void set_check(bool checked);
  void invalidate();
  bool in_client(kwin::POINT p) const;

  bool m_checked = false;
  int m_kind = kind_push;
  int m_state = 0;
  bool m_tracking = false;
};

class KELOVIEW_API CKeloColorButtonEx : public CKeloOwnerDrawButton {
 public:
  void set_text_color(COLORREF c);
  void set_back_color(COLORREF first, COLORREF second);
  void set_checked_color(COLORREF text, COLORREF first, COLORREF second);
  void set_image_color(COLORREF c);
  void set_frame_color(COLORREF c);
  // The image is not owned and must outlive its use.
  void set_image(const image_buffer* image, kwin::POINT source, kwin::SIZE size) {
    m_image = image;
    m_imageSource = source;
    m_imageSize = size;
  }
  void DrawItem(kwin::DRAWITEMSTRUCT* dis) override;

  // Blends the grey pixels of the image's source rectangle, tinted with the
  // colour, into a 24-bit bottom-up DIB at (x, y) from its top; both
  // rectangles are clipped to their images. Coloured and transparent pixels
  // are left out.
  static void tint_into(std::uint8_t* dib, int dibWidth, int dibHeight, int x, int y, const image_buffer& image,
                        kwin::POINT source, kwin::SIZE size, COLORREF tint);

 private:
  COLORREF m_text = 0xFFFFFF;
  COLORREF m_back1 = 0xFF0000;
  COLORREF m_back2 = 0xFFC000;
  COLORREF m_imageColor = 0xFFFFFF;
  COLORREF m_checkedText = 0xFFFFFF;
  COLORREF m_checkedBack1 = 0xFF0000;
  COLORREF m_checkedBack2 = 0xFFC000;
  COLORREF m_frame = 0;
  const image_buffer* m_image = nullptr;
  kwin::POINT m_imageSource;
  kwin::SIZE m_imageSize;
};

class KELOVIEW_API CKeloIconButton : public CKeloColorButtonEx {
 public:
  ~CKeloIconButton() override;
  // A different icon replaces the old one, which is destroyed.
  void SetIcon(kwin::HICON icon, kwin::SIZE size);
  void SetIcon(kwin::HICON icon, int side) { SetIcon(icon, kwin::SIZE{side, side}); }
  void SetHotSpot(kwin::SIZE reference, kwin::POINT point);
  void SetHotSpotX(int referenceWidth, int x);
  void SetHotSpotY(int referenceHeight, int y);
  kwin::POINT hot_spot() const { return m_hotSpot; }
  void DrawItem(kwin::DRAWITEMSTRUCT* dis) override;

 private:
  kwin::HICON m_icon = nullptr;
  kwin::SIZE m_iconSize;
  kwin::POINT m_hotSpot{-1, -1};
};

}  // namespace Kelo
