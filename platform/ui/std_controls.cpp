/*
 * Joins predefined controls to their objects in both directions: toolkit events become message
 * calls on the bound object, and messages such as EM_SETSEL or BM_GETCHECK become calls on the
 * toolkit control. RouteControlEvents sets up the first direction, from PreSubclassWindow or from
 * WM_CREATE, whichever comes first. Process-wide tables keyed by handle value remember the routed
 * windows, the text limits and the switched-off input methods. When a routed window is destroyed
 * its entries go too, so that a later window with the same value starts afresh.
 */
#include "platform/ui/std_controls.h"

#include <glib-object.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <map>
#include <set>

#include "platform/ui/custom_window.h"
#include "platform/ui/window_class.h"

namespace kwin {

namespace {

// This table and the two below are allocated on first use and never freed, so windows destroyed
// late in program exit can still reach them.
std::set<std::uint32_t>& routed() {
  static auto* s = new std::set<std::uint32_t>;
  return *s;
}
std::map<std::uint32_t, int>& limits() {
  static auto* m = new std::map<std::uint32_t, int>;
  return *m;
}
std::set<std::uint32_t>& ime_off() {
  static auto* s = new std::set<std::uint32_t>;
  return *s;
}

// The object is looked up for each event, so binding or releasing one later takes effect at once.
// Without an object the answer is 0, which leaves the event to the control.
LRESULT send_to_object(wxWindow* w, UINT msg, WPARAM wp, LPARAM lp) {
  const HWND h = handle_of(w);
  CWnd* object = object_of(h);
  return object ? object->WindowProc(msg, wp, lp) : 0;
}

// The toolkit counts positions in characters, the messages in UTF-16 units.
long units_to_pos(const wxString& text, int units) {
  // A character above U+FFFF takes two units. With one such character after "a", 3 units give
  // position 2; 2 units, the middle of the pair, also give 2, past the character.
  long pos = 0;
  int u = 0;
  for (wxUniChar c : text) {
    if (u >= units) break;
    u += c.GetValue() >= 0x10000 ? 2 : 1;
    ++pos;
  }
  return pos;
}

// The way back: position 2 in that text gives 3 units. A position past the end gives the whole
// length.
int pos_to_units(const wxString& text, long pos) {
  int u = 0;
  long i = 0;
  for (wxUniChar c : text) {
    if (i++ >= pos) break;
    u += c.GetValue() >= 0x10000 ? 2 : 1;
  }
  return u;
}

wxTextEntry* entry_of(HWND h) { return dynamic_cast<wxTextEntry*>(window_of(h)); }

}  // namespace

void RouteControlEvents(HWND hwnd) {
  wxWindow* w = window_of(hwnd);
  // A second call finds the handle in the set and stops; binding again would deliver each message
  // twice.
  if (!w || !routed().insert(hwnd.value).second) return;
  // The handle value is captured by copy, so the cleanup does not have to ask a dying window for
  // it.
  w->Bind(wxEVT_DESTROY, [v = hwnd.value](wxWindowDestroyEvent& e) {
    routed().erase(v);
    limits().erase(v);
    ime_off().erase(v);
    e.Skip();
  });
  // Leaving out Skip is what keeps the character from the control. Keys without a character go
  // straight to the control.
  w->Bind(wxEVT_CHAR, [w](wxKeyEvent& e) {
    const wxChar c = e.GetUnicodeKey();
    if (c == WXK_NONE || !send_to_object(w, WM_CHAR, static_cast<WPARAM>(c), 1)) e.Skip();
  });
  w->Bind(wxEVT_KEY_DOWN, [w](wxKeyEvent& e) {
    // A key without a virtual key code (0) is left to the control. A consumed key down also yields
    // no wxEVT_CHAR.
    const UINT vk = VirtualKey(e.GetKeyCode());
    if (!vk || !send_to_object(w, WM_KEYDOWN, vk, 1)) e.Skip();
  });
  w->Bind(wxEVT_KEY_UP, [w](wxKeyEvent& e) {
    const UINT vk = VirtualKey(e.GetKeyCode());
    if (!vk || !send_to_object(w, WM_KEYUP, vk, 1)) e.Skip();
  });
  w->Bind(wxEVT_MOTION, [w](wxMouseEvent& e) {
    // The object's answer is ignored for motion, leaving and focus; the control needs these events
    // for its own state.
    send_to_object(w, WM_MOUSEMOVE, MouseKeyFlags(), MAKELPARAM(e.GetX() & 0xFFFF, e.GetY() & 0xFFFF));
    e.Skip();
  });
  w->Bind(wxEVT_LEAVE_WINDOW, [w](wxMouseEvent& e) {
    send_to_object(w, WM_MOUSELEAVE, 0, 0);
    e.Skip();
  });
  w->Bind(wxEVT_SET_FOCUS, [w](wxFocusEvent& e) {
    // The window passed on is the other party: here the one that lost the focus, below the one
    // that gains it.
    send_to_object(w, WM_SETFOCUS, static_cast<WPARAM>(handle_of(e.GetWindow()).value), 0);
    e.Skip();
  });
  w->Bind(wxEVT_KILL_FOCUS, [w](wxFocusEvent& e) {
    send_to_object(w, WM_KILLFOCUS, static_cast<WPARAM>(handle_of(e.GetWindow()).value), 0);
    e.Skip();
  });
  if (dynamic_cast<wxTextCtrl*>(w) || dynamic_cast<wxComboBox*>(w)) {
    // The event comes before the text is inserted, so consuming it prevents the paste.
    w->Bind(wxEVT_TEXT_PASTE, [w](wxClipboardTextEvent& e) {
      if (!send_to_object(w, WM_PASTE, 0, 0)) e.Skip();
    });
  }
  if (dynamic_cast<wxButton*>(w)) {
    // The pushed state follows the left button and the space key.
    w->Bind(wxEVT_LEFT_DOWN, [w](wxMouseEvent& e) {
      send_to_object(w, BM_SETSTATE, 1, 0);
      e.Skip();
    });
    w->Bind(wxEVT_LEFT_UP, [w](wxMouseEvent& e) {
      send_to_object(w, BM_SETSTATE, 0, 0);
      e.Skip();
    });
    // When the capture is lost no button release follows, and the object would stay pushed.
    w->Bind(wxEVT_MOUSE_CAPTURE_LOST, [w](wxMouseCaptureLostEvent&) { send_to_object(w, BM_SETSTATE, 0, 0); });
  }
}

void CEdit::GetSel(int& start, int& end) const {
  start = end = 0;
  wxTextEntry* e = entry_of(m_hWnd);
  if (!e) return;
  long from = 0, to = 0;
  e->GetSelection(&from, &to);
  const wxString text = e->GetValue();
  start = pos_to_units(text, from);
  end = pos_to_units(text, to);
}

void CEdit::SetSel(int start, int end) {
  wxTextEntry* e = entry_of(m_hWnd);
  if (!e) return;
  const wxString text = e->GetValue();
  if (start < 0) {  // -1 removes the selection
    e->SetInsertionPoint(e->GetInsertionPoint());
    return;
  }
  const long from = units_to_pos(text, start);
  // SetSel(0, -1) therefore selects the whole text.
  const long to = end < 0 ? static_cast<long>(text.length()) : units_to_pos(text, end);
  e->SetSelection(from, to);
}

void CEdit::LimitText(int max) {
  const int limit = max <= 0 ? default_limit : max;
  limits()[m_hWnd.value] = limit;
  // The toolkit takes 0 as no limit. The table keeps the limit in any case, as GetLimitText reads
  // it from there.
  if (wxTextEntry* e = entry_of(m_hWnd)) e->SetMaxLength(limit == default_limit ? 0 : static_cast<unsigned long>(limit));
}

int CEdit::GetLimitText() const {
  auto it = limits().find(m_hWnd.value);
  return it == limits().end() ? default_limit : it->second;
}

void CEdit::ReplaceSel(const std::u16string& text) {
  wxTextEntry* e = entry_of(m_hWnd);
  if (!e) return;
  wxString s;
  for (char16_t c : text) s += wxUniChar(static_cast<unsigned>(c));
  // Replaces the selection, or inserts at the caret when nothing is selected.
  e->WriteText(s);
}

// Either sign is enough: the style bit, or a toolkit control made read-only later.
bool CEdit::IsReadOnlyWindow() const {
  if (GetStyle() & ES_READONLY) return true;
  wxTextEntry* e = entry_of(m_hWnd);
  return e && !e->IsEditable();
}

void CEdit::PreSubclassWindow() { RouteControlEvents(m_hWnd); }

LRESULT CEdit::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: RouteControlEvents(m_hWnd); return 0;
    case EM_GETSEL: {
      int s = 0, e = 0;
      GetSel(s, e);
      // Start and end get 16 bits each; GetSel gives larger positions in full.
      return MAKELPARAM(static_cast<unsigned>(s), static_cast<unsigned>(e));
    }
    case EM_SETSEL: SetSel(static_cast<int>(wParam), static_cast<int>(lParam)); return 0;
    case EM_LIMITTEXT: LimitText(static_cast<int>(wParam)); return 0;
    case EM_GETLIMITTEXT: return GetLimitText();
    case EM_SCROLLCARET:
      // Just a wxTextCtrl can scroll to its caret; for other windows nothing happens.
      if (auto* t = dynamic_cast<wxTextCtrl*>(GetWxWindow())) t->ShowPosition(t->GetInsertionPoint());
      return 1;
    default: return CWnd::WindowProc(msg, wParam, lParam);
  }
}

void CButton::PreSubclassWindow() { RouteControlEvents(m_hWnd); }

LRESULT CButton::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  wxWindow* w = GetWxWindow();
  switch (msg) {
    case WM_CREATE: RouteControlEvents(m_hWnd); return 0;
    case BM_GETCHECK:
      // The third state is tested first, because GetValue knows only two.
      if (auto* c = dynamic_cast<wxCheckBox*>(w)) return c->Get3StateValue() == wxCHK_UNDETERMINED ? BST_INDETERMINATE : c->GetValue() ? 1 : 0;
      if (auto* r = dynamic_cast<wxRadioButton*>(w)) return r->GetValue() ? 1 : 0;
      return 0;
    case BM_SETCHECK:
      if (auto* c = dynamic_cast<wxCheckBox*>(w)) c->SetValue(wParam != 0);
      if (auto* r = dynamic_cast<wxRadioButton*>(w)) r->SetValue(wParam != 0);
      return 0;
    default: return CWnd::WindowProc(msg, wParam, lParam);
  }
}

// The table lists only windows switched off, so one never mentioned here counts as enabled.
void SetInputMethodEnabled(HWND hwnd, bool enabled) {
  if (enabled)
    ime_off().erase(hwnd.value);
  else
    ime_off().insert(hwnd.value);
  auto* t = dynamic_cast<wxTextCtrl*>(window_of(hwnd));
  // A multi-line control is a GTK text view, not an entry, and keeps its input method.
  if (!t || t->IsMultiLine()) return;
  // A single-line text control is a GTK entry; its "im-module" property
  // names the input method it uses.
  auto* widget = static_cast<GObject*>(static_cast<void*>(t->GetHandle()));
  // The property is looked up first, since setting one the widget lacks makes GLib print a
  // warning. A null value returns the entry to the default method; the last null ends the argument
  // list.
  if (widget && g_object_class_find_property(G_OBJECT_GET_CLASS(widget), "im-module"))
    g_object_set(widget, "im-module", enabled ? nullptr : "gtk-im-context-simple", nullptr);
}

bool IsInputMethodEnabled(HWND hwnd) { return !ime_off().count(hwnd.value); }

}  // namespace kwin
