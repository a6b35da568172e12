/*
 * Keeps the table of registered window classes, makes windows from it, and maps mouse capture,
 * repainting, cursors and pointer queries onto the toolkit. Classes are keyed by module instance
 * and name; module_state_scope switches the current instance, whose classes are preferred in
 * lookups. CWnd::CreateEx lets the object adjust the parameters, makes a window of a registered
 * class or a predefined control, binds the object and sends WM_CREATE, whose answer of -1 undoes
 * the creation. The capture functions share one handle, g_capture.
 */
#include "platform/ui/window_class.h"

#include <wx/app.h>
#include <wx/cursor.h>
#include <wx/dcclient.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <map>
#include <memory>
#include <utility>

#include "platform/ui/custom_window.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdi_objects.h"
#include "platform/ui/window_ops.h"
#include "platform/ui/window_pos.h"

namespace kwin {

void AdoptPopupContent(wxWindow* host, wxWindow* content);

namespace {

const char g_program_instance = 0;
const void*& current_instance() {
  static const void* instance = &g_program_instance;
  return instance;
}

std::map<std::pair<const void*, std::u16string>, WNDCLASSW>& classes() {
  static auto* c = new std::map<std::pair<const void*, std::u16string>, WNDCLASSW>;
  return *c;
}

// Lowers ASCII letters only, so "Edit" and "EDIT" share a key while accented letters must match
// exactly. Registration, lookup and removal must all fold alike.
std::u16string folded(const std::u16string& s) {
  std::u16string out = s;
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return out;
}

const WNDCLASSW* find_class(const std::u16string& name) {
  const std::u16string key = folded(name);
  // The current instance's class first, then any instance's.
  auto it = classes().find({current_instance(), key});
  if (it != classes().end()) return &it->second;
  // If several other instances have the name, the first in key order wins.
  for (const auto& [k, wc] : classes())
    if (k.second == key) return &wc;
  return nullptr;
}

struct system_cursor {
  unsigned id;
  wxStockCursor stock;
};
const system_cursor system_cursors[] = {
    {IDC_ARROW, wxCURSOR_ARROW},       {IDC_IBEAM, wxCURSOR_IBEAM},     {IDC_WAIT, wxCURSOR_WAIT},
    {IDC_CROSS, wxCURSOR_CROSS},       {IDC_UPARROW, wxCURSOR_ARROW},   {IDC_SIZENWSE, wxCURSOR_SIZENWSE},
    {IDC_SIZENESW, wxCURSOR_SIZENESW}, {IDC_SIZEWE, wxCURSOR_SIZEWE},   {IDC_SIZENS, wxCURSOR_SIZENS},
    {IDC_SIZEALL, wxCURSOR_SIZING},    {IDC_NO, wxCURSOR_NO_ENTRY},     {IDC_HAND, wxCURSOR_HAND},
};

HWND g_capture;

}  // namespace

HCURSOR LoadSystemCursor(unsigned id) {
  for (const system_cursor& c : system_cursors)
    if (c.id == id) return &c;
  return nullptr;
}

// The toolkit's cursor of a system cursor handle; null for other handles.
const wxCursor* SystemToolkitCursor(HCURSOR cursor) {
  for (const system_cursor& c : system_cursors)
    if (cursor == &c) {
      // Each toolkit cursor is made once, on first request. Map entries do not move, so returned
      // pointers stay good while others are added.
      static std::map<unsigned, wxCursor> made;
      auto it = made.find(c.id);
      if (it == made.end()) it = made.emplace(c.id, wxCursor(c.stock)).first;
      return &it->second;
    }
  return nullptr;
}

const void* AfxGetInstanceHandle() { return current_instance(); }

// Scopes must end in the reverse order of their start, since each restores the instance it found.
module_state_scope::module_state_scope(const void* instance) : m_previous(current_instance()) {
  current_instance() = instance;
}
module_state_scope::~module_state_scope() { current_instance() = m_previous; }

// Asks for exactly this instance, without the fallback of find_class, and leaves out untouched on
// failure.
bool GetClassInfo(const void* instance, const std::u16string& name, WNDCLASSW& out) {
  auto it = classes().find({instance, folded(name)});
  if (it == classes().end()) return false;
  out = it->second;
  return true;
}

bool AfxRegisterClass(const WNDCLASSW& wc) {
  if (wc.lpszClassName.empty()) return false;
  // emplace does not overwrite: a second registration of the same instance and name returns false
  // and the first stays.
  return classes().emplace(std::make_pair(wc.hInstance, folded(wc.lpszClassName)), wc).second;
}

bool UnregisterClass(const std::u16string& name, const void* instance) {
  return classes().erase({instance, folded(name)}) > 0;
}

bool IsRegisteredClass(const std::u16string& name) { return find_class(name) != nullptr; }

wxWindow* CreateCustomWindow(const std::u16string& className, wxWindow* parent, int id, const RECT& rect,
                             DWORD style) {
  const WNDCLASSW* wc = find_class(className);
  if (!wc || !parent) return nullptr;
  auto* w = new custom_window(*wc, parent, id, rect);
  if (!(style & WS_VISIBLE)) w->Hide();
  return w;
}

HWND CreateCustomWindow(CWnd* object, const std::u16string& className, DWORD style, DWORD exStyle, const RECT& rect,
                        HWND parent, int id) {
  const WNDCLASSW* wc = find_class(className);
  wxWindow* p = window_of(parent);
  if (!wc || !p) return {};
  // A popup lives in a toolkit popup of its own, placed on the screen.
  wxWindow* host = (style & WS_POPUP) ? CreatePopupHost(p, rect) : nullptr;
  // The host takes the place on the screen, so its content starts at the origin: a rect of {100,
  // 50, 300, 130} becomes {0, 0, 200, 80}.
  auto* w = host ? new custom_window(*wc, host, id, RECT{0, 0, rect.width(), rect.height()})
                 : new custom_window(*wc, p, id, rect);
  if (host) {
    AdoptPopupContent(host, w);
    if (style & WS_VISIBLE) host->Show();
  }
  if (!(style & WS_VISIBLE)) w->Hide();
  if (style & WS_DISABLED) w->Disable();
  const HWND h = handle_of(w);
  SetWindowStyleBits(h, style & ~(WS_VISIBLE | WS_DISABLED), exStyle);
  // Bound before WM_CREATE is sent, or the object's WindowProc would miss it.
  if (object) object->Attach(w);
  if (SendMessage(h, WM_CREATE, 0, 0) == -1) {
    if (object) object->Detach();
    w->Destroy();
    return {};
  }
  return h;
}

bool CWnd::CreateEx(DWORD exStyle, const std::u16string& className, const std::u16string& name, DWORD style,
                    const RECT& rect, HWND parent, int id) {
  CREATESTRUCT cs;
  cs.dwExStyle = exStyle;
  cs.lpszClass = className;
  cs.lpszName = name;
  cs.style = style;
  cs.rect = rect;
  cs.hwndParent = parent;
  cs.id = id;
  // From here on only cs counts, as the override may have changed it.
  if (!PreCreateWindow(cs)) return false;
  // Registered classes come first, so one may stand in for a predefined class of the same name.
  // Its window gets its text only after WM_CREATE has been answered.
  if (find_class(cs.lpszClass)) {
    const HWND h = CreateCustomWindow(this, cs.lpszClass, cs.style, cs.dwExStyle, cs.rect, cs.hwndParent, cs.id);
    if (h && !cs.lpszName.empty()) SetWindowText(cs.lpszName);
    return static_cast<bool>(h);
  }
  // A predefined control class, made as a dialog makes its items.
  wxWindow* p = window_of(cs.hwndParent);
  if (!p) return false;
  dialog_item item;
  item.style = cs.style;
  item.ex_style = cs.dwExStyle;
  item.id = static_cast<std::uint32_t>(cs.id);
  item.window_class.is_ordinal = false;
  item.window_class.text = cs.lpszClass;
  item.title.is_ordinal = false;
  item.title.text = cs.lpszName;
  wxWindow* w = CreateControlWindow(p, item, cs.rect);
  if (!w) return false;
  w->SetSize(cs.rect.left, cs.rect.top, cs.rect.width(), cs.rect.height());
  if (!(cs.style & WS_VISIBLE)) w->Hide();
  if (cs.style & WS_DISABLED) w->Disable();
  const HWND h = handle_of(w);
  SetWindowStyleBits(h, cs.style & ~(WS_VISIBLE | WS_DISABLED), cs.dwExStyle);
  Attach(w);
  if (SendMessage(WM_CREATE, 0, 0) == -1) {
    Detach();
    w->Destroy();
    return false;
  }
  return true;
}

std::u16string GetClassName(HWND hwnd) {
  auto* w = dynamic_cast<custom_window*>(window_of(hwnd));
  return w ? w->window_class().lpszClassName : std::u16string();
}

HWND SetCapture(HWND hwnd) {
  const HWND previous = g_capture;
  wxWindow* w = window_of(hwnd);
  if (!w || in_closed_window(w)) return previous;
  if (previous == hwnd && w->HasCapture()) return previous;
  // The old holder is released and told before the new window captures. The toolkit stacks
  // captures and would otherwise hand the mouse back to the old one later.
  ReleaseCapture();
  w->CaptureMouse();
  g_capture = hwnd;
  return previous;
}

bool ReleaseCapture() {
  const HWND h = g_capture;
  // Cleared before the release and the message, so a handler that calls GetCapture sees no holder
  // and a nested ReleaseCapture finds nothing to do.
  g_capture = HWND{};
  wxWindow* w = window_of(h);
  if (w && w->HasCapture()) w->ReleaseMouse();
  if (w) SendMessage(h, WM_CAPTURECHANGED, 0, 0);
  return true;
}

HWND GetCapture() {
  wxWindow* w = window_of(g_capture);
  // The toolkit can end a capture without ReleaseCapture; the outdated handle is dropped here.
  if (!w || !w->HasCapture()) g_capture = HWND{};
  return g_capture;
}

// The erase flag is ignored, and a null rect repaints the whole window.
void InvalidateRect(HWND hwnd, const RECT* rect, bool) {
  wxWindow* w = window_of(hwnd);
  if (!w) return;
  if (rect)
    w->RefreshRect(wxRect(rect->left, rect->top, rect->width(), rect->height()), false);
  else
    w->Refresh(false);
}

void UpdateWindow(HWND hwnd) {
  if (wxWindow* w = window_of(hwnd)) w->Update();
}

HWND WindowFromPoint(POINT screen) {
  wxWindow* w = wxFindWindowAtPoint(wxPoint(screen.x, screen.y));
  return w ? handle_of(w) : HWND{};
}

void QueueLeftButtonDown(POINT screen) {
  if (!wxTheApp) return;
  // The window is looked up when the queue runs, not when the call is made, so the press goes to
  // whatever lies under the point by then.
  wxTheApp->CallAfter([screen] {
    wxWindow* w = window_of(WindowFromPoint(screen));
    if (!w || !w->IsEnabled()) return;
    const wxMouseState state = wxGetMouseState();
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    const wxPoint at = w->ScreenToClient(wxPoint(screen.x, screen.y));
    press.m_x = at.x;
    press.m_y = at.y;
    // The left button is reported down whatever its real state, while the other buttons and the
    // modifier keys follow the current state.
    press.m_leftDown = true;
    press.m_rightDown = state.RightIsDown();
    press.m_middleDown = state.MiddleIsDown();
    press.SetShiftDown(state.ShiftDown());
    press.SetControlDown(state.ControlDown());
    press.SetAltDown(state.AltDown());
    press.SetId(w->GetId());
    press.SetEventObject(w);
    w->GetEventHandler()->SafelyProcessEvent(press);
  });
}

POINT GetCursorPos() {
  const wxPoint p = wxGetMousePosition();
  return {p.x, p.y};
}

// The left button held with Shift gives 0x1 | 0x4 = 0x5; the middle button is not reported.
UINT MouseKeyFlags() {
  const wxMouseState s = wxGetMouseState();
  UINT flags = 0;
  if (s.LeftIsDown()) flags |= MK_LBUTTON;
  if (s.RightIsDown()) flags |= MK_RBUTTON;
  if (s.ShiftDown()) flags |= MK_SHIFT;
  if (s.ControlDown()) flags |= MK_CONTROL;
  return flags;
}

}  // namespace kwin
