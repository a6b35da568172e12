// A probe in Tarvel that looks for every command the plug-ins registered
// where a person finds commands: the menu bar (each menu opened as the frame
// opens it, so menus the modules fill at that moment are filled), the tool
// bars with their drop-down menus, the shortcut keys and the context menus of
// the menu configuration. At the first idle pass after the frame shows it
// writes into the file named by TARVEL_PROBE_REPORT
//   reach commands=N
//   unreached NAME        (one line for each command found nowhere)
//   key NAME=FLAGS+KEY    (one line for each shortcut key)
//   menu PATH             (one line for each item of the menu bar, PATH the
//                          labels from the bar's menu down, joined by ">")
//   status PATH<TAB>TEXT  (each command item's status-bar text)
//   reach done
// and closes the program.
// With REACH_PROBE_MODE=bars it instead reports where each tool-bar button
// is on the screen and whether it shows a check, one line each:
//   tool NAME x y w h checked=0|1 hover=0|1
//   pane CAPTION x y w h  (each shown pane's window)
//   tools done
// and again each time the test says "again".
// and with REACH_PROBE_MODE=dialog it chooses View > Tool bars, reports the
// dialog's entries ("listed A|B|..."), unchecks the "Map" bar when the test
// says "uncheck", presses OK and reports "map shown=0|1"; the program stays
// until the test closes it.
// With REACH_PROBE_MODE=legend it chooses View > Legend settings, reports
// "legend shown" while the dialog is up, presses its Export button when the
// test says "export", reports "chooser PATH" each time the file the chooser
// would take changes, and "export done" once the chooser has closed.
#include <wx/aui/framemanager.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

#include <cstdlib>
#include <set>
#include <string>

#include "app/tests/plugins/probe_plugin.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/xml/configuration.h"
#include "kernel/xml/resource_mgr.h"
#include "kernel/xml/xml_document.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/dockable_pane.h"
#include "platform/ui/list_ctrl.h"
#include "platform/ui/window.h"
#include "platform/ui/window_class.h"
#include "ui/base/menu_ids.h"
#include "ui/framework/kelo_app.h"
#include "ui/framework/menu_frame.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/toolbar_dialog.h"
#include "ui/framework/toolbar_mgr.h"
#include "ui/framework/ui_manager_module.h"
#include "ui/graph/legend_setting_dialog.h"

namespace {

using namespace Kelo;

using probe_plugin::report;

class reach_probe : public CKeloModule {
 public:
  explicit reach_probe(CKeloModuleMgr& mgr) : CKeloModule(u"reachprobe", mgr) {}

  void OnIdleUpdateCmdUI() override {
    CKeloFrameWnd* frame = probe_plugin::first_shown(mgr(), m_shown);
    if (!frame) return;
    const char* mode = std::getenv("REACH_PROBE_MODE");
    if (mode && std::string(mode) == "bars") return report_tools(*frame);
    if (mode && std::string(mode) == "dialog") return run_toolbar_dialog(*frame);
    if (mode && std::string(mode) == "legend") return run_legend_export(*frame);
    std::set<unsigned> found;
    if (wxMenuBar* bar = frame->frame_window()->GetMenuBar())
      for (size_t i = 0; i < bar->GetMenuCount(); ++i) walk(bar->GetMenu(i), found);
    for (CKeloToolBar* bar : frame->toolbars().Bars()) {
      for (size_t i = 0; i < bar->GetToolCount(); ++i) {
        const wxAuiToolBarItem* tool = bar->FindToolByIndex(int(i));
        if (!tool || tool->GetId() <= 0) continue;
        const unsigned command = command_of_toolkit_id(tool->GetId());
        found.insert(command);
        if (const CKeloMenu* menu = bar->drop_down(command)) walk(menu->hMenu(), found);
      }
    }
    for (const ACCEL& a : mgr().Accels()) found.insert(a.cmd);
    walk_context_menus(found);

    std::size_t count = 0;
    std::string unreached;
    const CKeloModule* ui = mgr().ui_mgr();
    for (unsigned id = command_registry::first_command_id;; ++id) {
      const KeloCommandInfo* c = mgr().FindCommandInfo(id);
      if (!c) break;
      // Unnamed ids are the rest of a range that its first command fills.
      if (!c->name || !c->module || c->module == ui || c->module == this) continue;
      ++count;
      if (!found.count(id)) unreached += "unreached " + to_utf8(c->name) + "\n";
    }
    std::string keys;
    for (const ACCEL& a : mgr().Accels())
      if (const KeloCommandInfo* c = mgr().FindCommandInfo(a.cmd); c && c->name)
        keys += "key " + to_utf8(c->name) + "=" + std::to_string(a.fVirt) + "+" + std::to_string(a.key) + "\n";
    std::string menus;
    if (wxMenuBar* bar = frame->frame_window()->GetMenuBar())
      for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        describe(*frame, bar->GetMenu(i), std::string(bar->GetMenuLabelText(i).utf8_str()), menus);
    report("reach commands=" + std::to_string(count) + "\n" + unreached + keys + menus + "reach done");
    KeloApp().OnAppExit();
  }

 private:
  // Takes the menu's commands as configured, opens it as the frame does (the
  // modules' hooks fill in entries and take out those with nothing to act
  // on, such as ending a ride without vehicles), then takes its commands
  // again and those of its sub-menus.
  void walk(wxMenu* menu, std::set<unsigned>& found) {
    if (!menu) return;
    for (size_t i = 0; i < menu->GetMenuItemCount(); ++i)
      if (wxMenuItem* item = menu->FindItemByPosition(i); !item->IsSeparator() && !item->IsSubMenu())
        found.insert(command_of_toolkit_id(item->GetId()));
    kwin::CMenu opening(menu);
    mgr().OnInitMenuPopup(&opening, 0, 0);
    for (size_t i = 0; i < menu->GetMenuItemCount(); ++i) {
      wxMenuItem* item = menu->FindItemByPosition(i);
      if (item->IsSeparator()) continue;
      if (item->IsSubMenu()) {
        walk(item->GetSubMenu(), found);
        continue;
      }
      found.insert(command_of_toolkit_id(item->GetId()));
    }
  }

  // Each item as a person reads it, after walk() opened the menus, with the
  // text the status bar shows while it is highlighted.
  static void describe(const CKeloFrameWnd& frame, wxMenu* menu, const std::string& path, std::string& out) {
    for (size_t i = 0; i < menu->GetMenuItemCount(); ++i) {
      wxMenuItem* item = menu->FindItemByPosition(i);
      if (item->IsSeparator()) continue;
      const std::string label = path + ">" + std::string(item->GetItemLabelText().utf8_str());
      out += "menu " + label + "\n";
      if (item->IsSubMenu()) {
        describe(frame, item->GetSubMenu(), label, out);
        continue;
      }
      out += "status " + label + "\t" + to_utf8(frame.GetMessageString(command_of_toolkit_id(item->GetId()))) + "\n";
    }
  }

  // The popups under "popupMenus" of the menu configuration and of each
  // module's resources, loaded as the modules load them.
  void walk_context_menus(std::set<unsigned>& found) {
    CKeloApp& app = KeloApp();
    for (CKeloModule* module : mgr().modules()) {
      std::set<std::u16string> ids;
      const xml::CConfiguration* menus = &app.menuConfig();
      const xml::CConfiguration* own = module->get_resource_mgr() ? &module->get_resource_mgr()->conf() : nullptr;
      for (const xml::CConfiguration* conf : {menus, own}) {
        if (!conf || !*conf) continue;
        const dom::node_list popups = conf->selectNodes(u"popupMenus", u"popup");
        if (!popups) continue;
        for (const dom::node& p : popups.nodes())
          if (std::optional<CKeloString> id = xml::getAttributeText(p.attributes(), u"id"))
            ids.insert(std::u16string(id->GetString(), std::size_t(id->GetLength())));
      }
      for (const std::u16string& id : ids) {
        const CKeloMenu menu = load_popup_menu(mgr(), module, module->get_resource_mgr(), app.menuConfig(),
                                               app.globalRes(), id.c_str());
        walk(menu.hMenu(), found);
      }
    }
  }

  // Once the bars are laid out and their states updated (a few idle passes
  // later), the screen rectangle and check of every button.
  void report_tools(CKeloFrameWnd& frame) {
    m_timer.Bind(wxEVT_TIMER, [this, &frame](wxTimerEvent&) {
      if (++m_ticks < 10) return;
      if (m_ticks > 10 && !probe_plugin::told("again")) return;
      std::string lines;
      for (CKeloToolBar* bar : frame.toolbars().Bars()) {
        for (size_t i = 0; i < bar->GetToolCount(); ++i) {
          wxAuiToolBarItem* tool = bar->FindToolByIndex(int(i));
          if (!tool || tool->GetId() <= 0 || tool->GetWindow()) continue;
          const KeloCommandInfo* c = mgr().FindCommandInfo(command_of_toolkit_id(tool->GetId()));
          if (!c || !c->name) continue;
          const wxRect r = bar->GetToolRect(tool->GetId());
          const wxPoint at = bar->ClientToScreen(r.GetTopLeft());
          lines += "tool " + to_utf8(c->name) + " " + std::to_string(at.x) + " " + std::to_string(at.y) + " " +
                   std::to_string(r.width) + " " + std::to_string(r.height) +
                   " checked=" + std::to_string((tool->GetState() & wxAUI_BUTTON_STATE_CHECKED) ? 1 : 0) +
                   " hover=" + std::to_string((tool->GetState() & wxAUI_BUTTON_STATE_HOVER) ? 1 : 0) + "\n";
        }
      }
      if (wxAuiManager* docking = wxAuiManager::GetManager(frame.frame_window())) {
        const wxAuiPaneInfoArray& panes = docking->GetAllPanes();
        for (size_t i = 0; i < panes.GetCount(); ++i) {
          const wxAuiPaneInfo& pane = panes.Item(i);
          if (!pane.IsShown() || !pane.window || pane.IsToolbar()) continue;
          const wxRect r = pane.window->GetScreenRect();
          lines += "pane " + std::string(pane.caption.utf8_str()) + " " + std::to_string(r.x) + " " +
                   std::to_string(r.y) + " " + std::to_string(r.width) + " " + std::to_string(r.height) + "\n";
        }
      }
      report(lines + "tools done");
    });
    m_timer.Start(100);
  }

  // View > Tool bars as the menu sends it; the dialog is worked while it
  // runs by a timer of its own.
  void run_toolbar_dialog(CKeloFrameWnd& frame) {
    const KeloCommandInfo* command = mgr().FindCommandInfo(mgr().find_module(u"std"), u"configToolBar");
    if (!command) return report("no configToolBar");
    m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      CKeloToolBarDialog* dialog = nullptr;
      for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal())
          dialog = dynamic_cast<CKeloToolBarDialog*>(kwin::object_of(kwin::handle_of(d)));
      if (!dialog) return;
      kwin::CListCtrl& list = dialog->List();
      if (m_ticks++ == 0) {
        std::string listed;
        for (int i = 0; i < list.GetItemCount(); ++i)
          listed += (i ? "|" : "") + to_utf8(CKeloString(list.GetItemText(i).c_str())) +
                    (list.GetCheck(i) ? "+" : "-");
        report("listed " + listed);
        return;
      }
      if (!probe_plugin::told("uncheck")) return;
      m_timer.Stop();
      for (int i = 0; i < list.GetItemCount(); ++i)
        if (list.GetItemText(i) == u"Map") list.SetCheck(i, false);
      dialog->SendMessage(kwin::WM_COMMAND, kwin::IDOK, 0);
    });
    m_timer.Start(100);
    wxCommandEvent choose(wxEVT_MENU, toolkit_id_of_command(command->id));
    frame.frame_window()->ProcessWindowEvent(choose);
    m_timer.Stop();
    for (CKeloToolBar* bar : frame.toolbars().Bars())
      if (bar->GetLabel() == "Map")
        report(std::string("map shown=") + (bar->pane() && bar->pane()->IsVisible() ? "1" : "0"));
  }

  // View > Legend settings as the menu sends it; the Export button is
  // pressed from a timer while the dialog runs.
  void run_legend_export(CKeloFrameWnd& frame) {
    const KeloCommandInfo* command = mgr().FindCommandInfo(mgr().ui_mgr(), u"legendSetting");
    if (!command) return report("no legendSetting");
    m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal())
          if (auto* dialog = dynamic_cast<CKeloLegendSettingDialog*>(kwin::object_of(kwin::handle_of(d)))) {
            if (m_ticks++ == 0) report("legend shown");
            if (!probe_plugin::told("export")) return;
            m_timer.Stop();
            m_running.Register();
            m_chooser.Start(50);
            dialog->SendMessage(kwin::WM_COMMAND, CKeloLegendSettingDialog::IDC_EXPORT, 0);
            m_chooser.Stop();
            m_running.Unregister();
            report("export done");
            return;
          }
    });
    // While the chooser runs, the file it would take, each time that changes.
    m_chooser.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      if (!m_running.chooser) return;
      if (const std::string path = m_running.chooser->GetPath().utf8_string(); path != m_chosen) {
        m_chosen = path;
        report("chooser " + path);
      }
    });
    m_timer.Start(100);
    wxCommandEvent choose(wxEVT_MENU, toolkit_id_of_command(command->id));
    frame.frame_window()->ProcessWindowEvent(choose);
    m_timer.Stop();
  }

  bool m_shown = false;
  int m_ticks = 0;
  wxTimer m_timer;
  wxTimer m_chooser;
  std::string m_chosen;
  // The toolkit's chooser is a window of its own, not among the top-level
  // ones: it is known from its start to its end.
  struct running_chooser : wxModalDialogHook {
    wxFileDialog* chooser = nullptr;
    int Enter(wxDialog* d) override {
      if (auto* f = dynamic_cast<wxFileDialog*>(d)) chooser = f;
      return wxID_NONE;
    }
    void Exit(wxDialog* d) override {
      if (d == chooser) chooser = nullptr;
    }
  } m_running;
};

}  // namespace

TARVEL_PROBE_PLUGIN(reach_probe)
