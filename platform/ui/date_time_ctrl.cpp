#include "platform/ui/date_time_ctrl.h"

#include <wx/dcbuffer.h>
#include <wx/window.h>

#include <vector>

#include "platform/ui/system_metrics.h"

namespace kwin {

namespace {

enum class field { literal, year, month, day, hour, minute, second };

struct token {
  field kind = field::literal;
  int width = 0;  // letters of the pattern
  std::u16string text;
};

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
      default: break;
    }
    if (kind == field::literal) {
      literal(c);
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < f.size() && f[j] == c) ++j;
    out.push_back({kind, static_cast<int>(j - i), {}});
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
  unsigned u = negative ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
  do {
    s.insert(s.begin(), static_cast<char16_t>(u'0' + u % 10));
    u /= 10;
  } while (u);
  while (static_cast<int>(s.size()) < width) s.insert(s.begin(), u'0');
  if (negative) s.insert(s.begin(), u'-');
  return s;
}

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

wxString to_wx(const std::u16string& s) {
  wxString out;
  for (char16_t c : s) out += wxUniChar(static_cast<unsigned>(c));
  return out;
}

class date_time_window : public wxWindow {
 public:
  date_time_window(wxWindow* parent, int id, const RECT& r)
      : wxWindow(parent, id, wxPoint(r.left, r.top), wxSize(r.width(), r.height()),
                 wxWANTS_CHARS | wxBORDER_THEME | wxFULL_REPAINT_ON_RESIZE) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    value.year = 2000;
    value.month = 1;
    value.day = 1;
    set_format(u"yyyy/MM/dd");
    Bind(wxEVT_PAINT, &date_time_window::on_paint, this);
    Bind(wxEVT_KEY_DOWN, &date_time_window::on_key, this);
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) { Refresh(false); e.Skip(); });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) { typed = 0; Refresh(false); e.Skip(); });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { SetFocus(); e.Skip(); });
  }

  void set_format(const std::u16string& f) {
    tokens = parse_format(f);
    current = -1;
    for (std::size_t i = 0; i < tokens.size(); ++i)
      if (tokens[i].kind != field::literal) {
        current = static_cast<int>(i);
        break;
      }
    Refresh(false);
  }

  std::u16string text() const {
    std::u16string s;
    for (const token& t : tokens) s += t.kind == field::literal ? t.text : field_text(t, value);
    return s;
  }

  // Keeps the value within the range; true when it was inside.
  bool clamp() {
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

  SYSTEMTIME value;
  SYSTEMTIME range[2];
  UINT range_flags = 0;
  std::vector<token> tokens;
  int current = -1;
  int typed = 0;  // digits typed into the current field

 private:
  void move(int direction) {
    typed = 0;
    for (int i = current + direction; i >= 0 && i < static_cast<int>(tokens.size()); i += direction)
      if (tokens[static_cast<std::size_t>(i)].kind != field::literal) {
        current = i;
        break;
      }
    Refresh(false);
  }

  void set_field(field k, int v) {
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
    if (value.day > dim) value.day = static_cast<std::int16_t>(dim);
  }

  void changed() {
    clamp();
    Refresh(false);
    NMHDR hdr{handle_of(this), static_cast<std::uintptr_t>(GetId()), DTN_DATETIMECHANGE};
    kwin::SendMessage(handle_of(GetParent()), WM_NOTIFY, static_cast<WPARAM>(GetId()), reinterpret_cast<LPARAM>(&hdr));
  }

  void on_key(wxKeyEvent& e) {
    if (current < 0) return e.Skip();
    const token& t = tokens[static_cast<std::size_t>(current)];
    const int v = value_of(t.kind, value);
    const int key = e.GetKeyCode();
    if (key == WXK_LEFT) return move(-1);
    if (key == WXK_RIGHT) return move(1);
    if (key == WXK_UP || key == WXK_DOWN) {
      typed = 0;
      set_field(t.kind, v + (key == WXK_UP ? 1 : -1));
      return changed();
    }
    int digit = -1;
    if (key >= '0' && key <= '9') digit = key - '0';
    if (key >= WXK_NUMPAD0 && key <= WXK_NUMPAD9) digit = key - WXK_NUMPAD0;
    if (digit >= 0) {
      const int limit = t.kind == field::year ? 4 : 2;
      const int next = typed > 0 ? v * 10 + digit : digit;
      typed = typed + 1 >= limit ? 0 : typed + 1;
      if (t.kind == field::year && typed != 0) {
        value.year = static_cast<std::int16_t>(next);  // completed by the fourth digit
        Refresh(false);
        return;
      }
      set_field(t.kind, next);
      return changed();
    }
    e.Skip();
  }

  void on_paint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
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
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const token& t = tokens[i];
      const wxString s = to_wx(t.kind == field::literal ? t.text : field_text(t, value));
      const wxSize ext = dc.GetTextExtent(s);
      COLORREF fore = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
      if (focused && static_cast<int>(i) == current) {
        const COLORREF h = GetSysColor(COLOR_HIGHLIGHT);
        dc.SetBrush(wxBrush(wxColour(GetRValue(h), GetGValue(h), GetBValue(h))));
        dc.DrawRectangle(x, y, ext.x, ext.y);
        fore = GetSysColor(COLOR_HIGHLIGHTTEXT);
      }
      dc.SetTextForeground(wxColour(GetRValue(fore), GetGValue(fore), GetBValue(fore)));
      dc.DrawText(s, x, y);
      x += ext.x;
    }
  }
};

date_time_window* picker_of(const CWnd& w) { return dynamic_cast<date_time_window*>(w.GetWxWindow()); }

}  // namespace

wxWindow* CreateDateTimePicker(wxWindow* parent, int id, const RECT& rect, DWORD) {
  return new date_time_window(parent, id, rect);
}

std::u16string FormatDateTime(const std::u16string& format, const SYSTEMTIME& value) {
  std::u16string s;
  for (const token& t : parse_format(format)) s += t.kind == field::literal ? t.text : field_text(t, value);
  return s;
}

bool CDateTimeCtrl::GetTime(SYSTEMTIME& out) const {
  const date_time_window* p = picker_of(*this);
  if (!p) return false;
  out = p->value;
  return true;
}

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
  const date_time_window* p = picker_of(*this);
  return p ? p->text() : std::u16string();
}

bool CDateTimeCtrl::SubclassDlgItem(int id, const CWnd& parent) {
  const HWND h = parent.GetDlgItem(id);
  if (!dynamic_cast<date_time_window*>(window_of(h))) return false;
  UseHandle(h);
  return true;
}

}  // namespace kwin
