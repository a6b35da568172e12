/*
 * Draws a two-arrow button and turns presses and the Up and Down keys into steps of a bounded
 * integer. A step runs in a fixed order: take the buddy's number, ask the parent, move and bound
 * the position, write the buddy, repaint, then tell the parent by WM_VSCROLL. The window object
 * holds all the state, and the CSpinButtonCtrl methods find it again by a cast on each call. The
 * range may be upside down, so code that bounds a position orders the two ends first.
 */
#include "platform/ui/spin_ctrl.h"

#include <wx/dcbuffer.h>
#include <wx/window.h>

#include <algorithm>
#include <climits>

#include "platform/ui/dc.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"

namespace kwin {

namespace {

wxColour colour(COLORREF c) { return wxColour(GetRValue(c), GetGValue(c), GetBValue(c)); }

class spin_window : public wxWindow {
 public:
  spin_window(wxWindow* parent, int id, const RECT& r)
      : wxWindow(parent, id, wxPoint(r.left, r.top), wxSize(r.width(), r.height()),
                 wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE) {
    // wxAutoBufferedPaintDC needs this background style; on_paint then has to cover the whole
    // client area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &spin_window::on_paint, this);
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
      // Splits at the same height as on_paint: 21 pixels give 0 to 9 for the upper half, the rest
      // for the lower. It is set before step so that the repaint shows the half pressed.
      pressed = e.GetY() < GetClientSize().y / 2 ? 1 : 2;
      step(pressed == 1 ? 1 : -1);
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) {
      pressed = 0;
      Refresh(false);
    });
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
      if (e.GetKeyCode() == WXK_UP) return step(1);
      if (e.GetKeyCode() == WXK_DOWN) return step(-1);
      e.Skip();
    });
  }

  // Moves one step towards the upper (direction 1) or lower bound; a range
  // given upside down steps the other way, as the arrows show it.
  void step(int direction) {
    // Comes before the notification is filled in, so that iPos already carries a number typed into
    // the buddy.
    read_buddy();
    NMUPDOWN n;
    n.hdr = {handle_of(this), static_cast<std::uintptr_t>(GetId()), UDN_DELTAPOS};
    n.iPos = pos;
    n.iDelta = direction;
    if (kwin::SendMessage(handle_of(GetParent()), WM_NOTIFY, static_cast<WPARAM>(GetId()),
                          reinterpret_cast<LPARAM>(&n)) != 0) {
      Refresh(false);
      return;
    }
    // With lower 100 and upper 0 the up arrow gives d = -1, so 50 becomes 49, nearer to upper.
    const long long d = lower <= upper ? direction : -direction;
    const long long low = std::min(lower, upper), high = std::max(lower, upper);
    // Computed in 64 bits: a step up from INT_MAX does not overflow, and after the clamp the
    // result fits an int again.
    long long next = std::clamp<long long>(pos + d, low, high);
    // UDS_WRAP: a step past one end goes round to the other.
    if ((style & UDS_WRAP) && pos + d > high) next = low;
    // In a range of 0 to 9, a step down from 0 gives -1 and lands on 9; without UDS_WRAP the clamp
    // keeps it at 0.
    if ((style & UDS_WRAP) && pos + d < low) next = high;
    pos = static_cast<int>(next);
    write_buddy();
    Refresh(false);
    // The parent hears the new position and the end of the scroll.
    if (wxWindow* parent = GetParent()) {
      const HWND p = handle_of(parent), self = handle_of(this);
      // The high word holds just the low 16 bits of the position: 70000 arrives as 4464. A parent
      // with a larger range has to ask GetPos32.
      kwin::SendMessage(p, WM_VSCROLL, MAKEWPARAM(4, static_cast<unsigned>(pos) & 0xFFFF), static_cast<LPARAM>(self.value));
      kwin::SendMessage(p, WM_VSCROLL, MAKEWPARAM(8, 0), static_cast<LPARAM>(self.value));
    }
  }

  // UDS_SETBUDDYINT: a step starts from the number the buddy shows (a
  // zone typed into the box), not from the last one the arrows wrote.
  void read_buddy() {
    // pos is assigned only at the end, so each early return leaves the last position in force.
    if (!(style & UDS_SETBUDDYINT) || !buddy) return;
    const std::u16string text = GetWindowText(buddy);
    long long value = 0;
    bool digits = false, negative = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char16_t c = text[i];
      if (i == 0 && c == u'-') {
        negative = true;
        continue;
      }
      // Checking value before each new digit keeps it far inside 64 bits however long the text is.
      // Other characters, a space or a separator included, reject the whole text.
      if (c < u'0' || c > u'9' || value > INT_MAX) return;
      value = value * 10 + (c - u'0');
      digits = true;
    }
    // An empty text or a lone minus sign is no number.
    if (!digits) return;
    // In a range of 0 to 100, a typed 250 counts as 100 and -5 as 0.
    pos = static_cast<int>(std::clamp<long long>(negative ? -value : value, std::min(lower, upper),
                                                  std::max(lower, upper)));
  }

  void write_buddy() {
    if (!buddy) return;
    std::u16string s;
    for (char c : std::to_string(pos)) s.push_back(static_cast<char16_t>(c));
    SetWindowText(buddy, s);
  }

  // lower may be the larger of the two; pos stays between them, whichever way round they are.
  int lower = 0, upper = 100, pos = 0;
  DWORD style = 0;
  HWND buddy;
  // 0 for none, 1 for the upper half, 2 for the lower.
  int pressed = 0;

 private:
  void on_paint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    // A bound object may paint the button itself (wParam: the canvas,
    // lParam: the half pressed, 1 upper or 2 lower).
    if (CWnd* object = object_of(handle_of(this))) {
      window_dc canvas(dc);
      // The pointer is turned into a canvas pointer before it becomes an integer, because the
      // receiver can only cast it back to that same type. A zero answer falls through to the
      // standard drawing.
      if (object->WindowProc(WM_PAINT, reinterpret_cast<WPARAM>(static_cast<kwin::canvas*>(&canvas)), pressed))
        return;
    }
    const wxSize s = GetClientSize();
    const int half = s.y / 2;
    for (int part = 0; part < 2; ++part) {
      // The lower half takes the odd row: a height of 21 gives 10 and 11.
      const int top = part ? half : 0, h = part ? s.y - half : half;
      dc.SetPen(wxPen(colour(GetSysColor(COLOR_BTNSHADOW))));
      dc.SetBrush(wxBrush(colour(GetSysColor(pressed == part + 1 ? COLOR_BTNSHADOW : COLOR_BTNFACE))));
      dc.DrawRectangle(0, top, s.x, h);
      // Half the arrow's width is a quarter of the shorter side, but at least 2 so that it stays
      // visible on a tiny button.
      const int cx = s.x / 2, cy = top + h / 2, a = std::max(2, std::min(s.x, h) / 4);
      const wxPoint up[] = {{cx - a, cy + a / 2}, {cx + a, cy + a / 2}, {cx, cy - a / 2}};
      const wxPoint down[] = {{cx - a, cy - a / 2}, {cx + a, cy - a / 2}, {cx, cy + a / 2}};
      const COLORREF ink = GetSysColor(IsEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
      dc.SetPen(wxPen(colour(ink)));
      dc.SetBrush(wxBrush(colour(ink)));
      dc.DrawPolygon(3, part ? down : up);
    }
  }
};

// Null when the object has no window or one of another kind; callers test for it.
spin_window* spin_of(const CWnd& w) { return dynamic_cast<spin_window*>(w.GetWxWindow()); }

}  // namespace

wxWindow* CreateSpinButton(wxWindow* parent, int id, const RECT& rect, DWORD style) {
  auto* s = new spin_window(parent, id, rect);
  s->style = style;
  return s;
}

void AttachSpinToBuddy(wxWindow* spin, wxWindow* previous, DWORD style) {
  auto* s = dynamic_cast<spin_window*>(spin);
  // Both windows must already have their final rectangles, as the layout below is worked out from
  // them.
  if (!s || !previous || !(style & UDS_AUTOBUDDY)) return;
  s->buddy = handle_of(previous);
  if (!(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
  const wxRect b = previous->GetRect();
  // The spin is never wider than its buddy. A buddy at x 10, 60 wide, with a spin of 16 and
  // UDS_ALIGNRIGHT becomes 44 wide, and the spin goes to x 54.
  const int w = std::min(spin->GetSize().x, b.width);
  if (style & UDS_ALIGNRIGHT) {
    previous->SetSize(b.x, b.y, b.width - w, b.height);
    spin->SetSize(b.x + b.width - w, b.y, w, b.height);
  } else {
    previous->SetSize(b.x + w, b.y, b.width - w, b.height);
    spin->SetSize(b.x, b.y, w, b.height);
  }
}

void CSpinButtonCtrl::SetRange32(int lower, int upper) {
  if (spin_window* s = spin_of(*this)) {
    s->lower = lower;
    s->upper = upper;
    // A position of 80 becomes 50 when the range shrinks to 0 to 50. The buddy's text is not
    // rewritten here.
    s->pos = std::clamp(s->pos, std::min(lower, upper), std::max(lower, upper));
    s->Refresh(false);
  }
}

void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const {
  const spin_window* s = spin_of(*this);
  lower = s ? s->lower : 0;
  upper = s ? s->upper : 0;
}

// Bounds the position and writes the buddy, but unlike a step sends the parent no message. The
// answer 0 can also mean that there is no spin window.
int CSpinButtonCtrl::SetPos32(int pos) {
  spin_window* s = spin_of(*this);
  if (!s) return 0;
  const int previous = s->pos;
  s->pos = std::clamp(pos, std::min(s->lower, s->upper), std::max(s->lower, s->upper));
  s->write_buddy();
  s->Refresh(false);
  return previous;
}

int CSpinButtonCtrl::GetPos32() const {
  const spin_window* s = spin_of(*this);
  return s ? s->pos : 0;
}

void CSpinButtonCtrl::SetBuddy(HWND buddy) {
  if (spin_window* s = spin_of(*this)) s->buddy = buddy;
}

HWND CSpinButtonCtrl::GetBuddy() const {
  const spin_window* s = spin_of(*this);
  return s ? s->buddy : HWND{};
}

bool CSpinButtonCtrl::SubclassDlgItem(int id, const CWnd& parent) {
  const HWND h = parent.GetDlgItem(id);
  // The kind is tested before binding, so a wrong id leaves this object unbound.
  if (!dynamic_cast<spin_window*>(window_of(h))) return false;
  // Bound as the window's object: a derived class paints it (the flat look).
  return SubclassWindow(h);
}

}  // namespace kwin
