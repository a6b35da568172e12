#include "platform/ui/dc.h"

#include "platform/ui/canvas.h"

namespace kwin {

CDC::CDC() : m_canvas(std::make_unique<image_canvas>(1, 1)), m_font(GetNonClientMetrics().lfMessageFont) {}

CDC::~CDC() = default;

LOGFONTW CDC::SelectFont(const LOGFONTW& font) {
  const LOGFONTW previous = m_font;
  m_font = font;
  return previous;
}

SIZE CDC::GetTextExtent(const char16_t* text, int count) const {
  if (!text || count <= 0) return {0, 0};
  return m_canvas->text_extent(std::u16string(text, static_cast<std::size_t>(count)), m_font);
}

}  // namespace kwin
