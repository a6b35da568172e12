#include "platform/ui/tab_ctrl.h"

#include <dlfcn.h>
#include <wx/dcbuffer.h>
#include <wx/window.h>

#include <vector>

#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "platform/ui/wx_text.h"

namespace kwin {

namespace {

wxColour tab_colour(COLORREF c) { return wxColour(GetRValue(c), GetGValue(c), GetBValue(c)); }

using kwin::to_wx;

// The page's controls lie on the tab control and most of them are drawn on
// the dialog's own surface. The input method a Japanese, Chinese, Korean or
// Thai locale picks (XIM) gives its client a window of the X server's own,
// and such a window hides whatever the dialog draws under it: the controls
// would still take clicks but not show. The control takes no typed text,
// so it gets the plain input method, which needs no window; before it is
// created, as the toolkit sets the method up once the window is realized.
void use_plain_input_method(wxWindow* w) {
#ifdef __WXGTK__
  using fn = GtkIMContext* (*)();
  static const fn plain = reinterpret_cast<fn>(dlsym(RTLD_DEFAULT, "gtk_im_context_simple_new"));
  if (plain && !w->m_imContext) w->m_imContext = plain();
#else
  (void)w;
#endif
}

class tab_window : public wxWindow {
 public:
  tab_window(wxWindow* parent, int id, const RECT& r) {
    use_plain_input_method(this);
    Create(parent, id, wxPoint(r.left, r.top), wxSize(r.width(), r.height()), wxFULL_REPAINT_ON_RESIZE);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &tab_window::on_paint, this);
    // Mouse events become messages of a bound object; without one a press
    // selects as the default procedure does.
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { mouse(WM_LBUTTONDOWN, e); });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) { mouse(WM_LBUTTONUP, e); });
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { mouse(WM_MOUSEMOVE, e); });
    Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& e) {
      tip_tab = -1;
      e.Skip();
    });
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
      if (kwin::GetCapture() == handle_of(this)) kwin::ReleaseCapture();
    });
  }

  void mouse(UINT msg, const wxMouseEvent& e) {
    const HWND h = handle_of(this);
    if (msg == WM_MOUSEMOVE) update_tip(e.GetPosition());
    UINT flags = 0;
    if (e.LeftIsDown()) flags |= MK_LBUTTON;
    if (e.ShiftDown()) flags |= MK_SHIFT;
    if (e.ControlDown()) flags |= MK_CONTROL;
    const LPARAM at = MAKELPARAM(static_cast<unsigned>(e.GetX()), static_cast<unsigned>(e.GetY()));
    if (object_of(h))
      kwin::SendMessage(h, msg, flags, at);
    else if (msg == WM_LBUTTONDOWN)
      press(e.GetPosition());
  }

  void press(const wxPoint& p) {
    const int hit = hit_test(p);
    if (hit >= 0 && hit != selected) {
      selected = hit;
      Refresh(false);
      NMHDR hdr{handle_of(this), static_cast<std::uintptr_t>(GetId()), TCN_SELCHANGE};
      kwin::SendMessage(handle_of(GetParent()), WM_NOTIFY, static_cast<WPARAM>(GetId()),
                        reinterpret_cast<LPARAM>(&hdr));
    }
  }

  // The parent's tip for a tab.
  std::u16string tip(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= tabs.size() || !GetParent()) return {};
    NMTTDISPINFOW info;
    info.hdr = NMHDR{handle_of(this), static_cast<std::uintptr_t>(index), TTN_GETDISPINFOW};
    kwin::SendMessage(handle_of(GetParent()), WM_NOTIFY, static_cast<WPARAM>(GetId()), reinterpret_cast<LPARAM>(&info));
    return info.text;
  }

  // The toolkit's tip follows the tab under the pointer.
  void update_tip(const wxPoint& p) {
    const int hit = hit_test(p);
    if (hit == tip_tab) return;
    tip_tab = hit;
    const std::u16string text = tip(hit);
    if (text.empty())
      UnsetToolTip();
    else
      SetToolTip(to_wx(text));
  }

  struct tab {
    std::u16string text;
    LPARAM param = 0;
  };
  int tip_tab = -1;
  std::vector<tab> tabs;
  int selected = -1;

  int tab_height() const { return GetCharHeight() + 8; }

  std::vector<wxRect> tab_rects() const {
    std::vector<wxRect> out;
    int x = 2;
    wxClientDC dc(const_cast<tab_window*>(this));
    dc.SetFont(GetFont());
    for (const tab& t : tabs) {
      const int w = dc.GetTextExtent(to_wx(t.text)).x + 16;
      out.emplace_back(x, 2, w, tab_height() - 2);
      x += w;
    }
    return out;
  }

  int hit_test(const wxPoint& p) const {
    const std::vector<wxRect> rects = tab_rects();
    for (std::size_t i = 0; i < rects.size(); ++i)
      if (rects[i].Contains(p)) return static_cast<int>(i);
    return -1;
  }

 private:
  void on_paint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetFont(GetFont());
    const wxSize size = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(tab_colour(GetSysColor(COLOR_BTNFACE))));
    dc.DrawRectangle(0, 0, size.x, size.y);
    // Without a tab the page's frame takes the whole control: no empty band
    // where the tabs would be.
    const int h = tabs.empty() ? 1 : tab_height();
    dc.SetPen(wxPen(tab_colour(GetSysColor(COLOR_BTNSHADOW))));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, h - 1, size.x, size.y - h + 1);
    const std::vector<wxRect> rects = tab_rects();
    dc.SetTextForeground(tab_colour(GetSysColor(COLOR_BTNTEXT)));
    for (std::size_t i = 0; i < rects.size(); ++i) {
      wxRect r = rects[i];
      const bool sel = static_cast<int>(i) == selected;
      if (sel) r.Inflate(0, 2);
      dc.SetBrush(wxBrush(tab_colour(GetSysColor(sel ? COLOR_WINDOW : COLOR_BTNFACE))));
      dc.DrawRectangle(r.x, r.y, r.width, r.height + (sel ? 1 : 0));
      dc.DrawLabel(to_wx(tabs[i].text), r, wxALIGN_CENTER);
    }
  }
};

tab_window* tabs_of(const CWnd& w) { return dynamic_cast<tab_window*>(w.GetWxWindow()); }

}  // namespace

wxWindow* CreateTabControl(wxWindow* parent, int id, const RECT& rect, DWORD) { return new tab_window(parent, id, rect); }

int CTabCtrl::InsertItem(int index, const std::u16string& text, LPARAM param) {
  tab_window* t = tabs_of(*this);
  if (!t || index < 0) return -1;
  const std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(index), t->tabs.size());
  t->tabs.insert(t->tabs.begin() + static_cast<std::ptrdiff_t>(at), {text, param});
  if (t->selected < 0) t->selected = 0;
  else if (static_cast<std::size_t>(t->selected) >= at && t->tabs.size() > 1) ++t->selected;
  t->tip_tab = -1;  // the texts may have changed
  t->Refresh(false);
  return static_cast<int>(at);
}

int CTabCtrl::GetItemCount() const {
  const tab_window* t = tabs_of(*this);
  return t ? static_cast<int>(t->tabs.size()) : 0;
}

bool CTabCtrl::GetItem(int index, TCITEM& item) const {
  const tab_window* t = tabs_of(*this);
  if (!t || index < 0 || static_cast<std::size_t>(index) >= t->tabs.size()) return false;
  const auto& tab = t->tabs[static_cast<std::size_t>(index)];
  if (item.mask & TCIF_TEXT) item.text = tab.text;
  if (item.mask & TCIF_PARAM) item.lParam = tab.param;
  return true;
}

bool CTabCtrl::SetItem(int index, const TCITEM& item) {
  tab_window* t = tabs_of(*this);
  if (!t || index < 0 || static_cast<std::size_t>(index) >= t->tabs.size()) return false;
  auto& tab = t->tabs[static_cast<std::size_t>(index)];
  if (item.mask & TCIF_TEXT) tab.text = item.text;
  if (item.mask & TCIF_PARAM) tab.param = item.lParam;
  t->tip_tab = -1;  // the texts may have changed
  t->Refresh(false);
  return true;
}

bool CTabCtrl::DeleteItem(int index) {
  tab_window* t = tabs_of(*this);
  if (!t || index < 0 || static_cast<std::size_t>(index) >= t->tabs.size()) return false;
  t->tabs.erase(t->tabs.begin() + index);
  if (t->selected >= static_cast<int>(t->tabs.size())) t->selected = static_cast<int>(t->tabs.size()) - 1;
  t->tip_tab = -1;  // the texts may have changed
  t->Refresh(false);
  return true;
}

int CTabCtrl::GetCurSel() const {
  const tab_window* t = tabs_of(*this);
  return t ? t->selected : -1;
}

int CTabCtrl::SetCurSel(int index) {
  tab_window* t = tabs_of(*this);
  if (!t || index < 0 || static_cast<std::size_t>(index) >= t->tabs.size()) return -1;
  const int previous = t->selected;
  t->selected = index;
  t->tip_tab = -1;  // the texts may have changed
  t->Refresh(false);
  return previous;
}

int CTabCtrl::HitTest(POINT pt) const {
  const tab_window* t = tabs_of(*this);
  return t ? t->hit_test(wxPoint(pt.x, pt.y)) : -1;
}

std::u16string CTabCtrl::GetItemTip(int index) const {
  tab_window* t = tabs_of(*this);
  return t ? t->tip(index) : std::u16string();
}

bool CTabCtrl::GetItemRect(int index, RECT& out) const {
  const tab_window* t = tabs_of(*this);
  if (!t || index < 0 || static_cast<std::size_t>(index) >= t->tabs.size()) return false;
  const wxRect r = t->tab_rects()[static_cast<std::size_t>(index)];
  out = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
  return true;
}

LRESULT CTabCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  tab_window* t = tabs_of(*this);
  switch (msg) {
    case WM_LBUTTONDOWN:
      if (t) t->press(wxPoint(static_cast<std::int16_t>(lParam & 0xFFFF), static_cast<std::int16_t>((lParam >> 16) & 0xFFFF)));
      return 0;
    case TCM_SETCURSEL: return SetCurSel(static_cast<int>(wParam));
    default: return CWnd::WindowProc(msg, wParam, lParam);
  }
}

bool CTabCtrl::SubclassDlgItem(int id, const CWnd& parent) {
  const HWND h = parent.GetDlgItem(id);
  if (!dynamic_cast<tab_window*>(window_of(h))) return false;
  UseHandle(h);
  return true;
}

}  // namespace kwin
