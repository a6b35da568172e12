/*
 * Does the costly work once, in the constructor, so that Draw only has to blend a finished image.
 * Paint serves both routes: at scale 4 on the work image, which shrink then reduces, and at scale
 * 1 straight on the target once m_fallback is set.
 */
#include "ui/graph/marker_renderer.h"

#include "ui/graph/style_draw.h"

namespace Kelo {

using namespace kwin;

CKeloMarkerRenderer::CKeloMarkerRenderer(point_marker_type type, int size, const shape_line_style& line,
                                         const shape_fill_style& fill, int halo)
    : m_type(type), m_size(size), m_line(line), m_fill(fill) {
  const int width = line.code2;
  // A size 8 cross of width 5 with halo 1 gets a 3 wide line; width 2 stays as it is. Paint takes
  // the halo route when the two widths differ.
  const bool thin_cross = (type == marker_x_cross || type == marker_plus) && size >= 2 * halo && width > 2 * halo;
  m_effective_width = thin_cross ? width - 2 * halo : width;
  // A key colour that neither the line nor the fill uses.
  const COLORREF line_rgb = style_rgb(line.color), fill_rgb = style_rgb(fill.color);
  // Two colours can rule out at most two of the three candidates, so a key is always found.
  for (COLORREF k : {RGB(0, 0, 1), RGB(0, 1, 1), RGB(1, 1, 1)})
    if (k != line_rgb && k != fill_rgb) {
      m_key = k;
      break;
    }
  // The side is even: size 6 and width 1 give 16, and the centre drawn at 32 of 64 lands on 8, the
  // offset Draw subtracts.
  const int n = (width + size) * 2 + 2;
  m_side = n;
  if (n <= 0 || !m_image.create({n, n}) || !m_work.create({4 * n, 4 * n})) {
    m_fallback = true;
    return;
  }
  m_work.FillSolidRect(RECT{0, 0, 4 * n, 4 * n}, m_key);
  Paint(m_work, {2 * n, 2 * n}, 4, halo);
  // COLORREF has red in its low byte; the key word needs it above green and blue.
  const std::uint32_t key_word = (GetRValue(m_key) << 16) | (GetGValue(m_key) << 8) | GetBValue(m_key);
  if (!m_work.shrink(m_image, 255, key_word)) m_fallback = true;
}

CKeloMarkerRenderer::~CKeloMarkerRenderer() {
  m_image.destroy();
  m_work.destroy();
}

void CKeloMarkerRenderer::Paint(canvas& dc, const POINT& centre, int a, int k) const {
  const LOGBRUSH line_brush{BS_SOLID, style_rgb(m_line.color), 0};
  const LOGBRUSH fill_brush{m_fill.color.alpha != 0 ? UINT(m_fill.code1) : BS_NULL, style_rgb(m_fill.color),
                            std::uintptr_t(m_fill.code2)};
  const UINT style = UINT(m_line.code1) | PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER;
  CPen* old_pen = nullptr;
  if (m_effective_width == m_line.code2) {
    CPen pen;
    CBrush brush;
    pen.CreatePen(style, a * m_line.code2, &line_brush);
    brush.CreateBrushIndirect(fill_brush);
    old_pen = dc.SelectObject(&pen);
    CBrush* old_brush = dc.SelectObject(&brush);
    draw_item_marker(&dc, centre, m_type, a * m_size);
    dc.SelectObject(old_brush);
  } else {
    // A halo in the fill colour under a thinner line.
    CPen outer, inner;
    outer.CreatePen(style, a * m_line.code2, &fill_brush);
    inner.CreatePen(style, a * m_effective_width, &line_brush);
    old_pen = dc.SelectObject(&outer);
    draw_item_marker(&dc, centre, m_type, a * m_size);
    dc.SelectObject(&inner);
    // The inner marker is shorter too, 29 against 32 for size 8 at scale 4, so the halo also shows
    // at the stroke ends.
    draw_item_marker(&dc, centre, m_type, (m_size - k) * a + (a * k) / 3);
  }
  dc.SelectObject(old_pen);
}

void CKeloMarkerRenderer::Draw(canvas& dc, const POINT& centre) const {
  if (!m_fallback) {
    const int n = m_side;
    BLENDFUNCTION blend;
    blend.BlendOp = AC_SRC_OVER;
    blend.SourceConstantAlpha = 255;
    blend.AlphaFormat = AC_SRC_ALPHA;
    if (dc.AlphaBlend(centre.x - n / 2, centre.y - n / 2, n, n, &m_image, 0, 0, n, n, blend)) return;
    m_fallback = true;
  }
  Paint(dc, centre, 1, 1);
}

}  // namespace Kelo
