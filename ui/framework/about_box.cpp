/*
 * Shows the about dialog: a picture with a translucent panel of scrolling credits over it. Credits
 * are collected as entries by add_credit, measured once per run in prepare, and drawn shifted by
 * m_position in render. Scroll bar, keys and wheel all end in set_position, which limits the
 * position, updates the bar and invalidates the panel. OnInitDialog sets this up in order: the
 * bar's width is needed for the text area, and the text height for the scroll range.
 */
#include "ui/framework/about_box.h"

#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/scrolbar.h>

#include <algorithm>

#include "platform/ui/bitmap.h"
#include "platform/ui/control_codes.h"
#include "platform/ui/dc.h"
#include "platform/ui/system_metrics.h"
#include "ui/base/keloview_resources.h"
#include "ui/base/ui_config.h"
#include "ui/controls/sysconf.h"
#include "ui/controls/ui_helpers.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/splash_wnd.h"

namespace Kelo {

using namespace kwin;

namespace {

// Shared by measuring and drawing, so that lines wrap at the same places in both. DT_NOPREFIX
// keeps an ampersand in a credit as a plain character.
constexpr UINT text_format = DT_WORDBREAK | DT_NOPREFIX;
constexpr COLORREF separator_colour = RGB(192, 192, 192);
constexpr BYTE panel_alpha = 154;

// Halves each channel with integer division: 51, 153, 255 becomes 25, 76, 127.
COLORREF half(COLORREF c) { return RGB(GetRValue(c) / 2, GetGValue(c) / 2, GetBValue(c) / 2); }

}  // namespace

// ---- about_credits -------------------------------------------------------

void about_credits::add(const CKeloString& text, bool body) {
  // Byte order marks and carriage returns go first, so that a CR LF pair counts as one line break
  // and a line holding only a CR counts as blank.
  std::u16string clean;
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] != u'\xFEFF' && text[i] != u'\r') clean.push_back(text[i]);
  bool first = true;
  bool blank = false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = clean.find(u'\n', start);
    const std::u16string line = clean.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    // Lines after the first: blank lines before a line count once.
    if (!first && line.empty() && end != std::u16string::npos) {
      // Only remembered here and turned into blank_before on the next stored line: "A", two blank
      // lines and "B" give two entries, with the flag on B. An empty last line is not skipped but
      // stored as an entry.
      blank = true;
      start = end + 1;
      continue;
    }
    std::int32_t flags = body ? body_line : 0;
    // Only the first line of a non-body text is a heading; its further lines get neither the
    // heading nor the body flag.
    if (first && !body) flags = heading_line | blank_before;
    if (!first && blank) flags |= blank_before;
    m_entries.push_back({CKeloString(line.c_str(), int(line.size())), RECT{}, flags});
    first = false;
    blank = false;
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
}

int about_credits::layout(canvas& dc, const RECT& area) {
  int y = area.top;
  const int width = area.right - area.left;
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    entry& e = m_entries[i];
    // A heading's gap takes precedence over a blank line's, and the very first entry gets no gap
    // at all.
    if (i > 0) y += (e.flags & heading_line) ? heading_gap : (e.flags & blank_before) ? blank_gap : line_gap;
    RECT r{(e.flags & body_line) ? body_indent : 0, y, width, y};
    const std::u16string text(e.text.GetString(), std::size_t(e.text.GetLength()));
    dc.DrawText(text, &r, text_format | DT_CALCRECT);
    // Only the measured bottom is taken over: DT_CALCRECT may also change the right edge, while
    // the entry keeps the full width for drawing.
    e.rect = RECT{(e.flags & body_line) ? body_indent : 0, y, width, r.bottom};
    y = r.bottom;
  }
  return y;
}

void about_credits::draw(canvas& dc, const RECT& area, int offset) const {
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    const entry& e = m_entries[i];
    RECT r = e.rect;
    r.left += area.left;
    r.right += area.left;
    r.top += area.top + offset;
    r.bottom += area.top + offset;
    if ((e.flags & heading_line) && i > 0)
      dc.line(POINT{area.left, r.top - 4}, POINT{area.right, r.top - 4}, separator_colour);
    // Entries wholly outside the area are skipped. Those partly inside are drawn in full, so the
    // caller has to set the clipping, as render does.
    if (r.top < area.bottom && r.bottom > area.top) {
      const std::u16string text(e.text.GetString(), std::size_t(e.text.GetLength()));
      dc.DrawText(text, &r, text_format);
    }
  }
}

// ---- CKeloAboutBox --------------------------------------------------------

CKeloAboutBox::CKeloAboutBox(wxWindow* parent)
    : CKeloDialog(IDD, parent, false), m_image(std::make_unique<SplashImageContext>()) {}

CKeloAboutBox::~CKeloAboutBox() = default;

void CKeloAboutBox::add_credit(const CKeloString& text, bool body) { m_credits.add(text, body); }

std::intptr_t CKeloAboutBox::DoModal() { return static_cast<std::intptr_t>(CKeloDialog::DoModal(keloview_resources())); }

RECT CKeloAboutBox::text_area() const {
  // In the coordinates of the panel's surface, not of the dialog. With a scroll bar 17 wide, the
  // text ends 25 pixels before the surface's right edge.
  return RECT{4, 4, client_width - 64 - m_scrollBarWidth - 8, client_height - 216};
}

void CKeloAboutBox::prepare(int scrollBarWidth) {
  // Set before the layout below, since text_area subtracts it from the width the credits wrap in.
  m_scrollBarWidth = scrollBarWidth;
  m_image->LoadImage(GetSafeHwnd(), SIZE{client_width, client_height});
  m_surface.create(SIZE{client_width - 64, client_height - 208});
  // Each run lays the credits out anew, in the UI font.
  const LOGFONTW previous = m_surface.SelectFont(uiConfig().UILogFont());
  m_total = m_credits.layout(m_surface, text_area());
  m_surface.SelectFont(previous);
  // A position kept from before may lie beyond the end of the new layout.
  m_position = std::clamp(m_position, 0, max_position());
}

void CKeloAboutBox::render(canvas& target) {
  const int w = m_surface.width(), h = m_surface.height();
  const COLORREF c = KeloGetSysConf().highlight;
  m_surface.FillSolidRect(0, 0, w, h, half(c));
  m_surface.line(POINT{0, 0}, POINT{w - 1, 0}, c);
  m_surface.line(POINT{w - 1, 0}, POINT{w - 1, h - 1}, c);
  m_surface.line(POINT{w - 1, h - 1}, POINT{0, h - 1}, c);
  m_surface.line(POINT{0, h - 1}, POINT{0, 0}, c);

  const RECT area = text_area();
  m_surface.SaveDC();
  // Keeps partly visible lines and the heading separators inside the text area; RestoreDC below
  // lifts the clipping again.
  m_surface.IntersectClipRect(area);
  const LOGFONTW previous = m_surface.SelectFont(uiConfig().UILogFont());
  m_surface.SetTextColor(RGB(255, 255, 255));
  m_surface.SetBkMode(TRANSPARENT);
  m_credits.draw(m_surface, area, -m_position);
  m_surface.SelectFont(previous);
  m_surface.RestoreDC(-1);
  // GDI may batch its drawing, so it is completed before the alpha of the surface is set. The
  // alpha comes last to cover background, border and text alike.
  GdiFlush();
  m_surface.fill_alpha(panel_alpha);

  // The pristine picture, the panel blended over it, then to the target.
  CKeloAlphaDC& work = m_image->Display();
  // Starting from the untouched picture each time keeps the panel from being blended over its own
  // earlier result.
  work.BitBlt(0, 0, client_width, client_height, &m_image->Work(), 0, 0, SRCCOPY);
  BLENDFUNCTION blend;
  // 255 adds no further fading, so the surface's own alpha alone decides how much of the picture
  // shows through.
  blend.SourceConstantAlpha = 255;
  blend.AlphaFormat = AC_SRC_ALPHA;
  work.AlphaBlend(32, 128, w, h, &m_surface, 0, 0, w, h, blend);
  // Everything is composed off screen and reaches the target in one copy, which avoids flicker.
  target.BitBlt(0, 0, client_width, client_height, &work, 0, 0, SRCCOPY);
}

void CKeloAboutBox::set_position(int position) {
  // Callers may pass any value, such as a line step past either end; the limit is applied here for
  // all of them.
  m_position = std::clamp(position, 0, max_position());
  sync_scroll_bar();
  if (wxWindow* window = GetWxWindow()) {
    const RECT p = panel_rect();
    window->RefreshRect(wxRect(p.left, p.top, p.right - p.left, p.bottom - p.top), false);
  }
}

void CKeloAboutBox::scroll(int code, int track) {
  // One line step is the text height of the UI font. The track value matters for SB_THUMBTRACK
  // only.
  const int line = uiConfig().UIMetrics().tmHeight;
  switch (code) {
    case SB_LINEUP: set_position(m_position - line); break;
    case SB_LINEDOWN: set_position(m_position + line); break;
    case SB_PAGEUP: set_position(m_position - page); break;
    case SB_PAGEDOWN: set_position(m_position + page); break;
    case SB_THUMBTRACK: set_position(track); break;
    default: break;
  }
}

bool CKeloAboutBox::wheel(int delta, POINT client) {
  if (delta == 0) return false;
  const RECT p = panel_rect();
  if (client.x < p.left || client.x >= p.right || client.y < p.top || client.y >= p.bottom) return false;
  // Only the sign of delta counts: each wheel event moves three lines, however large its rotation.
  // Outside the panel the method returns false, and the caller passes the event on.
  for (int i = 0; i < 3; ++i) scroll(delta > 0 ? SB_LINEUP : SB_LINEDOWN);
  return true;
}

void CKeloAboutBox::sync_scroll_bar() {
  // The arguments are position, thumb size, range and page size. wxWidgets lets the thumb go as
  // far as range minus thumb size, here m_total + 1 - page.
  if (m_scrollBar) m_scrollBar->SetScrollbar(m_position, page, m_total + 1, page);
}

void CKeloAboutBox::on_char_hook(wxKeyEvent& e) {
  // The panel's keys scroll it from wherever the focus is; the scroll bar
  // takes the focus.
  const struct {
    int key;
    int code;
  } keys[] = {{WXK_PAGEUP, int(SB_PAGEUP)}, {WXK_PAGEDOWN, int(SB_PAGEDOWN)}, {WXK_UP, int(SB_LINEUP)},
              {WXK_DOWN, int(SB_LINEDOWN)}};
  for (const auto& k : keys) {
    if (e.GetKeyCode() != k.key) continue;
    if (m_scrollBar && wxWindow::FindFocus() != m_scrollBar) m_scrollBar->SetFocus();
    scroll(k.code);
    return;
  }
  // Other keys must go on, or the dialog would lose its usual keyboard handling.
  e.Skip();
}

bool CKeloAboutBox::OnInitDialog() {
  CKeloDialog::OnInitDialog();
  auto* window = dynamic_cast<wxDialog*>(GetWxWindow());
  if (!window) return true;
  // The scroll bar first: a dialog with a single child stretches it over
  // its client area on every resize.
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  wxWindow* close = window->FindWindow(IDOK);
  // The button's size is noted before the dialog is resized, and given back to it when it is
  // placed below.
  const wxSize closeSize = close ? close->GetSize() : wxSize();
  m_scrollBar = new wxScrollBar(window, IDC_SCROLLBAR, wxPoint(447 - bar, 129), wxSize(bar, 150), wxSB_VERTICAL);

  // The picture's size, centred on the work area of the main window's monitor.
  window->SetClientSize(client_width, client_height);
  RECT work{};
  CKeloFrameWnd* frame = main_frame();
  // Without a main window, or if its monitor gives no work area, the dialog's own monitor is used.
  if (!(frame && frame->GetSafeHwnd() && GetWorkArea(frame->GetSafeHwnd(), work))) GetWorkArea(GetSafeHwnd(), work);
  const wxSize outer = window->GetSize();
  // A work area from 0 to 1920 and a dialog 480 wide give a left edge of 720.
  window->Move((work.left + work.right - outer.x) / 2, (work.top + work.bottom - outer.y) / 2);

  // Has to come before sync_scroll_bar, which takes the range from the m_total measured here.
  prepare(bar);
  if (close) close->SetSize(32, 320, closeSize.x, closeSize.y);
  m_scrollBar->SetSize(447 - bar, 129, bar, 150);
  sync_scroll_bar();
  // Makes one handler per scroll code. The handlers hold this, so the object must outlive the
  // window's events.
  const auto on_scroll = [this](int code) {
    return [this, code](wxScrollEvent& e) { scroll(code, e.GetPosition()); };
  };
  m_scrollBar->Bind(wxEVT_SCROLL_LINEUP, on_scroll(SB_LINEUP));
  m_scrollBar->Bind(wxEVT_SCROLL_LINEDOWN, on_scroll(SB_LINEDOWN));
  m_scrollBar->Bind(wxEVT_SCROLL_PAGEUP, on_scroll(SB_PAGEUP));
  m_scrollBar->Bind(wxEVT_SCROLL_PAGEDOWN, on_scroll(SB_PAGEDOWN));
  m_scrollBar->Bind(wxEVT_SCROLL_THUMBTRACK, on_scroll(SB_THUMBTRACK));
  // Fires once a scroll has ended; treated as tracking, it settles the panel on the bar's final
  // position.
  m_scrollBar->Bind(wxEVT_SCROLL_CHANGED, on_scroll(SB_THUMBTRACK));

  // The background is not erased before painting, so render has to cover the whole client area.
  window->SetBackgroundStyle(wxBG_STYLE_PAINT);
  window->Bind(wxEVT_PAINT, [this, window](wxPaintEvent&) {
    wxPaintDC paint(window);
    window_dc dc(paint);
    render(dc);
  });
  window->Bind(wxEVT_MOUSEWHEEL, [this, window](wxMouseEvent& e) {
    if (!wheel(e.GetWheelRotation(), POINT{e.GetX(), e.GetY()})) e.Skip();
    (void)window;
  });
  window->Bind(wxEVT_CHAR_HOOK, &CKeloAboutBox::on_char_hook, this);
  return true;
}

}  // namespace Kelo
