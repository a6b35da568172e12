/*
 * Implements push, repeating, owner-drawn, gradient and icon buttons on top of the toolkit's
 * windows. The owner-drawn base keeps kind, check and pressed state itself: mouse messages start a
 * press under capture, moves adjust its look, and the release changes the check, posts the click
 * and tells the parent that the press ended. Painting goes through one virtual DrawItem, fed with
 * a record built from that state, which the colour and icon buttons use for their looks. An
 * existing dialog button is taken over by putting a custom window in its place, and its style has
 * to be carried across before its kind is read.
 */
#include "ui/controls/buttons.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "kernel/imaging/colour_convert.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "platform/ui/custom_window.h"
#include "platform/ui/dc.h"
#include "platform/ui/timer.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/wnd_class.h"

namespace Kelo {

using namespace kwin;

namespace {

using kwin::point_of;

// Weighted sum per channel, (x * wa + y * wb) / d, rounded down. The weights may add up to less
// than d, which darkens the result: 200 and 100 with weights 1 and 1 over 4 give 75. A sum above d
// could push a channel past 255.
COLORREF mix(COLORREF a, int wa, COLORREF b, int wb, int d) {
  const auto ch = [&](unsigned x, unsigned y) { return static_cast<unsigned>((int(x) * wa + int(y) * wb) / d); };
  return RGB(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)), ch(GetBValue(a), GetBValue(b)));
}
COLORREF scale(COLORREF a, int num, int den) { return mix(a, num, 0, 0, den); }

}  // namespace

// --- CKeloButton -------------------------------------------------------------

LRESULT CKeloButton::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // WM_STYLECHANGING arrives before the new style is applied, so editing styleNew decides what the
  // button gets. Only the type bits go back to their old value: a change from 0x50010000 to
  // 0x50010001 (BS_DEFPUSHBUTTON) ends as 0x50010000, while other style changes pass through.
  if (msg == WM_STYLECHANGING && wParam == GWL_STYLE && m_noDefault) {
    auto* ss = reinterpret_cast<STYLESTRUCT*>(lParam);
    if ((ss->styleNew & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
      ss->styleNew = (ss->styleNew & ~BS_TYPEMASK) | (ss->styleOld & BS_TYPEMASK);
  }
  return CButton::WindowProc(msg, wParam, lParam);
}

// --- CKeloRepeatableButton ----------------------------------------------------

void CKeloRepeatableButton::post_repeat() {
  // Posted, so the parent's work runs after the button has finished the message it is handling.
  const HWND parent = GetParent(GetSafeHwnd());
  if (parent)
    kwin::PostMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(GetDlgCtrlID()), repeat_code),
                      static_cast<LPARAM>(GetSafeHwnd().value));
}

// Acts only on changes of the pushed state, as a repeated BM_SETSTATE with the same value must not
// restart the delay. A press posts at once, then after about 300 ms, then about every 30 ms:
// roughly at 0, 300, 330 and 360 ms. The timer is set again after each post, which is how the long
// first delay turns into the short one. BM_SETSTATE still goes on to the base class.
LRESULT CKeloRepeatableButton::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == BM_SETSTATE) {
    const bool pushed = wParam != 0;
    if (pushed != m_held) {
      m_repeatCount = 0;
      m_held = pushed;
      if (pushed) {
        SetTimer(GetSafeHwnd(), repeat_timer, 300);
        post_repeat();
      } else {
        KillTimer(GetSafeHwnd(), repeat_timer);
      }
    }
  } else if (msg == WM_TIMER && wParam == repeat_timer) {
    ++m_repeatCount;
    KillTimer(GetSafeHwnd(), repeat_timer);
    post_repeat();
    SetTimer(GetSafeHwnd(), repeat_timer, 30);
    return 0;
  }
  return CKeloButton::WindowProc(msg, wParam, lParam);
}

// --- CKeloOwnerDrawButton -----------------------------------------------------

const char16_t* const CKeloOwnerDrawButton::window_class_name = u"KeloOwnerDrawButton";

CKeloOwnerDrawButton::CKeloOwnerDrawButton() {
  KeloRegisterWndClass(window_class_name, nullptr, IDC_ARROW, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
}

void CKeloOwnerDrawButton::setup_style(DWORD style) {
  // Automatic and plain variants count as the same kind, because this class changes the check
  // state itself. Every other type, BS_OWNERDRAW included, becomes a push button.
  switch (style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX: m_kind = kind_check; break;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: m_kind = kind_radio; break;
    default: m_kind = kind_push; break;
  }
}

bool CKeloOwnerDrawButton::PreCreateWindow(CREATESTRUCT& cs) {
  // The kind must be read before the next line overwrites the type bits with BS_OWNERDRAW, from
  // which it could no longer be told.
  setup_style(cs.style);
  cs.style = (cs.style & ~BS_TYPEMASK) | BS_OWNERDRAW;
  cs.lpszClass = window_class_name;
  return CButton::PreCreateWindow(cs);
}

bool CKeloOwnerDrawButton::Create(const std::u16string& caption, DWORD style, const RECT& rect, HWND parent, int id) {
  return CreateEx(0, u"Button", caption, style, rect, parent, id);
}

void CKeloOwnerDrawButton::PreSubclassWindow() {
  const DWORD style = GetStyle();
  setup_style(style);
  if (m_kind != kind_push) m_checked = SendMessage(BM_GETCHECK) != 0;
  SetWindowStyleBits(GetSafeHwnd(), (style & ~(BS_TYPEMASK | WS_VISIBLE | WS_DISABLED)) | BS_OWNERDRAW,
                     GetExStyle());
}

bool CKeloOwnerDrawButton::SubclassDlgItem(int id, const CWnd& parent) {
  const HWND h = parent.GetDlgItem(id);
  wxWindow* old = window_of(h);
  if (!old) return false;
  // The check state and style are read from the toolkit's button first.
  const DWORD style = GetWindowStyle(h) & ~(WS_VISIBLE | WS_DISABLED);
  int check = 0;
  if (auto* c = dynamic_cast<wxCheckBox*>(old)) check = c->GetValue() ? 1 : 0;
  if (auto* r = dynamic_cast<wxRadioButton*>(old)) check = r->GetValue() ? 1 : 0;
  wxWindow* w = CreateCustomWindow(window_class_name, old->GetParent(), old->GetId(),
                                   RECT{old->GetPosition().x, old->GetPosition().y,
                                        old->GetPosition().x + old->GetSize().x, old->GetPosition().y + old->GetSize().y},
                                   old->IsShown() ? WS_VISIBLE : 0);
  if (!w) return false;
  w->SetLabel(old->GetLabel());
  w->SetFont(old->GetFont());
  if (!old->IsThisEnabled()) w->Disable();
  w->MoveAfterInTabOrder(old);
  ReplaceWindow(h, w);
  // The old button can go only now: its geometry, label, font, enabled state and place in the tab
  // order have all been copied, and the handle has been passed to the new window.
  old->Destroy();
  // PreSubclassWindow below takes the kind from these bits; without them a check box would turn
  // into a push button.
  SetWindowStyleBits(h, style, GetWindowExStyle(h));
  Attach(w);
  m_checked = check != 0;
  const bool keep = m_checked;
  PreSubclassWindow();  // reads BM_GETCHECK from this object: the toolkit's state
  m_checked = keep;
  return true;
}

bool CKeloOwnerDrawButton::in_client(POINT p) const {
  const RECT r = GetClientRect();
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

void CKeloOwnerDrawButton::invalidate() {
  if (GetSafeHwnd()) InvalidateRect(GetSafeHwnd(), nullptr, false);
}

void CKeloOwnerDrawButton::button_click() {
  // The click is posted, while press notices are sent. In release the parent therefore hears that
  // the press has ended before it handles BN_CLICKED, although the click is issued first.
  const HWND parent = GetParent(GetSafeHwnd());
  if (parent) kwin::PostMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(GetDlgCtrlID()), BN_CLICKED), 0);
}

// Simulates the mouse at client point (0, 0), which lies inside any non-empty button, so
// button_down followed by button_up amounts to a full click.
void CKeloOwnerDrawButton::button_down() { SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0); }
void CKeloOwnerDrawButton::button_up() { SendMessage(WM_LBUTTONUP, 0, 0); }

void CKeloOwnerDrawButton::press_notify(int pressed) {
  const HWND parent = GetParent(GetSafeHwnd());
  if (!parent) return;
  // The record lives on the stack, so the notice has to be sent and not posted; the parent may use
  // the pointer only during the call.
  NMKELOBUTTONPRESS n;
  n.hdr.hwndFrom = GetSafeHwnd();
  n.hdr.idFrom = static_cast<std::uintptr_t>(GetDlgCtrlID());
  n.hdr.code = NM_KELO_BUTTON_PRESS;
  n.pressed = pressed;
  kwin::SendMessage(parent, WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&n));
}

void CKeloOwnerDrawButton::release(POINT at) {
  const HWND self = GetSafeHwnd();
  // Without its own capture there is no press to finish, so a stray button-up does nothing. The
  // check changes while m_tracking is still set and before the click is posted, so a parent
  // handling BN_CLICKED already reads the new state. A check box toggles, whereas a radio button
  // can only be switched on by a click. Releasing outside the button ends the press without a
  // click.
  if (kwin::GetCapture() != self) return;
  ReleaseCapture();
  if ((m_kind == kind_check || m_kind == kind_radio) && m_tracking &&
      WindowFromPoint(ClientToScreen(self, at)) == self)
    SendMessage(BM_SETCHECK, m_kind == kind_check ? !m_checked : 1);
  m_state &= ~state_pressed;
  m_tracking = false;
  if (in_client(at)) button_click();
  press_notify(0);
  invalidate();
}

void CKeloOwnerDrawButton::set_check(bool checked) {
  const bool changed = checked != m_checked;
  m_checked = checked;
  // Only switching a radio button on walks the group. The buttons it reaches get a posted uncheck,
  // which comes back here with checked false and goes no further, so the messages cannot circle
  // between the buttons.
  if (m_kind == kind_radio && checked) {
    const HWND self = GetSafeHwnd();
    const HWND dialog = GetParent(self);
    const HWND start = (kwin::IsWindowVisible(self) && kwin::IsWindowEnabled(self)) ? self : GetNextDlgGroupItem(dialog, self, false);
    for (HWND h = GetNextDlgGroupItem(dialog, start, false); h && h != start; h = GetNextDlgGroupItem(dialog, h, false)) {
      if (h == self) continue;
      const UINT code = GetDlgCode(h);
      if ((code & DLGC_BUTTON) && (code & DLGC_RADIOBUTTON)) kwin::PostMessage(h, BM_SETCHECK, BST_UNCHECKED, 0);
    }
  }
  if (changed) invalidate();
}

void CKeloOwnerDrawButton::paint_into(canvas& dc, bool focus) {
  DRAWITEMSTRUCT dis;
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = static_cast<UINT>(GetDlgCtrlID());
  dis.itemAction = ODA_DRAWENTIRE;
  // The bits of m_state are passed on unconverted, so they have to agree with the ODS_ flags that
  // DrawItem tests.
  dis.itemState = static_cast<UINT>(m_state) | (focus ? ODS_FOCUS : 0);
  dis.hwndItem = GetSafeHwnd();
  dis.hDC = &dc;
  dis.rcItem = GetClientRect();
  DrawItem(&dis);
}

LRESULT CKeloOwnerDrawButton::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  const HWND self = GetSafeHwnd();
  switch (msg) {
    case WM_PAINT: {
      wxDC* paint = paint_dc(self);
      if (!paint) return 0;
      window_dc dc(*paint);
      // The record carries the state bits only; focus comes with the
      // parent's owner-draw requests.
      paint_into(dc, false);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
      // A press is ignored while any window holds the capture, so a second button-down during a
      // press sends no second notice.
      if (kwin::GetCapture()) return 0;
      SetCapture(self);
      m_state |= state_pressed;
      m_tracking = true;
      press_notify(1);
      invalidate();
      return 0;
    case WM_MOUSEMOVE:
      if (m_tracking && kwin::GetCapture() == self) {
        const bool inside = in_client(point_of(lParam));
        // The toggle runs only when the look and the cursor disagree, so it repaints once per
        // crossing of the edge. m_tracking stays set outside, letting the button look pressed
        // again when the cursor returns.
        if (inside != ((m_state & state_pressed) != 0)) {
          m_state ^= state_pressed;
          invalidate();
        }
      }
      return 0;
    case WM_LBUTTONUP: release(point_of(lParam)); return 0;
    // The class has CS_DBLCLKS, so the second press of a quick pair arrives as a double click;
    // treating it as a normal press keeps fast clicking from losing every other click.
    case WM_LBUTTONDBLCLK: return SendMessage(WM_LBUTTONDOWN, wParam, lParam);
    case WM_CANCELMODE:
      // Abandons the press: neither the check state changes nor is a click posted, unlike in
      // release.
      if (kwin::GetCapture() == self) ReleaseCapture();
      m_state &= ~state_pressed;
      m_tracking = false;
      if (kwin::IsWindowEnabled(self)) press_notify(0);
      invalidate();
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE) {
        if (m_kind == kind_check) SendMessage(BM_SETCHECK, !m_checked);
        if (m_kind == kind_radio) SendMessage(BM_SETCHECK, 1);
      }
      return 0;  // the toolkit's handling goes on
    case BM_SETCHECK: set_check(wParam != 0); return 0;
    case BM_GETCHECK: return m_checked ? 1 : 0;
    // The DLGC_RADIOBUTTON bit is what set_check looks for when another radio button of the group
    // is switched on.
    case WM_GETDLGCODE: return m_kind == kind_radio ? DLGC_BUTTON | DLGC_RADIOBUTTON : DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_SETFOCUS: invalidate(); return 0;
    case WM_CREATE: return 0;
    default: return CButton::WindowProc(msg, wParam, lParam);
  }
}

// --- CKeloColorButtonEx -------------------------------------------------------

void CKeloColorButtonEx::set_text_color(COLORREF c) {
  m_text = c;
  InvalidateRect(GetSafeHwnd(), nullptr, false);
}
void CKeloColorButtonEx::set_back_color(COLORREF first, COLORREF second) {
  m_back1 = first;
  m_back2 = second;
  InvalidateRect(GetSafeHwnd(), nullptr, false);
}
void CKeloColorButtonEx::set_checked_color(COLORREF text, COLORREF first, COLORREF second) {
  m_checkedText = text;
  m_checkedBack1 = first;
  m_checkedBack2 = second;
  InvalidateRect(GetSafeHwnd(), nullptr, false);
}
void CKeloColorButtonEx::set_image_color(COLORREF c) {
  m_imageColor = c;
  InvalidateRect(GetSafeHwnd(), nullptr, false);
}
void CKeloColorButtonEx::set_frame_color(COLORREF c) {
  m_frame = c;
  InvalidateRect(GetSafeHwnd(), nullptr, false);
}

// Draws the grey pixels of a 32-bit image in the tint's hue, blended by alpha into a bottom-up
// 24-bit DIB. The grey level scales the tint's lightness: level 128 with lightness 120 gives 120 *
// 128 / 255 = 60. With alpha 51, a channel of 100 under a tinted 200 becomes (204 * 100 + 51 *
// 200) / 255 = 120.
void CKeloColorButtonEx::tint_into(std::uint8_t* dib, int dibWidth, int dibHeight, int x, int y,
                                   const image_buffer& image, POINT source, SIZE size, COLORREF tint) {
  if (!dib || image.empty() || image.bit_count() != 32 || dibWidth <= 0 || dibHeight <= 0) return;
  const int iw = image.width(), ih = std::abs(image.height());
  const bool bottom_up = image.height() > 0;
  const std::int64_t dstride = dib_stride(dibWidth, 24);
  const std::int64_t sstride = image.scanline_bytes();
  const unsigned char* pixels = image.pixels();
  if (!pixels) return;
  int hue = 0, light = 0, sat = 0;
  RGB2HLS(tint, hue, light, sat);
  // Clipped to both images: the source rectangle to the image, the
  // destination to the DIB.
  for (int k = 0; k < size.cy; ++k) {
    const int sy = source.y + k, dy = y + k;
    if (sy < 0 || sy >= ih || dy < 0 || dy >= dibHeight) continue;
    // Rows are counted from the top on both sides; a positive image height means the bottom row is
    // stored first, so row 0 is then found at ih - 1.
    const unsigned char* srow = pixels + (bottom_up ? ih - 1 - sy : sy) * sstride;
    std::uint8_t* drow = dib + static_cast<std::int64_t>(dibHeight - 1 - dy) * dstride;
    for (int j = 0; j < size.cx; ++j) {
      const int sx = source.x + j, dx = x + j;
      if (sx < 0 || sx >= iw || dx < 0 || dx >= dibWidth) continue;
      const unsigned char* s = srow + 4 * sx;
      const unsigned a = s[3];
      // Fully transparent pixels and pixels whose three colour channels differ leave the
      // background as it is.
      if (a == 0 || s[0] != s[1] || s[1] != s[2]) continue;
      const COLORREF t = HLS2RGB(hue, light * s[0] / 255, sat);
      std::uint8_t* d = drow + 3 * dx;
      d[0] = static_cast<std::uint8_t>(((255 - a) * d[0] + GetBValue(t) * a) / 255);
      d[1] = static_cast<std::uint8_t>(((255 - a) * d[1] + GetGValue(t) * a) / 255);
      d[2] = static_cast<std::uint8_t>(((255 - a) * d[2] + GetRValue(t) * a) / 255);
    }
  }
}

void CKeloColorButtonEx::DrawItem(DRAWITEMSTRUCT* dis) {
  const HWND self = GetSafeHwnd();
  if (!dis || !dis->hDC || !GetParent(self)) return;
  canvas& out = *dis->hDC;
  const RECT item = dis->rcItem;
  const int w = item.width(), h = item.height();
  if (w <= 0 || h <= 0) return;
  const bool checked = is_checked();
  const COLORREF A = checked ? m_checkedBack1 : m_back1;
  const COLORREF B = checked ? m_checkedBack2 : m_back2;
  COLORREF M = m_back2, E = m_back1;
  COLORREF S = mix(A, 2, B, 1, 3), D = mix(A, 1, B, 4, 5);
  COLORREF T = checked ? m_checkedText : m_text;
  COLORREF I = m_imageColor;
  const COLORREF F = m_frame;
  int o = 0;
  if (!kwin::IsWindowEnabled(self)) {
    const COLORREF G = GetSysColor(COLOR_GRAYTEXT);
    T = mix(T, 1, G, 1, 4);
    I = mix(I, 1, G, 1, 4);
    // D has to come from M before M itself is halved: a channel of 200 gives D 50 and M 100, while
    // the other order would leave D at 25.
    D = scale(M, 1, 4);
    M = scale(M, 1, 2);
  } else if (dis->itemState & ODS_SELECTED) {
    const COLORREF H = GetSysColor(COLOR_HIGHLIGHT);
    S = mix(S, 1, H, 1, 2);
    M = mix(M, 1, H, 1, 2);
    // Built from the already highlighted S and M, so D and E end up nearer to the highlight colour
    // than those two.
    D = mix(H, 1, S, 1, 2);
    E = mix(H, 1, M, 1, 2);
    o = 1;
  }

  // With an image everything goes into a 24-bit DIB first.
  CDC mem;
  CBitmap dib;
  std::uint8_t* bits = nullptr;
  canvas* dc = &out;
  RECT r = item;
  if (m_image) {
    BITMAPINFO bi;
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    void* b = nullptr;
    const HBITMAP handle = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &b, nullptr, 0);
    // When any step fails, bits stays null and dc stays the target: the gradient and frame are
    // then painted directly and the image is left out.
    if (handle && dib.Attach(handle) && mem.CreateCompatibleDC(nullptr) && mem.SelectObject(&dib)) {
      bits = static_cast<std::uint8_t*>(b);
      dc = &mem;
      r = {0, 0, w, h};
    }
  }

  // The top eight rows run from S towards M; row 0 is pure S and row 4 an even mix. The limit on h
  // keeps a low button from being painted past its bottom.
  for (int i = 0; i < 8 && i < h; ++i) dc->FillSolidRect(RECT{r.left, r.top + i, r.right, r.top + i + 1}, mix(M, i, S, 8 - i, 8));
  // The area between the two eight-row edges is split into 32 bands of fractional height. The
  // extra row in band closes rounding gaps: for h = 100 the step is 2.625, the bands start at 8,
  // 10, 13 and 15, and each is 3 rows high. At h = 48 the last band covers rows 39 and 40, so the
  // bottom edge, which begins at row 40, has to be painted afterwards.
  const double step = (h - 16) / 32.0;
  const int band = static_cast<int>(step) + 1;
  for (int j = 0; j < 32; ++j) {
    const int top = static_cast<int>(j * step) + 8;
    dc->FillSolidRect(RECT{r.left, r.top + top, r.right, r.top + top + band}, mix(M, 32 - j, D, j, 32));
  }
  for (int k = 0; k < 8; ++k) {
    const int row = h - 8 + k;
    // Below a height of eight the first of these rows would lie above the button and are skipped.
    if (row >= 0) dc->FillSolidRect(RECT{r.left, r.top + row, r.right, r.top + row + 1}, mix(E, k, D, 8 - k, 8));
  }
  CBrush frame(F);
  dc->FrameRect(r, &frame);
  if (dis->itemState & ODS_FOCUS) dc->DrawFocusRect(RECT{r.left + 4, r.top + 4, r.right - 3, r.bottom - 3});

  if (!m_image) {
    const std::u16string caption = GetWindowText();
    LOGFONTW font;
    if (!GetWindowLogFont(self, font)) font = GetNonClientMetrics().lfMessageFont;
    const LOGFONTW oldFont = dc->SelectFont(font);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColor = dc->GetTextColor();
    RECT measure = r;
    // Only measures: the text height is needed to centre the caption vertically. With h = 30, a
    // text 16 high and no press offset, the shadow starts 8 rows down and the front text 7.
    dc->DrawText(caption, &measure, DT_CENTER | DT_END_ELLIPSIS | DT_CALCRECT);
    const int th = measure.bottom - measure.top;
    RECT shadow{r.left + 1 + o, r.top + 1 + o + (h - th) / 2, r.right + 1 + o, r.bottom + 1};
    dc->SetTextColor(scale(M, 5, 6));
    dc->DrawText(caption, &shadow, DT_CENTER | DT_END_ELLIPSIS);
    RECT front{shadow.left - 1, shadow.top - 1, shadow.right - 1, shadow.bottom - 1};
    dc->SetTextColor(T);
    dc->DrawText(caption, &front, DT_CENTER | DT_END_ELLIPSIS);
    dc->SetTextColor(oldColor);
    dc->SetBkMode(oldMode);
    dc->SelectFont(oldFont);
    return;
  }
  if (bits) {
    // GDI may still be batching the fills above; they must have reached the bitmap before its bits
    // are changed directly.
    GdiFlush();
    tint_into(bits, w, h, (w - m_imageSize.cx) / 2 + o, (h - m_imageSize.cy) / 2 + o, *m_image, m_imageSource,
              m_imageSize, I);
    // The DIB was painted from its own origin, so the copy puts it back at the item's position.
    out.BitBlt(item.left, item.top, w, h, &mem, 0, 0, SRCCOPY);
  }
}

// --- CKeloIconButton ----------------------------------------------------------

CKeloIconButton::~CKeloIconButton() {
  if (m_icon) DestroyIcon(m_icon);
}

void CKeloIconButton::SetIcon(HICON icon, SIZE size) {
  // The button owns the icon and destroys it on replacement or in the destructor, so the caller
  // must not destroy it. Passing the same handle again keeps it alive and just changes the size.
  if (icon != m_icon) {
    if (m_icon) DestroyIcon(m_icon);
    m_icon = icon;
  }
  m_iconSize = size;
  // The hot spot is scaled to the icon size, so a new icon clears it; it has to be set after
  // SetIcon.
  m_hotSpot = {-1, -1};
  InvalidateRect(GetSafeHwnd(), nullptr, false);
}

void CKeloIconButton::SetHotSpot(SIZE reference, POINT point) {
  if (reference.cx <= 0 || reference.cy <= 0) return;
  // Converts from the reference size to the drawn size, rounding down: x 20 of a 64 wide reference
  // becomes 10 on a 32 wide icon.
  const POINT hot{m_iconSize.cx * point.x / reference.cx, m_iconSize.cy * point.y / reference.cy};
  if (hot == m_hotSpot) return;
  m_hotSpot = hot;
  InvalidateRect(GetSafeHwnd(), nullptr, false);
}

void CKeloIconButton::SetHotSpotX(int referenceWidth, int x) {
  if (referenceWidth <= 0) return;
  const int hx = m_iconSize.cx * x / referenceWidth;
  if (hx == m_hotSpot.x) return;
  m_hotSpot.x = hx;
  InvalidateRect(GetSafeHwnd(), nullptr, false);
}

void CKeloIconButton::SetHotSpotY(int referenceHeight, int y) {
  if (referenceHeight <= 0) return;
  const int hy = m_iconSize.cy * y / referenceHeight;
  if (hy == m_hotSpot.y) return;
  m_hotSpot.y = hy;
  InvalidateRect(GetSafeHwnd(), nullptr, false);
}

void CKeloIconButton::DrawItem(DRAWITEMSTRUCT* dis) {
  if (!dis || !dis->hDC) return;
  canvas& dc = *dis->hDC;
  RECT r = dis->rcItem;
  const bool pressed = (dis->itemState & ODS_SELECTED) != 0;
  const COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), sh = GetSysColor(COLOR_BTNSHADOW);
  dc.Draw3dRect(r, pressed ? sh : hi, pressed ? hi : sh);
  r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  dc.FillSolidRect(r, GetSysColor(COLOR_BTNFACE));
  if (!m_icon) return;
  // A pressed button shifts the icon one pixel right and down, and the hot-spot lines follow
  // because they are placed from x and y.
  const int p = pressed ? 1 : 0;
  const int x = (r.left + r.right - m_iconSize.cx) / 2 + p;
  const int y = (r.top + r.bottom - m_iconSize.cy) / 2 + p;
  dc.DrawIconEx(x, y, m_icon, m_iconSize.cx, m_iconSize.cy, DI_NORMAL);
  // Both coordinates are needed; after SetIcon, setting just one of them shows no lines yet.
  if (m_hotSpot.x < 0 || m_hotSpot.y < 0) return;
  CPen pen(PS_COSMETIC | PS_ALTERNATE, 1, RGB(0x80, 0x80, 0x80));
  CPen* oldPen = dc.SelectObject(&pen);
  const int oldRop = dc.SetROP2(R2_NOTMERGEPEN);
  // The vertical coordinate counts up from the icon's bottom row: with y = 10 and a height of 32,
  // hot spot 0 lies on row 41.
  const int hy = y + m_iconSize.cy - 1 - m_hotSpot.y;
  dc.MoveTo(r.left, hy);
  dc.LineTo(r.right, hy);
  const int hx = x + m_hotSpot.x;
  dc.MoveTo(hx, r.top);
  dc.LineTo(hx, r.bottom);
  dc.SetROP2(oldRop);
  dc.SelectObject(oldPen);
}

}  // namespace Kelo
