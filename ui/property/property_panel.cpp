#include "ui/property/property_panel.h"

#include <wx/app.h>
#include <wx/dc.h>
#include <wx/window.h>

#include <algorithm>

#include "platform/ui/custom_window.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/base/keloview_resources.h"
#include "ui/base/ui_config.h"

using namespace kwin;

namespace Kelo {

namespace {

constexpr char16_t SURFACE_CLASS[] = u"KeloPanelSurface";
constexpr int SURFACE_ID = 100;

void register_surface_class() {
  if (IsRegisteredClass(SURFACE_CLASS)) return;
  WNDCLASSW wc;
  wc.style = CS_DBLCLKS;
  wc.hInstance = keloview_module();
  wc.hCursor = LoadSystemCursor(IDC_ARROW);
  wc.lpszClassName = SURFACE_CLASS;
  AfxRegisterClass(wc);
}

// An empty popup whose one child paints, of the panel's size in dialog
// units (rounded up): the toolkit keeps a window without a sizing border at
// the size of what it holds.
std::vector<std::uint8_t> panel_template(const SIZE& pixels) {
  dialog_template t;
  t.style = WS_POPUP | WS_BORDER | DS_SETFONT;
  t.cx = 200;
  t.cy = 100;
  t.font = dialog_font{9, 400, 0, 1, u"MS UI Gothic"};
  const SIZE base = FontBaseUnits(TemplateFont(t));
  if (base.cx > 0 && base.cy > 0 && pixels.cx > 0 && pixels.cy > 0) {
    t.cx = static_cast<std::int16_t>(std::min(32767, (pixels.cx * 4 + base.cx - 1) / base.cx));
    t.cy = static_cast<std::int16_t>(std::min(32767, (pixels.cy * 8 + base.cy - 1) / base.cy));
  }
  t.window_class = sz_or_ord::of(u"CKeloPropertyPanel");
  dialog_item surface;
  surface.style = WS_CHILD | WS_VISIBLE;
  surface.cx = t.cx;
  surface.cy = t.cy;
  surface.id = SURFACE_ID;
  surface.window_class = sz_or_ord::of(std::u16string(SURFACE_CLASS));
  t.items.push_back(surface);
  return serialize_template(t);
}

using kwin::point_of;

}  // namespace

CKeloPropertyPanel::CKeloPropertyPanel(const POINT& at, wxWindow* owner) : m_at(at) { m_pParentWnd = owner; }

CKeloPropertyPanel::CKeloPropertyPanel(const RECT& rect, int alignment, wxWindow* owner)
    : m_rect(rect), m_alignment(alignment) {
  m_pParentWnd = owner;
}

CKeloPropertyPanel::~CKeloPropertyPanel() = default;

std::intptr_t CKeloPropertyPanel::DoModal() {
  register_surface_class();
  m_cancelled = false;
  m_painted = false;
  m_lpszTemplateName = 0;
  m_hDialogTemplate = panel_template(calc_win_size());
  const std::intptr_t result = CDialog::DoModal();
  m_shadow.hide();
  m_hDialogTemplate.clear();
  return result;
}

POINT CKeloPropertyPanel::placement(const SIZE& size, const RECT& work) const {
  POINT p = m_at;
  if (m_alignment < 0) {
    if (p.y + size.cy > work.bottom) p.y = work.bottom - size.cy;
  } else if (m_alignment == 0) {
    p = {std::min(m_rect.left, m_rect.right - size.cx), m_rect.bottom};
    if (p.y + size.cy > work.bottom) p.y = m_rect.top - size.cy;
  } else {
    p = {m_rect.right - 2, m_rect.top};
    if (p.y + size.cy > work.bottom) p.y = m_rect.bottom - size.cy;
    if (p.x + size.cx > work.right) p.x = m_rect.left - size.cx + 2;
  }
  return p;
}

COLORREF CKeloPropertyPanel::GetBackColor() const { return GetSysColor(COLOR_MENU); }

bool CKeloPropertyPanel::is_prop_lost_focus(const RECT& rect) const {
  const bool inside = m_lastPoint.x >= rect.left && m_lastPoint.x < rect.right && m_lastPoint.y >= rect.top &&
                      m_lastPoint.y < rect.bottom;
  return !m_cancelled && !inside;
}

void CKeloPropertyPanel::OnCancel() {
  m_cancelled = true;
  CKeloSyncActiveWnd<CKeloDialog>::OnCancel();
}

bool CKeloPropertyPanel::OnInitDialog() {
  CKeloDialog::OnInitDialog();
  m_surface.SubclassDlgItem(SURFACE_ID, *this);
  on_initdialog();
  const SIZE size = calc_win_size();
  RECT work{0, 0, 1 << 20, 1 << 20};
  MonitorWorkArea(m_alignment < 0 ? m_at : POINT{m_rect.left, m_rect.top}, work);
  const POINT at = placement(size, work);
  if (wxWindow* w = GetWxWindow()) {
    m_placed = {at.x, at.y, at.x + size.cx, at.y + size.cy};
    w->SetSize(at.x, at.y, size.cx, size.cy);
    const wxSize client = w->GetClientSize();
    if (wxWindow* s = m_surface.GetWxWindow()) s->SetSize(0, 0, client.x, client.y);
    // Shown before the panel, the shadow lies behind it, and takes the
    // size the panel gets on the screen.
    wxWindow* owner = m_pParentWnd ? m_pParentWnd : wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    m_shadow.show(m_placed, owner && owner != w ? owner : w);
    w->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
      m_shadow.follow(GetWxWindow());
      e.Skip();
    });
  }
  capture_when_shown(50);
  return true;
}

// The toolkit takes the mouse only for a window on the screen, which the
// panel is once its modal run has shown it.
void CKeloPropertyPanel::capture_when_shown(int tries) {
  wxWindow* s = m_surface.GetWxWindow();
  if (!s || tries <= 0) return;
  if (s->IsShownOnScreen() && GetWxWindow()->IsShownOnScreen() && m_painted) {
    // Shown: the toolkit may have sized the window to its template; the
    // panel's own size and place come back.
    GetWxWindow()->SetSize(m_placed.left, m_placed.top, m_placed.width(), m_placed.height());
    const wxSize client = GetWxWindow()->GetClientSize();
    s->SetSize(0, 0, client.x, client.y);
    SetCapture(m_surface.GetSafeHwnd());
    // The keyboard too, as a drop-down takes it: a modal window gets the
    // program's keys, and only its focused window hands them on (Escape).
    if (wxWindow::FindFocus() != s) s->SetFocus();
    m_shadow.follow(GetWxWindow());
    return;
  }
  // Not painted yet: the first paint takes it from here.
  if (s->IsShownOnScreen() && GetWxWindow()->IsShownOnScreen()) return;
  s->CallAfter([this, tries, alive = std::weak_ptr<const bool>(m_alive)] {
    if (!alive.expired()) capture_when_shown(tries - 1);
  });
}

void CKeloPropertyPanel::invalidate(const RECT* rect) { InvalidateRect(m_surface.GetSafeHwnd(), rect, false); }

void CKeloPropertyPanel::lbuttondown_end(UINT, const POINT&) { EndDialog(IDCANCEL); }

void CKeloPropertyPanel::paint_into(CDC& dc) {
  const RECT client = m_surface.GetClientRect();
  dc.FillSolidRect(client, GetBackColor());
  dc.SelectFont(uiConfig().UIFont().LogFont());
  on_paint(dc);
}

LRESULT CKeloPropertyPanel::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The panel sizes itself; no minimum from the template.
  if (msg == WM_GETMINMAXINFO) return 0;
  if (msg != WM_ACTIVATE) return CKeloSyncActiveWnd<CKeloDialog>::WindowProc(msg, wParam, lParam);
  on_activate(LOWORD(wParam), HWND{static_cast<std::uint32_t>(lParam)}, HIWORD(wParam) == 1);
  // Activated again (after a dialog of its own, say): the mouse comes back.
  wxWindow* w = GetWxWindow();
  wxWindow* s = m_surface.GetWxWindow();
  if (LOWORD(wParam) != WA_INACTIVE && w && s && w->IsEnabled() && s->IsShownOnScreen())
    SetCapture(m_surface.GetSafeHwnd());
  const LRESULT result = CKeloSyncActiveWnd<CKeloDialog>::WindowProc(msg, wParam, lParam);
  m_shadow.follow(w);
  return result;
}

LRESULT CKeloPropertyPanel::surface_wnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      if (wxDC* paint = paint_dc(m_hWnd)) {
        window_dc dc(*paint);
        m_panel.paint_into(dc);
      }
      if (!m_panel.m_painted) {
        m_panel.m_painted = true;
        if (m_hWnd != GetCapture()) m_panel.capture_when_shown(1);
      }
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const POINT p = point_of(lParam);
      const RECT client = GetClientRect();
      if (p.x >= client.left && p.x < client.right && p.y >= client.top && p.y < client.bottom) {
        m_panel.on_lbuttondown(static_cast<UINT>(wParam), p);
      } else {
        m_panel.m_lastPoint = ClientToScreen(m_hWnd, p);
        m_panel.lbuttondown_end(static_cast<UINT>(wParam), p);
        // The press also goes to the window under it once the panel is gone.
        QueueLeftButtonDown(m_panel.m_lastPoint);
      }
      return 0;
    }
    case WM_KEYDOWN:
      // The surface holds the keyboard: Escape cancels the panel, as it
      // does a dialog (the toolkit hands a window that wants every key no
      // dialog key first).
      if (wParam == VK_ESCAPE) {
        m_panel.WindowProc(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 1;
      }
      return DefWindowProc(m_hWnd, msg, wParam, lParam);
    case WM_LBUTTONUP: m_panel.on_lbuttonup(static_cast<UINT>(wParam), point_of(lParam)); return 0;
    case WM_MOUSEMOVE: m_panel.on_mousemove(static_cast<UINT>(wParam), point_of(lParam)); return 0;
    case WM_NOTIFY:
    case WM_COMMAND:
      // The panel's child controls live on the surface; their parent is the panel.
      return m_panel.WindowProc(msg, wParam, lParam);
    default: return DefWindowProc(m_hWnd, msg, wParam, lParam);
  }
}

}  // namespace Kelo
