#pragma once
// Small drawing helpers of the map page: colours, lines of a text and the
// extent of a text block in a font.
#include <string>
#include <vector>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/value_types.h"
#include "platform/ui/canvas.h"

namespace Kelo::print_draw {

// A colour component 0..1 as a byte.
inline int byte_of(float c) { return c <= 0 ? 0 : c >= 1 ? 255 : int(c * 255 + 0.5f); }
inline kwin::COLORREF colorref(const color_4<float>& c) {
  return kwin::RGB(byte_of(c.red), byte_of(c.green), byte_of(c.blue));
}

// The lines of a text split at line feeds.
std::vector<std::u16string> lines_of(const CKeloString& text);

// Width of the widest line and the sum of the line heights, in the font.
size2i text_block_extent(kwin::canvas& dc, kwin::CFont& font, const CKeloString& text);
size2i lines_extent(kwin::canvas& dc, const std::vector<std::u16string>& lines);

// Selects a font for a scope and puts the previous one back.
class font_scope {
 public:
  font_scope(kwin::canvas& dc, kwin::CFont& font) : m_dc(dc), m_previous(dc.SelectObject(&font)) {}
  ~font_scope() {
    if (m_previous) m_dc.SelectObject(m_previous);
  }
  font_scope(const font_scope&) = delete;
  font_scope& operator=(const font_scope&) = delete;

 private:
  kwin::canvas& m_dc;
  kwin::CFont* m_previous;
};

// SaveDC ... RestoreDC for a scope.
class state_scope {
 public:
  explicit state_scope(kwin::canvas& dc) : m_dc(dc), m_saved(dc.SaveDC()) {}
  ~state_scope() { m_dc.RestoreDC(m_saved); }
  state_scope(const state_scope&) = delete;
  state_scope& operator=(const state_scope&) = delete;

 private:
  kwin::canvas& m_dc;
  int m_saved;
};

}  // namespace Kelo::print_draw
