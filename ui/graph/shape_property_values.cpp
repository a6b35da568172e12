/*
 * Lets the property grid show, parse and edit colours, line styles and fills. Text is written and
 * read as integers in one fixed order, so what GetTextRaw produces SetTextRaw accepts. The button
 * handlers share one path: build a popup request from the focused row, deactivate the cell, run
 * the picker on a copy of the value, store the result, then call finish_edit to repaint and notify
 * the grid. The value must be stored before finish_edit, which hands it on. m_name caches a colour
 * name, so code that changes the colour has to renew it as well.
 */
#include "ui/graph/shape_property_values.h"

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/foundation/parse.h"
#include "platform/ui/canvas.h"
#include "platform/ui/gdi_objects.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_ops.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/style_pick_hook.h"
#include "ui/graph/color_picker_dialog.h"
#include "ui/graph/style_draw.h"
#include "ui/graph/style_value_compare.h"
#include "ui/property/property_ctrl.h"
#include "ui/property/property_exchange.h"
#include "ui/property/property_map.h"

namespace Kelo {

using namespace style_detail;

namespace {

// Only red, green and blue reach the lookup, so two colours that differ just in alpha share a
// name.
CKeloString color_name(const color_4<unsigned char>& c) {
  std::u16string name;
  get_color_name(rgb(c), name);
  return CKeloString(name.c_str(), int(name.size()));
}

// Wraps instead of clamping: 256 becomes 0, 300 becomes 44 and -1 becomes 255.
unsigned char low_byte(int v) { return static_cast<unsigned char>(v & 0xFF); }

// Exactly `count` blank-separated integers, each within int.
bool read_numbers(const char16_t* text, std::size_t count, std::vector<int>& out) {
  out.clear();
  // A null text fails before parsing. After a failure the list may be partly filled, so callers
  // use it only when the result is true.
  return text && parse_numbers(text, out, SIZE_MAX) == count && out.size() == count;
}

// The order written here, both codes and then red, green, blue, alpha, is the one read_codes
// expects; change the two together. The returned pointer belongs to buffer and holds only while
// that string is left unchanged.
const char16_t* format_codes(int code1, int code2, const color_4<unsigned char>& c, CKeloString& buffer) {
  buffer.Format(u"%d %d %d %d %d %d", code1, code2, int(c.red), int(c.green), int(c.blue), int(c.alpha));
  return buffer.GetString();
}

// Serves line and fill styles alike, as both are two codes followed by a colour. The value is
// assigned only after all six numbers were read, so a bad text leaves it as it was. Only the
// colour parts are cut to bytes: "2 9 300 0 0 255" stores code2 as 9, unchecked, and red as 44.
template <class Style>
bool read_codes(const char16_t* text, Style& value) {
  std::vector<int> n;
  if (!read_numbers(text, 6, n)) return false;
  value = Style{n[0], n[1], {low_byte(n[2]), low_byte(n[3]), low_byte(n[4]), low_byte(n[5])}};
  return true;
}

// The white, framed swatch of the line and fill styles; its inside.
kwin::RECT white_swatch(kwin::canvas& dc, const kwin::RECT& swatch) {
  dc.FillSolidRect(swatch, kwin::RGB(255, 255, 255));
  kwin::CBrush frame(kwin::GetSysColor(kwin::COLOR_BTNSHADOW));
  dc.FrameRect(swatch, &frame);
  // The frame takes one pixel on each side, so a swatch of 160 by 16 leaves 158 by 14 inside.
  return kwin::RECT{swatch.left + 1, swatch.top + 1, swatch.right - 1, swatch.bottom - 1};
}

// The edited row's value cell.
kwin::RECT edited_cell(CKeloPropertyCtrl& grid) { return grid.cell_rect(grid.focused_row(), 1); }

// A popup below the cell's button, run over the grid.
style_pick_request popup_request(CKeloPropertyCtrl& grid) {
  style_pick_request r;
  const kwin::RECT a = shape_button_anchor(edited_cell(grid));
  // The anchor is worked out in the grid's client coordinates, and both corners are then converted
  // because the request holds screen coordinates.
  const kwin::POINT tl = kwin::ClientToScreen(grid.GetSafeHwnd(), kwin::POINT{a.left, a.top});
  const kwin::POINT br = kwin::ClientToScreen(grid.GetSafeHwnd(), kwin::POINT{a.right, a.bottom});
  r.anchored = true;
  r.anchor = kwin::RECT{tl.x, tl.y, br.x, br.y};
  r.alignment = 0;
  r.screen = kwin::POINT{tl.x, br.y};
  // The grid is captured by reference, so the request must not outlive it; the handlers keep it as
  // a local for the length of the click.
  r.run = [&grid](CKeloPropertyPanel& panel) { return grid.do_modal(panel); };
  return r;
}

// After a popup: the row repainted, and the item told when `changed`.
void finish_edit(CKeloPropertyValue& value, CKeloPropertyCtrl& grid, bool changed) {
  // The row is repainted even when nothing changed, while after_edit is skipped so that the owning
  // item is not told of an edit that did not happen.
  const kwin::RECT row = grid.get_item_rect();
  grid.invalidate(&row, true);
  if (changed) grid.after_edit(CKeloPropertyExchange(value));
}

}  // namespace

// An odd surplus leaves the extra pixel below: a cell 21 high puts the swatch 2 pixels down with 3
// under it. Cells of 16 or less keep their full height.
kwin::RECT shape_swatch_rect(const kwin::RECT& cell) {
  kwin::RECT r = cell;
  r.right = std::min(cell.right, cell.left + 160);
  const int height = cell.bottom - cell.top;
  if (height > 16) {
    r.top = cell.top + (height - 16) / 2;
    r.bottom = r.top + 16;
  }
  return r;
}

// A cell from 0 to 200 gives an anchor from 180 to 196. In a cell narrower than 20 the left edge
// stops at the cell's own edge.
kwin::RECT shape_button_anchor(const kwin::RECT& cell) {
  return kwin::RECT{std::max(cell.left, cell.right - 20), cell.top, cell.right - 4, cell.bottom};
}

// ---- colour -----------------------------------------------------------------------------------

CKeloShapePropertyColor::CKeloShapePropertyColor(const color_4<unsigned char>& v)
    : CKeloPropertyValueT(v), m_name(color_name(v)) {}

const char16_t* CKeloShapePropertyColor::GetTextRaw(std::uint32_t, std::int64_t, CKeloString& buffer) const {
  buffer.Format(u"%d %d %d %d", int(m_value.red), int(m_value.green), int(m_value.blue), int(m_value.alpha));
  return buffer.GetString();
}

// Value and name change together, and only after all four numbers were read; a failure leaves both
// untouched.
bool CKeloShapePropertyColor::SetTextRaw(std::uint32_t, std::int64_t, const char16_t* text) {
  std::vector<int> n;
  if (!read_numbers(text, 4, n)) return false;
  m_value = {low_byte(n[0]), low_byte(n[1]), low_byte(n[2]), low_byte(n[3])};
  m_name = color_name(m_value);
  return true;
}

void CKeloShapePropertyColor::DrawItem(CKeloPropertyCtrl&, kwin::canvas& dc, const kwin::RECT& rect,
                                       std::uint32_t flags, std::int64_t, bool) const {
  // The whole cell is cleared first because the swatch may be narrower and lower than the cell.
  dc.FillSolidRect(rect, kwin::GetSysColor(kwin::COLOR_WINDOW));
  draw_item_color(&dc, shape_swatch_rect(rect), m_value, true, (flags & PROP_DISABLED) != 0);
}

// The request is built first, so the anchor comes from the row as it was before deactivation. OK
// counts as a change even if the same colour was picked; any other close leaves value and name
// alone.
void CKeloShapePropertyColor::OnButtonClicked(CKeloPropertyCtrl& grid, std::uint32_t flags, std::int64_t) {
  style_pick_request r = popup_request(grid);
  OnDeactivate(grid, false);
  r.alpha = (flags & PROP_SHAPE_ALPHA) != 0;
  // Without the alpha flag the picker starts from an opaque copy, so a stored alpha of 128 is not
  // passed to it, and an accepted result overwrites that alpha.
  r.colour = r.alpha ? m_value : with_alpha(rgb(m_value), 255);
  if (RunStylePicker(&grid, style_pick_kind::colour, r) != kwin::IDOK) return;
  m_value = r.colour;
  m_name = color_name(m_value);
  finish_edit(*this, grid, true);
}

// ---- line style ---------------------------------------------------------------------------------

const char16_t* CKeloShapePropertyLineStyle::GetTextRaw(std::uint32_t, std::int64_t, CKeloString& buffer) const {
  return format_codes(m_value.code1, m_value.code2, m_value.color, buffer);
}

bool CKeloShapePropertyLineStyle::SetTextRaw(std::uint32_t, std::int64_t, const char16_t* text) {
  return read_codes(text, m_value);
}

void CKeloShapePropertyLineStyle::DrawItem(CKeloPropertyCtrl&, kwin::canvas& dc, const kwin::RECT& rect,
                                           std::uint32_t, std::int64_t, bool) const {
  dc.FillSolidRect(rect, kwin::GetSysColor(kwin::COLOR_WINDOW));
  const kwin::RECT swatch = shape_swatch_rect(rect);
  white_swatch(dc, swatch);
  // The line keeps 4 pixels clear at both ends, so a swatch of 8 or less has no room for one.
  if (swatch.right - swatch.left <= 8) return;
  const int middle = (swatch.top + swatch.bottom) / 2;
  const kwin::POINT line[] = {{swatch.left + 4, middle}, {swatch.right - 4, middle}};
  draw_styled_polyline(&dc, line, 2, m_value.code1, m_value.code2, rgb(m_value.color));
}

void CKeloShapePropertyLineStyle::OnButtonClicked(CKeloPropertyCtrl& grid, std::uint32_t flags, std::int64_t) {
  style_pick_request r = popup_request(grid);
  OnDeactivate(grid, false);
  r.line = m_value;
  r.alpha = (flags & PROP_SHAPE_ALPHA) != 0;
  RunStylePicker(&grid, style_pick_kind::line, r);  // taken however it closed
  // The picker's result code is not looked at, so this comparison is what detects an edit. It has
  // to run before the assignment that overwrites the old value.
  const bool changed = !same(r.line, m_value);
  m_value = r.line;
  finish_edit(*this, grid, changed);
}

// ---- fills -------------------------------------------------------------------------------------------

CKeloShapePropertyFillValue::CKeloShapePropertyFillValue(const shape_fill_style& v)
    : CKeloPropertyValueT(v), m_name(color_name(v.color)) {}

void CKeloShapePropertyFillValue::refresh_name() { m_name = color_name(m_value.color); }

const char16_t* CKeloShapePropertyFillValue::GetTextRaw(std::uint32_t, std::int64_t, CKeloString& buffer) const {
  return format_codes(m_value.code1, m_value.code2, m_value.color, buffer);
}

bool CKeloShapePropertyFillValue::SetTextRaw(std::uint32_t, std::int64_t, const char16_t* text) {
  if (!read_codes(text, m_value)) return false;
  refresh_name();
  return true;
}

const char16_t* CKeloShapePropertyFillValue::GetDisplayText(std::uint32_t flags, std::int64_t extra,
                                                            CKeloString& buffer, const EllipsisInfo* info) const {
  if (m_value.code1 != 1) return CKeloPropertyValueT::GetDisplayText(flags, extra, buffer, info);
  buffer = keloview_resources().getString(keloview_text::fillNone);
  return buffer.GetString();
}

void CKeloShapePropertyFillColor::DrawItem(CKeloPropertyCtrl& grid, kwin::canvas& dc, const kwin::RECT& rect,
                                           std::uint32_t flags, std::int64_t extra, bool focused) const {
  // An empty fill has no swatch; the base class draws the cell instead. A hatched fill, code1 2,
  // still takes the swatch path below and shows just its colour.
  if (m_value.code1 == 1) {
    CKeloPropertyValue::DrawItem(grid, dc, rect, flags, extra, focused);
    return;
  }
  dc.FillSolidRect(rect, kwin::GetSysColor(kwin::COLOR_WINDOW));
  draw_item_color(&dc, shape_swatch_rect(rect), m_value.color, true, (flags & PROP_DISABLED) != 0);
}

void CKeloShapePropertyFillColor::OnButtonClicked(CKeloPropertyCtrl& grid) {
  style_pick_request r = popup_request(grid);
  OnDeactivate(grid, false);
  // This overload receives no row flags, so alpha is offered unconditionally.
  r.alpha = true;
  r.no_select_button = true;
  r.no_selection = m_value.code1 == 1;
  r.colour = m_value.color;
  if (RunStylePicker(&grid, style_pick_kind::colour, r) != kwin::IDOK) return;
  if (r.no_selection) {
    m_value.code1 = 1;
    m_value.color = {255, 255, 255, 255};
  } else {
    // Picking a colour makes any fill solid. code2 keeps its old number, so codes 2 and 3 become 0
    // and 3, which fill_pattern_key still reads as solid.
    m_value.code1 = 0;
    m_value.color = r.colour;
  }
  m_name = color_name(r.colour);
  finish_edit(*this, grid, true);
}

void CKeloShapePropertyFillStyle::DrawItem(CKeloPropertyCtrl&, kwin::canvas& dc, const kwin::RECT& rect,
                                           std::uint32_t, std::int64_t, bool) const {
  dc.FillSolidRect(rect, kwin::GetSysColor(kwin::COLOR_WINDOW));
  const kwin::RECT inside = white_swatch(dc, shape_swatch_rect(rect));
  // draw_fill_style_rect takes off another pixel per side, which leaves a white margin between the
  // frame and the pattern.
  draw_fill_style_rect(&dc, inside, m_value, rgb(m_value.color), false);
}

void CKeloShapePropertyFillStyle::OnButtonClicked(CKeloPropertyCtrl& grid, std::uint32_t, std::int64_t) {
  style_pick_request r = popup_request(grid);
  OnDeactivate(grid, false);
  r.fill = m_value;
  r.alpha = true;
  RunStylePicker(&grid, style_pick_kind::fill, r);
  const bool changed = !same(r.fill, m_value);
  m_value = r.fill;
  // The name is made from m_value, so it is renewed only after the new fill has been stored.
  refresh_name();
  finish_edit(*this, grid, changed);
}

}  // namespace Kelo
