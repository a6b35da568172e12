/*
 * Builds a docking frame on top of a wxFrame and fills it with panes that share one module.
 * panes_frame::open() runs the whole build in order: the window and its frame, the tabs in the
 * centre, the tool sections, the four panes, the legends, and last the floating of one pane. It
 * stops with false at the first pane that cannot be created. The panes, sections and legend values
 * are members of panes_frame, so they live exactly as long as it does.
 */
#pragma once
// The gallery's frame of panes: a docked tree of layers with check boxes, a
// floating pane, a tool pane with a closable section and an integer section,
// themed tabs in the middle, and the legend pane with two legends.
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include <memory>

#include "platform/ui/dock_manager.h"
#include "platform/ui/tab_ctrl.h"
#include "ui/controls/kelo_pane.h"
#include "ui/controls/themed_tabs.h"
#include "ui/controls/tool_pane.h"
#include "gallery_tree.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/module_mgr.h"
#include "ui/graph/multi_legend_pane.h"
#include "ui/property/property_value_typed.h"

namespace gallery {

class text_pane : public Kelo::CKeloDockablePane {
 public:
  // Keeps the pointer, not a copy of the text, so the string must outlive the pane; a string
  // literal does.
  text_pane(Kelo::CKeloModule& m, const char* text) : CKeloDockablePane(m), m_text(text) {}

 protected:
  bool OnCreate() override {
    // The parent window owns the control and deletes it, so the pointer is not kept.
    new wxStaticText(GetWxWindow(), wxID_ANY, m_text, wxPoint(8, 8));
    return true;
  }

 private:
  const char* m_text;
};

class depth_section : public Kelo::CKeloToolPaneDialog {
 public:
  depth_section() { SetTitle(u"Depth classes"); }
  bool CreatePaneDialog(wxWindow* parent) override { return Create(170u, parent) != 0; }
};

class steps_section : public Kelo::CKeloEditIntToolDialog {
 public:
  // The base is constructed before m_items, so it receives only the array's address here; the
  // entry is filled in the body. The count 1 must match the array's length.
  steps_section() : CKeloEditIntToolDialog(m_items, 1) {
    SetTitle(u"Time steps");
    m_items[0].editId = 1711;
    m_items[0].spinId = 1712;
    m_items[0].minValue = 1;
    m_items[0].maxValue = 3600;
    m_items[0].value = 60;
  }
  bool CreatePaneDialog(wxWindow* parent) override { return Create(171u, parent) != 0; }

 private:
  EditInfo m_items[1];
};

class panes_frame {
 public:
  bool open(const wxPoint& at) {
    m_window = new wxFrame(nullptr, wxID_ANY, "Panes", at, wxSize(760, 420));
    // The window exists first and m_frame is attached to it, so m_frame creates none of its own
    // here.
    m_frame.Attach(m_window);
    m_frame.SetWindowText(u"Panes");
    m_frame.EnableDocking();
    auto* centre = new wxPanel(m_window);
    wxWindow* tabs = kwin::CreateTabControl(centre, 1, kwin::RECT{8, 8, 330, 200}, 0);
    m_tabs.SubclassWindow(kwin::handle_of(tabs));
    // Inserting at the current count appends, so the tabs get the indexes 0, 1 and 2 in this
    // order.
    for (const char16_t* t : {u"Plane", u"Rivers", u"Rainfall"}) m_tabs.InsertItem(m_tabs.GetItemCount(), t);
    m_tabs.EnableDrag(true);
    m_frame.DockManager()->AddPane(centre, wxAuiPaneInfo().CenterPane());
    m_tools.AddDialog(&m_depth);
    m_tools.AddDialog(&m_steps);
    // The && chain stops at the first failure and leaves the later panes uncreated. The window
    // made above then stays hidden until the destructor destroys it.
    const bool ok = m_layers.create(u"Layers", kwin::RECT{0, 0, 180, 300}, 1801) &&
                    m_tools.Create(u"Tools", kwin::RECT{0, 0, 230, 300}, kwin::AFX_DEFAULT_PANE_STYLE | kwin::CBRS_ALIGN_RIGHT) &&
                    m_overview.Create(u"Overview", kwin::RECT{0, 0, 200, 120}) &&
                    m_legends.Create(u"Legend", kwin::RECT{0, 0, 200, 300});
    if (!ok) return false;
    add_legends();
    m_depth.Show(false);
    m_window->Show();
    const wxPoint client = m_window->ClientToScreen(wxPoint(0, 0));
    // The rectangle is in screen coordinates, worked out from the client origin: an origin of
    // (100, 100) gives 330, 350, 550, 470, which is 220 by 120 pixels.
    m_overview.FloatPane(kwin::RECT{client.x + 230, client.y + 250, client.x + 450, client.y + 370});
    return true;
  }
  ~panes_frame() {
    // A wxFrame is ended with Destroy() rather than delete, so that pending events can still be
    // handled. The pointer is null if open() was never called.
    if (m_window) m_window->Destroy();
  }
  kwin::CWnd& frame() { return m_frame; }

 private:
  // A land-use legend with two patterns and an elevation legend.
  void add_legends() {
    static const struct {
      const char16_t* value;
      const char16_t* text;
      unsigned char r, g, b;
    } classes[] = {{u"1", u"Paddy field", 170, 230, 120}, {u"2", u"Farmland", 240, 220, 110},
                   {u"3", u"Forest", 40, 140, 60},       {u"4", u"Wasteland", 200, 180, 150},
                   {u"5", u"Buildings", 220, 60, 60},    {u"6", u"Water", 60, 120, 230}};
    // Each pass builds a separate pattern object from the same six classes; only the name differs.
    for (const char16_t* name : {u"Standard", u"Muted"}) {
      Kelo::legend_pattern_ptr p(new Kelo::CLegendPatternImpl);
      p->set_name(name);
      p->set_fieldname(u"code");
      p->set_value_type(Kelo::legend_value_uint8);
      p->set_boundary(0);
      for (const auto& c : classes)
        p->append(c.value, c.text, Kelo::color_4<unsigned char>{c.r, c.g, c.b, 255}, 0);
      m_landuse->patterns().push_back(p);
    }
    Kelo::legend_pattern_ptr e(new Kelo::CLegendPatternImpl);
    e->set_name(u"Default");
    e->set_unit(u"m");
    e->set_value_type(Kelo::legend_value_double);
    e->set_boundary(2);
    e->set_interpolation(true);
    const int heights[] = {0, 100, 300, 600, 1000};
    // The bound 5 must match the number of heights. Red climbs from 0 to 240 and green falls from
    // 200 to 80, so 300 gets (120, 140, 80). A sixth step would make red 300, too large for an
    // unsigned char.
    for (int i = 0; i < 5; ++i) {
      // The named string keeps the buffer behind GetString() alive during append.
      const CKeloString v = Kelo::from_utf8(std::to_string(heights[i]));
      e->append(v.GetString(), u"", Kelo::color_4<unsigned char>{(unsigned char)(60 * i), (unsigned char)(200 - 30 * i), 80, 255}, 0);
    }
    m_elevation->patterns().push_back(e);
    m_elevation->set_borders(false);
    m_landuseSink = new Kelo::CKeloLegendConnectorSinkImpl(nullptr, u"Land use", &m_landuse);
    m_elevationSink = new Kelo::CKeloLegendConnectorSinkImpl(nullptr, u"Elevation", &m_elevation);
    m_legends.AddLegend(m_landuseSink->connector().get(), true, true);
    m_legends.AddLegend(m_elevationSink->connector().get(), true, true);
  }

 public:

 private:
  wxFrame* m_window = nullptr;
  // The declaration order matters: the module manager takes the frame's address, the module takes
  // the manager, and the panes take the module. Members are destroyed in reverse, so each goes
  // before what it was built on, and the legend sinks go before the values they point to.
  Kelo::CKeloFrameWnd m_frame;
  Kelo::CKeloModuleMgr m_modules{&m_frame};
  Kelo::CKeloModule m_module{m_modules};
  Kelo::CKeloThemedTabCtrl m_tabs;
  layer_tree_pane m_layers{m_module};
  text_pane m_overview{m_module, "Overview map"};
  depth_section m_depth;
  steps_section m_steps;
  Kelo::CKeloToolPane m_tools{m_module};
  Kelo::CKeloPropertyLegendValue m_landuse;
  Kelo::CKeloPropertyLegendValue m_elevation;
  Kelo::CKeloMultiLegendPane m_legends{m_module};
  Kelo::intrusive_ptr<Kelo::CKeloLegendConnectorSinkImpl> m_landuseSink;
  Kelo::intrusive_ptr<Kelo::CKeloLegendConnectorSinkImpl> m_elevationSink;
};

}  // namespace gallery
