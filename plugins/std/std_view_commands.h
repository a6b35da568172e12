#pragma once
// The handlers of the commands that act on the view's data and panes: the
// reload, the 3-D buildings, the moment shown, aligning the panes, and
// undo and redo of the running tool.
namespace kwin {
class CCmdUI;
}

namespace std_plugin {
class CStdModule;

namespace view_cmd {
void refresh(CStdModule& m, unsigned id);
void buildings(CStdModule& m, unsigned id);
void update_buildings(CStdModule& m, kwin::CCmdUI& ui);
void update_global_time(CStdModule& m, kwin::CCmdUI& ui);
void set_current_time(CStdModule& m, unsigned id);
void update_set_current_time(CStdModule& m, kwin::CCmdUI& ui);
void sync_view(CStdModule& m, unsigned id);
void undo(CStdModule& m, unsigned id);
void update_undo(CStdModule& m, kwin::CCmdUI& ui);
void redo(CStdModule& m, unsigned id);
void update_redo(CStdModule& m, kwin::CCmdUI& ui);
}  // namespace view_cmd

}  // namespace std_plugin
