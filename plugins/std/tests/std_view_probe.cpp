// A probe beside the std plug-in in Tarvel for the walk through the 3-D
// view. It reads commands, one a line, from the file named by
// VIEW_PROBE_COMMANDS and answers into TARVEL_PROBE_REPORT:
//   jump           chooses "Go to latitude and longitude" as the menu does
//                  ("jump chosen"); its dialog runs after the answer
//   jumpdialog     that dialog as the screen shows it: "jumpdialog none", or
//                  "jumpdialog PAGE TX TY OX OY" (the selected tab, the
//                  middles of the "Degrees" tab and of OK) followed, when
//                  the page shows number fields, by " LX LY NX NY lat=TEXT
//                  lon=TEXT" (the middles of the latitude and longitude
//                  fields, and what they hold)
//   scale N        enters 1:N as the scale box tells the modules ("scaled")
//   camera         "camera LAT LON HEIGHT TILT HEADING FLYING" (degrees,
//                  metres over the 6,370 km globe; FLYING 1 while a move
//                  is on its way)
//   view           the view's client area on the screen: "view X Y W H"
//   ground X Y     the ground under that client point: "ground LAT LON",
//                  or "ground none"
//   panel N        the text of the view's text panel N (0 guidance, 1
//                  information): "panel TEXT", its lines joined by " | "
//   time SECONDS   fixes the moment the view shows, as the Time box does,
//                  to SECONDS after 1970-01-01 00:00 UTC ("timed")
//   decorate       shows the latitude/longitude lines, the compass, the
//                  scale bar and the look-at mark ("decorated")
//   panels         what the view's value panels showed when last drawn:
//                  "panels EYE || MOUSE", each panel's rows joined by " | "
//   profile        the cross-section pane's terrain: "terrain none", or
//                  "terrain N FIRST LAST LOW HIGH note=TEXT" (the number of
//                  samples, the heights at the line's start and end, the
//                  elevation axis's range; TEXT "none" without a note)
//   pitch N        samples the cross-section pane again at the pitch index
//                  N, as choosing it in its grid does ("pitched")
//   legend         the legends of the legend pane as it holds them: "legend
//                  none", or per legend "NAME[PATTERN] STATE: ROWS" (the
//                  active pattern, the control's item state, the rows it
//                  draws, top first, each "VALUE=TEXT", joined by " | "),
//                  the legends joined by " || "
//   menu NAME      chooses the std plug-in's command NAME as its menu item
//                  does ("chosen"); the command runs after the answer, when
//                  the program's main loop comes to it
//   exit           closes the program
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "app/tests/plugins/probe_plugin.h"
#include "draw/gl_view_impl.h"
#include "kernel/geo/globe.h"
#include "platform/ui/tab_ctrl.h"
#include "platform/ui/window.h"
#include "platform/ui/window_ops.h"
#include "plugins/std/std_resource_ids.h"
#include "ui/base/menu_ids.h"
#include "ui/controls/tool_fields.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/kelo_app.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/ui_manager_module.h"
#include "ui/framework/view_wnd.h"
#include "ui/graph/cross_section_pane.h"
#include "ui/graph/multi_legend_pane.h"
#include "ui/property/property_value_typed.h"

namespace {

using namespace Kelo;

using probe_plugin::report;

constexpr double view_probe_deg = std::numbers::pi / 180;

std::string view_probe_number(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.9g", v);
  return buffer;
}

class view_probe : public CKeloModule {
 public:
  explicit view_probe(CKeloModuleMgr& mgr) : CKeloModule(u"viewprobe", mgr) {}

  void OnIdleUpdateCmdUI() override {
    if (!probe_plugin::first_shown(mgr(), m_started)) return;
    report("probe ready");
    m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { poll(); });
    m_timer.Start(50);
  }

 private:
  glview* gl() const {
    CKeloFrameWnd* frame = mgr().GetMainFrame();
    return frame ? dynamic_cast<glview*>(frame->active_view_object()) : nullptr;
  }

  void poll() {
    if (m_yielding) return;
    const char* file = std::getenv("VIEW_PROBE_COMMANDS");
    std::ifstream in(file ? file : "");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines.push_back(line);
    if (m_done == lines.size()) return;
    // The pointer drags and keys the test sent before the command come
    // first, as they would for a person: a slow program may not have read
    // them yet when the timer fires. A menu choice an earlier command made
    // waits for the main loop: run inside this yield, its dialog would hold
    // the probe until it closed.
    m_yielding = true;
    wxTheApp->SuspendProcessingOfPendingEvents();
    wxTheApp->Yield(true);
    wxTheApp->ResumeProcessingOfPendingEvents();
    m_yielding = false;
    while (m_done < lines.size()) run(lines[m_done++]);
  }

  void run(const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    glview* v = gl();
    CKeloFrameWnd* frame = mgr().GetMainFrame();
    if (!v || !frame) {
      report("no view");
      return;
    }
    camera_parameter3d c;
    c.fovy.value = 60;
    if (command == "jump" || command == "menu") {
      std::string name = "latlonJump";
      if (command == "menu") words >> name;
      const KeloCommandInfo* info =
          mgr().FindCommandInfo(mgr().find_module(u"Std"), std::u16string(name.begin(), name.end()).c_str());
      if (!info) return report("no command " + name);
      // Later, so that the probe goes on answering while the dialog runs.
      wxWindow* window = frame->frame_window();
      window->CallAfter([window, id = toolkit_id_of_command(info->id)] {
        wxCommandEvent choose(wxEVT_MENU, id);
        window->ProcessWindowEvent(choose);
      });
      report(command == "jump" ? "jump chosen" : "chosen");
    } else if (command == "jumpdialog") {
      report(jump_dialog());
    } else if (command == "scale") {
      // What the scale box tells the modules when a scale is entered.
      std::int32_t n = 0;
      words >> n;
      const KeloCommandInfo* info = mgr().FindCommandInfo(mgr().find_module(u"Std"), u"scale");
      if (!info) return report("no scale box");
      NMKELOTOOLCOMBO entered;
      entered.hdr.code = CKeloToolComboBoxCtrl::notify_code;
      entered.value = n;
      kwin::LRESULT result = 0;
      mgr().OnCmdNotify(info->id, &entered.hdr, result);
      report("scaled");
    } else if (command == "camera") {
      if (!v->get_camera(c, view3d_active_pane)) return report("camera none");
      const auto* impl = dynamic_cast<const draw::glview_impl*>(v);
      report("camera " + view_probe_number(c.location.lat / view_probe_deg) + " " +
             view_probe_number(c.location.lon / view_probe_deg) + " " +
             view_probe_number(c.location.alt - kGlobeRadius) + " " + view_probe_number(c.tilt.value / view_probe_deg) +
             " " + view_probe_number(c.heading.value / view_probe_deg) + " " +
             (impl && impl->animating() ? "1" : "0"));
    } else if (command == "view") {
      CKeloView* window = frame->view_window();
      int l = 0, t = 0, r = 0, b = 0;
      if (!window || !v->get_viewport(l, t, r, b, view3d_active_pane)) return report("view none");
      const kwin::POINT s = kwin::ClientToScreen(window->GetSafeHwnd(), kwin::POINT{l, t});
      report("view " + std::to_string(s.x) + " " + std::to_string(s.y) + " " + std::to_string(r - l) + " " +
             std::to_string(b - t));
    } else if (command == "ground") {
      int x = 0, y = 0;
      words >> x >> y;
      latlonalt p;
      view3d_pane_id pane = -1;
      if (!v->hit_test(view3d_point{x, y}, p, pane)) return report("ground none");
      report("ground " + view_probe_number(p.lat / view_probe_deg) + " " + view_probe_number(p.lon / view_probe_deg));
    } else if (command == "panel") {
      int n = 1;
      words >> n;
      // One line: the guidance panel holds the tool's guidance under the
      // command's.
      std::string text = to_utf8(v->panel_text(n));
      for (std::size_t at = text.find_first_of("\r\n"); at != std::string::npos; at = text.find_first_of("\r\n", at))
        text.replace(at, 1, text[at] == '\n' ? " | " : "");
      report("panel " + text);
    } else if (command == "panels") {
      const auto* impl = dynamic_cast<const draw::glview_impl*>(v);
      if (!impl) return report("panels none");
      report("panels " + to_utf8(impl->drawn_panel(0)) + " || " + to_utf8(impl->drawn_panel(1)));
    } else if (command == "profile" || command == "pitch") {
      CKeloCrossSectionPane* pane = nullptr;
      frame->EnumOutputPane([&pane](IKeloOutputPane* p) {
        if (auto* c = dynamic_cast<CKeloCrossSectionPane*>(p)) pane = c;
      });
      const gobject_graph_impl* g = pane ? pane->terrain().impl() : nullptr;
      if (!g) return report(command == "pitch" ? "pitch none" : "terrain none");
      if (command == "pitch") {
        int index = 0;
        words >> index;
        // The grid shows the choice; the pane samples again as after an edit.
        if (auto* item = dynamic_cast<CKeloCrossSectionPropertyImpl*>(pane->Item())) {
          *item->dataPitch = index;
          if (pane->PropertyCtrl().GetWxWindow()) pane->PropertyCtrl().refresh_item(item, &item->dataPitch);
        }
        pane->Dialog().PostMessage(CKeloCrossSectionPane::WM_SAMPLE_PROFILE, kwin::WPARAM(index), 0);
        return report("pitched");
      }
      if (g->count() == 0) return report("terrain 0");
      double range = 0, pitch = 0;
      pane->y_axis().get_range(range, pitch);
      const double low = pane->y_axis().get_origin();
      const std::string note = pane->ground_note().impl() ? to_utf8(pane->ground_note().impl()->m_text) : "none";
      report("terrain " + std::to_string(g->count()) + " " + view_probe_number(g->points()[0].y) + " " +
             view_probe_number(g->points()[g->count() - 1].y) + " " + view_probe_number(low) + " " +
             view_probe_number(low + range) + " note=" + note);
    } else if (command == "legend") {
      report(legends());
    } else if (command == "time") {
      long long seconds = 0;
      words >> seconds;
      v->set_global_time(systime(systime::unix_epoch + seconds * 1000));
      report("timed");
    } else if (command == "decorate") {
      view3d_display_params d;
      v->get_display_params(d);
      d.show_flags |= 0x40 | 0x100 | 0x4000 | 0x4000000;
      v->set_display_params(d);
      report("decorated");
    } else if (command == "exit") {
      report("exiting");
      KeloApp().OnAppExit();
    }
  }

  // The rows as the pane draws them: a pattern with a boundary keeps its
  // first item as the lower end of the first range, with no row of its own.
  std::string legends() const {
    CKeloUIManager* ui = mgr().ui_mgr();
    if (!ui || ui->legend_pane().control().empty()) return "legend none";
    const auto text = [](const CKeloString& s) { return to_utf8(s); };
    std::string out = "legend";
    for (const CKeloMultiLegendCtrl::legend_item& item : ui->legend_pane().control().items()) {
      if (item.connectors.empty()) continue;
      const CKeloLegendConnectorImpl& first = *item.connectors.front();
      const legend_pattern_ptr p = first.value() ? (**first.value()).active_pattern() : legend_pattern_ptr();
      out += (out == "legend" ? " " : " || ") + text(first.name()) + "[" + (p ? text(p->get_name()) : "") + "] " +
             std::to_string(item.state) + ":";
      if (!p) continue;
      const size_t count = std::min(p->legend_count(), p->size());
      for (size_t k = 0; k < count; ++k) {
        const size_t n = p->size() - 1 - k;
        CKeloString value, label;
        p->get_value(n, value, true);
        p->get_formatted_display_text(n, label);
        out += (k ? " | " : " ") + text(value) + "=" + text(label);
      }
    }
    return out;
  }

  static std::string middle_of(const wxRect& r) {
    return std::to_string(r.x + r.width / 2) + " " + std::to_string(r.y + r.height / 2);
  }

  static std::string jump_dialog() {
    wxDialog* dialog = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal() && d->GetTitle() == "Go to latitude and longitude")
        dialog = d;
    if (!dialog) return "jumpdialog none";
    const kwin::HWND handle = kwin::handle_of(dialog);
    kwin::CTabCtrl tabs;
    tabs.UseHandle(kwin::GetDlgItem(handle, std_plugin::control::tab));
    kwin::RECT tab{};
    wxWindow* ok = kwin::window_of(kwin::GetDlgItem(handle, kwin::IDOK));
    if (!tabs.GetItemRect(1, tab) || !ok) return "jumpdialog incomplete";
    const kwin::POINT degrees =
        kwin::ClientToScreen(tabs.GetSafeHwnd(), {(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});
    std::string out = "jumpdialog " + std::to_string(tabs.GetCurSel()) + " " + std::to_string(degrees.x) + " " +
                      std::to_string(degrees.y) + " " + middle_of(ok->GetScreenRect());
    for (wxWindow* page : dialog->GetChildren()) {
      if (!page->IsShown()) continue;
      wxWindow* lat = kwin::window_of(kwin::GetDlgItem(kwin::handle_of(page), std_plugin::control::edtLatitude));
      wxWindow* lon = kwin::window_of(kwin::GetDlgItem(kwin::handle_of(page), std_plugin::control::edtLongitude));
      if (!lat || !lon) continue;
      out += " " + middle_of(lat->GetScreenRect()) + " " + middle_of(lon->GetScreenRect()) +
             " lat=" + to_utf8(kwin::GetWindowText(kwin::handle_of(lat))) +
             " lon=" + to_utf8(kwin::GetWindowText(kwin::handle_of(lon)));
    }
    return out;
  }

  bool m_started = false;
  std::size_t m_done = 0;
  bool m_yielding = false;
  wxTimer m_timer;
};

}  // namespace

TARVEL_PROBE_PLUGIN(view_probe)
