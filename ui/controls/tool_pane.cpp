/*
 * Stacks dialog sections under painted captions in a scrolling inner window of a dockable pane.
 * The pane creates the inner window and the section dialogs on WM_CREATE; the inner window places
 * them, paints the captions and handles scrolling and clicks. A section changes its state, then
 * has WM_KELO_TOOLPANE_LAYOUT posted to the pane, which lays everything out later; the same
 * message to the inner window scrolls the focused control into view instead. Geometry, placement,
 * hit results and m_hot share the index of the section in m_sections. A further section class
 * binds integer edits with spin buttons.
 */
#include "ui/controls/tool_pane.h"

#include <wx/scrolbar.h>
#include <wx/window.h>

#include <algorithm>

#include "kernel/foundation/parse.h"
#include "platform/ui/canvas.h"
#include "platform/ui/custom_window.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "ui/base/ui_config.h"

namespace Kelo {

using namespace kwin;

namespace {

constexpr UINT EN_KILLFOCUS = 0x0200;
constexpr UINT SB_THUMBTRACK = 5, SB_ENDSCROLL = 8;
const char16_t* const impl_class = u"KeloToolPaneImpl";
const char g_impl_instance = 0;

using kwin::point_of;

HWND hwnd_of(LPARAM l) { return HWND{static_cast<std::uint32_t>(l)}; }

}  // namespace

// --- sections ---------------------------------------------------------------

CKeloToolPaneDialog::CKeloToolPaneDialog() : CKeloDialog(false) {}

CKeloToolPaneDialog::~CKeloToolPaneDialog() = default;

DWORD CKeloToolPaneDialog::CreationStyle(DWORD style) const {
  return (style & ~(WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU)) | WS_CHILD;
}

int CKeloToolPaneDialog::Create(const char16_t* name, const resource_mgr* mgr, wxWindow* parent) {
  const int result = CKeloDialog::Create(name, mgr, parent);
  wxWindow* w = GetWxWindow();
  if (!result || !w) return result;
  const wxSize size = w->GetSize();
  m_originalSize = SIZE{size.x, size.y};
  if (!m_title.empty()) SetWindowText(m_title);
  // Tab moves the focus within the section; the inner window then brings
  // the newly focused control into view.
  w->Bind(wxEVT_NAVIGATION_KEY, [w](wxNavigationKeyEvent& e) {
    e.Skip();
    // Posted, because the skipped event moves the focus only after this handler returns; a direct
    // call would look at the old control.
    if (wxWindow* inner = w->GetParent()) kwin::PostMessage(handle_of(inner), WM_KELO_TOOLPANE_LAYOUT, 0, 0);
  });
  return result;
}

// Climbs from section to inner window to pane. Null while the section has no window, so a state
// set that early is only stored and no layout is posted.
CKeloToolPane* CKeloToolPaneDialog::ToolPane() const {
  wxWindow* w = GetWxWindow();
  wxWindow* inner = w ? w->GetParent() : nullptr;
  wxWindow* pane = inner ? inner->GetParent() : nullptr;
  return pane ? dynamic_cast<CKeloToolPane*>(object_of(handle_of(pane))) : nullptr;
}

void CKeloToolPaneDialog::PostLayout(bool fitFrame) {
  if (CKeloToolPane* pane = ToolPane()) pane->PaneDialogLayout(fitFrame);
}

// OnShowDialog runs while m_state still holds the old state, and gets true when the section was
// closed, false when it was minimized. Calling Show on an expanded section does nothing, not even
// a layout.
void CKeloToolPaneDialog::Show(bool fitFrame) {
  if (m_state == expanded) return;
  OnShowDialog(m_state == closed);
  m_state = expanded;
  PostLayout(fitFrame);
}

void CKeloToolPaneDialog::Close() {
  if (m_state == closed) return;
  OnCloseDialog();
  m_state = closed;
  PostLayout(false);
}

void CKeloToolPaneDialog::Minimize() {
  if (m_state == minimized) return;
  m_state = minimized;
  PostLayout(false);
}

void CKeloToolPaneDialog::SetState(PaneDialogState state, bool fitFrame) {
  if (state == m_state) return;
  if (state == closed)
    OnCloseDialog();
  else if (state == expanded)
    OnShowDialog(m_state == closed);
  m_state = state;
  PostLayout(fitFrame);
}

// Changes the state without posting a layout, unlike Show() and Minimize(); the caller has to post
// one, as OnMouse does.
void CKeloToolPaneDialog::Toggle() {
  if (m_state == expanded) {
    m_state = minimized;
  } else {
    OnShowDialog(m_state == closed);
    m_state = expanded;
  }
}

void CKeloToolPaneDialog::OnOK() {
  if (IsEnabled()) EndEdit(GetFocusedCtrlId(), false);
}

void CKeloToolPaneDialog::OnCancel() {
  if (IsEnabled()) CancelEdit(GetFocusedCtrlId());
}

// --- the inner window ---------------------------------------------------------

CKeloToolPaneImpl::CKeloToolPaneImpl() : m_captionHeight(GetSystemMetrics(SM_CYCAPTION)) {}

// The window pointer is fetched first because Detach() ends the link to it, and the link is cut
// before Destroy() so that the window's last messages do not reach a half-destroyed object.
CKeloToolPaneImpl::~CKeloToolPaneImpl() {
  wxWindow* w = GetWxWindow();
  Detach();
  if (w) w->Destroy();
}

const tool_pane::button_metrics& CKeloToolPaneImpl::ButtonMetrics() {
  static const tool_pane::button_metrics metrics;
  return metrics;
}

bool CKeloToolPaneImpl::Create(CWnd& pane) {
  if (!IsRegisteredClass(impl_class)) {
    WNDCLASSW wc;
    // Without CS_DBLCLKS no WM_LBUTTONDBLCLK arrives, and a double-click on a caption could not
    // toggle its section.
    wc.style = CS_DBLCLKS;
    wc.hInstance = &g_impl_instance;
    wc.hCursor = LoadSystemCursor(IDC_ARROW);
    wc.lpszClassName = impl_class;
    AfxRegisterClass(wc);
  }
  const RECT client = pane.GetClientRect();
  const HWND h = CreateCustomWindow(this, impl_class, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                    0x10000 /* WS_EX_CONTROLPARENT */,
                                    RECT{0, 0, std::max(client.right, 1), std::max(client.bottom, 1)},
                                    pane.GetSafeHwnd(), 0);
  if (!h) return false;
  wxWindow* w = window_of(h);
  m_scrollBar = new wxScrollBar(w, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
  m_scrollBar->Hide();
  // The scroll bar is a child control, so its events are turned into WM_VSCROLL with the codes 0
  // to 7 and the position in the high word; scrolling by the bar then goes through WindowProc.
  const std::pair<wxEventTypeTag<wxScrollEvent>, UINT> codes[] = {
      {wxEVT_SCROLL_LINEUP, 0}, {wxEVT_SCROLL_LINEDOWN, 1},     {wxEVT_SCROLL_PAGEUP, 2},
      {wxEVT_SCROLL_PAGEDOWN, 3}, {wxEVT_SCROLL_THUMBRELEASE, 4}, {wxEVT_SCROLL_THUMBTRACK, SB_THUMBTRACK},
      {wxEVT_SCROLL_TOP, 6},    {wxEVT_SCROLL_BOTTOM, 7}};
  for (const auto& [type, code] : codes) {
    const UINT c = code;
    m_scrollBar->Bind(type, [h, c](wxScrollEvent& e) {
      kwin::SendMessage(h, WM_VSCROLL, MAKEWPARAM(c, static_cast<unsigned>(e.GetPosition())), 0);
    });
  }
  return true;
}

SIZE CKeloToolPaneImpl::ViewSize() const {
  const RECT r = GetClientRect();
  SIZE s{r.right, r.bottom};
  if (m_scrollBar && m_scrollBar->IsShown()) s.cx = std::max(0, s.cx - m_scrollBar->GetSize().x);
  return s;
}

std::vector<tool_pane::section_geometry> CKeloToolPaneImpl::Geometry() const {
  std::vector<tool_pane::section_geometry> out;
  out.reserve(m_sections.size());
  for (const CKeloToolPaneDialog* s : m_sections) {
    tool_pane::section_geometry g;
    wxWindow* w = s->GetWxWindow();
    // A section without a window still gets an entry, so the index matches m_sections.
    g.exists = w != nullptr;
    g.state = s->State();
    if (w) {
      const wxSize size = w->GetSize();
      g.width = size.x;
      g.height = size.y;
    }
    g.initial_width = s->OriginalSize().cx;
    g.closable = s->AllowClose();
    out.push_back(g);
  }
  return out;
}

// Sets the scroll bar, clamps the scroll position, then moves or hides the section windows. The
// order matters: showing the bar changes ViewSize(), which is read right after. With scrolling
// true an unchanged position ends early; callers pass false when sizes or states may have changed
// at the same position.
void CKeloToolPaneImpl::Layout(int p, bool scrolling) {
  wxWindow* w = GetWxWindow();
  if (!w) return;
  const std::vector<tool_pane::section_geometry> geometry = Geometry();
  const SIZE content = tool_pane::measure(geometry, m_captionHeight);
  const RECT client = GetClientRect();
  // The scroll bar shows while the content is taller than the view.
  const bool bar = content.cy > client.bottom;
  if (m_scrollBar && bar != m_scrollBar->IsShown()) {
    m_scrollBar->Show(bar);
    // A bar that appears or goes changes the view width, so the full pass must run even if the
    // position is the same.
    scrolling = false;
  }
  const SIZE view = ViewSize();
  p = tool_pane::clamp_scroll(p, content.cy, view.cy);
  if (scrolling && p == m_scrollPos) return;
  const std::vector<tool_pane::placed_section> placed = tool_pane::place(geometry, m_captionHeight, p);
  for (std::size_t i = 0; i < m_sections.size(); ++i) {
    wxWindow* s = m_sections[i]->GetWxWindow();
    if (!s) continue;
    if (placed[i].window_shown) {
      s->Move(0, placed[i].window_top);
      s->Show();
    } else {
      s->Hide();
    }
  }
  if (m_scrollBar) {
    const int width = m_scrollBar->GetBestSize().x;
    m_scrollBar->SetSize(client.right - width, 0, width, client.bottom);
    // Thumb and page are one view, the range is the content: 500 of content in a 300 view gives a
    // largest position of 200.
    m_scrollBar->SetScrollbar(p, view.cy, content.cy, view.cy);
  }
  m_scrollPos = p;
  w->Refresh(true);
}

int CKeloToolPaneImpl::IndexOf(const CKeloToolPaneDialog* section) const {
  for (std::size_t i = 0; i < m_sections.size(); ++i)
    if (m_sections[i] == section) return static_cast<int>(i);
  return -1;
}

// Handles focus only in a direct child of an expanded section. The walk repeats the stacking in
// view coordinates: expanded sections add caption and window height, minimized ones the caption,
// closed ones nothing. With scroll 50, captions 20 and a first section 100 high, the second starts
// at -50 + 120 = 70, and a control at y 10 in it has its top at 70 + 20 + 10 = 100.
void CKeloToolPaneImpl::EnsureFocusVisible() {
  wxWindow* focus = window_of(kwin::GetFocus());
  wxWindow* parent = focus ? focus->GetParent() : nullptr;
  if (!parent) return;
  int y = -m_scrollPos;
  for (const CKeloToolPaneDialog* s : m_sections) {
    wxWindow* w = s->GetWxWindow();
    if (!w) continue;
    if (w == parent) {
      if (s->State() != CKeloToolPaneDialog::expanded) return;
      const int top = y + m_captionHeight + focus->GetPosition().y;
      const int bottom = top + focus->GetSize().y;
      const int p = tool_pane::ensure_visible(m_scrollPos, top, bottom, ViewSize().cy);
      if (p != m_scrollPos) Layout(p, true);
      return;
    }
    if (s->State() == CKeloToolPaneDialog::expanded)
      y += m_captionHeight + w->GetSize().y;
    else if (s->State() == CKeloToolPaneDialog::minimized)
      y += m_captionHeight;
  }
}

void CKeloToolPaneImpl::OnOK() {
  for (CKeloToolPaneDialog* s : m_sections) s->OnOK();
}

void CKeloToolPaneImpl::OnCancel() {
  for (CKeloToolPaneDialog* s : m_sections) s->OnCancel();
}

// Holds the mouse capture while any of the low 12 bits of m_mouseState is set, so that the pointer
// leaving the window is still seen and a lit button can go out. When they clear, state, m_hot and
// capture are dropped together. Repaints on button events, on a capture change and while pressed.
void CKeloToolPaneImpl::UpdateCapture(bool buttonEvent, bool captureBefore) {
  if (m_mouseState & 0xFFF) {
    if (!(m_mouseState & captured_bit)) {
      m_mouseState |= captured_bit;
      SetCapture(m_hWnd);
    }
  } else {
    const bool held = (m_mouseState & captured_bit) != 0;
    // Cleared before ReleaseCapture, so the WM_CAPTURECHANGED that follows finds captured_bit
    // unset and skips its own reset.
    m_mouseState = 0;
    m_hot = -1;
    if (held) ReleaseCapture();
  }
  const bool captureNow = (m_mouseState & captured_bit) != 0;
  if (buttonEvent || captureNow != captureBefore || (m_mouseState & press_bit)) InvalidateRect(m_hWnd, nullptr, true);
}

void CKeloToolPaneImpl::OnMouse(UINT msg, POINT pt) {
  const bool captureBefore = (m_mouseState & captured_bit) != 0;
  const SIZE view = ViewSize();
  const tool_pane::hit_result hit =
      tool_pane::hit_test(Geometry(), m_captionHeight, m_scrollPos, view.cx, pt, ButtonMetrics());
  switch (msg) {
    case WM_LBUTTONDOWN:
      m_mouseState &= ~press_bit;
      if (hit.code == tool_pane::hit_close) {
        m_mouseState |= press_bit;
        m_hot = hit.section;
      }
      UpdateCapture(true, captureBefore);
      break;
    case WM_LBUTTONUP: {
      m_mouseState &= ~press_bit;
      // Read before UpdateCapture, which may reset m_hot to -1. The release must come over the
      // close button of this section; elsewhere nothing closes.
      const int recorded = m_hot;
      if (hit.code == tool_pane::hit_close && hit.section == recorded && recorded >= 0)
        m_sections[static_cast<std::size_t>(recorded)]->Close();
      UpdateCapture(true, captureBefore);
      break;
    }
    case WM_MOUSEMOVE:
      m_mouseState &= ~hover_bit;
      // While a close button is pressed, another section's button does not take over: pressed on
      // section 0 and moved over section 2, hover goes off and m_hot stays 0, so moving back to 0
      // lights it again.
      if (hit.code == tool_pane::hit_close && !((m_mouseState & press_bit) && m_hot != hit.section)) {
        m_mouseState |= hover_bit;
        m_hot = hit.section;
      }
      UpdateCapture(false, captureBefore);
      break;
    case WM_LBUTTONDBLCLK:
      if (hit.code == tool_pane::hit_caption) {
        m_sections[static_cast<std::size_t>(hit.section)]->Toggle();
        if (wxWindow* w = GetWxWindow())
          if (wxWindow* pane = w->GetParent()) kwin::PostMessage(handle_of(pane), WM_KELO_TOOLPANE_LAYOUT, 0, 0);
      }
      break;
    default: break;
  }
}

LRESULT CKeloToolPaneImpl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE: Layout(m_scrollPos, false); return 0;
    case WM_VSCROLL: {
      const int p = tool_pane::scroll_by_code(m_scrollPos, LOWORD(wParam), HIWORD(wParam), ViewSize().cy);
      if (p != m_scrollPos) Layout(p, true);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // The delta is signed in the high word; read unsigned, -120 would come out as 65416.
      const auto delta = static_cast<std::int16_t>(HIWORD(wParam));
      const int p = tool_pane::scroll_by_wheel(m_scrollPos, delta);
      if (p != m_scrollPos) Layout(p, true);
      return 1;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDBLCLK: OnMouse(msg, point_of(lParam)); return 0;
    case WM_CAPTURECHANGED:
      // Another window took the capture: the release may not arrive here, so press and hover are
      // dropped.
      if (GetCapture() != m_hWnd && (m_mouseState & captured_bit)) {
        m_mouseState = 0;
        m_hot = -1;
        InvalidateRect(m_hWnd, nullptr, true);
      }
      return 0;
    case WM_KELO_TOOLPANE_LAYOUT: EnsureFocusVisible(); return 0;
    // DrawCaptions and the section windows cover the view, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      cairo_t* cr = paint_context(m_hWnd);
      if (!cr) return 0;
      canvas dc(cr);
      std::vector<caption_item> items;
      const std::vector<tool_pane::section_geometry> geometry = Geometry();
      for (std::size_t i = 0; i < m_sections.size(); ++i)
        items.push_back({geometry[i], m_sections[i]->GetWindowText()});
      DrawCaptions(dc, ViewSize(), items, m_captionHeight, m_scrollPos, m_mouseState, m_hot);
      return 0;
    }
    default: return DefWindowProc(m_hWnd, msg, wParam, lParam);
  }
}

// Paints the captions, the strip beside an open section narrower than the view, and the area under
// the last section. A section 200 wide in a 260 view leaves 200 to 260 to be filled. Positions
// come from the same place() as in Layout, so captions and windows agree.
void CKeloToolPaneImpl::DrawCaptions(canvas& dc, SIZE view, const std::vector<caption_item>& items, int captionHeight,
                                     int p, int mouseState, int hot) {
  std::vector<tool_pane::section_geometry> geometry;
  for (const caption_item& item : items) geometry.push_back(item.geometry);
  const std::vector<tool_pane::placed_section> placed = tool_pane::place(geometry, captionHeight, p);
  dc.SaveDC();
  dc.SelectFont(uiConfig().UIFont().LogFont());
  dc.SetBkMode(TRANSPARENT);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  int bottom = -p;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!placed[i].shown) continue;
    const tool_pane::section_geometry& g = items[i].geometry;
    const bool open = g.state == tool_pane::expanded;
    const RECT caption{0, placed[i].caption_top, view.cx, placed[i].caption_top + captionHeight};
    // The caption as the pane captions are drawn: lit while expanded.
    if (open) {
      dc.FillSolidRect(caption, GetSysColor(COLOR_ACTIVECAPTION));
    } else {
      dc.FillSolidRect(caption, face);
      dc.FillSolidRect(RECT{caption.left, caption.bottom - 1, caption.right, caption.bottom},
                       GetSysColor(COLOR_BTNSHADOW));
    }
    const COLORREF ink = GetSysColor(open ? COLOR_CAPTIONTEXT : COLOR_GRAYTEXT);
    const RECT button = tool_pane::close_button_rect(caption, captionHeight, ButtonMetrics());
    RECT text = caption;
    text.left = 2;
    if (g.closable) text.right = button.left;
    dc.SetTextColor(ink);
    dc.DrawText(items[i].text, &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    if (g.closable) {
      const bool mine = hot == static_cast<int>(i) && (mouseState & hover_bit);
      const bool pushed = mine && (mouseState & press_bit);
      if (pushed)
        dc.Draw3dRect(button, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
      else if (mine)
        dc.Draw3dRect(button, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
      // The cross of the close button, in the caption's ink.
      const int size = ButtonMetrics().image_w - 2;
      const int x = (button.left + button.right - size) / 2 + (pushed ? 1 : 0);
      const int y = (button.top + button.bottom - size) / 2 + (pushed ? 1 : 0);
      // Each row gets a 2-pixel dab on both diagonals: for size 6, row 0 draws at x and x + 4, row
      // 2 twice at x + 2, where they cross.
      for (int k = 0; k < size; ++k) {
        dc.FillSolidRect(x + k, y + k, 2, 1, ink);
        dc.FillSolidRect(x + size - 2 - k, y + k, 2, 1, ink);
      }
    }
    bottom = caption.bottom;
    if (open) {
      if (g.width < view.cx) dc.FillSolidRect(RECT{g.width, caption.bottom, view.cx, caption.bottom + g.height}, face);
      bottom += g.height;
    }
  }
  if (bottom < view.cy) dc.FillSolidRect(RECT{0, std::max(bottom, 0), view.cx, view.cy}, face);
  dc.RestoreDC(-1);
}

// --- the pane -------------------------------------------------------------------

CKeloToolPane::CKeloToolPane(CKeloModule& module)
    : CKeloDockablePane(module), m_impl(std::make_unique<CKeloToolPaneImpl>()) {}

CKeloToolPane::~CKeloToolPane() {
  // The sections' windows live in the inner window; they go first.
  for (CKeloToolPaneDialog* s : m_impl->Sections()) s->DestroyWindow();
  m_impl.reset();
}

// Stores the pointer without owning it: the section must outlive the pane, whose destructor still
// calls it. Section windows are created in the pane's WM_CREATE, so add sections before the pane
// is created.
bool CKeloToolPane::AddDialog(CKeloToolPaneDialog* section) {
  m_impl->Sections().push_back(section);
  return true;
}

// Posted, so a section can ask for a layout from inside a mouse handler and it runs after that
// handler is done. fitFrame travels in wParam.
void CKeloToolPane::PaneDialogLayout(bool fitFrame) { PostMessage(WM_KELO_TOOLPANE_LAYOUT, fitFrame ? 1 : 0, 0); }

void CKeloToolPane::EnsurePaneDialog() { m_impl->PostMessage(WM_KELO_TOOLPANE_LAYOUT, 0, 0); }

void CKeloToolPane::OnDelayShow(bool fitFrame) {
  m_impl->Layout(m_impl->ScrollPos(), false);
  if (!fitFrame) return;
  // Without a mini frame there is nothing to fit. Content of 240 by 410 gives a client area of 300
  // by 411.
  wxWindow* frame = GetParentMiniFrame();
  if (!frame) return;
  const SIZE content = m_impl->MeasureContent();
  frame->SetClientSize(std::max(300, static_cast<int>(content.cx)), content.cy + 1);
}

LRESULT CKeloToolPane::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      // Base, inner window, sections, then layout: each step needs the window made before it, and
      // a -1 makes the creation fail.
      if (CKeloDockablePane::WindowProc(msg, wParam, lParam) == -1) return -1;
      if (!m_impl->Create(*this)) return -1;
      wxWindow* inner = m_impl->GetWxWindow();
      for (CKeloToolPaneDialog* s : m_impl->Sections()) {
        if (!s->CreatePaneDialog(inner)) return -1;
        SetWindowStyleBits(s->GetSafeHwnd(), s->GetStyle() | WS_CLIPCHILDREN, s->GetExStyle());
        // A section that does not allow closing starts expanded whatever its state was; the hook
        // gets the same argument as in Show(). The layout asked for here also fits the frame.
        if (!s->AllowClose() && s->State() != CKeloToolPaneDialog::expanded) {
          s->OnShowDialog(s->State() == CKeloToolPaneDialog::closed);
          s->m_state = CKeloToolPaneDialog::expanded;
          PaneDialogLayout(true);
        }
      }
      m_impl->Layout(m_impl->ScrollPos(), false);
      return 0;
    }
    case WM_SIZE: {
      const LRESULT r = CKeloDockablePane::WindowProc(msg, wParam, lParam);
      if (wxWindow* inner = m_impl->GetWxWindow()) {
        const RECT client = GetClientRect();
        inner->SetSize(0, 0, client.right, client.bottom);
        inner->Refresh(true);
      }
      return r;
    }
    case WM_ERASEBKGND: return 1;
    // The inner window fills the whole client area, so nothing is left to paint.
    case WM_PAINT: return 0;
    case WM_SHOWWINDOW:
      if (wParam) PaneDialogLayout(false);
      return 0;
    case WM_KELO_TOOLPANE_LAYOUT: OnDelayShow(wParam != 0); return 0;
    default: return CKeloDockablePane::WindowProc(msg, wParam, lParam);
  }
}

// --- the integer section -----------------------------------------------------------

namespace edit_int {

bool parse_value(const std::u16string& text, int& out) {
  if (text.empty()) return false;
  return parse_number(text.c_str(), out, 10);
}

int digit_limit(int minValue, int maxValue) {
  return std::max(0, std::max(calc_digits10(maxValue), calc_digits10(minValue)) - 1);
}

}  // namespace edit_int

CKeloEditIntToolDialog::CKeloEditIntToolDialog(EditInfo* items, int count)
    : m_items(items), m_count(std::max(count, 0)) {}

int CKeloEditIntToolDialog::FindItem(unsigned id) const {
  for (int i = 0; i < m_count; ++i)
    if (m_items[i].editId == id || m_items[i].spinId == id) return i;
  return -1;
}

// A minus sign is allowed only when the minimum is negative. A control not bound yet is skipped;
// DoDataExchange applies the range again once it is.
void CKeloEditIntToolDialog::ApplyRange(EditInfo& item) {
  if (item.spin.GetWxWindow()) item.spin.SetRange32(item.minValue, item.maxValue);
  if (item.edit.GetWxWindow()) {
    item.edit.SetFlags(edit_filter::number_style | (item.minValue < 0 ? edit_filter::number_sign : 0u));
    item.edit.SetDigitLength(edit_int::digit_limit(item.minValue, item.maxValue), 0);
  }
}

namespace {
std::u16string int_text(int v) {
  std::u16string s;
  for (char c : std::to_string(v)) s.push_back(static_cast<char16_t>(c));
  return s;
}

// The spin shows the stored value; the edit its text even where the spin's
// range would clamp it.
void show_value(CKeloEditIntToolDialog::EditInfo& item) {
  // The edit is written only when its text differs, so an unchanged field keeps its caret and
  // selection.
  if (item.spin.GetWxWindow()) item.spin.SetPos32(item.value);
  if (item.edit.GetWxWindow() && item.edit.GetWindowText() != int_text(item.value))
    item.edit.SetWindowText(int_text(item.value));
}
}  // namespace

// Runs in both directions. Controls are bound on the first pass and not again. Saving stops there,
// because EndEdit and OnVScroll commit values as they change. Loading sets the range before the
// value, since the spin clamps to its range.
void CKeloEditIntToolDialog::DoDataExchange(CDataExchange* dx) {
  CKeloToolPaneDialog::DoDataExchange(dx);
  for (int i = 0; i < m_count; ++i) {
    EditInfo& item = m_items[i];
    if (!item.edit.GetWxWindow() && item.edit.SubclassDlgItem(static_cast<int>(item.editId), *this)) {
      const HWND self = m_hWnd;
      const unsigned id = item.editId;
      // Captures the handle and id, not this, and posts: the check runs after the focus change is
      // complete, and no pointer to the section is kept.
      item.edit.GetWxWindow()->Bind(wxEVT_KILL_FOCUS, [self, id](wxFocusEvent& e) {
        e.Skip();
        kwin::PostMessage(self, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), 0);
      });
    }
    if (!item.spin.GetWxWindow()) item.spin.SubclassDlgItem(static_cast<int>(item.spinId), *this);
    if (dx->m_bSaveAndValidate) continue;
    ApplyRange(item);
    if (item.spin.GetWxWindow()) item.spin.SetBuddy(item.edit.GetSafeHwnd());
    show_value(item);
  }
}

// No range check and no NotifyChanged: a value outside the range is stored and shown in the edit
// as it is.
void CKeloEditIntToolDialog::SetValue(int index, int value) {
  if (index < 0 || index >= m_count) return;
  m_items[index].value = value;
  show_value(m_items[index]);
}

// The stored value is left alone even if it falls outside the new range. minValue must not exceed
// maxValue, because OnVScroll passes both to std::clamp, which has no defined result otherwise.
void CKeloEditIntToolDialog::SetRange(int index, int minValue, int maxValue) {
  if (index < 0 || index >= m_count) return;
  m_items[index].minValue = minValue;
  m_items[index].maxValue = maxValue;
  ApplyRange(m_items[index]);
}

int CKeloEditIntToolDialog::GetValue(int index) const {
  return index >= 0 && index < m_count ? m_items[index].value : 0;
}

// Commits typed text. With a range of 0 to 100, "150" is invalid: it stays as typed, or gives way
// to the stored value when cancelOnError is set. The value is stored before NotifyChanged, so the
// handler reads the new one, and shown after it, so a value the handler sets is what appears.
void CKeloEditIntToolDialog::EndEdit(unsigned ctrlId, bool cancelOnError) {
  const int index = FindItem(ctrlId);
  if (index < 0) return;
  EditInfo& item = m_items[index];
  std::u16string text = item.edit.GetWindowText();
  if (text.size() > 64) text.resize(64);
  int v = 0;
  // An unparsable text is invalid as it stands; no value is made up for it.
  const bool valid = edit_int::parse_value(text, v) && v >= item.minValue && v <= item.maxValue;
  if (valid) {
    if (v != item.value) {
      item.value = v;
      NotifyChanged(index);
    }
    show_value(item);
    if (item.edit.GetWxWindow()) {
      item.edit.SetSel(0, -1);
      item.edit.SendMessage(EM_SCROLLCARET);
    }
  } else if (cancelOnError) {
    CancelEdit(ctrlId);
  }
}

void CKeloEditIntToolDialog::CancelEdit(unsigned ctrlId) {
  const int index = FindItem(ctrlId);
  if (index < 0) return;
  EditInfo& item = m_items[index];
  show_value(item);
  if (item.edit.GetWxWindow()) item.edit.SetSel(0, -1);
}

void CKeloEditIntToolDialog::OnVScroll(unsigned code, int, HWND scrollBar) {
  // Codes above 7, such as SB_ENDSCROLL, are ignored; they report the end of scrolling, not a new
  // position.
  if (!scrollBar || code > 7) return;
  const int id = kwin::GetDlgCtrlID(scrollBar);
  for (int i = 0; i < m_count; ++i) {
    EditInfo& item = m_items[i];
    if (static_cast<int>(item.spinId) != id) continue;
    // The whole 32-bit position, not its low word.
    CSpinButtonCtrl spin;
    spin.UseHandle(scrollBar);
    const int v = std::clamp(spin.GetPos32(), item.minValue, item.maxValue);
    if (v != item.value) {
      item.value = v;
      NotifyChanged(i);
    }
    return;
  }
}

LRESULT CKeloEditIntToolDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_VSCROLL:
      OnVScroll(LOWORD(wParam), static_cast<std::int16_t>(HIWORD(wParam)), hwnd_of(lParam));
      return 0;
    case WM_COMMAND:
      if (HIWORD(wParam) == EN_KILLFOCUS) {
        OnEnKillFocusEdit(LOWORD(wParam));
        return 1;
      }
      return CKeloToolPaneDialog::WindowProc(msg, wParam, lParam);
    default: return CKeloToolPaneDialog::WindowProc(msg, wParam, lParam);
  }
}

}  // namespace Kelo
