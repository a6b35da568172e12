/*
 * Draws and runs a date and time picker on a wxWidgets window, and offers the CDateTimeCtrl calls
 * that read and set it. A format string is split into tokens; drawing, mouse hits and keys all
 * work on that list and on the index of the current field. Window events go to the attached
 * object's WindowProc if there is one, which leads back to default_procedure. Typed digits wait
 * beside the value until the field takes them; user changes then pass the range check and are
 * announced to the object and the parent.
 */
#include "platform/ui/date_time_ctrl.h"

#include <wx/dcbuffer.h>
#include <wx/window.h>

#include <vector>

#include "platform/ui/beep.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/refusal_tip.h"
#include "platform/ui/spin_ctrl.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_pos.h"
#include "platform/ui/wx_text.h"

namespace kwin {

namespace {

// literal is fixed text the user cannot select; callback is a run of X whose text and size come
// from notification handlers.
enum class field { literal, year, month, day, hour, minute, second, callback };

struct token {
  field kind = field::literal;
  int width = 0;  // letters of the pattern
  std::u16string text;
};

// Neighbouring literal characters join into one token and a run of one letter becomes one field:
// yyyy/MM/dd gives year 4, "/", month 2, "/", day 2. A quote left open runs to the end of the
// format.
std::vector<token> parse_format(const std::u16string& f) {
  std::vector<token> out;
  auto literal = [&](char16_t c) {
    if (out.empty() || out.back().kind != field::literal) out.push_back({});
    out.back().text.push_back(c);
  };
  for (std::size_t i = 0; i < f.size();) {
    const char16_t c = f[i];
    if (c == u'\'') {
      // Quoted literal; '' inside stands for one quote.
      ++i;
      while (i < f.size()) {
        if (f[i] == u'\'') {
          if (i + 1 < f.size() && f[i + 1] == u'\'') {
            literal(u'\'');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        literal(f[i++]);
      }
      continue;
    }
    field kind = field::literal;
    switch (c) {
      case u'y': kind = field::year; break;
      case u'M': kind = field::month; break;
      case u'd': kind = field::day; break;
      case u'H':
      case u'h': kind = field::hour; break;
      case u'm': kind = field::minute; break;
      case u's': kind = field::second; break;
      case u'X': kind = field::callback; break;
      default: break;
    }
    if (kind == field::literal) {
      literal(c);
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < f.size() && f[j] == c) ++j;
    out.push_back({kind, static_cast<int>(j - i), kind == field::callback ? f.substr(i, j - i) : std::u16string()});
    i = j;
  }
  return out;
}

int value_of(field k, const SYSTEMTIME& t) {
  switch (k) {
    case field::year: return t.year;
    case field::month: return t.month;
    case field::day: return t.day;
    case field::hour: return t.hour;
    case field::minute: return t.minute;
    case field::second: return t.second;
    default: return 0;
  }
}

std::u16string digits(int v, int width) {
  std::u16string s;
  const bool negative = v < 0;
  // Negating in unsigned arithmetic keeps the smallest int from overflowing. Zeros are padded
  // before the sign goes on, so -5 at width 2 gives -05.
  unsigned u = negative ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
  do {
    s.insert(s.begin(), static_cast<char16_t>(u'0' + u % 10));
    u /= 10;
  } while (u);
  while (static_cast<int>(s.size()) < width) s.insert(s.begin(), u'0');
  if (negative) s.insert(s.begin(), u'-');
  return s;
}

// For 2024, y shows 4, yy shows 24 and three or more letters show 2024. The other fields pad to
// two digits from width 2 on: June is 6 as M and 06 as MM.
std::u16string field_text(const token& t, const SYSTEMTIME& v) {
  const int x = value_of(t.kind, v);
  if (t.kind == field::year) {
    if (t.width == 1) return digits(x % 10, 1);
    if (t.width == 2) return digits(x % 100, 2);
    return digits(x, t.width >= 4 ? 4 : 1);
  }
  return digits(x, t.width >= 2 ? 2 : 1);
}

std::int64_t key_of(const SYSTEMTIME& t) {
  return Kelo::systime::from_fields(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond, 0);
}

int days_in_month(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && Kelo::systime::is_leap_year(year)) return 29;
  return month >= 1 && month <= 12 ? days[month - 1] : 31;
}

using kwin::to_wx;

// The picker window itself. current is -1 or the index of a token that is not a literal; while
// typed is above 0, pending holds digits of that field which value does not have yet. Whatever
// changes current must therefore call take_typed first or reset typed, or the digits would land in
// another field.
class date_time_window : public wxWindow, public own_procedure {
 public:
  date_time_window(wxWindow* parent, int id, const RECT& r, DWORD style)
      : wxWindow(parent, id, wxPoint(r.left, r.top), wxSize(r.width(), r.height()),
                 wxWANTS_CHARS | wxBORDER_THEME | wxFULL_REPAINT_ON_RESIZE) {
    // wxAutoBufferedPaintDC requires this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    value.year = 2000;
    value.month = 1;
    value.day = 1;
    set_format(u"yyyy/MM/dd");
    Bind(wxEVT_PAINT, &date_time_window::on_paint, this);
    Bind(wxEVT_KEY_DOWN, &date_time_window::on_key, this);
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
      to_object(WM_SETFOCUS, static_cast<WPARAM>(handle_of(e.GetWindow()).value), 0);
      e.Skip();
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
      to_object(WM_KILLFOCUS, static_cast<WPARAM>(handle_of(e.GetWindow()).value), 0);
      e.Skip();
    });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
      to_object(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<unsigned>(e.GetX()), static_cast<unsigned>(e.GetY())));
      e.Skip();
    });
    Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& e) {
      const wxPoint p = e.GetPosition();
      if (!to_object(WM_CONTEXTMENU, static_cast<WPARAM>(handle_of(this).value),
                     MAKELPARAM(static_cast<unsigned>(p.x), static_cast<unsigned>(p.y))))
        e.Skip();
    });
    if (style & DTS_UPDOWN) {
      const int w = std::min(GetSystemMetrics(SM_CXVSCROLL), r.width());
      const wxSize c = GetClientSize();
      spin = CreateSpinButton(this, DTP_SPIN_ID, RECT{c.x - w, 0, c.x, c.y}, 0);
      Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        const wxSize c = GetClientSize();
        const int w = std::min(GetSystemMetrics(SM_CXVSCROLL), c.x);
        if (spin) spin->SetSize(c.x - w, 0, w, c.y);
        e.Skip();
      });
    }
  }

  // Digits still being typed are dropped, not taken, because their field may be gone. A format of
  // literals only leaves current at -1, and key then leaves all keys to the dialog.
  void set_format(const std::u16string& f) {
    tokens = parse_format(f);
    current = -1;
    typed = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i)
      if (tokens[i].kind != field::literal) {
        current = static_cast<int>(i);
        break;
      }
    Refresh(false);
  }

  // The digits being typed are recognised by the token's address, so t must be an element of
  // tokens, not a copy. Padding to typed keeps leading zeros: 0 then 5 shows 05.
  std::u16string token_text(const token& t) {
    if (t.kind == field::literal) return t.text;
    // The digits typed so far, as typed, until the field takes them.
    if (typed > 0 && current >= 0 && &t == &tokens[static_cast<std::size_t>(current)]) return digits(pending, typed);
    if (t.kind != field::callback) return field_text(t, value);
    NMDATETIMEFORMAT n;
    n.nmhdr.code = DTN_FORMAT;
    n.pszFormat = t.text.c_str();
    n.st = value;
    notify(n.nmhdr);
    // Ends the buffer in case a handler filled it to the last character. pszDisplay wins over the
    // buffer when it is set.
    n.szDisplay[std::size(n.szDisplay) - 1] = 0;
    return n.pszDisplay ? std::u16string(n.pszDisplay) : std::u16string(n.szDisplay);
  }

  SIZE callback_size(const token& t) {
    NMDATETIMEFORMATQUERY n;
    n.nmhdr.code = DTN_FORMATQUERY;
    n.pszFormat = t.text.c_str();
    notify(n.nmhdr);
    return n.szMax;
  }

  std::u16string text() {
    std::u16string s;
    for (const token& t : tokens) s += token_text(t);
    return s;
  }

  // Keeps the value within the range; true when it was inside.
  bool clamp() {
    // A value equal to a bound is inside. Outside, the whole date and time is replaced by the
    // bound, not just the field that was edited.
    if ((range_flags & GDTR_MIN) && key_of(value) < key_of(range[0])) {
      value = range[0];
      return false;
    }
    if ((range_flags & GDTR_MAX) && key_of(value) > key_of(range[1])) {
      value = range[1];
      return false;
    }
    return true;
  }

  // Tells the picker's object (reflected), then the parent unless the
  // object took it.
  LRESULT notify(NMHDR& h) {
    const HWND self = handle_of(this);
    h.hwndFrom = self;
    h.idFrom = static_cast<std::uintptr_t>(GetId());
    if (CWnd* o = object_of(self))
      if (o->WindowProc(OCM_NOTIFY, static_cast<WPARAM>(GetId()), reinterpret_cast<LPARAM>(&h))) return 0;
    return kwin::SendMessage(handle_of(GetParent()), WM_NOTIFY, static_cast<WPARAM>(GetId()),
                             reinterpret_cast<LPARAM>(&h));
  }

  LRESULT default_procedure(UINT msg, WPARAM wp, LPARAM lp) override {
    switch (msg) {
      case WM_KEYDOWN: return key(static_cast<UINT>(wp)) ? 1 : 0;
      case WM_SETFOCUS: Refresh(false); return 0;
      case WM_KILLFOCUS:
        take_typed(false);
        Refresh(false);
        return 0;
      case WM_LBUTTONDOWN: {
        SetFocus();
        const int x = static_cast<std::int16_t>(lp & 0xFFFF);
        for (std::size_t i = 0; i < spans.size(); ++i)
          if (tokens[i].kind != field::literal && x >= spans[i].first && x < spans[i].second) {
            // Before current moves, the typed digits have to go to the field they were typed in. A
            // click on the same field lets typing continue.
            if (current != static_cast<int>(i)) take_typed(true);
            current = static_cast<int>(i);
          }
        Refresh(false);
        return 0;
      }
      case WM_NOTIFY: {
        const auto* h = reinterpret_cast<const NMHDR*>(lp);
        if (!h || h->code != UDN_DELTAPOS || h->idFrom != static_cast<std::uintptr_t>(DTP_SPIN_ID)) return 0;
        const int delta = reinterpret_cast<const NMUPDOWN*>(lp)->iDelta;
        // Only the sign of the delta counts, so one spin message is one step, along the same path
        // as the arrow keys.
        if (delta != 0) key(delta > 0 ? VK_UP : VK_DOWN);
        return 1;  // the spin's own position stays
      }
      default: return 0;
    }
  }

  SYSTEMTIME value;
  SYSTEMTIME range[2];
  UINT range_flags = 0;
  std::vector<token> tokens;
  std::vector<std::pair<int, int>> spans;  // x from and to of each token, as painted
  int current = -1;
  int typed = 0;    // digits typed into the current field
  int pending = 0;  // their value, not yet the field's
  wxWindow* spin = nullptr;

 private:
  // The object's answer, or the picker's own handling without an object.
  LRESULT to_object(UINT msg, WPARAM wp, LPARAM lp) {
    if (CWnd* o = object_of(handle_of(this))) return o->WindowProc(msg, wp, lp);
    return default_procedure(msg, wp, lp);
  }

  // The smallest and largest value of a field.
  std::pair<int, int> field_range(field k) const {
    switch (k) {
      case field::year: return {1601, 9999};
      case field::month: return {1, 12};
      // The day limit follows the month shown: 28 in February 2023, 29 in February 2024.
      case field::day: return {1, days_in_month(value.year, value.month)};
      case field::hour: return {0, 23};
      case field::minute:
      case field::second: return {0, 59};
      default: return {0, 0};
    }
  }

  // The digits typed into the current field become its value when the
  // field takes them; otherwise the field keeps its value and says what it
  // takes (with `tell`; leaving the picker only beeps).
  void take_typed(bool tell) {
    if (typed == 0 || current < 0) return;
    // Cleared before the value is stored or a tip is shown, so the field shows its value again and
    // a nested call finds nothing left to take.
    typed = 0;
    const field k = tokens[static_cast<std::size_t>(current)].kind;
    const auto [lo, hi] = field_range(k);
    // In a month field 1 then 3 makes 13, above 12, so the month stays as it was. A year left at
    // 24 is refused the same way, being below 1601.
    if (pending < lo || pending > hi) {
      MessageBeep(0);
      if (tell) {
        const CKeloString prompt = IntegerBetweenPrompt(lo, hi);
        ShowRefusalTip(handle_of(this), std::u16string(prompt.GetString(), std::size_t(prompt.GetLength())));
      }
      Refresh(false);
      return;
    }
    set_field(k, pending);
    changed();
  }

  void move(int direction) {
    // Taken first because take_typed works on current. With no further field in that direction,
    // current stays.
    take_typed(true);
    for (int i = current + direction; i >= 0 && i < static_cast<int>(tokens.size()); i += direction)
      if (tokens[static_cast<std::size_t>(i)].kind != field::literal) {
        current = i;
        break;
      }
    Refresh(false);
  }

  void set_field(field k, int v) {
    // Stepping past an end comes round: month 12 plus 1 is 13 and becomes 1, without touching the
    // year. The year itself stops at its ends.
    auto wrap = [](int x, int lo, int hi) { return x < lo ? hi : x > hi ? lo : x; };
    switch (k) {
      case field::year: value.year = static_cast<std::int16_t>(std::clamp(v, 1601, 9999)); break;
      case field::month: value.month = static_cast<std::int16_t>(wrap(v, 1, 12)); break;
      case field::day: value.day = static_cast<std::int16_t>(wrap(v, 1, days_in_month(value.year, value.month))); break;
      case field::hour: value.hour = static_cast<std::int16_t>(wrap(v, 0, 23)); break;
      case field::minute: value.minute = static_cast<std::int16_t>(wrap(v, 0, 59)); break;
      case field::second: value.second = static_cast<std::int16_t>(wrap(v, 0, 59)); break;
      default: break;
    }
    const int dim = days_in_month(value.year, value.month);
    // A new month or year can be too short for the day: January 31 moved to February 2023 becomes
    // the 28th.
    if (value.day > dim) value.day = static_cast<std::int16_t>(dim);
  }

  void changed() {
    // The clamp comes before the notification so that a handler reading the time gets a value
    // within the range.
    clamp();
    Refresh(false);
    NMHDR hdr;
    hdr.code = DTN_DATETIMECHANGE;
    notify(hdr);
  }

  // The key as the picker handles it; false leaves it to the dialog.
  bool key(UINT vk) {
    if (current < 0) return false;
    const token& t = tokens[static_cast<std::size_t>(current)];
    if (vk == VK_LEFT) {
      move(-1);
      return true;
    }
    if (vk == VK_RIGHT) {
      move(1);
      return true;
    }
    // Tab and Return store the digits, Escape drops them, and all three return false so that the
    // dialog can still move the focus or close.
    if (vk == VK_ESCAPE) typed = 0;
    if (vk == VK_TAB || vk == VK_RETURN) take_typed(true);
    if (vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE) return false;
    // A callback field has no number here, so up, down, digits and all other remaining keys go to
    // the handler and count as used; the refresh then asks for its text again.
    if (t.kind == field::callback) {
      NMDATETIMEWMKEYDOWN n;
      n.nmhdr.code = DTN_WMKEYDOWN;
      n.nVirtKey = static_cast<int>(vk);
      n.pszFormat = t.text.c_str();
      n.st = value;
      notify(n.nmhdr);
      Refresh(false);
      return true;
    }
    if (vk == VK_UP || vk == VK_DOWN) {
      // The step starts from the digits just typed: 1 typed in a month field and then Up gives 2.
      take_typed(true);
      set_field(t.kind, value_of(t.kind, value) + (vk == VK_UP ? 1 : -1));
      changed();
      return true;
    }
    int digit = -1;
    if (vk >= '0' && vk <= '9') digit = static_cast<int>(vk - '0');
    if (vk >= 0x60 && vk <= 0x69) digit = static_cast<int>(vk - 0x60);
    if (digit < 0) return false;
    // The digits gather until the field is full or no further digit could
    // still make one of its values ("0" waits for "6": June; "2" is
    // February at once); only then does the field take them.
    const int limit = t.kind == field::year ? 4 : 2;
    pending = typed > 0 ? pending * 10 + digit : digit;
    ++typed;
    // For hours, 2 waits because 20 is still possible, but 3 is taken at once since 30 is above
    // 23. A year waits for four digits, as three digits times ten cannot pass 9999.
    if (typed >= limit || pending * 10 > field_range(t.kind).second)
      take_typed(true);
    else
      Refresh(false);
    return true;
  }

  void on_key(wxKeyEvent& e) {
    const int code = e.GetKeyCode();
    UINT vk = 0;
    if (code >= WXK_NUMPAD0 && code <= WXK_NUMPAD9) vk = static_cast<UINT>(0x60 + (code - WXK_NUMPAD0));
    else if (code == WXK_NUMPAD_ADD) vk = 0x6B;
    else if (code == WXK_NUMPAD_SUBTRACT) vk = 0x6D;
    else vk = VirtualKey(code);
    if (!vk || !to_object(WM_KEYDOWN, vk, 1)) e.Skip();
  }

  void on_paint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    draw(dc);
  }

 public:
  // Besides painting, this records in spans where each token lies, which the mouse handling reads.
  // It takes the DC as an argument so that PaintDateTimePicker can draw elsewhere.
  void draw(wxDC& dc) {
    dc.SetFont(GetFont());
    const wxSize size = GetClientSize();
    const bool enabled = IsEnabled();
    const COLORREF back = GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE);
    dc.SetBrush(wxBrush(wxColour(GetRValue(back), GetGValue(back), GetBValue(back))));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(0, 0, size.x, size.y);
    int x = 3;
    const int y = (size.y - dc.GetCharHeight()) / 2;
    const bool focused = HasFocus();
    spans.assign(tokens.size(), {0, 0});
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const token& t = tokens[i];
      const wxString s = to_wx(token_text(t));
      wxSize ext = dc.GetTextExtent(s);
      // The field is as wide as the larger of text and announced size: with 40 reserved and a text
      // of 25, drawing starts 15 further right.
      if (t.kind == field::callback) ext.x = std::max(ext.x, static_cast<int>(callback_size(t).cx));
      ext.y = dc.GetCharHeight();
      COLORREF fore = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
      if (focused && static_cast<int>(i) == current) {
        const COLORREF h = GetSysColor(COLOR_HIGHLIGHT);
        dc.SetBrush(wxBrush(wxColour(GetRValue(h), GetGValue(h), GetBValue(h))));
        dc.DrawRectangle(x, y, ext.x, ext.y);
        fore = GetSysColor(COLOR_HIGHLIGHTTEXT);
      }
      dc.SetTextForeground(wxColour(GetRValue(fore), GetGValue(fore), GetBValue(fore)));
      // Callback texts sit at the right of their field, as numbers do.
      const int tx = t.kind == field::callback ? x + ext.x - dc.GetTextExtent(s).x : x;
      dc.DrawText(s, tx, y);
      // The end is exclusive, matching the hit test, so a point where two fields meet belongs to
      // one only.
      spans[i] = {x, x + ext.x};
      x += ext.x;
    }
  }
};

date_time_window* picker_of(const CWnd& w) { return dynamic_cast<date_time_window*>(w.GetWxWindow()); }

}  // namespace

wxWindow* CreateDateTimePicker(wxWindow* parent, int id, const RECT& rect, DWORD style) {
  return new date_time_window(parent, id, rect, style);
}

bool PaintDateTimePicker(HWND hwnd, wxDC& dc) {
  auto* p = dynamic_cast<date_time_window*>(window_of(hwnd));
  if (!p) return false;
  p->draw(dc);
  return true;
}

std::u16string FormatDateTime(const std::u16string& format, const SYSTEMTIME& value) {
  std::u16string s;
  // Callback fields are left out because there is no window whose handlers could give their text.
  for (const token& t : parse_format(format))
    if (t.kind != field::callback) s += t.kind == field::literal ? t.text : field_text(t, value);
  return s;
}

bool CDateTimeCtrl::GetTime(SYSTEMTIME& out) const {
  const date_time_window* p = picker_of(*this);
  if (!p) return false;
  // Digits typed but not yet taken are not part of it.
  out = p->value;
  return true;
}

// A date outside the range is moved to the bound it passes and the call still returns true. No
// change notification is sent, so a handler may call this without being told of it again.
bool CDateTimeCtrl::SetTime(const SYSTEMTIME& value) {
  date_time_window* p = picker_of(*this);
  if (!p || !Kelo::systime::validate_datetime(value)) return false;
  p->value = value;
  p->value.millisecond = 0;
  p->clamp();
  p->Refresh(false);
  return true;
}

bool CDateTimeCtrl::SetRange(UINT flags, const SYSTEMTIME* bounds) {
  date_time_window* p = picker_of(*this);
  if (!p || !bounds) return false;
  // The new flags replace the old ones, so flags of 0 lift the range, though bounds must still not
  // be null. Only the entries that flags names are read; the upper one is always bounds[1].
  p->range_flags = flags & (GDTR_MIN | GDTR_MAX);
  if (flags & GDTR_MIN) p->range[0] = bounds[0];
  if (flags & GDTR_MAX) p->range[1] = bounds[1];
  p->clamp();
  p->Refresh(false);
  return true;
}

UINT CDateTimeCtrl::GetRange(SYSTEMTIME* bounds) const {
  const date_time_window* p = picker_of(*this);
  if (!p) return 0;
  if (bounds) {
    // Both entries are written, so bounds needs room for two; only those the returned flags name
    // are in force.
    bounds[0] = p->range[0];
    bounds[1] = p->range[1];
  }
  return p->range_flags;
}

bool CDateTimeCtrl::SetFormat(const std::u16string& format) {
  date_time_window* p = picker_of(*this);
  if (!p) return false;
  p->set_format(format);
  return true;
}

std::u16string CDateTimeCtrl::GetDisplayText() const {
  date_time_window* p = picker_of(*this);
  // Includes digits still being typed, and asks the handlers for callback texts, so the call can
  // run program code.
  return p ? p->text() : std::u16string();
}

LRESULT CDateTimeCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The end of the path that starts in to_object. OCM_NOTIFY gets 0 here, so notify goes on to the
  // parent.
  if (date_time_window* p = picker_of(*this)) return p->default_procedure(msg, wParam, lParam);
  return CWnd::WindowProc(msg, wParam, lParam);
}

bool CDateTimeCtrl::SubclassDlgItem(int id, const CWnd& parent) {
  const HWND h = parent.GetDlgItem(id);
  if (!dynamic_cast<date_time_window*>(window_of(h))) return false;
  UseHandle(h);
  return true;
}

}  // namespace kwin
