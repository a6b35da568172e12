/*
 * Registers window classes by name and tracks the hover and pushed bits of a control's parts.
 * Callers change bits first, then call UpdateMouseCapture to bring the mouse capture in line with
 * them.
 */
#include "ui/controls/wnd_class.h"

#include "platform/ui/exceptions.h"

namespace Kelo {

void KeloRegisterWndClass(const std::u16string& name, const void* brush, kwin::HICON cursor, kwin::UINT style,
                          kwin::COLORREF brushColor) {
  const void* instance = kwin::AfxGetInstanceHandle();
  kwin::WNDCLASSW existing;
  // The first registration wins: a later call with another brush, cursor or style leaves the class
  // as it was.
  if (kwin::GetClassInfo(instance, name, existing)) return;
  kwin::WNDCLASSW wc;
  wc.style = style;
  wc.hInstance = instance;
  wc.hCursor = cursor;
  wc.hbrBackground = brush;
  wc.background = brushColor;
  wc.lpszClassName = name;
  if (!kwin::AfxRegisterClass(wc)) kwin::AfxThrowResourceException();
}

void KeloRegisterWndClass(const std::u16string& name, const void* brush, unsigned systemCursor, kwin::UINT style,
                          kwin::COLORREF brushColor) {
  KeloRegisterWndClass(name, brush, kwin::LoadSystemCursor(systemCursor), style, brushColor);
}

bool CKeloButtonState::set_bit(bool on, int bit) {
  // Part 5 uses bits 10 and 11; part 6 would reach bit 12, which is capture_bit.
  if (bit < 0 || bit >= 12) return false;
  const std::uint32_t old = m_state;
  if (on)
    m_state |= 1u << bit;
  else
    m_state &= ~(1u << bit);
  return m_state != old;
}

bool CKeloButtonState::UpdateMouseCapture(kwin::HWND hwnd) {
  if ((m_state & parts_mask) && !(m_state & capture_bit)) {
    kwin::SetCapture(hwnd);
    m_state |= capture_bit;
    return true;
  }
  if (!(m_state & parts_mask) && (m_state & capture_bit)) {
    kwin::ReleaseCapture();
    // Clears capture_bit as well, so the next hovered or pushed part takes the capture again.
    m_state = 0;
    m_param = 0;
    return true;
  }
  return false;
}

}  // namespace Kelo
