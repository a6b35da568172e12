/*
 * Turns the layout's printer resolution into pixel measures and two fonts, once in the
 * constructor, so a context serves one resolution and one font size. The size itself is global and
 * must be set before a context is built. The text methods draw on m_pDC, which the caller has to
 * set before using them, and put back the font they found selected there.
 */
#include "ui/graph/legend_print_context.h"

#include <string>

#include "ui/base/keloview_resources.h"
#include "ui/controls/print_layout.h"

namespace Kelo {

double g_fontSize = 10.5;

namespace {

// Keys are tenths of a point, so 10.5 is the whole number 105. The entry with a null text ends the
// table.
const KeloPropertyLabelText font_size_texts[] = {
    {80, u"8"},   {90, u"9"},   {100, u"10"}, {105, u"10.5"}, {110, u"11"}, {120, u"12"},
    {140, u"14"}, {160, u"16"}, {180, u"18"}, {200, u"20"},   {0, nullptr},
};

// Rounds to the nearest pixel for positive lengths: 2 mm at 600 dpi is 47.24 and gives 47.
int mm_to_px(int dpi, double mm) { return int(dpi * mm / 25.4 + 0.5); }

}  // namespace

CKeloMultiLegendPrintContext::CKeloMultiLegendPrintContext(const CKeloPrintLayout& layout)
    : m_layout(&layout),
      m_2mmX(mm_to_px(layout.horz_res, 2)),
      m_2mmY(mm_to_px(layout.vert_res, 2)),
      m_1mmX(mm_to_px(layout.horz_res, 1)),
      m_halfMmY(mm_to_px(layout.vert_res, 0.5)) {
  // A point is 1/72 inch: 10.5 points at 600 dpi are 87.5 pixels, rounded to 88.
  const int height = int(layout.vert_res * g_fontSize / 72 + 0.5);
  layout.CreatePixelFont(m_sansSerif, height, true, false);
  layout.CreatePixelFont(m_serif, height, false, false);
}

void CKeloMultiLegendPrintContext::SetFontSize(double points) {
  // Out of int range (or not a number) is no size of the table.
  const double tenths = points * 10;
  // The range test comes before the cast, because casting a value outside int is undefined. NaN
  // fails both comparisons and becomes 0, which is no size.
  const int v = tenths > -1e9 && tenths < 1e9 ? int(tenths) : 0;
  // 12 points become 120, which is in the table; 13 become 130, which is not, and 10.5 is used.
  g_fontSize = FontSizeLabels().Find(v) ? v / 10.0 : 10.5;
}

double CKeloMultiLegendPrintContext::FontSize() { return g_fontSize; }

const KeloPropertyLabelTable& CKeloMultiLegendPrintContext::FontSizeLabels() {
  static const KeloPropertyLabelTable table{2, &keloview_resources(), font_size_texts};
  return table;
}

int CKeloMultiLegendPrintContext::vert_dpi() const { return m_layout->vert_res; }

// Fractions are cut off: 10 at 600 dpi is 62.5 and gives 62.
int CKeloMultiLegendPrintContext::ToPixel(int v) const { return v * vert_dpi() / 96; }

// With the preset 30 points, 600 dpi gives 250 pixels.
int CKeloMultiLegendPrintContext::swatch_width() const { return int(vert_dpi() * m_swatchPoints / 72.0 + 0.5); }

kwin::SIZE CKeloMultiLegendPrintContext::GetTextExtent(kwin::CFont& font, const char16_t* text, int length) const {
  kwin::CFont* previous = m_pDC->SelectObject(&font);
  const kwin::SIZE size = m_pDC->GetTextExtent(std::u16string(text, size_t(length > 0 ? length : 0)));
  m_pDC->SelectObject(previous);
  return size;
}

void CKeloMultiLegendPrintContext::DrawTextW(kwin::CFont& font, const char16_t* text, int length,
                                             const kwin::RECT& r, int align) {
  const std::u16string s(text, size_t(length > 0 ? length : 0));
  kwin::CFont* previous = m_pDC->SelectObject(&font);
  const kwin::SIZE ext = m_pDC->GetTextExtent(s);
  const int width = r.right - r.left, height = r.bottom - r.top;
  int x = align == 1 ? (r.left + r.right - ext.cx) / 2 : align == 2 ? r.right - ext.cx : r.left;
  int y = (r.top + r.bottom - ext.cy) / 2;
  // A text that fits is drawn directly; otherwise just the direction that overflows is squeezed. A
  // text 150 wide in a rectangle 100 wide is shrunk to 100 and keeps its height if that fits.
  if (ext.cx <= width && ext.cy <= height) {
    m_pDC->ExtTextOut(x, y, 0, nullptr, s);
  } else if (ext.cx > 0 && ext.cy > 0 && width > 0 && height > 0) {
    // The canvas has no world transform: the text is drawn at its natural
    // size on a picture of the target's colours and stretched into place.
    int cx = ext.cx, cy = ext.cy;
    if (ext.cx > width) x = r.left, cx = width;
    if (ext.cy > height) y = r.top, cy = height;
    kwin::image_canvas picture(ext.cx, ext.cy);
    // The copy below is opaque, so the picture needs the target's background colour first.
    picture.FillSolidRect(kwin::RECT{0, 0, ext.cx, ext.cy}, m_pDC->GetBkColor());
    picture.SetBkMode(kwin::TRANSPARENT);
    picture.SetTextColor(m_pDC->GetTextColor());
    picture.SelectObject(&font);
    picture.ExtTextOut(0, 0, 0, nullptr, s);
    m_pDC->StretchBlt(x, y, cx, cy, &picture, 0, 0, ext.cx, ext.cy, kwin::SRCCOPY);
  }
  m_pDC->SelectObject(previous);
}

}  // namespace Kelo
