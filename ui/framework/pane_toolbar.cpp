#include "ui/framework/pane_toolbar.h"

#include <wx/dc.h>

#include "platform/ui/window.h"
#include "ui/base/menu_ids.h"

namespace Kelo {

namespace {

// Fills the bar with its parent's background, as the dialog shows it.
class parent_background_art : public wxAuiDefaultToolBarArt {
 public:
  wxAuiToolBarArt* Clone() override { return new parent_background_art(*this); }
  void DrawBackground(wxDC& dc, wxWindow* wnd, const wxRect& rect) override { fill(dc, wnd, rect); }
  void DrawPlainBackground(wxDC& dc, wxWindow* wnd, const wxRect& rect) override { fill(dc, wnd, rect); }

 private:
  static void fill(wxDC& dc, wxWindow* wnd, const wxRect& rect) {
    wxWindow* parent = wnd ? wnd->GetParent() : nullptr;
    const wxColour colour = parent ? parent->GetBackgroundColour() : wxNullColour;
    if (!colour.IsOk()) return;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(rect);
  }
};

long bar_style(kwin::DWORD alignment) {
  // CBRS_ALIGN_LEFT and CBRS_ALIGN_RIGHT stand a bar upright.
  const bool vertical = (alignment & (0x1000 | 0x4000)) != 0;
  return wxAUI_TB_PLAIN_BACKGROUND | (vertical ? wxAUI_TB_VERTICAL : wxAUI_TB_HORIZONTAL);
}

}  // namespace

CKeloPaneToolBar::CKeloPaneToolBar(wxWindow* parent, CKeloModuleMgr& mgr, kwin::DWORD alignment, int id)
    : CKeloToolBar(parent, mgr, toolbar_alignment{}, bar_style(alignment), id), m_alignment(alignment) {
  SetArtProvider(new parent_background_art);
  if (parent) SetBackgroundColour(parent->GetBackgroundColour());
  Bind(wxEVT_TOOL, &CKeloPaneToolBar::on_tool, this);
  Bind(wxEVT_UPDATE_UI, &CKeloPaneToolBar::on_update_ui, this);
}

CKeloPaneToolBar::~CKeloPaneToolBar() = default;

wxWindow* CKeloPaneToolBar::CommandTarget() const { return m_owner ? m_owner : GetParent(); }

void CKeloPaneToolBar::on_tool(wxCommandEvent& event) {
  wxWindow* target = CommandTarget();
  if (!target) return;
  // A window of ours hears WM_COMMAND as from a button, with the command's
  // own id; any other window gets the event itself, without passing it
  // further up.
  const kwin::HWND h = kwin::handle_of(target);
  if (kwin::object_of(h)) {
    const unsigned id = command_of_toolkit_id(event.GetId()) & 0xFFFF;
    kwin::SendMessage(h, kwin::WM_COMMAND, id, static_cast<kwin::LPARAM>(kwin::handle_of(this).value));
    return;
  }
  wxCommandEvent copy(event);
  copy.SetEventObject(this);
  target->GetEventHandler()->ProcessEventLocally(copy);
}

void CKeloPaneToolBar::on_update_ui(wxUpdateUIEvent& event) {
  wxWindow* target = CommandTarget();
  // Not skipped: the query never goes past the dialog.
  if (target) target->GetEventHandler()->ProcessEventLocally(event);
}

}  // namespace Kelo
