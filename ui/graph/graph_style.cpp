/*
 * Turns line and fill styles into GDI pens and brushes and keeps the font description of graph
 * texts. Pens and brushes are created afresh on each call, while a font is built on request and
 * reused. Changing the description does not touch the built font; the next request compares the
 * two and rebuilds if they differ.
 */
#include "ui/graph/graph_style.h"

#include <algorithm>
#include <cwctype>

#include "kernel/foundation/fonts.h"

namespace Kelo {

using namespace kwin;

bool make_line_pen(CPen& pen, const shape_line_style& style, int dpi) {
  const LOGBRUSH brush{BS_SOLID, style_rgb(style.color), 0};
  // Whole-number scaling: a width of 3 at 144 dpi becomes 432 / 96 = 4.
  const int width = std::max(style.code2, 1) * dpi / 96;
  return pen.CreatePen(UINT(style.code1) | PS_GEOMETRIC | PS_ENDCAP_FLAT, width, &brush);
}

bool make_fill_brush(CBrush& brush, const shape_fill_style& style) {
  LOGBRUSH b{UINT(style.code1), style_rgb(style.color), std::uintptr_t(style.code2)};
  if (style.color.alpha == 0) b.lbStyle = BS_NULL;
  return brush.CreateBrushIndirect(b);
}

// 90 tenths of a point, so 9 points, unrotated.
graph_font::graph_font() : graph_font(90, 0) {}

graph_font::graph_font(int size, int escapement)
    : m_size(size), m_face(KeloGetUIFontFaceName()), m_escapement(escapement) {}

bool graph_font::set(const char16_t* face, double points, int escapement, bool bold) {
  const std::u16string f = face ? face : KeloGetUIFontFaceName();
  const int size = int(points * 10);
  if (f == m_face && size == m_size && escapement == m_escapement && bold == m_bold) return false;
  m_face = f;
  m_size = size;
  m_escapement = escapement;
  m_bold = bold;
  return true;
}

namespace {
bool same_face(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::towlower(wint_t(a[i])) != std::towlower(wint_t(b[i]))) return false;
  return true;
}
}  // namespace

const LOGFONTW& graph_font::font(int dpi) {
  if (m_built && m_built_size == m_size && m_built_escapement == m_escapement && m_built_bold == m_bold &&
      m_built_dpi == dpi && same_face(m_built_face, m_face))
    return m_font;
  LOGFONTW f;
  // Size 90 at 96 dpi gives 96 / 72 * 9 = 12, stored as -12; a negative height asks GDI for the
  // character height without internal leading.
  f.lfHeight = -int(dpi / 72.0 * m_size / 10.0);
  f.lfWeight = m_bold ? 700 : 400;
  f.lfEscapement = m_escapement;
  f.lfOrientation = m_escapement;
  f.lfCharSet = KeloGetUIFontCharSet();
  // The face name field holds 32 units including the terminator, so longer names are cut.
  const std::size_t n = std::min<std::size_t>(m_face.size(), 31);
  std::copy_n(m_face.begin(), n, f.lfFaceName);
  f.lfFaceName[n] = 0;
  m_font = f;
  m_built = true;
  m_built_size = m_size;
  m_built_escapement = m_escapement;
  m_built_bold = m_bold;
  m_built_dpi = dpi;
  m_built_face = m_face;
  return m_font;
}

}  // namespace Kelo
