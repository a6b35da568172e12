#include "ui/graph/shape_property_values.h"

#include <algorithm>
#include <string>

#include "platform/ui/canvas.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/color_picker_dialog.h"
#include "ui/controls/style_pick_hook.h"
#include "ui/graph/style_draw.h"
#include "ui/property/property_ctrl.h"
#include "ui/property/property_exchange.h"
#include "ui/property/property_map.h"

namespace Kelo {
namespace {

kwin::COLORREF rgb(const color_4<unsigned char>& c) {
  return kwin::COLORREF(c.red) | kwin::COLORREF(c.green) << 8 | kwin::COLORREF(c.blue) << 16;
}

bool same(const color_4<unsigned char>& a, const color_4<unsigned char>& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

CKeloString color_name(const color_4<unsigned char>& c) {
  std::u16string name;
  get_color_name(rgb(c), name);
  return CKeloString(name.c_str(), int(name.size()));
}

// The sample's part of the cell: twice its height at the left.
kwin::RECT sample_part(const kwin::RECT& rect) {
  kwin::RECT r = rect;
  r.right = std::min(rect.right, rect.left + 2 * (rect.bottom - rect.top));
  return r;
}

// The sample is drawn by `draw` beside the value's text.
template <class Draw>
void draw_with_sample(const CKeloPropertyValue& value, CKeloPropertyCtrl& grid, kwin::canvas& dc,
                      const kwin::RECT& rect, std::uint32_t flags, std::int64_t extra, bool focused, Draw draw) {
  const kwin::RECT sample = sample_part(rect);
  dc.FillSolidRect(sample, dc.GetBkColor());
  kwin::RECT inner = sample;
  inner.left += 2;
  inner.top += 2;
  inner.right -= 2;
  inner.bottom -= 2;
  if (inner.right > inner.left && inner.bottom > inner.top) draw(inner);
  kwin::RECT text = rect;
  text.left = sample.right;
  value.CKeloPropertyValue::DrawItem(grid, dc, text, flags, extra, focused);
}

// Where the picker opens: below the grid's active cell.
kwin::POINT picker_point(CKeloPropertyCtrl& grid) {
  const kwin::RECT cell = grid.get_item_rect();
  return kwin::ClientToScreen(grid.GetSafeHwnd(), kwin::POINT{cell.left, cell.bottom});
}

// Stores a changed choice through the grid's edit steps.
template <class Apply>
void apply_choice(CKeloPropertyValue& value, CKeloPropertyCtrl& grid, const kwin::RECT& cell, Apply apply) {
  const CKeloPropertyExchange px(value);
  if (!grid.validate(px)) return;
  grid.before_apply(px);
  apply();
  grid.after_edit(px);
  grid.invalidate(&cell, true);
}

}  // namespace

// ---- line style -----------------------------------------------------------------

const char16_t* CKeloShapePropertyLineStyle::GetTextRaw(std::uint32_t, std::int64_t, CKeloString& buffer) const {
  const std::u16string pattern = line_pattern_name(m_value.code1);
  const std::u16string width = line_width_text(m_value.code2);
  buffer = CKeloString(pattern.c_str(), int(pattern.size()));
  if (!width.empty()) {
    buffer += u", ";
    buffer += width.c_str();
  }
  return buffer.GetString();
}

void CKeloShapePropertyLineStyle::DrawItem(CKeloPropertyCtrl& grid, kwin::canvas& dc, const kwin::RECT& rect,
                                           std::uint32_t flags, std::int64_t extra, bool focused) const {
  draw_with_sample(*this, grid, dc, rect, flags, extra, focused,
                   [&](const kwin::RECT& r) { draw_item_line(&dc, r, m_value); });
}

void CKeloShapePropertyLineStyle::OnButtonClicked(CKeloPropertyCtrl& grid) {
  const kwin::RECT cell = grid.get_item_rect();
  style_pick_request r;
  r.screen = picker_point(grid);
  r.line = m_value;
  RunStylePicker(&grid, style_pick_kind::line, r);  // each accepted choice counts, however it closed
  if (r.line.code1 == m_value.code1 && r.line.code2 == m_value.code2 && same(r.line.color, m_value.color)) return;
  apply_choice(*this, grid, cell, [&] { m_value = r.line; });
}

// ---- fill style -------------------------------------------------------------------

CKeloString CKeloShapePropertyFillColor::name() const { return color_name(m_value.color); }

const char16_t* CKeloShapePropertyFillColor::GetTextRaw(std::uint32_t, std::int64_t, CKeloString& buffer) const {
  buffer = name();
  return buffer.GetString();
}

void CKeloShapePropertyFillColor::DrawItem(CKeloPropertyCtrl& grid, kwin::canvas& dc, const kwin::RECT& rect,
                                           std::uint32_t flags, std::int64_t extra, bool focused) const {
  draw_with_sample(*this, grid, dc, rect, flags, extra, focused,
                   [&](const kwin::RECT& r) { draw_item_fill(&dc, r, m_value); });
}

void CKeloShapePropertyFillColor::OnButtonClicked(CKeloPropertyCtrl& grid) {
  const kwin::RECT cell = grid.get_item_rect();
  style_pick_request r;
  r.screen = picker_point(grid);
  r.fill = m_value;
  RunStylePicker(&grid, style_pick_kind::fill, r);
  if (r.fill.code1 == m_value.code1 && r.fill.code2 == m_value.code2 && same(r.fill.color, m_value.color)) return;
  apply_choice(*this, grid, cell, [&] { m_value = r.fill; });
}

// ---- colour -------------------------------------------------------------------------

CKeloString CKeloShapePropertyColor::name() const { return color_name(m_value); }

const char16_t* CKeloShapePropertyColor::GetTextRaw(std::uint32_t, std::int64_t, CKeloString& buffer) const {
  buffer = name();
  return buffer.GetString();
}

void CKeloShapePropertyColor::DrawItem(CKeloPropertyCtrl& grid, kwin::canvas& dc, const kwin::RECT& rect,
                                       std::uint32_t flags, std::int64_t extra, bool focused) const {
  draw_with_sample(*this, grid, dc, rect, flags, extra, focused, [&](const kwin::RECT& r) {
    draw_item_color(&dc, r, m_value, false, (flags & PROP_DISABLED) != 0);
  });
}

void CKeloShapePropertyColor::OnButtonClicked(CKeloPropertyCtrl& grid) {
  const kwin::RECT cell = grid.get_item_rect();
  style_pick_request r;
  r.screen = picker_point(grid);
  r.colour = m_value;
  r.alpha = true;
  if (RunStylePicker(&grid, style_pick_kind::colour, r) != kwin::IDOK || same(r.colour, m_value)) return;
  apply_choice(*this, grid, cell, [&] { m_value = r.colour; });
}

}  // namespace Kelo
