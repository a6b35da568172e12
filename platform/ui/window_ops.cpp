/*
 * Each function turns its handle into the toolkit's window through window_of and asks or changes
 * that window, so no state is kept here between calls. Where the handle also has a CWnd object,
 * enabling, dialog codes and button styles pass through its WindowProc as messages. Tab and group
 * navigation both walk the list from GetChildWindows, so the order of that list is the keyboard
 * order. The work area overloads all reduce their input to one rectangle and pick a display for
 * it.
 */
#include "platform/ui/window_ops.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <cmath>
#include <limits>

#include "platform/ui/system_metrics.h"
#include "platform/ui/window.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_pos.h"

namespace kwin {

namespace {

// The style bits the window was given, without the state bits the toolkit keeps.
DWORD given_style(HWND h) { return GetWindowStyle(h) & ~(WS_VISIBLE | WS_DISABLED); }

// A window with no given style bits is judged by whether the toolkit would let it take focus. Once
// it has any style bit, only WS_TABSTOP counts.
bool is_tab_stop(HWND h, wxWindow* w) {
  const DWORD style = given_style(h);
  if (style & WS_TABSTOP) return true;
  return style == 0 && w->CanAcceptFocus();
}

// Right and bottom are exclusive here: x 10 with width 5 gives right 15, while wxRect::GetRight
// answers 14.
RECT rect_of(const wxRect& r) { return {r.x, r.y, r.x + r.width, r.y + r.height}; }

// The display whose area is nearest to the rectangle (largest overlap, else
// the shortest distance between the areas).
int nearest_display(const wxRect& r) {
  const unsigned count = wxDisplay::GetCount();
  int best = -1;
  long long best_overlap = -1;
  double best_distance = std::numeric_limits<double>::max();
  for (unsigned i = 0; i < count; ++i) {
    const wxRect g = wxDisplay(i).GetGeometry();
    const wxRect in = g.Intersect(r);
    const long long overlap = in.IsEmpty() ? 0 : static_cast<long long>(in.width) * in.height;
    // The gap between the two spans on this axis, or 0 where they overlap. With a display covering
    // 0 to 1919 and a rectangle starting at 2000, dx is 81.
    const double dx = std::max({0, g.x - r.GetRight(), r.x - g.GetRight()});
    const double dy = std::max({0, g.y - r.GetBottom(), r.y - g.GetBottom()});
    const double distance = std::hypot(dx, dy);
    // Starting from an overlap of -1, the first display is always taken. Distance decides only
    // among displays that do not overlap the rectangle; on equal non-zero overlaps the earlier
    // display stays.
    if (overlap > best_overlap || (overlap == best_overlap && overlap == 0 && distance < best_distance)) {
      best = static_cast<int>(i);
      best_overlap = overlap;
      best_distance = distance;
    }
  }
  return best;
}

// The display is chosen by its full geometry, but the answer is its client area, which leaves out
// panels and docks. With no display at all, out is emptied.
bool work_area(const wxRect& r, RECT& out) {
  const int index = nearest_display(r);
  if (index < 0) {
    out = {};
    return false;
  }
  out = rect_of(wxDisplay(static_cast<unsigned>(index)).GetClientArea());
  return true;
}

}  // namespace

bool IsWindow(HWND hwnd) { return window_of(hwnd) != nullptr; }

HWND GetParent(HWND hwnd) {
  wxWindow* w = window_of(hwnd);
  if (!w || w->IsTopLevel()) return {};
  return handle_of(w->GetParent());
}

bool IsChildWindow(HWND hwnd) {
  wxWindow* w = window_of(hwnd);
  return w && !w->IsTopLevel();
}

bool IsDialogWindow(HWND hwnd) { return dynamic_cast<wxDialog*>(window_of(hwnd)) != nullptr; }

// The toolkit also lists owned top-level windows, such as dialogs, among the children; they are
// left out.
std::vector<HWND> GetChildWindows(HWND hwnd) {
  std::vector<HWND> out;
  if (wxWindow* w = window_of(hwnd))
    for (wxWindow* c : w->GetChildren())
      if (!c->IsTopLevel()) out.push_back(handle_of(c));
  return out;
}

// Looks at direct children only, and the first match wins when an id occurs twice.
HWND GetDlgItem(HWND dialog, int id) {
  wxWindow* w = window_of(dialog);
  if (!w) return {};
  for (wxWindow* c : w->GetChildren())
    if (c->GetId() == id && !c->IsTopLevel()) return handle_of(c);
  return {};
}

HWND SetFocus(HWND hwnd) {
  const HWND previous = GetFocus();
  if (wxWindow* w = window_of(hwnd)) w->SetFocus();
  return previous;
}

// Reads the window's own flag, so a control in a disabled parent still counts as enabled.
bool IsWindowEnabled(HWND hwnd) {
  wxWindow* w = window_of(hwnd);
  return w && w->IsThisEnabled();
}

bool IsWindowVisible(HWND hwnd) {
  wxWindow* w = window_of(hwnd);
  return w && w->IsShown();
}

bool EnableWindow(HWND hwnd, bool enable) {
  wxWindow* w = window_of(hwnd);
  if (!w) return false;
  const bool was_disabled = !w->IsThisEnabled();
  w->Enable(enable);
  // Equal values mean the state really changed: disabled before and enabled now, or the reverse.
  // WM_ENABLE is sent only then, after the toolkit has the new state.
  if (was_disabled == enable)
    if (CWnd* object = object_of(hwnd)) object->WindowProc(WM_ENABLE, enable ? 1 : 0, 0);
  return was_disabled;
}

UINT GetDlgCode(HWND hwnd) {
  wxWindow* w = window_of(hwnd);
  if (!w) return 0;
  // An object's answer is final, even 0; the toolkit types below are consulted only for windows
  // without one.
  if (CWnd* object = object_of(hwnd)) return static_cast<UINT>(object->WindowProc(WM_GETDLGCODE, 0, 0));
  if (dynamic_cast<wxButton*>(w)) {
    const DWORD kind = given_style(hwnd) & BS_TYPEMASK;
    return DLGC_BUTTON | (kind == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
  }
  if (dynamic_cast<wxRadioButton*>(w)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
  if (dynamic_cast<wxCheckBox*>(w)) return DLGC_BUTTON;
  if (dynamic_cast<wxStaticBox*>(w) || dynamic_cast<wxStaticText*>(w)) return DLGC_STATIC;
  if (dynamic_cast<wxTextCtrl*>(w)) return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
  if (dynamic_cast<wxComboBox*>(w)) return DLGC_WANTCHARS | DLGC_WANTARROWS;
  // Windows of ours with behaviour of their own (our combo box) answer themselves.
  if (auto* own = dynamic_cast<own_procedure*>(w)) return static_cast<UINT>(own->default_procedure(WM_GETDLGCODE, 0, 0));
  return 0;
}

void SetButtonStyle(HWND hwnd, DWORD kind, bool redraw) {
  auto* b = dynamic_cast<wxButton*>(window_of(hwnd));
  if (!b) return;
  if (CWnd* object = object_of(hwnd)) {
    STYLESTRUCT change{given_style(hwnd), (given_style(hwnd) & ~BS_TYPEMASK) | (kind & BS_TYPEMASK)};
    object->WindowProc(WM_STYLECHANGING, GWL_STYLE, reinterpret_cast<LPARAM>(&change));
    // Only the kind bits of the object's rewrite are taken over; its other changes to styleNew are
    // dropped.
    kind = change.styleNew & BS_TYPEMASK;
  }
  // The style is read again because the object may have changed it while handling the message.
  SetWindowStyleBits(hwnd, (given_style(hwnd) & ~BS_TYPEMASK) | (kind & BS_TYPEMASK), GetWindowExStyle(hwnd));
  // The dialog's default item must follow the style: a button that loses the default kind gives it
  // up, but only if it holds it, so another button's default survives.
  auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(b));
  if ((kind & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
    b->SetDefault();
  else if (top && top->GetDefaultItem() == b)
    top->SetDefaultItem(nullptr);
  if (redraw) b->Refresh();
}

HWND GetNextDlgTabItem(HWND dialog, HWND ctl, bool previous) {
  const std::vector<HWND> children = GetChildWindows(dialog);
  std::vector<HWND> stops;
  for (HWND c : children) {
    wxWindow* w = window_of(c);
    if (w->IsShown() && w->IsEnabled() && is_tab_stop(c, w)) stops.push_back(c);
  }
  if (stops.empty()) return {};
  // Where ctl stands in the order of all children (it need not be a stop).
  std::size_t at = children.size();
  for (std::size_t i = 0; i < children.size(); ++i)
    if (children[i] == ctl) at = i;
  // A ctl that is null or no direct child has no position, so the search gives the first stop, or
  // the last when going back.
  if (at == children.size()) return previous ? stops.back() : stops.front();
  const std::size_t n = children.size();
  for (std::size_t step = 1; step <= n; ++step) {
    // Adding n before subtracting keeps the unsigned index from going below zero: at 0 of 4, one
    // step back gives 3. The last step, n, lands on ctl itself.
    const HWND c = children[previous ? (at + n - step) % n : (at + step) % n];
    for (HWND s : stops)
      if (s == c) return c;
  }
  return {};
}

HWND GetNextDlgGroupItem(HWND dialog, HWND ctl, bool previous) {
  const std::vector<HWND> children = GetChildWindows(dialog);
  std::size_t at = children.size();
  for (std::size_t i = 0; i < children.size(); ++i)
    if (children[i] == ctl) at = i;
  if (at == children.size()) return {};
  // The group: back to the control with WS_GROUP, on to the one before the next.
  std::size_t first = at;
  while (first > 0 && !(given_style(children[first]) & WS_GROUP)) --first;
  // With WS_GROUP on children 0 and 3 and ctl at 1, first is 0 and last is 3, so going forward
  // tries 2, then 0. Without any WS_GROUP the group is all the children.
  std::size_t last = at + 1;
  while (last < children.size() && !(given_style(children[last]) & WS_GROUP)) ++last;
  const std::size_t n = last - first;
  for (std::size_t step = 1; step < n; ++step) {
    const std::size_t i = first + (previous ? (at - first + n - step) % n : (at - first + step) % n);
    wxWindow* w = window_of(children[i]);
    if (w && w->IsShown() && w->IsThisEnabled()) return children[i];
  }
  return ctl;
}

// Keys other than these three always read as up.
bool IsKeyDown(UINT vk) {
  switch (vk) {
    case VK_SHIFT: return wxGetKeyState(WXK_SHIFT);
    case VK_CONTROL: return wxGetKeyState(WXK_CONTROL);
    case VK_ESCAPE: return wxGetKeyState(WXK_ESCAPE);
    default: return false;
  }
}

POINT ClientToScreen(HWND hwnd, POINT p) {
  wxWindow* w = window_of(hwnd);
  if (!w) return p;
  const wxPoint s = w->ClientToScreen(wxPoint(p.x, p.y));
  return {s.x, s.y};
}

POINT ScreenToClient(HWND hwnd, POINT p) {
  wxWindow* w = window_of(hwnd);
  if (!w) return p;
  const wxPoint c = w->ScreenToClient(wxPoint(p.x, p.y));
  return {c.x, c.y};
}

// A null handle stands for the screen, so either side may already be in screen coordinates.
POINT MapWindowPoint(HWND from, HWND to, POINT p) {
  const POINT screen = from ? ClientToScreen(from, p) : p;
  return to ? ScreenToClient(to, screen) : screen;
}

bool MonitorWorkArea(POINT p, RECT& out) { return work_area(wxRect(p.x, p.y, 1, 1), out); }

bool MonitorWorkArea(const RECT& r, RECT& out) {
  // At least one pixel each way, so that an empty rectangle can still overlap the display it lies
  // on.
  return work_area(wxRect(r.left, r.top, std::max(r.width(), 1), std::max(r.height(), 1)), out);
}

bool MonitorWorkArea(HWND hwnd, RECT& out) {
  wxWindow* w = window_of(hwnd);
  if (!w) {
    out = {};
    return false;
  }
  return work_area(w->GetScreenRect(), out);
}

void BringToForeground(HWND hwnd) {
  wxWindow* w = window_of(hwnd);
  if (!w) return;
  wxWindow* top = wxGetTopLevelParent(w);
  if (!top) return;
  if (!top->IsShown()) top->Show();
  // Raising a top-level window presents it: above the others and active.
  top->Raise();
}

bool GetWindowLogFont(HWND hwnd, LOGFONTW& out) {
  wxWindow* w = window_of(hwnd);
  if (!w) return false;
  const wxFont f = w->GetFont();
  if (!f.IsOk()) return false;
  out = LOGFONTW{};
  // Points to pixels, negative to mean character height rather than cell height: 9 points at 96
  // dpi gives -12.
  out.lfHeight = -static_cast<std::int32_t>(std::lround(f.GetFractionalPointSize() * ScreenDpi() / 72.0));
  out.lfWeight = f.GetNumericWeight();
  out.lfItalic = f.GetStyle() != wxFONTSTYLE_NORMAL;
  const wxString face = f.GetFaceName();
  std::size_t i = 0;
  for (wxUniChar c : face) {
    // Stops one short of the array's end, so a long face name is cut and the last element is never
    // written.
    if (i + 1 >= std::size(out.lfFaceName)) break;
    out.lfFaceName[i++] = static_cast<char16_t>(c.GetValue());
  }
  return true;
}

}  // namespace kwin
