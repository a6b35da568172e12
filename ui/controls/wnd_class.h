#pragma once
// Kelo::KeloRegisterWndClass: registers a window class once per name for the
// instance of the current module state; a second call with the same name
// changes nothing. Kelo::CKeloButtonState: hover and pushed flags of up to
// six parts of a control, taking and releasing the mouse capture with them.
#include <cstdint>
#include <string>

#include "platform/ui/window_class.h"
#include "ui/keloview_export.h"

namespace Kelo {

// cursor: the class cursor (an icon handle is the same handle type). The
// brush is a CBrush's handle or null, with its colour. Throws the class
// library's resource exception when the class is refused.
KELOVIEW_API void KeloRegisterWndClass(const std::u16string& name, const void* brush, kwin::HICON cursor,
                                       kwin::UINT style, kwin::COLORREF brushColor = 0);
// The cursor given as a system cursor resource number (IDC_*).
KELOVIEW_API void KeloRegisterWndClass(const std::u16string& name, const void* brush, unsigned systemCursor,
                                       kwin::UINT style, kwin::COLORREF brushColor = 0);

class KELOVIEW_API CKeloButtonState {
 public:
  static constexpr std::uint32_t parts_mask = 0xFFF, capture_bit = 0x1000;

  bool SetHover(bool on, int part) { return set_bit(on, 2 * part); }
  bool SetPushed(bool on, int part) { return set_bit(on, 2 * part + 1); }
  bool IsHover(int part) const { return (m_state >> (2 * part)) & 1; }
  bool IsPushed(int part) const { return (m_state >> (2 * part + 1)) & 1; }
  void SetParam(std::int64_t param) { m_param = param; }
  std::int64_t GetParam() const { return m_param; }
  std::uint32_t state() const { return m_state; }
  // Takes the capture for the window when a part turns hovered or pushed,
  // releases it (and resets) when none is left; true when either happened.
  bool UpdateMouseCapture(kwin::HWND hwnd);

 private:
  bool set_bit(bool on, int bit);

  std::uint32_t m_state = 0;
  std::int64_t m_param = 0;
};

}  // namespace Kelo
