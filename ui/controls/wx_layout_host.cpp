/*
 * Adapts a wxWidgets window to the layout manager, which reads sizes and children, then places or
 * moves children between BeginDefer and EndDefer.
 */
#include "ui/controls/wx_layout_host.h"

#include <wx/window.h>

#include "platform/ui/window.h"

namespace Kelo {

kwin::SIZE WxLayoutHost::ClientSize() const {
  const wxSize s = m_window->GetClientSize();
  return {s.x, s.y};
}

kwin::SIZE WxLayoutHost::WindowSize() const {
  const wxSize s = m_window->GetSize();
  return {s.x, s.y};
}

std::vector<LayoutChild> WxLayoutHost::Children() const {
  std::vector<LayoutChild> out;
  for (wxWindow* c : m_window->GetChildren()) {
    // Dialogs and frames owned by the window are also in its child list, but they are positioned
    // on the screen, not in its client area.
    if (c->IsTopLevel()) continue;
    const wxRect r = c->GetRect();
    out.push_back({kwin::handle_of(c), c->GetId(), {r.x, r.y, r.x + r.width, r.y + r.height}});
  }
  return out;
}

bool WxLayoutHost::BeginDefer(int) {
  m_window->Freeze();
  m_frozen = true;
  return true;
}

void WxLayoutHost::PlaceChild(kwin::HWND child, const kwin::RECT& r, bool redraw) {
  if (wxWindow* c = kwin::window_of(child)) {
    // Without this flag wxWidgets takes -1 as "keep the default" and not as a real coordinate.
    c->SetSize(r.left, r.top, r.width(), r.height(), wxSIZE_ALLOW_MINUS_ONE);
    if (redraw) c->Refresh(false);
  }
}

void WxLayoutHost::MoveChild(kwin::HWND child, kwin::POINT offset) {
  if (wxWindow* c = kwin::window_of(child)) c->Move(c->GetPosition() + wxPoint(offset.x, offset.y));
}

void WxLayoutHost::EndDefer() {
  // Thaw must match an earlier Freeze, so it is skipped when no batch is open; the repaint is
  // requested either way.
  if (m_frozen) m_window->Thaw();
  m_frozen = false;
  m_window->Refresh(true);
}

}  // namespace Kelo
