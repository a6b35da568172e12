// The probe beside the std plug-in in Tarvel: at the first idle pass after
// the frame shows it reports what the std module registered, one line into
// the file named by TARVEL_PROBE_REPORT:
//   std first=F last=L count=N map1=CAPTION menus=M bars=B
// then, with STD_PROBE_ABOUT set, runs the std module's "about" command
// when the test tells it "about" ("about shown" while the box is up; the
// box is closed when the test tells it "close") and closes the program. With STD_PROBE_LEGENDS set it switches the elevation
// colouring on in the first pane (land use is on by default), shows the
// legend pane, reports "legends=N" with the pane's legend count once the std
// module has added them, then opens the first legend's setting dialog
// ("setting shown" while it is up, cancelled when the test tells it "close"
// or after 30 seconds, then "setting closed") and closes the program.
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/timer.h>

#include <cstdlib>
#include <string>

#include "app/tests/plugins/probe_plugin.h"
#include "draw/gl_view.h"
#include "kernel/data/view3d.h"
#include "kernel/foundation/kelo_string.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/kelo_app.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/toolbar_mgr.h"
#include "ui/framework/ui_manager_module.h"
#include "ui/graph/multi_legend_pane.h"

namespace {

using namespace Kelo;

using probe_plugin::report;

class std_probe : public CKeloModule {
 public:
  explicit std_probe(CKeloModuleMgr& mgr) : CKeloModule(u"stdprobe", mgr) {}

  void OnIdleUpdateCmdUI() override {
    CKeloFrameWnd* frame = probe_plugin::first_shown(mgr(), m_shown);
    if (!frame) return;
    wxFrame* window = frame->frame_window();
    const CKeloModule* std_module = mgr().find_module(u"Std");
    const KeloCommandInfo* first = mgr().FindCommandInfo(std_module, u"exitApp");
    const KeloCommandInfo* last = mgr().FindCommandInfo(std_module, u"onlineMap8");
    const KeloCommandInfo* map1 = mgr().FindCommandInfo(std_module, u"onlineMap1");
    std::size_t count = 0;
    for (unsigned id = 40000; id < 40000 + mgr().commands().size(); ++id)
      if (const KeloCommandInfo* c = mgr().FindCommandInfo(id); c && c->module == std_module) ++count;
    wxMenuBar* bar = window->GetMenuBar();
    report("std first=" + std::to_string(first ? first->id : 0) + " last=" + std::to_string(last ? last->id : 0) +
           " count=" + std::to_string(count) + " map1=" + to_utf8(map1 ? map1->caption.GetString() : u"") +
           " menus=" + std::to_string(bar ? bar->GetMenuCount() : 0) +
           " bars=" + std::to_string(frame->toolbars().Bars().size()));
    if (std::getenv("STD_PROBE_LEGENDS")) {
      show_legends(*frame);
      return;
    }
    if (!std::getenv("STD_PROBE_ABOUT") || !first) return;
    const unsigned about = first->id + 1;
    // The frame alone first, for its screenshots: the box opens when the
    // test says so (30 seconds at most), and closes when it says so again.
    m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      if (++m_ticks == 1) report("about shown");
      if (probe_plugin::told("close") || m_ticks > 300)
        for (wxWindow* w : wxTopLevelWindows)
          if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal()) d->EndModal(wxID_CANCEL);
    });
    m_start.Bind(wxEVT_TIMER, [this, frame, about](wxTimerEvent&) {
      if (!probe_plugin::told("about") && ++m_waited < 300) return;
      m_start.Stop();
      m_timer.Start(100);
      frame->OnCmdMsg(about, 0);
      m_timer.Stop();
      report("about closed");
      KeloApp().OnAppExit();
    });
    m_start.Start(100);
  }

 private:
  void show_legends(CKeloFrameWnd& frame) {
    if (auto* view = dynamic_cast<glview*>(frame.active_view_object())) {
      const view3d_pane_id pane = view3d::pane_id_from_index(0);
      view->set_texture_category(-1, pane);
      view3d_display_params params;
      if (view->get_display_params(params)) {
        params.show_flags |= 0x800000;  // the elevation colouring
        view->set_display_params(params);
      }
    }
    CKeloUIManager* ui = mgr().ui_mgr();
    if (!ui) return;
    ui->show_legend_pane(true);
    // The legends come with the idle passes after the pane shows: wait for
    // both (15 seconds at most) before reporting them.
    m_timer.Bind(wxEVT_TIMER, [this, ui](wxTimerEvent&) {
      const int count = ui->legend_pane().GetLegendCount();
      if (count < 2 && ++m_ticks < 150) return;
      m_timer.Stop();
      report("legends=" + std::to_string(count));
      // The first legend's setting dialog, as its pattern menu opens it; a
      // timer of its own ticks while it runs (a timer does not tick again
      // inside its own handler).
      int inner = 0;
      m_inner.Bind(wxEVT_TIMER, [&inner](wxTimerEvent&) {
        if (++inner == 1) report("setting shown");
        if (!probe_plugin::told("close") && inner < 300) return;
        for (wxWindow* w : wxTopLevelWindows)
          if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal()) d->EndModal(wxID_CANCEL);
      });
      m_inner.Start(100);
      const auto& items = ui->legend_pane().control().items();
      if (!items.empty() && !items.front().connectors.empty()) items.front().connectors.front()->setting(nullptr);
      m_inner.Stop();
      report("setting closed");
      KeloApp().OnAppExit();
    });
    m_timer.Start(100);
  }

  bool m_shown = false;
  int m_ticks = 0;
  int m_waited = 0;
  wxTimer m_timer;
  wxTimer m_start;
  wxTimer m_inner;
};

}  // namespace

TARVEL_PROBE_PLUGIN(std_probe)
