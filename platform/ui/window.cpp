/*
 * Maps toolkit windows to numeric handles and back, and delivers messages to the CWnd object bound
 * to a handle. Two tables hold the state and must change together: one finds the record by handle,
 * the other the handle by window. handle_of fills both on first use, and the window's destroy
 * event clears both, after which lookups by the old handle find nothing. A CWnd keeps only the
 * handle and looks its window up at each use.
 */
#include "platform/ui/window.h"

#include <wx/textentry.h>
#include <wx/window.h>

#include <unordered_map>

#include "platform/ui/window_class.h"

namespace kwin {

namespace {

struct window_record {
  wxWindow* window = nullptr;
  CWnd* object = nullptr;
  DWORD style = 0;
  DWORD ex_style = 0;
};

// UI thread only, as the toolkit is.
struct registry {
  std::uint32_t next = 1;
  std::unordered_map<std::uint32_t, window_record> by_handle;
  std::unordered_map<wxWindow*, std::uint32_t> by_window;
};

registry& reg() {
  static registry* r = new registry;  // windows may die during static teardown
  return *r;
}

// The pointer stays good while other windows are added, since the map's entries do not move, but
// not after forget. Handle 0 finds nothing because numbering starts at 1.
window_record* record(HWND hwnd) {
  auto it = reg().by_handle.find(hwnd.value);
  return it == reg().by_handle.end() ? nullptr : &it->second;
}

void forget(wxWindow* window) {
  registry& r = reg();
  auto it = r.by_window.find(window);
  if (it == r.by_window.end()) return;
  r.by_handle.erase(it->second);
  r.by_window.erase(it);
}

}  // namespace

HWND handle_of(wxWindow* window) {
  if (!window) return {};
  registry& r = reg();
  auto it = r.by_window.find(window);
  if (it != r.by_window.end()) return HWND{it->second};
  // A window in its destruction has had its destroy event: a handle made now
  // would never be forgotten, and a window made later at the same address
  // would be taken for the dead one (a lookup by id finding nothing).
  if (window->IsBeingDeleted()) return {};
  const std::uint32_t h = r.next++;
  r.by_window.emplace(window, h);
  r.by_handle.emplace(h, window_record{window, nullptr, 0, 0});
  window->Bind(wxEVT_DESTROY, [window](wxWindowDestroyEvent& e) {
    // Destroy events travel up from child windows to their parents, so only the window's own event
    // may drop the entry.
    if (e.GetEventObject() == window) forget(window);
    e.Skip();
  });
  return HWND{h};
}

wxWindow* window_of(HWND hwnd) {
  const window_record* r = record(hwnd);
  return r ? r->window : nullptr;
}

// The record keeps its object and style bits; only the window behind them changes. A replacement
// that already has a handle is refused, as it would answer to two.
bool ReplaceWindow(HWND hwnd, wxWindow* replacement) {
  registry& r = reg();
  window_record* rec = record(hwnd);
  if (!rec || !replacement || r.by_window.count(replacement)) return false;
  r.by_window.erase(rec->window);
  rec->window = replacement;
  r.by_window.emplace(replacement, hwnd.value);
  replacement->Bind(wxEVT_DESTROY, [replacement](wxWindowDestroyEvent& e) {
    if (e.GetEventObject() == replacement) forget(replacement);
    e.Skip();
  });
  return true;
}

CWnd* object_of(HWND hwnd) {
  const window_record* r = record(hwnd);
  return r ? r->object : nullptr;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CWnd* object = object_of(hwnd);
  return object ? object->WindowProc(msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
}

// True means only that the call was queued. Whatever wParam or lParam point to must live until it
// runs.
bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  wxWindow* window = window_of(hwnd);
  if (!window) return false;
  // Queued on the window's handler: calls run in the order they were posted,
  // and a call whose window died meanwhile finds no object.
  window->CallAfter([hwnd, msg, wParam, lParam] { kwin::SendMessage(hwnd, msg, wParam, lParam); });
  return true;
}

int GetDlgCtrlID(HWND hwnd) {
  wxWindow* w = window_of(hwnd);
  return w ? w->GetId() : 0;
}

// Visibility and enabling are read from the toolkit at each call and overrule the stored bits: a
// stored WS_CHILD (0x40000000) of a shown, enabled window gives 0x50000000.
DWORD GetWindowStyle(HWND hwnd) {
  const window_record* r = record(hwnd);
  if (!r) return 0;
  DWORD style = r->style;
  style = r->window->IsShown() ? style | WS_VISIBLE : style & ~WS_VISIBLE;
  style = r->window->IsThisEnabled() ? style & ~WS_DISABLED : style | WS_DISABLED;
  return style;
}

DWORD GetWindowExStyle(HWND hwnd) {
  const window_record* r = record(hwnd);
  return r ? r->ex_style : 0;
}

void SetWindowStyleBits(HWND hwnd, DWORD style, DWORD exStyle) {
  if (window_record* r = record(hwnd)) {
    r->style = style;
    r->ex_style = exStyle;
  }
}

HWND GetFocus() {
  wxWindow* w = wxWindow::FindFocus();
  if (!w) return {};
  // The focus may sit in an inner part of a composite control.
  for (wxWindow* p = w; p; p = p->GetParent())
    if (reg().by_window.count(p)) return HWND{reg().by_window[p]};
  // No ancestor has a handle yet, so the focused window itself gets one.
  return handle_of(w);
}

std::u16string GetWindowText(HWND hwnd) {
  wxWindow* w = window_of(hwnd);
  if (!w) return {};
  // Edits and combo boxes hold their text as a value, other windows as a label.
  const auto* entry = dynamic_cast<const wxTextEntry*>(w);
  const wxString label = entry ? entry->GetValue() : w->GetLabel();
  std::u16string out;
  for (wxUniChar c : label) {
    const unsigned cp = c.GetValue();
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 after the subtraction, which gives the pair 0xD83D, 0xDE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

void SetWindowText(HWND hwnd, const std::u16string& text) {
  if (wxWindow* w = window_of(hwnd)) {
    wxString s;
    for (std::size_t i = 0; i < text.size(); ++i) {
      unsigned cp = text[i];
      // Only a high unit followed by a low one is joined; a lone half goes through as it is. The
      // length check keeps the look-ahead inside the text.
      if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
        cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
      s += wxUniChar(cp);
    }
    // ChangeValue sets the text without raising a text-changed event, as SetValue would.
    if (auto* entry = dynamic_cast<wxTextEntry*>(w))
      entry->ChangeValue(s);
    else
      w->SetLabel(s);
  }
}

CWnd::~CWnd() { Detach(); }

void CWnd::Attach(wxWindow* window) {
  Detach();
  m_hWnd = handle_of(window);
  if (window_record* r = record(m_hWnd)) r->object = this;
}

// Clears the record only if it still names this object: another may have been attached to the same
// window since.
void CWnd::Detach() {
  if (window_record* r = record(m_hWnd))
    if (r->object == this) r->object = nullptr;
  m_hWnd = HWND{};
}

LRESULT CWnd::WindowProc(UINT, WPARAM, LPARAM) { return 0; }

bool CWnd::SubclassWindow(HWND hwnd) {
  wxWindow* w = window_of(hwnd);
  if (!w) return false;
  Attach(w);
  // Called after Attach, so the override can already use the handle.
  PreSubclassWindow();
  return true;
}

RECT CWnd::GetClientRect() const {
  wxWindow* w = GetWxWindow();
  if (!w) return {};
  const wxSize s = w->GetClientSize();
  return {0, 0, s.x, s.y};
}

RECT CWnd::GetWindowRect() const {
  wxWindow* w = GetWxWindow();
  if (!w) return {};
  const wxRect r = w->GetScreenRect();
  return {r.x, r.y, r.x + r.width, r.y + r.height};
}

bool CWnd::IsWindowVisible() const {
  wxWindow* w = GetWxWindow();
  return w && w->IsShown();
}

bool CWnd::IsWindowEnabled() const {
  wxWindow* w = GetWxWindow();
  return w && w->IsThisEnabled();
}

void CWnd::EnableWindow(bool enable) {
  if (wxWindow* w = GetWxWindow()) w->Enable(enable);
}

std::u16string CWnd::GetWindowText() const { return kwin::GetWindowText(m_hWnd); }
void CWnd::SetWindowText(const std::u16string& text) { kwin::SetWindowText(m_hWnd, text); }

// Looks at direct children only and takes the first with the id.
HWND CWnd::GetDlgItem(int id) const {
  wxWindow* w = GetWxWindow();
  if (!w) return {};
  for (wxWindow* child : w->GetChildren())
    if (child->GetId() == id) return handle_of(child);
  return {};
}

}  // namespace kwin
