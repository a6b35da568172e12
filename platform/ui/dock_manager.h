#pragma once
// The frame's AUI manager of docking panes; it lets a pane be made the
// active one, as a click into it does.
#include <wx/aui/framemanager.h>

#include "platform/ui/kwin_export.h"

namespace kwin {

class KWIN_API dock_manager : public wxAuiManager {
 public:
  explicit dock_manager(wxWindow* frame);
  ~dock_manager() override;
  void ActivatePane(wxWindow* pane) { SetActivePane(pane); }
};

}  // namespace kwin
