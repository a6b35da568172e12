#pragma once
// Fonts and brushes as drawing code holds them: a logical description that
// stays valid while the object lives. The toolkit's font is made from the
// description where a window or canvas needs it (wx_bridge.h), so code that
// only keeps fonts and colours needs no toolkit.
#include <cstdint>

#include "platform/ui/system_metrics.h"
#include "platform/ui/win_types.h"

namespace kwin {

class CFont {
 public:
  CFont() = default;
  bool CreateFontIndirect(const LOGFONTW& font) {
    m_font = font;
    m_created = true;
    ++m_generation;
    return true;
  }
  void DeleteObject() { m_created = false; }
  // Non-null while a font is created; changes when it is made again.
  const void* GetSafeHandle() const { return m_created ? this : nullptr; }
  bool GetLogFont(LOGFONTW& out) const {
    if (m_created) out = m_font;
    return m_created;
  }
  const LOGFONTW& LogFont() const { return m_font; }
  unsigned Generation() const { return m_generation; }

 private:
  LOGFONTW m_font;
  bool m_created = false;
  unsigned m_generation = 0;
};

class CBrush {
 public:
  CBrush() = default;
  bool CreateSolidBrush(COLORREF color) {
    m_color = color;
    m_created = true;
    return true;
  }
  void DeleteObject() { m_created = false; }
  const void* GetSafeHandle() const { return m_created ? this : nullptr; }
  COLORREF Color() const { return m_color; }

 private:
  COLORREF m_color = 0;
  bool m_created = false;
};

}  // namespace kwin
