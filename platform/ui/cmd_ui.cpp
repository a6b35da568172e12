#include "platform/ui/cmd_ui.h"

#include <wx/aui/auibar.h>
#include <wx/event.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

namespace kwin {

namespace {

wxWindow* bar_of(wxUpdateUIEvent& event) {
  // Menus send their updates through the frame; bars send them themselves.
  auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
  if (!window || dynamic_cast<wxFrame*>(window)) return nullptr;
  return window;
}

}  // namespace

CCmdUI::CCmdUI(wxUpdateUIEvent& event) : m_nID(UINT(event.GetId())), m_pOther(bar_of(event)), m_event(&event) {}

void CCmdUI::Enable(bool on) {
  m_enabled = on;
  if (m_event) m_event->Enable(on);
}

void CCmdUI::SetCheck(int check) {
  m_checked = check;
  if (!m_event) return;
  // The toolkit refuses a check mark on a plain menu item (menus from the
  // configuration make every item plain): only checkable items take it.
  if (auto* menu = dynamic_cast<wxMenu*>(m_event->GetEventObject())) {
    const wxMenuItem* item = menu->FindItem(m_event->GetId());
    if (!item || !item->IsCheckable()) return;
  }
  m_event->Check(check != 0);
}

void CCmdUI::SetText(const std::u16string& text) {
  if (!m_event) return;
  wxString s;
  for (char16_t c : text) s += wxUniChar(unsigned(c));
  m_event->SetText(s);
}

bool CCmdUI::OtherIsToolBar() const {
  return dynamic_cast<wxAuiToolBar*>(m_pOther) != nullptr || dynamic_cast<wxToolBar*>(m_pOther) != nullptr;
}

}  // namespace kwin
