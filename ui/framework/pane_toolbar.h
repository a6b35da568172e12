#pragma once
// Kelo::CKeloPaneToolBar: a tool bar inside a dialog pane. Its commands and
// update-UI queries go to its owner window (its parent unless one is set)
// and stop there, never reaching the frame: the buttons follow the
// dialog's handlers. It shows the dialog's background in its gaps and
// border, and is not offered in lists of tool bars.
#include <wx/aui/auibar.h>

#include "platform/ui/win_types.h"
#include "ui/keloview_export.h"

namespace Kelo {

class CKeloModuleMgr;

class KELOVIEW_API CKeloPaneToolBar : public wxAuiToolBar {
 public:
  // The alignment style is the side the bar was laid out for
  // (CBRS_ALIGN_TOP by default: a horizontal bar).
  CKeloPaneToolBar(wxWindow* parent, CKeloModuleMgr& mgr, kwin::DWORD alignment = 0x2000, int id = wxID_ANY);
  ~CKeloPaneToolBar() override;

  CKeloModuleMgr& mgr() const { return m_mgr; }
  kwin::DWORD alignment() const { return m_alignment; }
  // The window the bar's commands go to: the owner when set, else the parent.
  void SetOwner(wxWindow* owner) { m_owner = owner; }
  wxWindow* CommandTarget() const;
  bool AllowShowOnList() const { return false; }

 private:
  void on_tool(wxCommandEvent& event);
  void on_update_ui(wxUpdateUIEvent& event);

  CKeloModuleMgr& m_mgr;
  kwin::DWORD m_alignment;
  wxWindow* m_owner = nullptr;
};

}  // namespace Kelo
