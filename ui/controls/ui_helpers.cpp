/*
 * Small helpers for error messages, questions to the user, mouse forwarding, text shortening and
 * time texts. Exception texts are copied into a buffer before the exception may be deleted, so the
 * text stays usable afterwards. The shortening class measures with either a borrowed device
 * context or one it owns, and finds the cut with the same prefix search that is offered on its
 * own. The time functions all end in the one that takes separate parts.
 */
#include "ui/controls/ui_helpers.h"

#include <ctime>

#include "kernel/foundation/message_box.h"
#include "kernel/foundation/text_utils.h"
#include "platform/ui/window_ops.h"
#include "ui/base/cancel_exception.h"
#include "ui/base/keloview_resources.h"

namespace Kelo {

using namespace kwin;

namespace {

const char16_t unknown_error[] = u"Unknown error";

// The exception's text into buffer; false when it has none.
bool fetch_message(CException* e, char16_t* buffer, UINT capacity) {
  if (!e || !buffer || capacity == 0) return false;
  if (!e->GetErrorMessage(buffer, capacity, nullptr)) return false;
  // An empty text counts as none, so callers fall back to unknown_error.
  return buffer[0] != 0;
}

CKeloString number(int v) {
  CKeloString s;
  s.Format(u"%d", v);
  return s;
}

// The point is in the client coordinates of source, or in screen coordinates when source is null;
// it is converted to those of target. Without click only the button press is delivered. With post
// the call returns before the target has handled anything.
void forward_click(CWnd* source, CWnd* target, UINT flags, const POINT& pt, bool click, bool post) {
  if (!target) return;
  POINT p = pt;
  if (source != target)
    p = source ? MapWindowPoint(source->GetSafeHwnd(), target->GetSafeHwnd(), p)
               : ScreenToClient(target->GetSafeHwnd(), p);
  // Masking to 16 bits keeps negative positions intact: -5 becomes 0xFFFB, which reads back as -5
  // when taken as a signed 16-bit value.
  const LPARAM position = MAKELPARAM(static_cast<unsigned>(p.x) & 0xFFFF, static_cast<unsigned>(p.y) & 0xFFFF);
  const auto deliver = [&](UINT msg) {
    if (post)
      target->PostMessage(msg, flags, position);
    else
      target->SendMessage(msg, flags, position);
  };
  deliver(WM_LBUTTONDOWN);
  if (click) deliver(WM_LBUTTONUP);
}

int local_field(std::int64_t t, int which) {
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  if (!localtime_r(&tt, &tm)) return -1;
  return which == 0 ? tm.tm_hour : which == 1 ? tm.tm_min : tm.tm_sec;
}

}  // namespace

int CKeloSimpleException::GetErrorMessage(char16_t* buffer, UINT capacity, UINT* helpContext) const {
  if (!buffer || capacity == 0) return 0;
  if (helpContext) *helpContext = 0;
  if (m_message.IsEmpty()) {
    buffer[0] = 0;
    return 0;
  }
  // capacity counts characters, the final zero included; a longer message is cut to fit.
  wcslcpy(buffer, m_message.GetString(), capacity);
  return 1;
}

// The cast sets the type thrown: a handler for CException* catches it, one for a derived pointer
// type does not.
void KeloThrowCancelException() { throw static_cast<CException*>(&KeloCancelException()); }

// Unless keep is set, e is deleted here and must not be used again. The result points to buffer or
// to the constant text, never into the exception.
const char16_t* GetExceptionMessage(CException* e, char16_t* buffer, UINT capacity, bool keep) {
  const bool ok = fetch_message(e, buffer, capacity);
  if (!keep && e) e->Delete();
  return ok ? buffer : unknown_error;
}

void ReportExceptionMessage(CException* e, bool keep) {
  char16_t buffer[1024];
  const char16_t* text = fetch_message(e, buffer, 1024) ? buffer : unknown_error;
  if (!keep && e) e->Delete();
  KeloMessageBox(text, MB_ICONEXCLAMATION | MB_OK);
}

int QuerySaveValues(int type) {
  return KeloMessageBox(keloview_resources().getString(keloview_text::querySaveValues).GetString(),
                        static_cast<unsigned>(type));
}

int QuerySaveChanges(int type) {
  return KeloMessageBox(keloview_resources().getString(keloview_text::querySaveChanges).GetString(),
                        static_cast<unsigned>(type));
}

CKeloString GetKmlFilterString() { return keloview_resources().getString(keloview_text::filterKML); }

CKeloAbbreviateString::CKeloAbbreviateString(CDC& dc) : m_dc(&dc) {
  m_ellipsisWidth = m_dc->GetTextExtent(u"...", 3).cx;
}

CKeloAbbreviateString::CKeloAbbreviateString(CWnd* wnd) {
  LOGFONTW font;
  // Checked before the CDC is allocated: the destructor does not run when a constructor throws, so
  // a CDC created earlier would leak.
  if (wnd && !GetWindowLogFont(wnd->GetSafeHwnd(), font)) AfxThrowResourceException();
  m_dc = new CDC;
  m_release = true;
  if (wnd) {
    m_previousFont = m_dc->SelectFont(font);
    m_fontSelected = true;
  }
  m_ellipsisWidth = m_dc->GetTextExtent(u"...", 3).cx;
}

CKeloAbbreviateString::~CKeloAbbreviateString() {
  // The previous font goes back before an owned device context is deleted.
  if (m_fontSelected) m_dc->SelectFont(m_previousFont);
  if (m_release) delete m_dc;
}

CKeloString CKeloAbbreviateString::Abbreviate(const CKeloString& text, int width) const {
  const int whole = m_dc->GetTextExtent(text.GetString(), text.GetLength()).cx;
  // The text must be narrower than width; one exactly as wide is shortened. With width 50 and an
  // ellipsis of 9, the longest beginning of at most 41 is kept. If width leaves no room beyond the
  // ellipsis, the result is empty.
  if (whole < width) return text;
  if (width <= m_ellipsisWidth) return {};
  const int n = CalcPointIndex(*m_dc, text.GetString(), width - m_ellipsisWidth);
  CKeloString out(text.GetString(), n);
  out += u"...";
  return out;
}

// Measures ever longer beginnings of the text and returns the length of the last one that fits.
// With characters 7 wide and width 20, three take 21, so the result is 2; a text that fits gives
// its full length.
int CalcPointIndex(CDC& dc, const char16_t* text, int width) {
  if (!text || !*text) return 0;
  for (int c = 1;; ++c) {
    if (dc.GetTextExtent(text, c).cx > width) return c - 1;
    if (!text[c]) return c;
  }
}

// Parts that are 0 are left out, with a space between the others. A negative ms means seconds
// without a fraction.
CKeloString to_time_string(int h, int m, int s, int ms) {
  CKeloString out;
  resource_mgr& res = keloview_resources();
  if (h != 0) res.appendFormatString(out, keloview_text::hours, number(h).GetString());
  if (m != 0) {
    if (!out.IsEmpty()) out += u' ';
    res.appendFormatString(out, keloview_text::minutes, number(m).GetString());
  }
  if (s != 0) {
    if (!out.IsEmpty()) out += u' ';
    CKeloString value;
    if (ms < 0) {
      value.Format(u"%d", s);
    } else {
      // Trailing zeros of the fraction left out: 3.05, 3.5, 3.0, 3.005.
      const int digits = ms % 10 != 0 ? 3 : ms % 100 != 0 ? 2 : 1;
      const int scale = digits == 3 ? 1 : digits == 2 ? 10 : 100;
      // For s 3 and ms 50, digits is 2 and scale 10, so 5 is padded to "05" and gives 3.05.
      value.Format(u"%d.%0*d", s, digits, ms / scale);
    }
    res.appendFormatString(out, keloview_text::seconds, value.GetString());
  }
  return out;
}

CKeloString to_time_string(const milliseconds& span) {
  const std::int64_t t = span.count();
  const std::int64_t ms = t % 1000;
  // Example: 3725050 ms leaves ms 50 and 3725 seconds, which split into 1 hour, 2 minutes and 5
  // seconds.
  const auto seconds = static_cast<std::int32_t>((t - ms) / 1000);
  return to_time_string(seconds / 3600, (seconds % 3600) / 60, seconds % 60, static_cast<int>(ms));
}

CKeloString to_time_string(const CTime& time) {
  // Uses the local time of day; -1 asks for whole seconds.
  return to_time_string(local_field(time.m_time, 0), local_field(time.m_time, 1), local_field(time.m_time, 2), -1);
}

void SendMouseMessage(CWnd* source, CWnd* target, UINT flags, const POINT& pt, bool click) {
  forward_click(source, target, flags, pt, click, false);
}

void PostMouseMessage(CWnd* source, CWnd* target, UINT flags, const POINT& pt, bool click) {
  forward_click(source, target, flags, pt, click, true);
}

bool GetWorkArea(const POINT& pt, RECT& out) { return MonitorWorkArea(pt, out); }
bool GetWorkArea(const RECT& r, RECT& out) { return MonitorWorkArea(r, out); }
bool GetWorkArea(HWND hwnd, RECT& out) { return MonitorWorkArea(hwnd, out); }

void ForceSetForegroundWindow(HWND hwnd) { BringToForeground(hwnd); }

}  // namespace Kelo
