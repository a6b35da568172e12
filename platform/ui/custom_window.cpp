/*
 * Turns toolkit events into Windows-style messages for a wxWindow. The handlers pack an event into
 * wParam and lParam and pass it to send, which reaches the CWnd attached to the handle, or
 * DefWindowProc when there is none. For keys, characters and the wheel, a zero answer hands the
 * event back to the toolkit. During a paint the cairo context and the DC sit in members, where
 * paint_context and paint_dc find them by handle.
 */
#include "platform/ui/custom_window.h"

#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/radiobut.h>

#include "platform/ui/parent_frame.h"
#include "platform/ui/window_ops.h"
#include "platform/ui/window_pos.h"

namespace kwin {

namespace {


UINT key_flags(const wxMouseEvent& e) {
  UINT f = 0;
  if (e.LeftIsDown()) f |= MK_LBUTTON;
  if (e.RightIsDown()) f |= MK_RBUTTON;
  if (e.ShiftDown()) f |= MK_SHIFT;
  if (e.ControlDown()) f |= MK_CONTROL;
  return f;
}

}  // namespace

// Negative extents are raised to 0, since -1 would mean the default size to wxWidgets.
// wxWANTS_CHARS brings Tab and Enter to the key handlers instead of dialog navigation.
custom_window::custom_window(const WNDCLASSW& wc, wxWindow* parent, int id, const RECT& r)
    : wxWindow(parent, id, wxPoint(r.left, r.top), wxSize(std::max(r.width(), 0), std::max(r.height(), 0)),
               wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE),
      m_class(wc) {
  // The object paints the whole client area; nothing is erased first.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &custom_window::on_paint, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    const wxSize s = GetClientSize();
    send(WM_SIZE, 0, point_param(s.x, s.y));
    // Skipped so that the toolkit's own size handling, such as sizer layout, still runs.
    e.Skip();
  });
  for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP,
                    wxEVT_RIGHT_DCLICK, wxEVT_MOTION, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL})
    Bind(type, &custom_window::on_mouse, this);
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) { on_key(e, WM_KEYDOWN); });
  Bind(wxEVT_KEY_UP, [this](wxKeyEvent& e) { on_key(e, WM_KEYUP); });
  Bind(wxEVT_CHAR, &custom_window::on_char, this);
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
    // GetWindow is the other side of the change: the window losing the focus here, the one gaining
    // it in the kill-focus handler.
    send(WM_SETFOCUS, static_cast<WPARAM>(handle_of(e.GetWindow()).value), 0);
    e.Skip();
  });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    send(WM_KILLFOCUS, static_cast<WPARAM>(handle_of(e.GetWindow()).value), 0);
    e.Skip();
  });
  Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& e) {
    send(WM_ENTERMENULOOP, 0, 0);
    e.Skip();
  });
  Bind(wxEVT_MENU_CLOSE, [this](wxMenuEvent& e) {
    send(WM_EXITMENULOOP, 0, 0);
    e.Skip();
  });
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    // Released only while this window is still the capture window, so that a capture taken by
    // another one stays.
    if (kwin::GetCapture() == handle_of(this)) kwin::ReleaseCapture();
  });
  Bind(wxEVT_SET_CURSOR, [this](wxSetCursorEvent& e) {
    const HWND h = handle_of(this);
    // A non-zero answer means the cursor is already set, so the current one is put into the event;
    // otherwise the class cursor is used.
    if (send(WM_SETCURSOR, static_cast<WPARAM>(h.value), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE))) {
      e.SetCursor(GetCursor());
      return;
    }
    // Asked first because ToolkitCursor reads any non-null handle as the address of a
    // cursor_record.
    const wxCursor* c = SystemToolkitCursor(m_class.hCursor);
    if (!c) c = ToolkitCursor(m_class.hCursor);
    if (c) e.SetCursor(*c);
  });
}

custom_window::~custom_window() {
  if (HasCapture()) ReleaseMouse();
}

bool custom_window::AcceptsFocus() const { return IsShown() && IsEnabled(); }

// The object is looked up for each message, so attaching or detaching one takes effect with the
// next. When there is one, its answer alone is returned.
LRESULT custom_window::send(UINT msg, WPARAM w, LPARAM l) {
  const HWND h = handle_of(this);
  if (CWnd* object = object_of(h)) return object->WindowProc(msg, w, l);
  return DefWindowProc(h, msg, w, l);
}

void custom_window::on_paint(wxPaintEvent&) {
  wxPaintDC dc(this);
  // Both pointers belong to dc and are valid only while it lives, hence the reset before
  // returning.
  m_paintContext = static_cast<cairo_t*>(dc.GetImpl()->GetCairoContext());
  m_paintDC = &dc;
  const HWND h = handle_of(this);
  if (object_of(h)) {
    send(WM_PAINT, 0, 0);
    // Drawn after the object has painted, so that the frames are not covered by its background.
    PaintChildFrames(this, dc);
  } else if (m_class.hbrBackground) {
    dc.SetBackground(wxBrush(wxColour(GetRValue(m_class.background), GetGValue(m_class.background),
                                      GetBValue(m_class.background))));
    dc.Clear();
  }
  m_paintContext = nullptr;
  m_paintDC = nullptr;
}

// A press must carry its own button in the flags and a release must not, whatever state the
// toolkit reports. A left release with Shift held that still shows the button down has flags 5 and
// is sent with 4.
void custom_window::on_mouse(wxMouseEvent& e) {
  const wxEventType t = e.GetEventType();
  const LPARAM at = point_param(e.GetX(), e.GetY());
  const WPARAM flags = key_flags(e);
  if (t == wxEVT_LEFT_DOWN) {
    send(WM_LBUTTONDOWN, flags | MK_LBUTTON, at);
  } else if (t == wxEVT_LEFT_UP) {
    send(WM_LBUTTONUP, flags & ~MK_LBUTTON, at);
  } else if (t == wxEVT_LEFT_DCLICK) {
    // Without CS_DBLCLKS the second press arrives as a plain one, so fast clicking loses no
    // clicks.
    send((m_class.style & CS_DBLCLKS) ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, flags | MK_LBUTTON, at);
  } else if (t == wxEVT_RIGHT_DOWN) {
    send(WM_RBUTTONDOWN, flags | MK_RBUTTON, at);
  } else if (t == wxEVT_RIGHT_UP) {
    send(WM_RBUTTONUP, flags & ~MK_RBUTTON, at);
  } else if (t == wxEVT_RIGHT_DCLICK) {
    send((m_class.style & CS_DBLCLKS) ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN, flags | MK_RBUTTON, at);
  } else if (t == wxEVT_MOTION) {
    send(WM_MOUSEMOVE, flags, at);
  } else if (t == wxEVT_LEAVE_WINDOW) {
    if (m_trackLeave) {
      // One request gives one WM_MOUSELEAVE. The flag is cleared before sending, so a new request
      // made while the message is handled is kept.
      m_trackLeave = false;
      send(WM_MOUSELEAVE, 0, 0);
    }
    e.Skip();
  } else if (t == wxEVT_MOUSEWHEEL) {
    // Scaled to 120 units a notch, with max guarding against division by zero. Rotation -10 with
    // delta 10 gives -120, which goes into the high word as 0xFF88.
    const int delta = e.GetWheelRotation() * 120 / std::max(e.GetWheelDelta(), 1);
    // The wheel message carries screen coordinates, unlike the other mouse messages here, which
    // use client ones.
    const wxPoint s = ClientToScreen(e.GetPosition());
    if (!send(WM_MOUSEWHEEL, MAKEWPARAM(flags, static_cast<unsigned>(delta) & 0xFFFF), point_param(s.x, s.y)))
      e.Skip();
  }
}

void custom_window::on_key(wxKeyEvent& e, UINT msg) {
  const UINT vk = VirtualKey(e.GetKeyCode());
  // Keys with Alt held, and F10, are the menu's: they come as system keys,
  // with the context bit set while Alt is held. A window that answers 0
  // leaves them to the toolkit, which opens the menu.
  constexpr UINT sys_key_up = 0x0105, vk_f10 = 0x79;
  constexpr LPARAM alt_held = LPARAM(1) << 29;
  // The low bits hold a repeat count of 1. Alt+Left thus sends 0x20000001, while F10 alone sends
  // 1.
  LPARAM data = 1;
  if (e.AltDown() || vk == vk_f10) {
    msg = msg == WM_KEYDOWN ? WM_SYSKEYDOWN : sys_key_up;
    if (e.AltDown()) data |= alt_held;
  }
  // A key without a virtual code is never sent. wxWidgets makes a character event only from a
  // skipped key-down, so an object that wants WM_CHAR for a key must answer 0 to its WM_KEYDOWN.
  if (!vk || !send(msg, vk, data)) e.Skip();
}

void custom_window::on_char(wxKeyEvent& e) {
  const wxChar c = e.GetUnicodeKey();
  if (c == WXK_NONE || !send(WM_CHAR, static_cast<WPARAM>(c), 1)) e.Skip();
}

// Null outside the window's own on_paint, and for windows of another kind.
cairo_t* paint_context(HWND hwnd) {
  auto* w = dynamic_cast<custom_window*>(window_of(hwnd));
  return w ? w->paint_context() : nullptr;
}

wxDC* paint_dc(HWND hwnd) {
  auto* w = dynamic_cast<custom_window*>(window_of(hwnd));
  return w ? w->paint_dc() : nullptr;
}

bool TrackMouseLeave(HWND hwnd) {
  auto* w = dynamic_cast<custom_window*>(window_of(hwnd));
  if (!w) return false;
  w->track_leave();
  return true;
}

// Letters give their capital's code, so 'a' (97) becomes 65. The function keys are consecutive in
// both sets: F5 is 0x70 + 4 = 0x74. The result 0 means no match, and on_key then leaves the key to
// the toolkit.
UINT VirtualKey(int code) {
  if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) return static_cast<UINT>(code);
  if (code >= 'a' && code <= 'z') return static_cast<UINT>(code - 32);
  switch (code) {
    case WXK_BACK: return VK_BACK;
    case WXK_TAB: return VK_TAB;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: return VK_RETURN;
    case WXK_ESCAPE: return VK_ESCAPE;
    case WXK_SPACE: return VK_SPACE;
    case WXK_SHIFT: return VK_SHIFT;
    case WXK_CONTROL: return VK_CONTROL;
    case WXK_END: return VK_END;
    case WXK_HOME: return VK_HOME;
    case WXK_LEFT: return VK_LEFT;
    case WXK_UP: return VK_UP;
    case WXK_RIGHT: return VK_RIGHT;
    case WXK_DOWN: return VK_DOWN;
    case WXK_DELETE: return VK_DELETE;
    case WXK_PAGEUP: return 0x21;
    case WXK_PAGEDOWN: return 0x22;
    case WXK_INSERT: return 0x2D;
    default:
      if (code >= WXK_F1 && code <= WXK_F24) return static_cast<UINT>(0x70 + (code - WXK_F1));
      return 0;
  }
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Windows with behaviour of their own (the date-time picker) do it here.
  if (auto* own = dynamic_cast<own_procedure*>(window_of(hwnd))) return own->default_procedure(msg, wp, lp);
  switch (msg) {
    case WM_SETCURSOR: {
      auto* w = dynamic_cast<custom_window*>(window_of(hwnd));
      if (!w) return 0;
      const HCURSOR c = w->window_class().hCursor;
      const wxCursor* tc = SystemToolkitCursor(c);
      if (!tc) tc = ToolkitCursor(c);
      // The cursor is set on the window before answering 1, because the set-cursor handler reads
      // it back with GetCursor.
      if (tc) w->SetCursor(*tc);
      return tc ? 1 : 0;
    }
    case WM_MOUSEACTIVATE: return MA_ACTIVATE;
    // The toolkit's check boxes and radio buttons keep their own check.
    case BM_GETCHECK:
      if (auto* c = dynamic_cast<wxCheckBox*>(window_of(hwnd))) return c->GetValue() ? 1 : 0;
      if (auto* r = dynamic_cast<wxRadioButton*>(window_of(hwnd))) return r->GetValue() ? 1 : 0;
      return 0;
    case BM_SETCHECK:
      // SetValue raises no toolkit event, so a check set by message does not look like a click by
      // the user.
      if (auto* c = dynamic_cast<wxCheckBox*>(window_of(hwnd))) c->SetValue(wp != 0);
      if (auto* r = dynamic_cast<wxRadioButton*>(window_of(hwnd))) r->SetValue(wp != 0);
      return 0;
    case WM_ERASEBKGND: return 1;
    default: return 0;
  }
}

}  // namespace kwin
