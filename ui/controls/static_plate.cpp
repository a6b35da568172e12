/*
 * Draws a text plate through an off-screen buffer, and lets a group box borrow its parent's
 * background. A new text or style goes through changed(), which marks the buffer stale and
 * requests a paint; on_paint() then redraws it with paint_plate() if it is stale or of the wrong
 * size, and otherwise only copies it. The text is held in m_text rather than by the platform
 * window, so the text messages are answered from there.
 */
#include "ui/controls/static_plate.h"

#include <algorithm>
#include <climits>

#include "platform/ui/canvas.h"
#include "platform/ui/custom_window.h"
#include "platform/ui/dc.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_ops.h"
#include "platform/ui/window_pos.h"
#include "ui/base/ui_config.h"
#include "ui/controls/wnd_class.h"

namespace Kelo {

using namespace kwin;

const char16_t* const CKeloStaticPlate::window_class_name = u"KeloWnd";

namespace {

// Alpha 255 gives the colour itself and 0 the face. A red of 100 at alpha 128 over 200 gives
// (12800 + 25400) / 255 = 149.
COLORREF blend_over_face(const color_4<unsigned char>& c, COLORREF face) {
  const unsigned a = c.alpha;
  return RGB((c.red * a + GetRValue(face) * (255 - a)) / 255, (c.green * a + GetGValue(face) * (255 - a)) / 255,
             (c.blue * a + GetBValue(face) * (255 - a)) / 255);
}

}  // namespace

CKeloStaticPlate::plate_colors CKeloStaticPlate::colors_of(int style) {
  plate_colors out;
  if (style & button_look) {
    out.has_frame = true;
    out.frame = GetSysColor(COLOR_BTNSHADOW);
    out.fill = GetSysColor(COLOR_BTNFACE);
    out.text = GetSysColor(COLOR_BTNTEXT);
  } else if (style & window_look) {
    out.fill = GetSysColor(COLOR_WINDOW);
    out.text = GetSysColor(COLOR_WINDOWTEXT);
  } else {
    const color_4<unsigned char>& p = uiConfig().panel_color();
    const color_4<unsigned char>& q = uiConfig().panel_text_color();
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // Darkens the panel colour to 60 percent, so 200 becomes 120. The frame uses the result
    // opaque, while the fill is blended over the face with the panel's alpha.
    const color_4<unsigned char> c{static_cast<unsigned char>(p.red * 153 / 255),
                                   static_cast<unsigned char>(p.green * 153 / 255),
                                   static_cast<unsigned char>(p.blue * 153 / 255), p.alpha};
    out.has_frame = true;
    out.frame = RGB(c.red, c.green, c.blue);
    out.fill = blend_over_face(c, face);
    out.text = blend_over_face(q, face);
  }
  return out;
}

CKeloStaticPlate::~CKeloStaticPlate() {
  if (wxWindow* w = GetWxWindow()) {
    // Detached first, so that messages sent while the window is destroyed are not routed to this
    // object.
    Detach();
    w->Destroy();
  }
}

bool CKeloStaticPlate::Create(const std::u16string& text, DWORD style, const RECT& rect, HWND parent, int id) {
  KeloRegisterWndClass(window_class_name, nullptr, IDC_ARROW, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
  // Set before CreateEx(), so messages sent during creation already find the text; the window
  // itself gets an empty title.
  m_text = text;
  m_painted = false;
  return CreateEx(0, window_class_name, u"", style, rect, parent, id);
}

void CKeloStaticPlate::changed() {
  m_painted = false;
  if (GetSafeHwnd()) InvalidateRect(GetSafeHwnd(), nullptr, false);
}

void CKeloStaticPlate::SetStyle(int style) {
  if (style == m_plateStyle) return;
  m_plateStyle = style;
  changed();
}

void CKeloStaticPlate::SetWindowTextW(const std::u16string& text) {
  m_text = text;
  changed();
}

int CKeloStaticPlate::GetWindowTextW(char16_t* buffer, int size) const {
  // One place is kept for the terminator: a size of 10 and a text of 12 copy 9 characters. The
  // 64-bit type keeps the subtraction from overflowing for the lowest int.
  const std::int64_t room = size >= INT_MAX ? 0x7FFFFFFE : std::int64_t(size) - 1;
  const std::int64_t n = std::min<std::int64_t>(room, static_cast<std::int64_t>(m_text.size()));
  if (n <= 0 || !buffer) return 0;
  std::copy_n(m_text.data(), n, buffer);
  buffer[n] = u'\0';
  return static_cast<int>(n);
}

void CKeloStaticPlate::Invalidate() { changed(); }

void CKeloStaticPlate::PaintText(canvas& dc, RECT& r) {
  dc.DrawText(m_text, &r, static_cast<UINT>(m_plateStyle & align_mask) | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void CKeloStaticPlate::paint_plate(canvas& dc, const RECT& rect) {
  RECT r = rect;
  const plate_colors c = colors_of(m_plateStyle);
  // The panel look fills inside its frame and shrinks r, so the text is aligned within the frame.
  // The button look fills first and draws the frame on top, leaving r whole for the text.
  if (c.has_frame && !(m_plateStyle & button_look)) {
    const CBrush frame(c.frame);
    dc.FrameRect(r, &frame);
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    dc.FillSolidRect(r, c.fill);
  } else {
    dc.FillSolidRect(r, c.fill);
    if (c.has_frame) {
      const CBrush frame(c.frame);
      dc.FrameRect(r, &frame);
    }
  }
  const COLORREF old_text = dc.SetTextColor(c.text);
  LOGFONTW font;
  // A plate without a window, or whose window has no font, uses the configured UI font.
  const bool has_font = GetSafeHwnd() && GetWindowLogFont(GetSafeHwnd(), font);
  const LOGFONTW old_font = dc.SelectFont(has_font ? font : uiConfig().UIFont().LogFont());
  const int old_mode = dc.SetBkMode(TRANSPARENT);
  PaintText(dc, r);
  // The canvas can be the caller's own or the lasting buffer, so its former settings are put back.
  dc.SetBkMode(old_mode);
  dc.SelectFont(old_font);
  dc.SetTextColor(old_text);
}

void CKeloStaticPlate::on_paint() {
  const RECT client = GetClientRect();
  if (client.width() <= 0 || client.height() <= 0) return;
  const SIZE size{client.width(), client.height()};
  // A new buffer holds no plate yet, so it is painted whatever m_painted says.
  if (m_buffer.size() != size || !m_buffer.GetSafeHdc()) {
    m_buffer.create(size);
    paint_plate(m_buffer, client);
    m_painted = true;
  } else if (!m_painted) {
    paint_plate(m_buffer, client);
    m_painted = true;
  }
  if (wxDC* target = paint_dc(GetSafeHwnd())) {
    window_dc dc(*target);
    dc.BitBlt(0, 0, size.cx, size.cy, &m_buffer, 0, 0, SRCCOPY);
  }
}

LRESULT CKeloStaticPlate::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // Reported as erased, since the buffer covers the whole client and erasing first would
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: on_paint(); return 0;
    case WM_SETTEXT: {
      const auto* text = reinterpret_cast<const char16_t*>(lParam);
      SetWindowTextW(text ? std::u16string(text) : std::u16string());
      return 1;
    }
    case WM_GETTEXT:
      return GetWindowTextW(reinterpret_cast<char16_t*>(lParam),
                            wParam >= WPARAM(INT_MAX) ? INT_MAX : static_cast<int>(wParam));
    case WM_GETTEXTLENGTH: return GetWindowTextLengthW();
    case WM_NCHITTEST: return HTTRANSPARENT;
    default: return CWnd::WindowProc(msg, wParam, lParam);
  }
}

LRESULT CKeloGroupBox::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_ERASEBKGND) return CButton::WindowProc(msg, wParam, lParam);
  const HWND parent = GetParent(GetSafeHwnd());
  auto* dc = reinterpret_cast<canvas*>(wParam);
  if (!parent || !dc) return 0;
  const RECT client = GetClientRect();
  dc->SaveDC();
  // Clipped before the origin moves, while the rectangle is still in the box's own coordinates, so
  // the parent cannot paint beyond the box.
  dc->IntersectClipRect(client);
  const POINT at = MapWindowPoint(GetSafeHwnd(), parent, {client.left, client.top});
  // Lets the parent draw in its own coordinates: for a box at (30, 40), what the parent paints
  // there lands at the box's (0, 0).
  const POINT old = dc->SetWindowOrg(at.x, at.y);
  kwin::SendMessage(parent, WM_ERASEBKGND, wParam, 0);
  dc->SetWindowOrg(old.x, old.y);
  dc->RestoreDC(-1);
  return 1;
}

}  // namespace Kelo
