/*
 * Keeps track of which dockable pane is active and gives panes their common life cycle. Create
 * puts the pane in the frame supplied by the application services and registers it, and either the
 * window's end or the destructor takes the registration back. The active pane is refreshed from
 * each pane's command update and forgotten when the pane is destroyed.
 */
#include "ui/controls/kelo_pane.h"

#include "platform/ui/canvas.h"
#include "platform/ui/window_class.h"
#include "ui/base/app_services.h"

namespace Kelo {

namespace {
// UI thread only.
kwin::CDockablePane* g_active_pane = nullptr;

// Where wchar_t has 32 bits, a character above 0xFFFF becomes a surrogate pair: 0x1F600 gives
// 0xD83D and 0xDE00. Smaller units pass unchanged, and null gives an empty string.
std::u16string from_wide(const wchar_t* s) {
  std::u16string out;
  for (; s && *s; ++s) {
    const auto c = static_cast<std::uint32_t>(*s);
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}
}  // namespace

IKeloPane::~IKeloPane() = default;
IKeloOutputPane::~IKeloOutputPane() = default;
IKeloEnumOutputPaneListener::~IKeloEnumOutputPaneListener() = default;

void KeloUpdateActivePane(kwin::CDockablePane* pane, bool active) {
  if (active) {
    if (pane == g_active_pane) return;
    // Set before the notice, so that KeloGetActivePane already names the new pane inside
    // OnPaneActivate. Repeated reports from the same pane give no further notice.
    g_active_pane = pane;
    if (auto* p = dynamic_cast<IKeloPane*>(pane)) p->OnPaneActivate();
  } else if (pane == g_active_pane) {
    g_active_pane = nullptr;
  }
}

kwin::CDockablePane* KeloGetActivePane() { return g_active_pane; }

void KeloForgetActivePane(const kwin::CDockablePane* pane) {
  // Compares the pointer without using the object, so it can be called from a destructor.
  if (pane && pane == g_active_pane) g_active_pane = nullptr;
}

CKeloDockablePane::CKeloDockablePane(CKeloModule& module) : m_module(module) {}

CKeloDockablePane::~CKeloDockablePane() {
  KeloForgetActivePane(this);
  // The window goes with the object; no notice of it reaches us from here on.
  Undock();
  // Still set when PostNcDestroy has not run for this object; the flag keeps the pane from being
  // unregistered twice.
  if (m_registered)
    KeloAppServices().UnregisterPane(m_module, this);
  if (m_icon) kwin::DestroyIcon(m_icon);
}

bool CKeloDockablePane::Create(const wchar_t* title, const kwin::RECT& rect, kwin::DWORD style,
                               kwin::DWORD extraStyle, bool hasGripper, kwin::DWORD tabbedStyle,
                               kwin::DWORD controlBarStyle) {
  return Create(from_wide(title), rect, style, extraStyle, hasGripper, tabbedStyle, controlBarStyle);
}

bool CKeloDockablePane::Create(const std::u16string& title, const kwin::RECT& rect, kwin::DWORD style,
                               kwin::DWORD extraStyle, bool hasGripper, kwin::DWORD tabbedStyle,
                               kwin::DWORD controlBarStyle) {
  IKeloAppServices& app = KeloAppServices();
  const unsigned id = app.NextPaneId(m_module);
  kwin::CWnd* frame = app.PaneFrame(m_module);
  if (!frame) return false;
  // The pane is registered only once its window exists, so a failed creation leaves nothing to
  // undo.
  if (!kwin::CDockablePane::Create(title, frame, rect, hasGripper, id, style | extraStyle, tabbedStyle,
                                   controlBarStyle))
    return false;
  app.RegisterPane(m_module, this);
  m_registered = true;
  return true;
}

kwin::HICON CKeloDockablePane::SetIcon(kwin::HICON icon) {
  // The pane owns the new icon and destroys it in its destructor. The previous one is not
  // destroyed here but comes back as the result.
  m_icon = icon;
  return reinterpret_cast<kwin::HICON>(
      SendMessage(kwin::WM_SETICON, kwin::ICON_SMALL, reinterpret_cast<kwin::LPARAM>(icon)));
}

void CKeloDockablePane::PostNcDestroy() {
  if (m_registered)
    KeloAppServices().UnregisterPane(m_module, this);
  m_registered = false;
  kwin::CDockablePane::PostNcDestroy();
}

void CKeloDockablePane::OnUpdateCmdUI(kwin::CWnd* frame, bool disableIfNoHandler) {
  kwin::CDockablePane::OnUpdateCmdUI(frame, disableIfNoHandler);
  // There is no activation event here; the state is polled on each command update.
  KeloUpdateActivePane(this, IsActive());
}

kwin::LRESULT CKeloDockablePane::WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) {
  switch (msg) {
    case kwin::WM_CREATE: {
      if (kwin::CDockablePane::WindowProc(msg, wParam, lParam) < 0) return -1;
      // The base must have set up the window before OnCreate runs. A false from OnCreate becomes
      // -1, which makes the creation fail.
      return OnCreate() ? 0 : -1;
    }
    case kwin::WM_SIZE: {
      const kwin::LRESULT r = kwin::CDockablePane::WindowProc(msg, wParam, lParam);
      // Width is the low word and height the high one, so 0x00C80140 means 320 by 200. OnSize runs
      // after the base has handled the new size.
      OnSize(kwin::SIZE{static_cast<std::int16_t>(lParam & 0xFFFF), static_cast<std::int16_t>((lParam >> 16) & 0xFFFF)});
      return r;
    }
    default: return kwin::CDockablePane::WindowProc(msg, wParam, lParam);
  }
}

}  // namespace Kelo
