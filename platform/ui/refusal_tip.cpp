#include "platform/ui/refusal_tip.h"

#include <dlfcn.h>
#include <wx/popupwin.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include "platform/ui/window.h"
#include "platform/ui/wx_text.h"

namespace kwin {

namespace {

constexpr int shown_ms = 5000;

// The tip's window names itself with its text, as a window of the screen
// (screen readers and tests find it by it); the toolkit's call is found in
// the running process.
void set_window_title(wxWindow* w, const std::u16string& text) {
  using fn = void (*)(void*, const char*);
  static const fn call = reinterpret_cast<fn>(dlsym(RTLD_DEFAULT, "gtk_window_set_title"));
  if (call && w->GetHandle()) call(static_cast<void*>(w->GetHandle()), to_wx(text).utf8_str().data());
}

bool editing_key(int code) {
  switch (code) {
    case WXK_BACK: case WXK_DELETE: case WXK_LEFT: case WXK_RIGHT: case WXK_UP: case WXK_DOWN: case WXK_HOME:
    case WXK_END: case WXK_NUMPAD_LEFT: case WXK_NUMPAD_RIGHT: case WXK_NUMPAD_UP: case WXK_NUMPAD_DOWN:
    case WXK_NUMPAD_HOME: case WXK_NUMPAD_END: case WXK_NUMPAD_DELETE:
      return true;
    default: return false;
  }
}

class refusal_tip : public wxPopupWindow {
 public:
  explicit refusal_tip(wxWindow* owner) : wxPopupWindow(owner, wxBORDER_SIMPLE), m_timer(this) {
    SetBackgroundColour(wxColour(255, 255, 225));
    m_text = new wxStaticText(this, wxID_ANY, wxString(), wxPoint(6, 4));
    m_text->SetForegroundColour(*wxBLACK);
    Bind(wxEVT_TIMER, [](wxTimerEvent&) { HideRefusalTip(); });
  }

  void show(wxWindow* field, const std::u16string& text) {
    if (m_field != field) {
      unwatch();
      m_field = field;
      field->Bind(wxEVT_KEY_DOWN, &refusal_tip::on_key, this);
      field->Bind(wxEVT_LEFT_DOWN, &refusal_tip::on_mouse, this);
      field->Bind(wxEVT_KILL_FOCUS, &refusal_tip::on_focus, this);
      field->Bind(wxEVT_DESTROY, &refusal_tip::on_destroy, this);
    }
    m_shown = text;
    m_text->SetFont(field->GetFont());
    m_text->SetLabel(to_wx(text));
    const wxSize s = m_text->GetBestSize();
    const wxRect r = field->GetScreenRect();
    SetSize(r.x, r.y + r.height + 2, s.x + 12, s.y + 8);
    Show();
    Raise();
    set_window_title(this, text);
    m_timer.StartOnce(shown_ms);
  }

  void hide() {
    m_timer.Stop();
    unwatch();
    m_shown.clear();
    if (IsShown()) Hide();
  }

  wxWindow* field() const { return m_field; }
  const std::u16string& text() const { return m_shown; }

 private:
  void unwatch() {
    if (!m_field) return;
    m_field->Unbind(wxEVT_KEY_DOWN, &refusal_tip::on_key, this);
    m_field->Unbind(wxEVT_LEFT_DOWN, &refusal_tip::on_mouse, this);
    m_field->Unbind(wxEVT_KILL_FOCUS, &refusal_tip::on_focus, this);
    m_field->Unbind(wxEVT_DESTROY, &refusal_tip::on_destroy, this);
    m_field = nullptr;
  }
  void on_key(wxKeyEvent& e) {
    if (editing_key(e.GetKeyCode())) HideRefusalTip();
    e.Skip();
  }
  void on_mouse(wxMouseEvent& e) {
    HideRefusalTip();
    e.Skip();
  }
  void on_focus(wxFocusEvent& e) {
    HideRefusalTip();
    e.Skip();
  }
  void on_destroy(wxWindowDestroyEvent& e) {
    if (e.GetWindow() == m_field) HideRefusalTip();
    e.Skip();
  }

  wxStaticText* m_text;
  wxTimer m_timer;
  wxWindow* m_field = nullptr;
  std::u16string m_shown;
};

// One tip in the process, owned by the top-level window of the field it
// last spoke for.
wxWeakRef<refusal_tip>& tip() {
  static wxWeakRef<refusal_tip> t;
  return t;
}

}  // namespace

void ShowRefusalTip(HWND field, const std::u16string& text) {
  wxWindow* w = window_of(field);
  if (!w || text.empty()) return;
  wxWindow* top = wxGetTopLevelParent(w);
  if (tip() && tip()->GetParent() != top) {
    tip()->hide();
    tip()->Destroy();
  }
  if (!tip()) tip() = new refusal_tip(top ? top : w);
  tip()->show(w, text);
}

void HideRefusalTip() {
  if (tip()) tip()->hide();
}

bool RefusalTipShown(HWND field) {
  if (!tip() || !tip()->field() || !tip()->IsShown()) return false;
  return !field || window_of(field) == tip()->field();
}

std::u16string RefusalTipText() { return RefusalTipShown() ? tip()->text() : std::u16string(); }

}  // namespace kwin
