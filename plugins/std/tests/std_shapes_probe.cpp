// A probe beside the std plug-in in Tarvel for the scripted session of the
// object pane. It reads commands, one a line, from the file named by
// SHAPES_PROBE_COMMANDS and answers into TARVEL_PROBE_REPORT:
//   load    opens SHAPES_KMZ, SHAPES_SHP and SHAPES_LP through the UI
//           manager's shape manager ("loaded kml=K shp=S lp=L"), then lists
//           the object tree's items with the screen centres of their labels
//           ("item TEXT X Y"), then "items done"
//   load held  the same, but once the Shapefile's layer is in the tree and
//           painted, before any other event is served, the screen rectangle
//           of its label ("painted X Y W H"); the program waits there until
//           the test says "looked" (at most a minute)
//   selected "selected=TEXT", the object tree's focused item
//   state   "visible doc=D layer=L lp=P" (1 shown, 0 hidden)
//   search  flies to the document, starts the attribute search command and
//           reports the first placemark's screen point ("mark X Y")
//   balloon "balloon=B" (1 while the document's balloon is open)
//   table   the Shapefile's attribute table as its dialog fills it, a line
//           a row: "row N: TEXT|TEXT..." (N from 0, the names), "table done"
//   fit     flies to the Shapefile and then to the document as the open
//           commands do and reports the least distance in pixels of their
//           points from the view's edges ("fit shp=D kml=D", -1: one is out)
//   button N the screen centre of the control with id N in the dialog that
//           is up ("button N X Y", "button N none")
//   section starts the cross-section tool and reports two screen points on
//           the view a little apart ("section X Y X Y")
//   print   the screen centre of a pane's Print button ("print X Y", "print
//           none")
//   note    the cross section pane's note over its graph ("note TEXT",
//           "note none")
//   fillrow flies the view to the Shapefile and reports the screen centre
//           of its fill row's value in the Properties pane and the view's
//           screen rectangle ("fillrow X Y L T W H", "fillrow none")
//   fillbutton the screen centre of the fill row's "..." button while that
//           row is the active one ("fillbutton X Y", "fillbutton none")
//   fillcolour the Shapefile's fill colour ("fillcolour=R,G,B")
//   droparrow N the screen centres of the drop arrow and of the swatch of
//           the picker button with id N in the dialog that is up
//           ("droparrow N X Y X Y", "droparrow N none")
//   colour N the screen centre of item N of the open colour panel
//           ("colour N X Y", "colour N none")
//   props   the Properties pane's rows as it shows them ("props NAME=TEXT;
//           NAME=TEXT;...", "props none")
//   change  renames the first document's first placemark "Gauge Z" and
//           marks the document changed, opening SHAPES_KMZ first when no
//           document is open ("changed kml=K")
//   kml     "kml=K", the number of open documents
//   viewcentre the screen centre of the 3-D view ("viewcentre X Y")
//   items   lists the object tree's items again ("item TEXT X Y"), then
//           "items done"
//   import  the mark import dialog that is up: its preview's row count and
//           the column each of its four lists shows ("import rows=N
//           columns=NAME|FIRST|SECOND|DESCRIPTION", "import none")
//   enabled N whether the control with id N in the dialog that is up takes
//           input ("enabled N 1", "enabled N 0", "enabled N none")
//   exit    marks the document changed and closes the program
//   drop    drops SHAPES_DROP on the frame as the desktop does, once this
//           command's handler has returned ("dropped kml=K progress=P" when
//           the drop is handled: P the furthest the status bar's progress
//           was seen to go, looked at every 10 ms meanwhile); "drawn ms=T
//           stall=S" follows once the view has settled, T counted from the
//           drop, S the longest the program went without a look meanwhile
//   ping    "pong N" (N counts the answers)
#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/plugins/probe_plugin.h"
#include "kernel/foundation/kelo_string.h"
#include "platform/ui/list_ctrl.h"
#include "platform/ui/tab_ctrl.h"
#include "platform/ui/window.h"
#include "platform/ui/window_ops.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/kelo_app.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/ui_manager_module.h"
#include "ui/framework/view_wnd.h"
#include "draw/gl_view.h"
#include "draw/gl_view_impl.h"
#include "ui/gis/kml/kml_balloon_window.h"
#include "ui/graph/cross_section_pane.h"
#include "ui/gis/kml/kml_document.h"
#include "ui/gis/kml/kml_features.h"
#include "ui/gis/pointdata/lp_data.h"
#include "ui/gis/shape_manager.h"
#include "ui/gis/shp/shp_dbase_info.h"
#include "ui/gis/shp/shp_shape.h"
#include "ui/graph/color_picker_dialog.h"
#include "ui/graph/style_picker_buttons.h"
#include "ui/property/property_ctrl.h"
#include "ui/property/matrix_ctrl.h"

namespace {

using namespace Kelo;

using probe_plugin::report;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The tree control whose top items include "KML", among the window's descendants.
wxTreeCtrl* find_tree(wxWindow* w) {
  if (auto* t = dynamic_cast<wxTreeCtrl*>(w)) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = t->GetFirstChild(t->GetRootItem(), cookie); c.IsOk(); c = t->GetNextChild(t->GetRootItem(), cookie))
      if (t->GetItemText(c) == "KML") return t;
  }
  for (wxWindow* child : w->GetChildren())
    if (wxTreeCtrl* t = find_tree(child)) return t;
  return nullptr;
}

void list_items(wxTreeCtrl& tree, const wxTreeItemId& parent) {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = tree.GetFirstChild(parent, cookie); c.IsOk(); c = tree.GetNextChild(parent, cookie)) {
    tree.EnsureVisible(c);
    wxRect r;
    if (tree.GetBoundingRect(c, r, true)) {
      const wxPoint at = tree.ClientToScreen(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
      report("item " + tree.GetItemText(c).ToStdString(wxConvUTF8) + " " + std::to_string(at.x) + " " +
             std::to_string(at.y));
    }
    list_items(tree, c);
  }
}

// The item with the text among the parent's descendants.
wxTreeItemId item_named(wxTreeCtrl& tree, const wxTreeItemId& parent, const wxString& text) {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = tree.GetFirstChild(parent, cookie); c.IsOk(); c = tree.GetNextChild(parent, cookie)) {
    if (tree.GetItemText(c) == text) return c;
    if (const wxTreeItemId found = item_named(tree, c, text); found.IsOk()) return found;
  }
  return wxTreeItemId();
}

// A shown control with the id in a shown dialog of the program, the newest
// first (a dialog opened over another shares ids such as OK's).
wxWindow* dialog_control(int id) {
  for (auto* node = wxTopLevelWindows.GetLast(); node; node = node->GetPrevious())
    if (auto* d = dynamic_cast<wxDialog*>(node->GetData()); d && d->IsShown() && !d->IsBeingDeleted())
      if (wxWindow* c = d->FindWindow(id); c && c->IsShownOnScreen()) return c;
  return nullptr;
}

// A shown button whose label starts with the text, among the window's descendants.
wxWindow* button_labelled(wxWindow* w, const wxString& start) {
  if (auto* b = dynamic_cast<wxButton*>(w); b && b->IsShownOnScreen() && b->GetLabel().StartsWith(start)) return b;
  for (wxWindow* child : w->GetChildren())
    if (wxWindow* b = button_labelled(child, start)) return b;
  return nullptr;
}

std::string centre_of(const wxWindow* w) {
  const wxPoint at = w->GetScreenRect().GetPosition() + wxPoint(w->GetSize().x / 2, w->GetSize().y / 2);
  return std::to_string(at.x) + " " + std::to_string(at.y);
}

void placemark_points(const KML::Feature* f, std::vector<latlonalt>& out) {
  latlonalt at;
  if (auto* p = dynamic_cast<const KML::Placemark*>(f); p && p->get_location(at)) out.push_back(at);
  if (auto* c = dynamic_cast<const KML::Container*>(f))
    for (const auto& child : c->children) placemark_points(child.get(), out);
}

// The least distance of the points from the edges of the view's pane, in
// pixels; -1 when one is outside or cannot be placed.
int least_margin(const view3d& view, const std::vector<latlonalt>& points) {
  const auto* gl = dynamic_cast<const glview*>(&view);
  int left = 0, top = 0, right = 0, bottom = 0;
  if (!gl || !gl->get_viewport(left, top, right, bottom, -2) || points.empty()) return -1;
  int least = right - left;
  for (const latlonalt& p : points) {
    view3d_point at;
    if (!view.project(p, at, -2)) return -1;
    least = std::min({least, at.x - left, right - at.x, at.y - top, bottom - at.y});
  }
  return std::max(least, -1);
}

std::string screen_centre(kwin::HWND window, const kwin::RECT& r) {
  const kwin::POINT at = kwin::ClientToScreen(window, kwin::POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  return std::to_string(at.x) + " " + std::to_string(at.y);
}

// The grid's row of the map entry with that name; -1 for none.
int row_named(const CKeloPropertyCtrl& grid, const char16_t* name) {
  for (int row = 0; row < grid.row_count(); ++row)
    if (const Kelo_PROPERTY_MAP_ENTRY* e = grid.row_entry(row); e && e->name && std::u16string(e->name) == name)
      return row;
  return -1;
}

// The colour panel that is up.
CKeloColorPickerDialog* open_colour_panel() {
  for (wxWindow* top : wxTopLevelWindows)
    if (top->IsShown() && !top->IsBeingDeleted())
      if (auto* panel = dynamic_cast<CKeloColorPickerDialog*>(kwin::object_of(kwin::handle_of(top)))) return panel;
  return nullptr;
}

const KML::Placemark* first_placemark(const KML::Feature* f) {
  if (auto* p = dynamic_cast<const KML::Placemark*>(f)) return p;
  if (auto* c = dynamic_cast<const KML::Container*>(f))
    for (const auto& child : c->children)
      if (const KML::Placemark* p = first_placemark(child.get())) return p;
  return nullptr;
}

class shapes_probe : public CKeloModule {
 public:
  explicit shapes_probe(CKeloModuleMgr& mgr) : CKeloModule(u"shapesprobe", mgr) {}

  void OnIdleUpdateCmdUI() override {
    if (!probe_plugin::first_shown(mgr(), m_started)) return;
    report("probe ready");
    m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      poll();
      watch_drop();
    });
    m_timer.Start(100);
  }

 private:
  IKeloShapeManager* shapes() const { return ui_mgr() ? ui_mgr()->shape_manager() : nullptr; }

  void poll() {
    std::ifstream in(env("SHAPES_PROBE_COMMANDS"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines.push_back(line);
    while (m_done < lines.size()) run(lines[m_done++]);
  }

  void run(const std::string& command) {
    IKeloShapeManager* m = shapes();
    CKeloFrameWnd* frame = mgr().GetMainFrame();
    if (!m || !frame) {
      report("no shape manager");
      return;
    }
    if (command == "load" || command == "load held") {
      m->LoadFile(pathname(from_utf8(env("SHAPES_KMZ"))), u"KML");
      m->LoadFile(pathname(from_utf8(env("SHAPES_SHP"))), u"SHP");
      if (command == "load held") hold_on_layer(*frame);
      m->LoadFile(pathname(from_utf8(env("SHAPES_LP"))), u"LP");
      report("loaded kml=" + std::to_string(m->kml_list().size()) + " shp=" + std::to_string(m->shape_list().size()) +
             " lp=" + std::to_string(m->lpdata_list().size()));
      wxSafeYield();
      if (wxTreeCtrl* tree = find_tree(frame->frame_window())) list_items(*tree, tree->GetRootItem());
      report("items done");
    } else if (command == "selected") {
      wxTreeCtrl* tree = find_tree(frame->frame_window());
      const wxTreeItemId item = tree ? tree->GetFocusedItem() : wxTreeItemId();
      report("selected=" + (item.IsOk() ? tree->GetItemText(item).ToStdString(wxConvUTF8) : std::string()));
    } else if (command == "state") {
      const auto shown = [](bool v) { return std::string(v ? "1" : "0"); };
      report("visible doc=" + shown(!m->kml_list().empty() && m->kml_list()[0]->feature()->visibility) +
             " layer=" + shown(!m->shape_list().empty() && m->shape_list()[0]->IsVisible()) +
             " lp=" + shown(!m->lpdata_list().empty() && m->lpdata_list()[0]->IsVisible()));
    } else if (command == "search") {
      view3d* view = frame->active_view_object();
      CKeloView* window = frame->view_window();
      const KML::Placemark* mark = m->kml_list().empty() ? nullptr : first_placemark(m->kml_list()[0]->feature().get());
      latlonalt position;
      view3d_point at;
      if (!view || !window || !mark || !mark->get_location(position)) {
        report("mark none");
        return;
      }
      view->move_range(latlon_range(latlon(position.lat, position.lon), 0.002, 0.002), 1.0, false, true, -2);
      const CKeloModule* std_module = mgr().find_module(u"Std");
      if (const KeloCommandInfo* c = mgr().FindCommandInfo(std_module, u"searchAttribute")) frame->OnCmdMsg(c->id, 0);
      wxSafeYield();
      if (!view->project(position, at, -2)) {
        report("mark hidden");
        return;
      }
      const kwin::POINT s = kwin::ClientToScreen(window->GetSafeHwnd(), kwin::POINT{at.x, at.y});
      report("mark " + std::to_string(s.x) + " " + std::to_string(s.y));
    } else if (command == "balloon") {
      const bool open = !m->kml_list().empty() && m->kml_list()[0]->balloon_window() &&
                        m->kml_list()[0]->balloon_window()->HasWindow();
      report(std::string("balloon=") + (open ? "1" : "0"));
    } else if (command == "table") {
      if (m->shape_list().empty()) return report("table done");
      SHP::CdBASEInfo info(m->shape_list()[0].get());
      CKeloMatrixCtrl matrix;
      info.init_matrix(matrix);
      for (int r = 0; r <= matrix.get_row_max(); ++r) {
        std::string line = "row " + std::to_string(r) + ":";
        for (int c = 1; c <= matrix.get_col_max(); ++c) {
          const char16_t* text = matrix.get_text(r, c);
          line += (c > 1 ? "|" : " ") + to_utf8(text ? text : u"");
        }
        report(line);
      }
      report("table done");
    } else if (command == "fit") {
      view3d* view = frame->active_view_object();
      if (!view || m->shape_list().empty() || m->kml_list().empty()) return report("fit none");
      const intrusive_ptr<view3d> target(view);
      std::vector<latlonalt> points;
      for (const auto& object : m->shape_list()[0]->objs())
        if (auto* p = dynamic_cast<const SHP::CPoint*>(object.get())) points.push_back(latlonalt(p->bl.lat, p->bl.lon, 0));
      m->shape_list()[0]->lookat(target, false);
      wxSafeYield();
      const int shp = least_margin(*view, points);
      points.clear();
      placemark_points(m->kml_list()[0]->feature().get(), points);
      m->kml_list()[0]->lookat(target, false);
      wxSafeYield();
      report("fit shp=" + std::to_string(shp) + " kml=" + std::to_string(least_margin(*view, points)));
    } else if (command.rfind("button ", 0) == 0) {
      const wxWindow* c = dialog_control(std::atoi(command.c_str() + 7));
      report(command + " " + (c ? centre_of(c) : "none"));
    } else if (command == "section") {
      const CKeloModule* std_module = mgr().find_module(u"Std");
      if (const KeloCommandInfo* c = mgr().FindCommandInfo(std_module, u"crossSection")) frame->OnCmdMsg(c->id, 0);
      wxSafeYield();
      CKeloView* window = frame->view_window();
      wxWindow* view = window ? window->GetWxWindow() : nullptr;
      if (!view) return report("section none");
      const wxRect r = view->GetScreenRect();
      const int x = r.x + r.width / 2, y = r.y + r.height / 2;
      // A short line: the pane samples the terrain along it.
      report("section " + std::to_string(x - 15) + " " + std::to_string(y) + " " + std::to_string(x + 15) + " " +
             std::to_string(y + 5));
    } else if (command == "print") {
      const wxWindow* b = nullptr;
      for (wxWindow* top : wxTopLevelWindows)
        if (!b && top->IsShown()) b = button_labelled(top, "Print");
      report(std::string("print ") + (b ? centre_of(b) : "none"));
    } else if (command == "drop") {
      m_dropped = m_looked = std::chrono::steady_clock::now();
      m_stall = {};
      m_loading = true;
      m_progress = 0;
      m_timer.Start(10);
      wxTheApp->CallAfter([this, frame] {
        std::vector<CKeloString> paths{from_utf8(env("SHAPES_DROP"))};
        frame->OnDropFiles(paths);
        m_loading = false;
        if (IKeloShapeManager* m = shapes())
          report("dropped kml=" + std::to_string(m->kml_list().size()) + " progress=" + std::to_string(m_progress));
        m_drawing = true;
      });
    } else if (command == "ping") {
      report("pong " + std::to_string(++m_pongs));
    } else if (command == "note") {
      std::string note = "none";
      frame->EnumOutputPane([&](IKeloOutputPane* pane) {
        if (auto* c = dynamic_cast<CKeloCrossSectionPane*>(pane); c && c->ground_note().impl())
          note = to_utf8(c->ground_note().impl()->m_text);
      });
      report("note " + note);
    } else if (command == "jump") {
      // Opened after this poll: the dialog's run must not hold the probe.
      const CKeloModule* std_module = mgr().find_module(u"Std");
      if (const KeloCommandInfo* c = mgr().FindCommandInfo(std_module, u"latlonJump"))
        wxTheApp->CallAfter([frame, id = c->id] { frame->OnCmdMsg(id, 0); });
      report("jump opening");
    } else if (command.rfind("tab ", 0) == 0) {
      // "tab ID INDEX": the middle of a tab of a shown dialog's tab control.
      int id = 0, index = 0;
      std::sscanf(command.c_str() + 4, "%d %d", &id, &index);
      const wxWindow* c = dialog_control(id);
      auto* tabs = c ? dynamic_cast<kwin::CTabCtrl*>(kwin::object_of(kwin::handle_of(const_cast<wxWindow*>(c)))) : nullptr;
      kwin::RECT r{};
      if (!tabs || !tabs->GetItemRect(index, r)) return report(command + " none");
      const wxPoint at = c->ClientToScreen(wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
      report(command + " " + std::to_string(at.x) + " " + std::to_string(at.y));
    } else if (command.rfind("droparrow ", 0) == 0) {
      const wxWindow* c = dialog_control(std::atoi(command.c_str() + 10));
      if (!c) return report(command + " none");
      const wxRect r = c->GetScreenRect();
      const int arrow = CKeloPickerButton::arrow_width, y = r.y + r.height / 2;
      report(command + " " + std::to_string(r.GetRight() - arrow / 2) + " " + std::to_string(y) + " " +
             std::to_string(r.x + (r.width - arrow) / 2) + " " + std::to_string(y));
    } else if (command == "fillrow") {
      CKeloView* window = frame->view_window();
      view3d* view = frame->active_view_object();
      if (!ui_mgr() || !window || !view || m->shape_list().empty()) return report("fillrow none");
      m->shape_list()[0]->lookat(intrusive_ptr<view3d>(view), false);
      CKeloPropertyCtrl& grid = ui_mgr()->property_ctrl();
      const int row = row_named(grid, u"fillStyle");
      if (row < 0) return report("fillrow none");
      grid.select_row(row);  // scrolled into view
      const wxRect v = window->GetWxWindow()->GetScreenRect();
      report("fillrow " + screen_centre(grid.GetSafeHwnd(), grid.cell_rect(row, 1)) + " " + std::to_string(v.x) + " " +
             std::to_string(v.y) + " " + std::to_string(v.width) + " " + std::to_string(v.height));
    } else if (command == "fillbutton") {
      CKeloPropertyCtrl* grid = ui_mgr() ? &ui_mgr()->property_ctrl() : nullptr;
      const kwin::RECT b = grid ? grid->get_item_button_rect() : kwin::RECT{};
      if (!grid || grid->active().index != row_named(*grid, u"fillStyle") || b.right <= b.left)
        return report("fillbutton none");
      report("fillbutton " + screen_centre(grid->GetSafeHwnd(), b));
    } else if (command == "fillcolour") {
      GeometryType type;
      std::uint32_t rgb = 0;
      if (m->shape_list().empty() || !m->shape_list()[0]->GeometryTypeAndColor(type, rgb))
        return report("fillcolour=none");
      report("fillcolour=" + std::to_string(rgb & 0xFF) + "," + std::to_string((rgb >> 8) & 0xFF) + "," +
             std::to_string((rgb >> 16) & 0xFF));
    } else if (command.rfind("colour ", 0) == 0) {
      const int item = std::atoi(command.c_str() + 7);
      CKeloColorPickerDialog* panel = open_colour_panel();
      report(command + " " + (panel ? screen_centre(panel->surface(), panel->item_rect(item)) : "none"));
    } else if (command == "props") {
      CKeloPropertyCtrl* grid = ui_mgr() ? &ui_mgr()->property_ctrl() : nullptr;
      const intrusive_ptr<CKeloPropertyItemImpl> item = grid ? grid->GetCurrentProperty() : nullptr;
      if (!item) return report("props none");
      std::string line = "props";
      for (int row = 0; row < grid->row_count(); ++row) {
        const Kelo_PROPERTY_MAP_ENTRY* e = grid->row_entry(row);
        const CKeloPropertyValue* value = e ? item->ValueOf(*e) : nullptr;
        if (!value || !e->name) continue;
        CKeloString buffer;
        line += (row ? ";" : " ") + to_utf8(e->name) + "=" + to_utf8(value->GetTextRaw(e->flags, e->extra, buffer));
      }
      report(line);
    } else if (command == "change") {
      if (m->kml_list().empty()) m->LoadFile(pathname(from_utf8(env("SHAPES_KMZ"))), u"KML");
      const KML::Placemark* mark = m->kml_list().empty() ? nullptr : first_placemark(m->kml_list()[0]->feature().get());
      if (mark) {
        const_cast<KML::Placemark*>(mark)->name = u"Gauge Z";
        m->kml_list()[0]->modify(true);
      }
      report("changed kml=" + std::to_string(m->kml_list().size()));
    } else if (command == "viewcentre") {
      CKeloView* window = frame->view_window();
      if (!window || !window->GetWxWindow()) return report("viewcentre none");
      report("viewcentre " + centre_of(window->GetWxWindow()));
    } else if (command == "kml") {
      report("kml=" + std::to_string(m->kml_list().size()));
    } else if (command == "items") {
      if (wxTreeCtrl* tree = find_tree(frame->frame_window())) list_items(*tree, tree->GetRootItem());
      report("items done");
    } else if (command == "import") {
      wxWindow* list = dialog_control(3001);
      if (!list) return report("import none");
      kwin::CListCtrl rows;
      rows.UseHandle(kwin::handle_of(list));
      std::string line = "import rows=" + std::to_string(rows.GetItemCount()) + " columns=";
      rows.Detach();
      for (int id = 3073; id <= 3076; ++id) {
        const auto* box = dynamic_cast<const wxComboBox*>(dialog_control(id));
        line += (id > 3073 ? "|" : "") + (box ? box->GetStringSelection().ToStdString(wxConvUTF8) : std::string("none"));
      }
      report(line);
    } else if (command.rfind("enabled ", 0) == 0) {
      const wxWindow* c = dialog_control(std::atoi(command.c_str() + 8));
      report(command + " " + (c ? (c->IsEnabled() ? "1" : "0") : "none"));
    } else if (command == "exit") {
      if (!m->kml_list().empty()) m->kml_list()[0]->modify(true);
      report("exiting");
      KeloApp().OnAppExit();
    }
  }

  // While a drop loads, the furthest its progress goes; after it, the time
  // from the drop until the view has settled.
  // The layer's label as its first paint left it: reported, and the
  // program held (no event served) while the test looks at the screen.
  void hold_on_layer(CKeloFrameWnd& frame) {
    wxTreeCtrl* tree = find_tree(frame.frame_window());
    const wxString name = wxString::FromUTF8(std::filesystem::path(env("SHAPES_SHP")).stem().string());
    const wxTreeItemId layer = tree ? item_named(*tree, tree->GetRootItem(), name) : wxTreeItemId();
    wxRect r;
    if (!layer.IsOk() || !tree->GetBoundingRect(layer, r, true)) return report("painted none");
    const wxPoint at = tree->ClientToScreen(r.GetPosition());
    report("painted " + std::to_string(at.x) + " " + std::to_string(at.y) + " " + std::to_string(r.width) + " " +
           std::to_string(r.height));
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!probe_plugin::told("looked") && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  void watch_drop() {
    CKeloFrameWnd* frame = mgr().GetMainFrame();
    if (m_loading || m_drawing) {
      const auto now = std::chrono::steady_clock::now();
      m_stall = std::max(m_stall, now - m_looked);
      m_looked = now;
    }
    if (m_loading && frame) {
      CKeloProgressCtrl& bar = frame->status().progress();
      if (bar.GetSafeHwnd() && kwin::IsWindowVisible(bar.GetSafeHwnd())) m_progress = std::max(m_progress, bar.GetPos());
    }
    auto* view = frame ? dynamic_cast<draw::glview_impl*>(frame->active_view_object()) : nullptr;
    if (!m_drawing || !view || !view->settled()) return;
    m_drawing = false;
    m_timer.Start(100);
    using std::chrono::duration_cast, std::chrono::milliseconds;
    const auto ms = duration_cast<milliseconds>(std::chrono::steady_clock::now() - m_dropped);
    report("drawn ms=" + std::to_string(ms.count()) +
           " stall=" + std::to_string(duration_cast<milliseconds>(m_stall).count()));
  }

  // Every box the program shows, as one line: what it says.
  int DoMessageBox(const char16_t* text, unsigned, unsigned, bool& handled) override {
    std::string line = to_utf8(text ? text : u"");
    std::replace(line.begin(), line.end(), '\n', ' ');
    report("box " + line);
    handled = false;
    return 0;
  }

  bool m_started = false;
  bool m_loading = false;
  bool m_drawing = false;
  int m_progress = 0;
  int m_pongs = 0;
  std::chrono::steady_clock::time_point m_dropped, m_looked;
  std::chrono::steady_clock::duration m_stall{};
  std::size_t m_done = 0;
  wxTimer m_timer;
};

}  // namespace

TARVEL_PROBE_PLUGIN(shapes_probe)
