#pragma once
// The commands of the plug-in's map tools: a second use of the running
// tool's command ends it; otherwise a new handler goes to the handler
// manager, whose rules decide about the one running. The state: checked
// while that handler runs, enabled while the running handler can be ended.
#include "kernel/xml/handler_manager.h"
#include "platform/ui/cmd_ui.h"
#include "plugins/std/std_module.h"
#include "ui/framework/module_mgr.h"

namespace std_plugin {

template <class Handler>
void toggle_handler(CStdModule& m) {
  Kelo::handler_manager* h = m.mgr().handler_mgr();
  if (!h) return;
  if (dynamic_cast<Handler*>(h->active_handler())) {
    h->terminate_handler();
    return;
  }
  h->start(new Handler(m));
}

template <class Handler>
void update_handler_state(CStdModule& m, kwin::CCmdUI& ui) {
  Kelo::handler_manager* h = m.mgr().handler_mgr();
  ui.SetCheck(h && dynamic_cast<Handler*>(h->active_handler()) != nullptr);
  ui.Enable(h && h->is_handler_terminatable());
}

}  // namespace std_plugin
