/*
 * Draws a slider with two bars on one track, one up to a limit and one up to the current position,
 * and wraps it as a tool-bar item. Positions run from 0 to a maximum, and both the setters and the
 * mouse stop at the limit. Mouse input is turned into a position, reported to the parent by
 * WM_NOTIFY and then painted at once; SetPos called from code paints but sends no notification.
 * Painting goes through a memory buffer that is copied to the window in one step.
 */
#include "ui/controls/animation_slider.h"

#include <algorithm>
#include <vector>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/parse.h"
#include "kernel/xml/xml_value_forms.h"
#include "platform/ui/custom_window.h"
#include "platform/ui/dc.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/control_templates.h"
#include "ui/controls/wnd_class.h"

namespace Kelo {

using namespace kwin;

namespace {

const char16_t* const animation_slider_class = u"KeloAnimationSlider";
constexpr UINT WM_PRINTCLIENT = 0x0318, WM_SYSCOLORCHANGE = 0x0015;
constexpr LPARAM PRF_CLIENT = 0x4, PRF_NONCLIENT = 0x2;

using kwin::point_of;

int g_screenWidthForTests = 0;

}  // namespace

CKeloAnimationSlider::CKeloAnimationSlider() : m_backColor(get_iconbar_color()) {
  KeloRegisterWndClass(animation_slider_class, nullptr, IDC_ARROW, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_GLOBALCLASS);
  prepare_sprite();
}

CKeloAnimationSlider::~CKeloAnimationSlider() = default;

void CKeloAnimationSlider::prepare_sprite() {
  if (m_spriteReady) return;
  // Set before loading, so a failed load is not tried again. The tinted rectangle is the 19 x 11
  // thumb that Render later draws from (16, 0).
  m_spriteReady = true;
  // "slider.bmp": the track pieces and the grey thumb, tinted here.
  if (m_sprite.LoadImageW(2014, u"GZ", true)) m_sprite.ConvColor(m_thumbColor, RECT{16, 0, 35, 11});
}

void CKeloAnimationSlider::PreSubclassWindow() {
  prepare_sprite();
  CWnd::PreSubclassWindow();
}

bool CKeloAnimationSlider::Create(const RECT& rect, HWND parent, UINT id) {
  return CreateEx(0, animation_slider_class, u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect, parent,
                  static_cast<int>(id));
}

void CKeloAnimationSlider::SetMax(std::uint32_t max) {
  const std::uint32_t oldMax = m_max, oldLimit = m_limit;
  // The limit may not exceed the maximum, so lowering the maximum pulls it down too. Raising the
  // maximum again does not restore it.
  m_limit = std::min(m_limit, max);
  m_max = max;
  if (GetWxWindow() && (m_max != oldMax || m_limit != oldLimit)) InvalidateRect(GetSafeHwnd(), nullptr, false);
}

void CKeloAnimationSlider::SetLimit(std::uint32_t limit) {
  const std::uint32_t old = m_limit;
  m_limit = std::min(limit, m_max);
  if (GetWxWindow() && m_limit != old) InvalidateRect(GetSafeHwnd(), nullptr, false);
}

void CKeloAnimationSlider::SetPos(std::uint32_t pos) {
  const std::uint32_t old = m_pos;
  m_pos = std::min(pos, m_limit);
  // Painted immediately rather than just invalidated, so the thumb keeps up with a caller that
  // sets positions in quick succession.
  if (GetWxWindow() && m_pos != old) paint_now();
}

int CKeloAnimationSlider::PosToX(std::uint32_t pos, std::uint32_t max, int width) {
  // A maximum of 0 maps to the left end, which avoids dividing by zero, and a position above the
  // maximum is held at the right end.
  const double f = max == 0 ? 0.0 : std::min(static_cast<double>(pos) / max, 1.0);
  // The thumb's centre keeps 14 pixels from either edge. With width 228 and maximum 100, position
  // 25 lands at 200 * 0.25 + 14 = 64.
  return static_cast<int>((width - 28) * f + 0.5) + 14;
}

std::uint32_t CKeloAnimationSlider::XToPos(int x, int width, std::uint32_t max, std::uint32_t limit) {
  // Widths up to 44 are too narrow to pick from. Leaving here also keeps the divisor width - 28
  // positive below.
  if (width - 24 <= 20) return 0;
  const int c = std::clamp(x - 14, 0, width - 28);
  // Inverse of PosToX, rounded to the nearest position: x = 64 at width 228 gives 50 / 200 * 100 =
  // 25. Points outside the track have already been clamped to its ends.
  const auto pos = static_cast<std::uint32_t>(static_cast<double>(c) / (width - 28) * max + 0.5);
  return std::min(pos, limit);
}

void CKeloAnimationSlider::Render(CKeloDIBSection& buffer, SIZE client, bool enabled) const {
  const int w = client.cx, h = client.cy;
  const int top = y0(h);
  // Track pieces at half opacity: left end, middle pieces, right end.
  m_sprite.Draw(buffer, 12, top, 8, 7, 0, 2, 0.5f);
  // The last piece is cut to fit: at w = 110 pieces start at 20, 28 and so on, and the one at 84
  // is only 6 wide.
  for (int x = 20; x < w - 20; x += 8) m_sprite.Draw(buffer, x, top, std::min(8, w - 20 - x), 7, 4, 2, 0.5f);
  m_sprite.Draw(buffer, w - 20, top, 8, 7, 8, 2, 0.5f);
  // A disabled or empty slider shows the bare track. The test also keeps the division by m_max
  // below valid.
  if (!enabled || m_max == 0) return;
  const int x = PosToX(m_pos, m_max, w);
  {
    CDC dc;
    dc.SelectObject(&buffer);
    const double f = std::min(static_cast<double>(m_limit) / m_max, 1.0);
    if (f != 0) {
      const int length = static_cast<int>((w - 28) * f + 0.5);
      dc.FillSolidRect(14, top + 2, length, 3, m_limitBarColor);
      dc.FillSolidRect(14, top + 3, length, 1, m_limitLineColor);
    }
    // Drawn after the limit bar, so the played part covers it and the rest of the limit bar stays
    // visible to the right.
    dc.FillSolidRect(14, top + 2, x - 14, 3, m_posBarColor);
    dc.FillSolidRect(14, top + 3, x - 14, 1, m_posLineColor);
  }
  // The thumb is 19 pixels wide, so starting at x - 9 centres it on x.
  m_sprite.Draw(buffer, x - 9, top - 2, 19, 11, 16, 0, 1.0f);
}

void CKeloAnimationSlider::paint() {
  wxDC* target = paint_dc(GetSafeHwnd());
  if (!target) return;
  const RECT r = GetClientRect();
  const SIZE client{r.width(), r.height()};
  if (client.cx <= 0 || client.cy <= 0) return;
  const SIZE have = m_buffer.GetSafeHandle() ? m_buffer.size() : SIZE{0, 0};
  // The buffer only grows. It can therefore be larger than the window, which is why Render takes
  // the client size separately.
  if (have.cx < client.cx || have.cy < client.cy) {
    m_buffer.DeleteObject();
    m_buffer.create24(client);
  }
  {
    CDC mem;
    mem.SelectObject(&m_buffer);
    bool filled = false;
    const HWND parent = GetParent(GetSafeHwnd());
    if (!m_drawBackgroundSelf && parent) {
      // The parent paints what lies behind the slider, when it can.
      const POINT origin = MapWindowPoint(GetSafeHwnd(), parent, POINT{0, 0});
      // Shifts the origin so that the parent can draw in its own coordinates. For a slider at (30,
      // 10), the parent's pixel (30, 10) lands at (0, 0) of the buffer.
      const POINT before = mem.SetViewportOrg(-origin.x, -origin.y);
      // WPARAM carries a canvas pointer here, not a device context handle, and a parent that
      // handles the message must read it as such. A zero result means nothing was painted, and the
      // plain fill below takes over.
      filled = kwin::SendMessage(parent, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(static_cast<canvas*>(&mem)),
                                 PRF_NONCLIENT | PRF_CLIENT) != 0;
      mem.SetViewportOrg(before.x, before.y);
    }
    if (!filled) mem.FillSolidRect(0, 0, client.cx, client.cy, m_backColor);
  }
  Render(m_buffer, client, IsWindowEnabled());
  CDC mem;
  mem.SelectObject(&m_buffer);
  window_dc dc(*target);
  dc.BitBlt(0, 0, client.cx, client.cy, &mem, 0, 0, SRCCOPY);
}

void CKeloAnimationSlider::paint_now() {
  InvalidateRect(GetSafeHwnd(), nullptr, false);
  UpdateWindow(GetSafeHwnd());
}

// Reads m_pos, so callers store the new position first. The record lives on this stack frame, so
// the parent must copy whatever it wants to keep.
void CKeloAnimationSlider::notify(std::int32_t reason) {
  const HWND parent = GetParent(GetSafeHwnd());
  if (!parent) return;
  NMKELOANIMATIONSLIDER rec;
  rec.hdr.hwndFrom = GetSafeHwnd();
  rec.hdr.idFrom = static_cast<std::uintptr_t>(GetDlgCtrlID());
  rec.hdr.code = notify_code;
  rec.reason = reason;
  rec.position = m_pos;
  kwin::SendMessage(parent, WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&rec));
}

LRESULT CKeloAnimationSlider::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: prepare_sprite(); break;
    case WM_PAINT: paint(); return 0;
    // Claims the background as erased, because paint covers the whole client area and a separate
    // erase would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN: {
      if (!IsWindowEnabled()) break;
      const POINT p = point_of(lParam);
      const RECT r = GetClientRect();
      const int x = PosToX(m_pos, m_max, r.width()), top = y0(r.height());
      // Pressing on the thumb starts a drag without moving it; pressing elsewhere jumps there and
      // starts no drag.
      if (p.x >= x - 9 && p.x < x + 9 && p.y >= top && p.y < top + 11) {
        m_tracking = true;
        SetCapture(GetSafeHwnd());
      } else {
        m_pos = XToPos(p.x, r.width(), m_max, m_limit);
        // SB_BOTTOM tells the parent that the click reached the limit. Dragging reports
        // SB_THUMBPOSITION even there.
        notify(m_pos >= m_limit ? SB_BOTTOM : SB_THUMBPOSITION);
        paint_now();
      }
      break;
    }
    case WM_MOUSEMOVE:
      if (m_tracking) {
        const RECT r = GetClientRect();
        m_pos = XToPos(point_of(lParam).x, r.width(), m_max, m_limit);
        // Sent before painting, so if the parent changes the position in reply, the changed one is
        // drawn.
        notify(SB_THUMBPOSITION);
        paint_now();
      }
      break;
    case WM_LBUTTONUP:
      if (m_tracking) {
        m_tracking = false;
        // Released only while this window still holds the capture, so that another window's
        // capture is left alone.
        if (GetCapture() == GetSafeHwnd()) ReleaseCapture();
      }
      break;
    // An interrupted drag ends like a released button and keeps the position reached so far.
    case WM_CANCELMODE:
      if (m_tracking) {
        m_tracking = false;
        if (GetCapture() == GetSafeHwnd()) ReleaseCapture();
        paint_now();
      }
      break;
    case WM_SYSCOLORCHANGE:
    case WM_ENABLE: paint_now(); return 0;
    default: break;
  }
  return CWnd::WindowProc(msg, wParam, lParam);
}

// ---- the tool-bar item ----

std::uint32_t ItemWidthForScreen(const char16_t* text, int screenWidth, std::uint32_t current) {
  // Picks the width of the smallest screen entry that is at least screenWidth. With entries
  // 1024:200, 1600:300 and 400, a 1280 screen gets 300 and a 1920 screen gets 400.
  if (!text) return current;
  std::vector<CKeloString> pieces;
  parse_strings(text, pieces);
  struct pair {
    std::uint32_t screen, width;
  };
  std::vector<pair> pairs;
  for (const CKeloString& piece : pieces) {
    unsigned values[2] = {0, 0};
    // A lone number is stored under the largest possible screen value, so it sorts last and serves
    // as the default for wider screens.
    unsigned single = 0;
    if (parse_separated_numbers(piece.GetString(), values, 2, false, u':') == 2)
      pairs.push_back({values[0], values[1]});
    else if (parse_number(piece.GetString(), single))
      pairs.push_back({0xFFFFFFFFu, single});
  }
  // Being stable, the sort lets the first of several entries for the same screen win.
  std::stable_sort(pairs.begin(), pairs.end(), [](const pair& a, const pair& b) { return a.screen < b.screen; });
  for (const pair& p : pairs)
    if (static_cast<std::int64_t>(p.screen) >= screenWidth) return std::clamp<std::uint32_t>(p.width, 64, 1024);
  return current;
}

CKeloAnimationSliderCmdItem::CKeloAnimationSliderCmdItem() = default;
CKeloAnimationSliderCmdItem::~CKeloAnimationSliderCmdItem() = default;

void CKeloAnimationSliderCmdItem::SetScreenWidthForTests(int width) { g_screenWidthForTests = width; }

bool CKeloAnimationSliderCmdItem::InitItem(const command_info&, const dom::attribute_map& attributes) {
  const xml::textNodeValue width(attributes, u"width");
  // A positive test width replaces the real screen's, which makes the choice of width repeatable.
  const int screen = g_screenWidthForTests > 0 ? g_screenWidthForTests : GetSystemMetrics(SM_CXSCREEN);
  m_width = ItemWidthForScreen(width.text(), screen, m_width);
  return true;
}

SIZE CKeloAnimationSliderCmdItem::ItemSize(const SIZE& available) {
  return SIZE{static_cast<int>(m_width), available.cy};
}

bool CKeloAnimationSliderCmdItem::CreateItem(const RECT& rect, HWND parent, UINT id) {
  return m_slider.Create(rect, parent, id);
}

void CKeloAnimationSliderCmdItem::Enable(bool enable) {
  if (m_slider.GetWxWindow()) m_slider.EnableWindow(enable);
}

void CKeloAnimationSliderCmdItem::SetRect(const RECT& rect) { MoveHostedWindow(m_slider.GetSafeHwnd(), rect); }

void CKeloAnimationSliderCmdItem::SetLimitRange(long limit, long max) {
  // The maximum goes first because SetLimit clamps against it. Negative values become 0 before the
  // cast, which would otherwise wrap -1 to 4294967295.
  m_slider.SetMax(static_cast<std::uint32_t>(std::max(max, 0L)));
  m_slider.SetLimit(static_cast<std::uint32_t>(std::min<long>(std::max(limit, 0L), m_slider.GetMax())));
}

void CKeloAnimationSliderCmdItem::SetPos(long pos) {
  m_slider.SetPos(static_cast<std::uint32_t>(std::min<long>(std::max(pos, 0L), m_slider.GetLimit())));
}

// Returns the item to an empty, enabled state; with a maximum of 0 no thumb is drawn until
// SetLimitRange supplies a range.
void CKeloAnimationSliderCmdItem::Activate() {
  m_slider.SetMax(0);
  m_slider.SetLimit(0);
  m_slider.SetPos(0);
  Enable(true);
}

KELO_REGISTER_CMD_ITEM(CKeloAnimationSliderCmdItem)

}  // namespace Kelo
