#pragma once
// A device context for measuring text: a font selected into it and the
// extent of texts in that font, drawn by the same text engine as the
// canvas, so measuring needs no display.
#include <memory>
#include <string>

#include "platform/ui/kwin_export.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/win_types.h"

namespace kwin {

class image_canvas;

class KWIN_API CDC {
 public:
  // Starts with the system's message font.
  CDC();
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  // Returns the font selected before.
  LOGFONTW SelectFont(const LOGFONTW& font);
  const LOGFONTW& GetCurrentFont() const { return m_font; }
  virtual SIZE GetTextExtent(const char16_t* text, int count) const;
  SIZE GetTextExtent(const std::u16string& text) const {
    return GetTextExtent(text.data(), static_cast<int>(text.size()));
  }

 private:
  std::unique_ptr<image_canvas> m_canvas;
  LOGFONTW m_font;
};

}  // namespace kwin
