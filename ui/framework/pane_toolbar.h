#pragma once
// Kelo::CKeloPaneToolBar: a tool bar inside a dialog pane, filled like the
// frame's bars (AddItems). Its commands and update-UI queries go to its
// owner window (its parent unless one is set) and stop there, never
// reaching the frame: the buttons follow the dialog's handlers. A window of
// ours hears a click as WM_COMMAND with the command's id (the registry's,
// not the toolkit's). It shows the dialog's background in its gaps and
// border, and is not offered in lists of tool bars.
#include "platform/ui/win_types.h"
#include "ui/framework/toolbar_mgr.h"
#include "ui/keloview_export.h"

namespace Kelo {

class CKeloModuleMgr;

class KELOVIEW_API CKeloPaneToolBar : public CKeloToolBar {
 public:
  // The alignment style is the side the bar was laid out for
  // (CBRS_ALIGN_TOP by default: a horizontal bar).
  CKeloPaneToolBar(wxWindow* parent, CKeloModuleMgr& mgr, kwin::DWORD alignment = 0x2000, int id = wxID_ANY);
  ~CKeloPaneToolBar() override;

  kwin::DWORD alignment() const { return m_alignment; }
  // The window the bar's commands go to: the owner when set, else the parent.
  void SetOwner(wxWindow* owner) { m_owner = owner; }
  wxWindow* CommandTarget() const;
  bool AllowShowOnList() const { return false; }

 private:
  void on_tool(wxCommandEvent& event);
  void on_update_ui(wxUpdateUIEvent& event);

  kwin::DWORD m_alignment;
  wxWindow* m_owner = nullptr;
};

}  // namespace Kelo
