/*
 * Asks the user what to do with a graph's axis range, through a configured popup menu and then a
 * modal dialog for the two limits. choose turns the picked menu command into a choice value, and
 * ask copies out the texts entered. Neither keeps state between calls, so one static object is
 * enough.
 */
#include "ui/framework/graph_range_menu.h"

#include <wx/menu.h>

#include "ui/base/keloview_resources.h"
#include "ui/base/menu_ids.h"
#include "ui/framework/kelo_app.h"
#include "ui/framework/menu_frame.h"
#include "ui/framework/module_mgr.h"
#include "ui/property/numeric_input_dialog.h"

namespace Kelo {

namespace {

class graph_range_menu_prompt : public graph_range_prompt {
 public:
  choice choose(CKeloGraphCtrl& graph, kwin::POINT screen, bool can_reset) override {
    wxWindow* window = graph.GetWxWindow();
    if (!window) return none;
    CKeloApp& app = KeloApp();
    CKeloModuleMgr& modules = app.ModuleMgr();
    const CKeloModule* ui = modules.ui_mgr();
    const CKeloMenu menu =
        load_popup_menu(modules, ui, &keloview_resources(), app.menuConfig(), app.globalRes(), u"graphAxisRange");
    wxMenu* m = menu.hMenu();
    if (!m) return none;
    const KeloCommandInfo* set = modules.FindCommandInfo(ui, u"graph.setAxisRange");
    const KeloCommandInfo* reset = modules.FindCommandInfo(ui, u"graph.resetAxisRange");
    // The configured menu may lack the reset item, and wxMenu::Enable asserts on an id it cannot
    // find, hence the lookup first.
    if (reset && m->FindItem(toolkit_id_of_command(reset->id))) m->Enable(toolkit_id_of_command(reset->id), can_reset);
    // The toolkit wants client coordinates here. The call returns once the menu has closed, with
    // wxID_NONE when nothing was picked.
    const int id = window->GetPopupMenuSelectionFromUser(*m, window->ScreenToClient(wxPoint(screen.x, screen.y)));
    if (id == wxID_NONE || id < 0) return none;
    const unsigned command = command_of_toolkit_id(id);
    if (set && command == set->id) return set_range;
    if (reset && command == reset->id) return reset_range;
    return none;
  }
  bool ask(CKeloGraphCtrl& graph, CAxisRangeInfo& info, CKeloString& low, CKeloString& high) override {
    CKeloNumericInputDialog dialog(info, nullptr, graph.GetWxWindow());
    // On any other result low and high keep the caller's values.
    if (dialog.DoModal() != kwin::IDOK) return false;
    low = dialog.GetValue(0);
    high = dialog.GetValue(1);
    return true;
  }
};

}  // namespace

graph_range_prompt& ApplicationGraphRangePrompt() {
  static graph_range_menu_prompt prompt;
  return prompt;
}

}  // namespace Kelo
