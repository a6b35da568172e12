// The object pane under Xvfb: check boxes showing and hiding what the items
// draw (roots, documents, placemarks), the selection shown in the property
// grid, double clicks flying the view, the popup menu chosen by the kind of
// item under a real right click, and the file of an item as its tip.
#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "draw/call_log.h"
#include "kernel/foundation/tests/sanitized_build.h"
#include "kernel/foundation/tests/screenshot_folder.h"
#include "platform/ui/cmd_ui.h"
#include "plugins/std/std_commands.h"
#include "plugins/std/std_mark_dialogs.h"
#include "plugins/std/std_mark_tools.h"
#include "plugins/std/tests/std_shape_support.h"
#include "ui/gis/kml/kml_balloon_window.h"
#include "ui/property/property_ctrl.h"
#include "ui/uimanager/ui_manager_impl.h"

namespace std_object_pane_test {

using namespace Kelo;
using std_test::shape_fixture;

namespace {

const std::string rivers = std_test::kml_text("Rivers", {{"Gauge A", {139.5, 35.25}}, {"Gauge B", {139.75, 35.5}}});

CKeloTreeItem child_named(CKeloTreeCtrl& tree, const CKeloTreeItem& parent, const std::string& name) {
  for (CKeloTreeItem c = parent.GetNextItem(kwin::TVGN_CHILD); c; c = c.GetNextItem(kwin::TVGN_NEXT))
    if (to_utf8(CKeloString(tree.GetItemText(c.TreeItem()).c_str()).GetString()) == name) return c;
  return {};
}

// The tree asks its parent to toggle a box as a click on it does.
void click_box(shape_fixture& f, const CKeloTreeItem& item, bool check) {
  KeloTreeCheckRequest request;
  request.hdr.hwndFrom = f.tree_ctrl().GetSafeHwnd();
  request.hdr.code = KELO_TREE_CHECK_REQUEST;
  request.item = item.TreeItem();
  request.currentState = item.GetState();
  request.requestedCheck = check ? 1 : 0;
  f.shapes().OnTreeNotify(request.hdr);
}

int count_of(const draw::call_log& log, const std::string& call) {
  const auto texts = log.texts();
  return int(std::count_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(call, 0) == 0; }));
}

struct loaded : shape_fixture {
  std_plugin::CStdShapeMgr::kml_ptr doc, other;
  std_plugin::CStdShapeMgr::shape_ptr layer;
  loaded() {
    doc = shapes().AddKml(write("rivers.kml", rivers).string(), true);
    other = shapes().AddKml(write("roads.kml", std_test::kml_text("Roads", {{"Bridge", {139.0, 35.0}}})).string(), true);
    const pathname lux = copy_set("lux", "lux");
    // Two districts with their own colours: legend entries under the layer.
    tree.file("lux.atr", "[DefaultAttributes]\nparticularAttributeName=NAME_1\n[NAME_1]\ncount=2\n"
                         "value0=Diekirch\nfillColor0=0,128,0,255\nvalue1=Grevenmacher\nfillColor1=0,0,128,255\n");
    layer = shapes().AddShape(lux, true);
    LPData::CLoadState state;
    LPData::Conf c;
    c.cs = CoordinateSystem(cs_geog_grs, 0);
    c.indices[0] = 0, c.indices[1] = 1, c.indices[2] = 2;
    LPData::save_defs(tree.path("pts.def"), c);
    shapes().AddLPData(write("pts.txt", "35.5,139.5,12\n"), state, true);
    pump_events_here();
  }
  void pump_events_here() { std_test::pump_events(40); }
  CKeloTreeItem marks() { return child_named(tree_ctrl(), shapes().KmlItem(doc), "Marks"); }
  CKeloTreeItem gauge(const char* name) { return child_named(tree_ctrl(), marks(), name); }
  KML::Feature& feature(const CKeloTreeItem& item) { return *dynamic_cast<KML::Feature*>(item.GetRawItemPtr()); }
};

}  // namespace

TEST(ObjectPane, CheckBoxesShowAndHide) {
  loaded f;
  auto& m = f.shapes();
  ASSERT_TRUE(f.doc && f.other && f.layer);
  ASSERT_EQ(m.lpdata_list().size(), 1u);
  CKeloTreeCtrl& tree = f.tree_ctrl();
  EXPECT_EQ(m.pane().kml_root().GetState(), 1) << "checked once its documents are in";
  // A placemark off: its document's item shows the mixed state.
  click_box(f, f.gauge("Gauge A"), false);
  EXPECT_FALSE(f.feature(f.gauge("Gauge A")).visibility);
  EXPECT_TRUE(f.feature(f.gauge("Gauge B")).visibility);
  EXPECT_EQ(f.gauge("Gauge A").GetState(), 0);
  EXPECT_EQ(m.KmlItem(f.doc).GetState(), 2);
  EXPECT_EQ(m.KmlItem(f.other).GetState(), 1);
  // The KML root off hides every document.
  click_box(f, m.pane().kml_root(), false);
  EXPECT_FALSE(f.doc->feature()->visibility);
  EXPECT_FALSE(f.other->feature()->visibility);
  EXPECT_EQ(m.KmlItem(f.other).GetState(), 0);
  EXPECT_EQ(m.pane().kml_root().GetState(), 0);
  // The Shapefile and point-data roots act on their items only.
  click_box(f, m.pane().shp_root(), false);
  EXPECT_FALSE(f.layer->IsVisible());
  EXPECT_TRUE(m.lpdata_list()[0]->IsVisible());
  click_box(f, m.pane().lpdata_root(), false);
  EXPECT_FALSE(m.lpdata_list()[0]->IsVisible());
  // A layer's own box.
  click_box(f, child_named(tree, m.pane().shp_root(), "lux"), true);
  EXPECT_TRUE(f.layer->IsVisible());
  EXPECT_EQ(m.pane().shp_root().GetState(), 1);
}

TEST(ObjectPane, SelectionDoubleClickAndActivation) {
  loaded f;
  auto& m = f.shapes();
  CKeloPropertyCtrl& grid = f.ui->property_ctrl();
  // Selecting shows the item's values in the property grid (the tree tells
  // its pane): a placemark's name, its check and its place.
  f.marks().Expand();
  f.gauge("Gauge B").Select();
  std_test::pump_events(20);
  const intrusive_ptr<CKeloPropertyItemImpl> shown = grid.GetCurrentProperty();
  ASSERT_TRUE(shown);
  std::vector<std::string> rows;
  for (const Kelo_PROPERTY_MAP_ENTRY* row = shown->GetPropertyMap().entries; row->offset != -1; ++row) {
    CKeloString buffer;
    const CKeloPropertyValue* value = shown->ValueOf(*row);
    ASSERT_TRUE(value);
    rows.push_back(to_utf8(row->name) + "=" + to_utf8(value->GetTextRaw(row->flags, row->extra, buffer)));
  }
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], "name=Gauge B");
  EXPECT_EQ(rows[1], "visibility=True");
  EXPECT_EQ(rows[2].substr(0, 9), "latitude=");
  EXPECT_EQ(rows[3].substr(0, 10), "longitude=");
  EXPECT_NE(rows[2], "latitude=0");
  // A double click flies to the selected item; on a root it does nothing.
  f.view.log.clear();
  kwin::NMHDR hdr{};
  hdr.code = kwin::NM_DBLCLK;
  m.OnTreeNotify(hdr);
  EXPECT_EQ(count_of(f.view.log, "move_range"), 1) << std_test::joined(f.view.log);
  m.pane().shp_root().Select();
  f.view.log.clear();
  m.OnTreeNotify(hdr);
  EXPECT_EQ(count_of(f.view.log, "move_range"), 0);
  EXPECT_EQ(count_of(f.view.log, "move_camera") + count_of(f.view.log, "move_lookat"), 0);
  // Activation with a root selected empties the grid.
  m.pane().OnPaneActivate();
  EXPECT_FALSE(grid.GetCurrentProperty());
}

// The Properties pane follows a change of the object it shows while that
// stays selected: its check, its place, its name.
TEST(ObjectPane, PropertiesFollowChangesOfTheSelectedObject) {
  loaded f;
  auto& m = f.shapes();
  CKeloPropertyCtrl& grid = f.ui->property_ctrl();
  f.marks().Expand();
  const auto shown = [&](const std::string& field) {
    const intrusive_ptr<CKeloPropertyItemImpl> item = grid.GetCurrentProperty();
    if (!item) return std::string("(nothing)");
    for (const Kelo_PROPERTY_MAP_ENTRY* row = item->GetPropertyMap().entries; row->offset != -1; ++row)
      if (to_utf8(row->name) == field) {
        CKeloString buffer;
        return to_utf8(item->ValueOf(*row)->GetTextRaw(row->flags, row->extra, buffer));
      }
    return std::string("(no row)");
  };
  // Edit... answered with a new name.
  std_plugin::SetMarkDialogRunner([](CKeloDialog& d) -> std::intptr_t {
    auto* edit = dynamic_cast<std_plugin::CKmlAttributeDialog*>(&d);
    if (!edit) return kwin::IDCANCEL;
    edit->m_name = u"Floods";
    return kwin::IDOK;
  });
  const auto move_gauge = [&] {
    intrusive_ptr<KML::Placemark> mark(dynamic_cast<KML::Placemark*>(&f.feature(f.gauge("Gauge B"))));
    std_plugin::MoveMark(m, mark, latlon(10 * KML::kDegreesToRadians, 20 * KML::kDegreesToRadians));
  };
  struct row {
    const char* edge;
    std::function<CKeloTreeItem()> item;
    std::function<void()> change;
    std::string field, before, after;
  } rows[] = {
      {"the document unchecked", [&] { return m.KmlItem(f.doc); }, [&] { click_box(f, m.KmlItem(f.doc), false); },
       "visibility", "True", "False"},
      {"the placemark moved", [&] { return f.gauge("Gauge B"); }, move_gauge, "latitude", "Lat. N 35\u00b030'00.00\"",
       "Lat. N 10\u00b000'00.00\""},
      {"the document renamed", [&] { return m.KmlItem(f.doc); },
       [&] { std_plugin::OnMarkCommand(m, std_plugin::cmd::id(std_plugin::cmd::kmlEditAttribute), 0); }, "name",
       "Rivers", "Floods"},
  };
  for (const row& r : rows) {
    r.item().Select();
    std_test::pump_events(20);
    EXPECT_EQ(shown(r.field), r.before) << r.edge;
    r.change();
    std_test::pump_events(20);
    EXPECT_EQ(shown(r.field), r.after) << r.edge;
  }
  std_plugin::SetMarkDialogRunner(nullptr);
}

TEST(ObjectPane, PopupMenuByKindOfItem) {
  loaded f;
  auto& m = f.shapes();
  CKeloTreeCtrl& tree = f.tree_ctrl();
  f.marks().Expand();
  const CKeloTreeItem layer = child_named(tree, m.pane().shp_root(), "lux");
  ASSERT_TRUE(layer);
  const CKeloTreeItem legend = layer.GetNextItem(kwin::TVGN_CHILD);
  struct row {
    std::string what;
    CKeloTreeItem item;
    const char* menu;
  } rows[] = {
      {"KML root", m.pane().kml_root(), "kmlRoot"},
      {"Shapefile root", m.pane().shp_root(), "shpRoot"},
      {"point-data root", m.pane().lpdata_root(), "lpDataRoot"},
      {"document", m.KmlItem(f.doc), "kmlTopLevel"},
      {"folder", f.marks(), "kmlContainer"},
      {"placemark", f.gauge("Gauge A"), "kmlFeature"},
      {"layer", layer, "shpItem"},
      {"legend entry", legend, nullptr},
      {"point data", m.pane().lpdata_root().GetNextItem(kwin::TVGN_CHILD), "lpData"},
  };
  for (const row& r : rows) {
    ASSERT_TRUE(r.item) << r.what;
    const char16_t* name = m.PopupMenuName(r.item);
    EXPECT_EQ(name ? to_utf8(name) : std::string("none"), r.menu ? r.menu : "none") << r.what;
  }
}

TEST(ObjectPane, RightClickSelectsTheItemThenOpensItsMenu) {
  loaded f;
  auto& m = f.shapes();
  CKeloTreeCtrl& tree = f.tree_ctrl();
  wxWindow* w = tree.GetWxWindow();
  ASSERT_TRUE(w);
  f.window->Raise();
  std_test::pump_events(100);
  const auto click_at = [&](const wxPoint& client) {
    wxUIActionSimulator sim;
    sim.MouseMove(w->ClientToScreen(client));
    std_test::pump_events(60);
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    std_test::pump_events(120);
  };
  const auto centre_of = [&](const CKeloTreeItem& item) {
    kwin::RECT r{};
    tree.EnsureVisible(item.TreeItem());
    EXPECT_TRUE(tree.GetItemRect(item.TreeItem(), &r, true));
    return wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  m.KmlItem(f.doc).Select();
  click_at(centre_of(m.pane().shp_root()));
  ASSERT_EQ(f.popups.size(), 1u);
  EXPECT_EQ(f.popups[0], "shpRoot");
  EXPECT_EQ(tree.GetSelectedItem(), m.pane().shp_root());
  // Empty space below the items: no menu, the selection stays.
  click_at(wxPoint(20, w->GetClientSize().y - 4));
  EXPECT_EQ(f.popups.size(), 1u);
  EXPECT_EQ(tree.GetSelectedItem(), m.pane().shp_root());
}

// Two documents of one name tell apart by their files: the mouse over an
// item shows the file it was read from as its tip; a root has none.
TEST(ObjectPane, ItemsShowTheirFilesAsTips) {
  loaded f;
  auto& m = f.shapes();
  const auto twin = m.AddKml(f.write("upstream/rivers.kml", rivers).string(), true);
  ASSERT_TRUE(twin);
  CKeloTreeCtrl& tree = f.tree_ctrl();
  wxWindow* w = tree.GetWxWindow();
  ASSERT_TRUE(w);
  EXPECT_EQ(tree.GetItemText(m.KmlItem(twin).TreeItem()), tree.GetItemText(m.KmlItem(f.doc).TreeItem()));
  f.window->Raise();
  std_test::pump_events(100);
  // The tip the pane gives once the pointer is over the item: the one
  // expected as soon as it comes (each row's differs from the one before),
  // else the last seen after a wait no pane takes.
  const auto tip_over = [&](const CKeloTreeItem& item, const std::string& expected) {
    kwin::RECT r{};
    tree.EnsureVisible(item.TreeItem());
    EXPECT_TRUE(tree.GetItemRect(item.TreeItem(), &r, true));
    wxUIActionSimulator sim;
    sim.MouseMove(w->ClientToScreen(wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2)));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3 * kelo_test::k_sanitizer_slowdown);
    std::string tip;
    do {
      std_test::pump_events(10);
      tip = w->GetToolTipText().ToStdString(wxConvUTF8);
    } while (tip != expected && std::chrono::steady_clock::now() < end);
    return tip;
  };
  const struct {
    const char* what;
    CKeloTreeItem item;
    std::string tip;
  } rows[] = {
      {"first document", m.KmlItem(f.doc), f.tree.at("rivers.kml")},
      {"KML root", m.pane().kml_root(), ""},
      {"second document", m.KmlItem(twin), f.tree.at("upstream/rivers.kml")},
      {"layer", child_named(tree, m.pane().shp_root(), "lux"), f.tree.at("lux.shp")},
      {"point data", m.pane().lpdata_root().GetNextItem(kwin::TVGN_CHILD), f.tree.at("pts.txt")},
  };
  for (const auto& r : rows) {
    ASSERT_TRUE(r.item) << r.what;
    EXPECT_EQ(tip_over(r.item, r.tip), r.tip) << r.what;
  }
}

TEST(ObjectPane, BalloonOfTheSelectedFeature) {
  loaded f;
  auto& m = f.shapes();
  const auto notes = m.AddKml(
      f.write("notes.kml",
              "<kml xmlns='http://www.opengis.net/kml/2.2'><Document><name>Notes</name><Placemark><name>Weir</name>"
              "<description><![CDATA[Gate <b>open</b> since 06:00<br/>Level 2.4 m]]></description>"
              "<Point><coordinates>139.6,35.4</coordinates></Point></Placemark></Document></kml>")
          .string(),
      true);
  ASSERT_TRUE(notes);
  const auto enabled = [&] {
    kwin::CCmdUI ui(std_plugin::cmd::id(std_plugin::cmd::kmlShowAttribute), nullptr);
    EXPECT_TRUE(m.OnUpdateCmdUI(ui));
    return ui.enabled().value_or(true);
  };
  // A placemark without balloon content: the command stays disabled.
  f.marks().Expand();
  f.gauge("Gauge A").Select();
  EXPECT_FALSE(enabled());
  const CKeloTreeItem weir = child_named(f.tree_ctrl(), m.KmlItem(notes), "Weir");
  ASSERT_TRUE(weir);
  weir.Select();
  ASSERT_TRUE(enabled());
  ASSERT_TRUE(m.OnCmdMsg(std_plugin::cmd::id(std_plugin::cmd::kmlShowAttribute), 0));
  std_test::pump_events(300);
  ASSERT_TRUE(notes->balloon_window() && notes->balloon_window()->HasWindow());
  const std::string folder = kelo_test::screenshot_folder();
  EXPECT_EQ(std::system(("import -window root '" + folder + "/std_object_pane_balloon.png' 2>/dev/null").c_str()), 0);
  notes->hide_balloon();
}

}  // namespace std_object_pane_test
