/*
 * Implements the popups for pattern, width, fill, font and marker, and the two that combine
 * several attributes. The single-attribute panels map an item index to a value, store it on a
 * click and end with IDOK. The line and fill style panels stay open instead: a click runs a
 * sub-panel seeded with the current value, and an accepted result is copied back and that item
 * repainted. Selection runs the mapping backwards, with -1 when the current value has no item.
 */
#include "ui/graph/style_panels.h"

#include <algorithm>

#include "ui/base/keloview_resources.h"
#include "ui/base/ui_config.h"
#include "ui/graph/color_picker_dialog.h"
#include "ui/graph/marker_renderer.h"
#include "ui/graph/style_draw.h"

namespace Kelo {

using namespace kwin;

namespace {

RECT shrunk(const RECT& r) { return {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}; }

constexpr COLORREF black = RGB(0, 0, 0);

// The colour popup beside an item (the shared custom colours, no
// no-colour button); true with the chosen colour.
bool pick_colour_beside(CKeloStratumPanelBase& panel, const RECT& anchor, bool alpha, color_4<unsigned char>& colour) {
  CKeloColorPickerDialog picker(anchor, panel.GetWxWindow(), 1);
  picker.m_color = {colour.red, colour.green, colour.blue, colour.alpha};
  if (alpha) picker.add_alpha_slider();
  // The caller's colour is written only after IDOK, so any other ending leaves it as it was.
  if (panel.run_beside(picker) != IDOK) return false;
  colour = {picker.m_color.r, picker.m_color.g, picker.m_color.b, picker.m_color.a};
  return true;
}

}  // namespace

// ---- line patterns ---------------------------------------------------------------

int CKeloLinePatternPanel::pen_style(int index) const {
  // With the null line added, item 0 is style 5 and the rest move down by one: item 1 is style 0,
  // item 5 is style 4. Without it, index and style are equal.
  if (m_nullLine) return index == 0 ? 5 : index - 1;
  return index;
}

void CKeloLinePatternPanel::draw_item(CDC* dc, const RECT& item, int index) const {
  draw_line_pattern_item(dc, shrunk(item), pen_style(index), 2, black, true);
}

void CKeloLinePatternPanel::on_item_click(int index) {
  m_penStyle = pen_style(index);
  end_dialog(false);
}

int CKeloLinePatternPanel::get_selected_index() const {
  // Searches through pen_style, so it follows either item order; style 5 without the null line
  // matches nothing and gives -1.
  for (int i = 0; i < get_item_count(); ++i)
    if (pen_style(i) == m_penStyle) return i;
  return -1;
}

// ---- line widths -----------------------------------------------------------------

void CKeloLineWidthPanel::draw_item(CDC* dc, const RECT& item, int index) const {
  draw_line_width_item(dc, shrunk(item), index + 1);
}

void CKeloLineWidthPanel::on_item_click(int index) {
  m_width = index + 1;
  end_dialog(false);
}

int CKeloLineWidthPanel::get_selected_index() const {
  // Widths of 0 or less check the first item, as width 1 does; a width of 6 or more checks none.
  const int w = std::max(m_width, 1);
  return w <= 5 ? w - 1 : -1;
}

// ---- fill patterns ---------------------------------------------------------------

namespace {
// Turns a key back into the two codes, the reverse of fill_pattern_key: key 1 gives {1, 0}, and
// key 5 gives {2, 3}, hatch 3.
shape_fill_style fill_of_key(int key, const color_4<unsigned char>& colour) {
  return key < 2 ? shape_fill_style{key, 0, colour} : shape_fill_style{2, key - 2, colour};
}
}  // namespace

void CKeloFillPatternPanel::draw_item(CDC* dc, const RECT& item, int index) const {
  draw_fill_style_rect(dc, shrunk(item), fill_of_key(index, m_style.color), black, true);
}

void CKeloFillPatternPanel::on_item_click(int index) {
  const shape_fill_style f = fill_of_key(index, m_style.color);
  // Just the two codes change; the colour stays what the opener put in.
  m_style.code1 = f.code1;
  m_style.code2 = f.code2;
  end_dialog(false);
}

int CKeloFillPatternPanel::get_selected_index() const {
  const int key = fill_pattern_key(m_style);
  return key >= 0 && key <= 7 ? key : -1;
}

// ---- line and fill styles --------------------------------------------------------

void CKeloLineStylePanel::draw_item(CDC* dc, const RECT& item, int index) const {
  const RECT r = shrunk(item);
  switch (index) {
    // The pattern sample has a fixed width of 2 and black, so changing the width or colour does
    // not alter this item.
    case 0: draw_line_pattern_item(dc, r, m_style.code1, 2, black, true); break;
    case 1: draw_line_width_item(dc, r, m_style.code2); break;
    case 2: draw_item_color(dc, r, m_style.color, true, false); break;
    default: break;
  }
}

void CKeloLineStylePanel::on_item_click(int index) {
  // The anchor is in screen coordinates because the second panel is a window of its own.
  const RECT anchor = item_screen_rect(index);
  bool taken = false;
  if (index == 0) {
    CKeloLinePatternPanel sub(anchor, 1, this);
    if (m_nullLine) sub.add_null_line();
    // Seeding the current style lets the sub-panel show it as checked. The null-line option is
    // passed on too, so style 5 is offered there only if it was enabled here.
    sub.m_penStyle = m_style.code1;
    if ((taken = run_beside(sub) == IDOK)) m_style.code1 = sub.m_penStyle;
  } else if (index == 1) {
    CKeloLineWidthPanel sub(anchor, 1, this);
    sub.m_width = m_style.code2;
    if ((taken = run_beside(sub) == IDOK)) m_style.code2 = sub.m_width;
  } else if (index == 2) {
    // Writes straight into m_style.color, which pick_colour_beside touches only when a colour is
    // accepted.
    taken = pick_colour_beside(*this, anchor, m_alpha, m_style.color);
  }
  // No end_dialog here: the panel stays open for further choices, and only the changed item needs
  // repainting.
  if (taken) item_invalidate(index, true);
}

void CKeloFillStylePanel::draw_item(CDC* dc, const RECT& item, int index) const {
  const RECT r = shrunk(item);
  if (index == 0) draw_fill_style_rect(dc, r, m_style, black, true);
  if (index == 1) draw_item_color(dc, r, m_style.color, true, false);
}

void CKeloFillStylePanel::on_item_click(int index) {
  const RECT anchor = item_screen_rect(index);
  bool taken = false;
  if (index == 0) {
    CKeloFillPatternPanel sub(anchor, 1, this);
    // The whole style goes in, but only the codes come back, so a pattern choice cannot change the
    // colour.
    sub.m_style = m_style;
    if ((taken = run_beside(sub) == IDOK)) {
      m_style.code1 = sub.m_style.code1;
      m_style.code2 = sub.m_style.code2;
    }
  } else if (index == 1) {
    taken = pick_colour_beside(*this, anchor, m_alpha, m_style.color);
  }
  if (taken) item_invalidate(index, true);
}

// ---- fonts -----------------------------------------------------------------------

void CKeloFontStylePanel::draw_item(CDC* dc, const RECT& item, int index) const {
  RECT r = shrunk(item);
  r.left += 2;
  LOGFONTW bold = uiConfig().UIFont().LogFont();
  const bool isBold = get_shape_font_bold(index);
  LOGFONTW old{};
  // The previous font is known only if the bold one was selected, so the restore below repeats the
  // same test. Leaving it out would carry bold over to the items drawn after this one.
  if (isBold) {
    bold.lfWeight = 700;
    old = dc->SelectFont(bold);
  }
  dc->SetBkMode(TRANSPARENT);
  dc->DrawText(get_shape_font_name(index), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (isBold) dc->SelectFont(old);
}

void CKeloFontStylePanel::on_item_click(int index) {
  m_font = index;
  end_dialog(false);
}

// ---- markers ---------------------------------------------------------------------

void CKeloMarkerStylePanel::init(unsigned flags) {
  m_count = 0;
  // Flags 0x805 give the values 11, 0, 2 and a count of 3. With all twelve bits set the list
  // exactly fills m_values, so another marker bit needs a larger array.
  if (flags & 0x800) m_values[m_count++] = 11;
  for (int b = 0; b <= 10; ++b)
    if (flags & (1u << b)) m_values[m_count++] = b;
}

void CKeloMarkerStylePanel::draw_item(CDC* dc, const RECT& item, int index) const {
  RECT r = shrunk(item);
  const int value = item_value(index);
  // Value 11 has no shape to draw and shows a text instead.
  if (value == 11) {
    const CKeloString none = keloview_resources().getString(keloview_text::noneText);
    dc->SetBkMode(TRANSPARENT);
    dc->DrawText(std::u16string(none.GetString(), static_cast<std::size_t>(none.GetLength())), &r,
                 DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    return;
  }
  if (value < 0) return;
  // Half the item height, at most 6: a height of 10 gives 5, a height of 18 gives 6.
  const int size = std::min(r.height() / 2, 6);
  const CKeloMarkerRenderer renderer(static_cast<point_marker_type>(value), size, shape_line_style{0, 1, {0, 0, 0, 255}},
                                     shape_fill_style{0, 40, {255, 255, 255, 255}}, 1);
  renderer.Draw(*dc, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

void CKeloMarkerStylePanel::on_item_click(int index) {
  m_marker = static_cast<point_marker_type>(item_value(index));
  end_dialog(false);
}

int CKeloMarkerStylePanel::get_selected_index() const {
  // Compares stored values, not indices, since the flags decide where a marker stands. A marker
  // that was not offered gives -1.
  for (int i = 0; i < m_count; ++i)
    if (m_values[i] == m_marker) return i;
  return -1;
}

}  // namespace Kelo
