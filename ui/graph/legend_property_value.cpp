// The legend property value's texts, storage and legend rows on the screen
// and on paper.
#include <string>

#include "platform/ui/system_metrics.h"
#include "ui/base/keloview_resources.h"
#include "ui/graph/legend_print_context.h"
#include "ui/graph/style_draw.h"
#include "ui/property/property_value_typed.h"

using namespace kwin;

namespace Kelo {

namespace {

// An item without a display text gives an empty string, so callers can measure or draw the result
// without a check.
std::u16string row_text(const CLegendPatternImpl& pattern, size_t n) {
  CKeloString text;
  if (!pattern.get_formatted_display_text(n, text)) return {};
  return std::u16string(text.GetString(), size_t(text.GetLength()));
}

}  // namespace

const char16_t* CKeloPropertyLegendValue::GetTextRaw(std::uint32_t, std::int64_t, CKeloString& buffer) const {
  return buffer.GetString();
}

// The cell shows one fixed caption, whatever the legend holds. The returned pointer belongs to the
// caller's buffer and is valid as long as that is unchanged.
const char16_t* CKeloPropertyLegendValue::GetDisplayText(std::uint32_t, std::int64_t, CKeloString& buffer,
                                                         const EllipsisInfo*) const {
  buffer = keloview_resources().getString(keloview_text::legendCellText);
  return buffer.GetString();
}

// Reports success without using the text; the legend is not changed this way.
bool CKeloPropertyLegendValue::SetTextRaw(std::uint32_t, std::int64_t, const char16_t*) { return true; }

bool CKeloPropertyLegendValue::Save(const dom::document& doc, const dom::node& element, const dom::attribute_map&,
                                    const char16_t* name, std::uint32_t, std::int64_t) const {
  return m_value.save(doc, element, name);
}

bool CKeloPropertyLegendValue::Load(const dom::node& element, const dom::attribute_map&, const char16_t* name,
                                    std::uint32_t, std::int64_t) {
  return m_value.load(element, name);
}

void CKeloPropertyLegendValue::DrawItem(canvas& dc, const RECT& row, const CLegendPatternImpl& pattern,
                                        size_t n) const {
  // The swatch takes 40 pixels from left + 2 to left + 42, and the text starts 2 pixels after it.
  DrawItemStyle(dc, RECT{row.left + 2, row.top, row.left + 42, row.bottom}, pattern, n);
  RECT text{row.left + 44, row.top + 1, row.right - 2, row.bottom};
  dc.DrawText(row_text(pattern, n), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | DT_LEFT);
}

void CKeloPropertyLegendValue::DrawItemStyle(canvas& dc, const RECT& swatch, const CLegendPatternImpl& pattern,
                                             size_t n) const {
  // At 96 dpi, unprinted, line widths are used as stored.
  draw_swatch(dc, swatch, pattern, n, 96, false);
}

// Screen and paper share this drawing. They differ in that printed line widths are scaled from 96
// dpi to the target's resolution. The swatch rectangle itself must already be in target pixels.
void CKeloPropertyLegendValue::draw_swatch(canvas& dc, const RECT& s, const CLegendPatternImpl& pattern, size_t n,
                                           int dpi, bool printed) const {
  // Whole-number scaling: a width of 2 at 600 dpi is 12.5 and becomes 12.
  const auto scaled = [&](int width) { return width * dpi / 96; };
  switch (pattern.get_type()) {
    case 0: {  // colour
      CLegendPatternImpl::color_type c{};
      pattern.get_color(n, c);
      const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
      const shape_line_style frame{0, printed ? scaled(1) : 1,
                                   {static_cast<unsigned char>(GetRValue(shadow)), static_cast<unsigned char>(GetGValue(shadow)),
                                    static_cast<unsigned char>(GetBValue(shadow)), 255}};
      // An interpolated row runs between its own colour and that of the item below it in index.
      // Item 0 has no such neighbour and is drawn as a plain box, which also keeps n - 1 from
      // wrapping round.
      if (pattern.get_interpolation() && n > 0) {
        CLegendPatternImpl::color_type p{};
        pattern.get_color(n - 1, p);
        DR_BORDER_TYPE border = dr_border_none;
        // The order of these tests decides: a legend with borders gets a full frame on its rows,
        // and otherwise the first and last blended rows get a gap at their outer end. If a row is
        // both, the test for n == 1 wins.
        if (m_value.has_borders())
          border = dr_border_frame;
        else if (n == 1)
          border = dr_border_bottom_gap;
        else if (n == pattern.legend_count())
          border = dr_border_top_gap;
        draw_item_rect(&dc, s, frame, c, p, true, border);
      } else {
        const RECT fill{s.left + 2, s.top + 2, s.right - 3, s.bottom - 2};
        if (s.left < s.right) {
          dc.FillSolidRect(fill, style_rgb(c));
          draw_styled_frame(&dc, fill, 0, frame.code2, shadow);
        }
      }
      break;
    }
    case 1: {  // line
      shape_line_style line{0, 1, {0, 0, 0, 255}};
      pattern.get_line_style(n, line);
      // The line is inset by 4 pixels on both sides, so a swatch 8 pixels wide or less has no room
      // for it.
      if (s.left + 4 >= s.right - 4) break;
      // In transparent mode the gaps of a broken line leave the background as it is.
      dc.SetBkMode(TRANSPARENT);
      const int y = (s.top + s.bottom) / 2;
      const POINT points[2] = {{s.left + 4, y}, {s.right - 4, y}};
      draw_styled_polyline(&dc, points, 2, line.code1, printed ? scaled(line.code2) : line.code2, style_rgb(line.color));
      break;
    }
    case 2: {  // fill
      shape_line_style line{0, 1, {0, 0, 0, 255}};
      shape_fill_style fill{0, 0, {0, 0, 0, 255}};
      pattern.get_line_style(n, line);
      pattern.get_fill_style(n, fill);
      RECT r = s;
      if (printed) {
        line.code2 = scaled(line.code2);
        // On paper the box is drawn 1 pixel in from the left, top and right edges.
        r.left += 1, r.top += 1, r.right -= 1;
      }
      draw_styled_fill(&dc, r, line, fill);
      break;
    }
    default:
      break;
  }
}

SIZE CKeloPropertyLegendValue::GetExtent(CKeloMultiLegendPrintContext& pc, const CLegendPatternImpl& pattern,
                                         size_t n) const {
  // Measures with the font now selected in the target. PrintItem draws in m_serif, so that font
  // must be selected before the call for the two to agree.
  SIZE size = pc.m_pDC->GetTextExtent(row_text(pattern, n));
  size.cx += pc.swatch_width();
  return size;
}

void CKeloPropertyLegendValue::Print(CKeloMultiLegendPrintContext& pc, const RECT& r,
                                     const CLegendPatternImpl& pattern) const {
  const size_t count = pattern.legend_count(), size = pattern.size();
  // Nothing is printed for an empty legend. A count above the number of items is refused as well,
  // because size - 1 - k would run below zero.
  if (count == 0 || count > size) return;
  // The wider type keeps height * k from overflowing int.
  const long long height = r.bottom - r.top;
  for (size_t k = 0; k < count; ++k) {
    // Both edges come from the same formula, so neighbouring rows meet without gap or overlap and
    // the last ends at the bottom. A height of 100 with 3 rows gives 0 to 33, 33 to 66 and 66 to
    // 100.
    const RECT row{r.left, int(r.top + height * (long long)k / (long long)count), r.right,
                   int(r.top + height * (long long)(k + 1) / (long long)count)};
    // Items are printed from the highest index down. If count is one less than size, item 0 is
    // left out.
    PrintItem(pc, row, pattern, size - 1 - k);
  }
}

void CKeloPropertyLegendValue::PrintItem(CKeloMultiLegendPrintContext& pc, const RECT& r,
                                         const CLegendPatternImpl& pattern, size_t n) const {
  // Half of the half millimetre is kept free above and below the swatch: at 600 dpi, 12 pixels
  // give 6. The swatch also ends 1 mm before the text begins at w.
  const int w = pc.swatch_width(), h = pc.m_halfMmY / 2;
  PrintItemStyle(pc, RECT{r.left, r.top + h, r.left + w - pc.m_1mmX, r.bottom - h}, pattern, n);
  CKeloString text;
  pattern.get_formatted_display_text(n, text);
  pc.DrawTextW(pc.m_serif, text, RECT{r.left + w, r.top, r.right, r.bottom}, 0);
}

void CKeloPropertyLegendValue::PrintItemStyle(CKeloMultiLegendPrintContext& pc, const RECT& swatch,
                                              const CLegendPatternImpl& pattern, size_t n) const {
  draw_swatch(*pc.m_pDC, swatch, pattern, n, pc.vert_dpi(), true);
}

}  // namespace Kelo
