/*
 * Paints and runs the buttons that show a colour, line or fill sample beside a drop arrow, and
 * moves their values to and from dialogs. A click on the arrow or the space key leads to
 * clicked(), which shows the arrow pressed, lets the subclass run its picker through on_clicked,
 * and notifies the parent if that returned true. The subclasses fill a request with their current
 * value and take the result from it. The DDX_Control overloads attach a picker to its dialog
 * control first, then copy the value in the direction of the exchange.
 */
#include "ui/graph/style_picker_buttons.h"

#include "platform/ui/canvas.h"
#include "platform/ui/gdi_objects.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/style_pick_hook.h"
#include "ui/graph/style_draw.h"
#include "ui/graph/style_value_compare.h"

namespace Kelo {

using namespace kwin;
using namespace style_detail;

// One table for the whole class, not one per button; the sixteen entries listed start out white.
COLORREF CKeloColorPicker::m_cust_colors[custom_color_count] = {
    0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
    0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};

namespace {

RECT shrunk_by(const RECT& r, int by) { return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

void frame(canvas& dc, const RECT& r, COLORREF color) {
  CBrush brush(color);
  dc.FrameRect(r, &brush);
}

// The sample line of a line style across a framed swatch's inside.
void sample_line(canvas& dc, const RECT& inside, const shape_line_style& style) {
  if (inside.right - inside.left <= 8) return;
  const int middle = (inside.top + inside.bottom) / 2;
  const POINT line[] = {{inside.left + 4, middle}, {inside.right - 4, middle}};
  draw_styled_polyline(&dc, line, 2, style.code1, style.code2, rgb(style.color));
}

}  // namespace

// ---- the button -----------------------------------------------------------------------

void CKeloPickerButton::DrawItem(DRAWITEMSTRUCT* dis) {
  if (!dis || !dis->hDC) return;
  canvas& dc = *dis->hDC;
  const RECT item = dis->rcItem;
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
  dc.FillSolidRect(item, GetSysColor(COLOR_BTNFACE));
  // The item is split into the sample face and a strip of arrow_width at its right edge;
  // OnLButtonDown tests against the same strip.
  const RECT face{item.left, item.top, item.right - arrow_width, item.bottom};
  const RECT arrow{item.right - arrow_width, item.top, item.right, item.bottom};
  dc.Draw3dRect(face, light, shadow);
  // Swapping the light and shadow edges makes the arrow part look sunken.
  if (m_pressed)
    dc.Draw3dRect(arrow, shadow, light);
  else
    dc.Draw3dRect(arrow, light, shadow);
  // A disabled window draws disabled, whatever the record says.
  const bool enabled = !(dis->itemState & ODS_DISABLED) && (!GetSafeHwnd() || kwin::IsWindowEnabled(GetSafeHwnd()));
  const COLORREF mark = enabled ? GetSysColor(COLOR_BTNTEXT) : shadow;
  // Three rows of width 5, 3 and 1, each starting one pixel further right, form a triangle
  // pointing down.
  for (int d = 0; d < 3; ++d)
    dc.FillSolidRect(arrow.left + 2 + d, (item.top + item.bottom) / 2 - 1 + d, 5 - 2 * d, 1, mark);
  draw_item(dc, shrunk_by(face, 3), enabled);
}

void CKeloPickerButton::OnLButtonDown(UINT, POINT point) {
  SetFocus(GetSafeHwnd());
  // Any click takes the focus, but only one on the arrow strip opens the picker.
  const RECT client = GetClientRect();
  if (point.x >= client.right - arrow_width && point.x < client.right) clicked();
}

void CKeloPickerButton::OnKeyDown(UINT key, UINT, UINT) {
  if (key == VK_SPACE) clicked();
}

void CKeloPickerButton::repaint() {
  // Without a window there is nothing to repaint, so values can be set before the picker is
  // attached to its control.
  if (GetSafeHwnd()) InvalidateRect(GetSafeHwnd(), nullptr, false);
}

void CKeloPickerButton::clicked() {
  const RECT button = GetWindowRect();
  // Stays set while on_clicked runs, so the arrow looks pressed for as long as the picker is open.
  // The repaint at the end also shows a new value, which is why the on_clicked overrides do not
  // repaint themselves.
  m_pressed = true;
  repaint();
  const bool changed = on_clicked(button);
  const HWND parent = GetSafeHwnd() ? GetParent(GetSafeHwnd()) : HWND{};
  // The message carries the control id in the low word and code 0 (BN_CLICKED) in the high word,
  // like a plain button click. It is posted, not sent, so the arrow is released without waiting
  // for the parent's handler.
  if (changed && parent)
    kwin::PostMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(GetDlgCtrlID()), 0),
                      static_cast<LPARAM>(GetSafeHwnd().value));
  m_pressed = false;
  repaint();
}

LRESULT CKeloPickerButton::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // Claims the background as erased, since DrawItem fills the whole item itself; erasing first
    // would add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
      // The coordinates are signed 16-bit halves of lParam: 0xFFFF has to become -1, not 65535.
      OnLButtonDown(static_cast<UINT>(wParam), POINT{static_cast<std::int16_t>(lParam & 0xFFFF),
                                                     static_cast<std::int16_t>((lParam >> 16) & 0xFFFF)});
      return 0;
    // Kept from the base class, because the button already acts on the press.
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: return 0;
    case WM_KEYDOWN:
      OnKeyDown(static_cast<UINT>(wParam), static_cast<UINT>(lParam & 0xFFFF), static_cast<UINT>(lParam >> 16));
      return wParam == VK_SPACE ? 1 : 0;
    default: return CKeloOwnerDrawButton::WindowProc(msg, wParam, lParam);
  }
}

// ---- colour ------------------------------------------------------------------------------

void CKeloColorPicker::take_rgb(COLORREF color) {
  // Repaints only for a new colour, but leaves RGBA mode in either case: the mode can change while
  // the colour stays equal.
  if (color != m_color) {
    m_color = color;
    repaint();
  }
  m_rgba = false;
}

void CKeloColorPicker::set_color(COLORREF color) { take_rgb(color); }

void CKeloColorPicker::set_color(const color_4<unsigned char>& color) {
  if (!same(color, m_color4ub)) {
    m_color4ub = color;
    m_color = rgb(color);
    repaint();
  }
  m_rgba = true;
}

void CKeloColorPicker::draw_item(canvas& dc, const RECT& face, bool enabled) {
  frame(dc, face, GetSysColor(COLOR_BTNSHADOW));
  const RECT inside = shrunk_by(face, 1);
  // Disabled, the colour is still recognisable, mixed pixel by pixel with the shadow colour.
  if (enabled)
    dc.FillSolidRect(inside, m_color);
  else
    fill_halftone(&dc, inside, m_color, GetSysColor(COLOR_BTNSHADOW));
}

bool CKeloColorPicker::on_clicked(const RECT& button) {
  style_pick_request r;
  // The picker is placed at the button's lower left corner, in screen coordinates.
  r.screen = POINT{button.left, button.bottom};
  // In RGB mode the request gets an opaque alpha of 255 and no alpha choice; in RGBA mode it
  // carries the stored alpha.
  r.colour = m_rgba ? m_color4ub : with_alpha(m_color, 255);
  r.alpha = m_rgba;
  // Acceptance alone decides here: choosing the same colour again still returns true and notifies
  // the parent, unlike in the line and fill pickers.
  if (RunStylePicker(nullptr, style_pick_kind::colour, r) != IDOK) return false;
  if (m_rgba) m_color4ub = r.colour;
  m_color = rgb(r.colour);
  return true;
}

// ---- line style -----------------------------------------------------------------------

void CKeloLineStylePicker::set_linestyle(const shape_line_style& style) {
  if (same(style, m_style)) return;
  m_style = style;
  repaint();
}

void CKeloLineStylePicker::draw_item(canvas& dc, const RECT& face, bool enabled) {
  dc.FillSolidRect(face, RGB(255, 255, 255));
  frame(dc, face, GetSysColor(COLOR_BTNSHADOW));
  const RECT inside = shrunk_by(face, 1);
  // The halftone goes down first and the sample line over it, so a disabled button still shows its
  // line style.
  if (!enabled) fill_halftone(&dc, inside, rgb(m_style.color), GetSysColor(COLOR_BTNSHADOW));
  sample_line(dc, inside, m_style);
}

bool CKeloLineStylePicker::on_clicked(const RECT& button) {
  style_pick_request r;
  r.screen = POINT{button.left, button.bottom};
  r.line = m_style;
  RunStylePicker(nullptr, style_pick_kind::line, r);  // read however it closed
  // The request started as a copy of m_style, so a difference means the user changed something.
  // Returning false for an equal style spares the parent a notification.
  if (same(r.line, m_style)) return false;
  m_style = r.line;
  return true;
}

// ---- fill style ----------------------------------------------------------------------------

void CKeloFillStylePicker::set_fillstyle(const shape_fill_style& style) {
  if (same(style, m_style)) return;
  m_style = style;
  repaint();
}

void CKeloFillStylePicker::draw_item(canvas& dc, const RECT& face, bool enabled) {
  dc.FillSolidRect(face, RGB(255, 255, 255));
  frame(dc, face, GetSysColor(COLOR_WINDOW));
  const RECT inside = shrunk_by(face, 1);
  // Enabled, the swatch shows the pattern itself; disabled, a halftone of the fill colour replaces
  // it, whatever the pattern.
  if (enabled)
    draw_fill_style_rect(&dc, inside, m_style, rgb(m_style.color), false);
  else
    fill_halftone(&dc, inside, rgb(m_style.color), GetSysColor(COLOR_BTNSHADOW));
}

bool CKeloFillStylePicker::on_clicked(const RECT& button) {
  style_pick_request r;
  r.screen = POINT{button.left, button.bottom};
  r.fill = m_style;
  RunStylePicker(nullptr, style_pick_kind::fill, r);
  // As with the line picker, the outcome is judged by comparing styles, not by how the popup
  // ended.
  if (same(r.fill, m_style)) return false;
  m_style = r.fill;
  return true;
}

// ---- data exchange ------------------------------------------------------------------------

namespace {

// The framework's control exchange: the picker takes the dialog's control.
void bind(CDataExchange* dx, int id, CKeloPickerButton& picker) {
  // Runs on every exchange, but attaches only once: a picker that already has a window is left
  // alone, and so is one whose dialog or control does not exist.
  if (picker.GetSafeHwnd() || !dx->m_pDlgWnd || !dx->controls().item(id)) return;
  picker.SubclassDlgItem(id, *dx->m_pDlgWnd);
}

}  // namespace

void DDX_Control(CDataExchange* dx, int id, CKeloColorPicker& picker, COLORREF& value) {
  bind(dx, id, picker);
  // Saving reads the picker; loading goes through take_rgb, which also puts the picker in RGB
  // mode, so its popup offers no alpha.
  if (dx->m_bSaveAndValidate)
    value = picker.m_color;
  else
    picker.take_rgb(value);
}

void DDX_Control(CDataExchange* dx, int id, CKeloColorPicker& picker, color_4<unsigned char>& value) {
  bind(dx, id, picker);
  // Loading through set_color switches the picker to RGBA mode, so its popup offers alpha as well.
  if (dx->m_bSaveAndValidate)
    value = picker.get_color4ub();
  else
    picker.set_color(value);
}

void DDX_Control(CDataExchange* dx, int id, CKeloColorPicker& picker, color_4<unsigned char>& value,
                 unsigned char alpha) {
  bind(dx, id, picker);
  // The alpha is fixed by the caller: loading drops the one in value, and saving writes the given
  // one. A value with alpha 40 exchanged with alpha 255 comes back with 255, even if the user
  // changed nothing.
  if (dx->m_bSaveAndValidate)
    value = with_alpha(picker.m_color, alpha);
  else
    picker.take_rgb(rgb(value));
}

void DDX_Control(CDataExchange* dx, int id, CKeloLineStylePicker& picker, shape_line_style& value) {
  bind(dx, id, picker);
  // Loading an equal style causes no repaint, because set_linestyle returns early.
  if (dx->m_bSaveAndValidate)
    value = picker.get_linestyle();
  else
    picker.set_linestyle(value);
}

void DDX_Control(CDataExchange* dx, int id, CKeloFillStylePicker& picker, shape_fill_style& value) {
  bind(dx, id, picker);
  if (dx->m_bSaveAndValidate)
    value = picker.get_fillstyle();
  else
    picker.set_fillstyle(value);
}

}  // namespace Kelo
