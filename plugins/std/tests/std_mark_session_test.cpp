// A scripted session of the object pane's mark commands on a loaded
// document: the mark tool toggled and a mark placed by a synthetic click,
// moved by another, its icon and name edited, marks imported from a CSV
// file into the folder; the tree follows, and GDAL reads the saved file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/cmd_ui.h"
#include "plugins/std/std_commands.h"
#include "plugins/std/std_import_dialog.h"
#include "plugins/std/std_mark_dialogs.h"
#include "plugins/std/std_mark_edit.h"
#include "plugins/std/std_mark_handlers.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/std_resources.h"
#include "plugins/std/tests/std_kml_oracle.h"
#include "plugins/std/tests/std_shape_support.h"
#include "ui/framework/handler_mgr.h"
#include "ui/map/tests/map_test_view.h"

namespace std_mark_session_test {

using namespace Kelo;
using namespace std_plugin;
using std_test::shape_fixture;

namespace {

constexpr const char16_t* paddle = u"http://maps.google.com/mapfiles/kml/paddle/A.png";

// The fixture's module with a handler manager over a scripted view window.
struct mark_session : shape_fixture {
  // Declared before the handler manager, which is initialized with this window, so the window is
  // destroyed after it.
  kelo_map_test::test_window window;
  CKeloHandlerMgr handlers;
  // Scripted replies to the dialogs, used up from the front, one for each dialog that opens. Each
  // may check and fill the dialog and returns the button pressed.
  std::vector<std::function<std::intptr_t(CKeloDialog&)>> answers;

  mark_session() {
    handlers.initialize(window, &view);
    // The link back to the manager is needed as well, so that messages delivered to the window can
    // reach the active handler.
    window.manager = &handlers;
    mgr.initialize(&frame, &handlers);
    SetMarkDialogRunner([this](CKeloDialog& d) -> std::intptr_t {
      // A dialog the test did not expect is cancelled, so it cannot wait for a user.
      if (answers.empty()) return kwin::IDCANCEL;
      // The answer is copied and taken off the queue before it runs, so a dialog opened from
      // within it would get the next answer.
      auto answer = answers.front();
      answers.erase(answers.begin());
      return answer(d);
    });
  }
  ~mark_session() {
    // The runner captures this fixture, so it must be cleared before the fixture goes away.
    SetMarkDialogRunner(nullptr);
    handlers.terminate();
  }
  bool command(unsigned row) { return module->OnCmdMsg(cmd::id(row), 0); }
  // Returns enabled and checked as the module's update handler sets them. What it leaves unset
  // counts as enabled and unchecked.
  std::pair<bool, int> state(unsigned row) {
    kwin::CCmdUI ui(cmd::id(row), nullptr);
    EXPECT_TRUE(module->OnUpdateCmdUI(ui));
    return {ui.enabled().value_or(true), ui.checked().value_or(0)};
  }
  // Takes degrees, latitude first, and sends a press and a release at the same pixel. The position
  // is packed as in a mouse message, x in the low 16 bits and y above: (300, 200) gives 200 *
  // 65536 + 300 = 13107500. The masks keep a negative x from spilling into y.
  void click(double lat, double lon) {
    const point2i p = kelo_map_test::px(lat, lon);
    window.cursor = p;
    const std::int64_t lp = std::int64_t(p.x & 0xFFFF) | (std::int64_t(p.y & 0xFFFF) << 16);
    window.deliver(wm::LBUTTONDOWN, 1, lp);
    window.deliver(wm::LBUTTONUP, 0, lp);
  }
  void select(const KML::Feature* f) {
    const CKeloTreeItem item = shapes().pane().kml_root().FindItem(f);
    // A failed assertion here leaves only this function; the test itself goes on with the old
    // selection.
    ASSERT_TRUE(item);
    item.Select();
  }
};

}  // namespace

TEST(MarkSession, PlaceMoveEditAndImportMarks) {
  mark_session s;
  // The point is given longitude first, 20 then 10, unlike click(), which takes latitude first.
  const pathname file = s.write("levees.kml", std_test::kml_text("Levees", {{"Old gauge", {20.0, 10.0}}}));
  auto& m = s.shapes();
  ASSERT_TRUE(m.AddKml(file.string(), true));
  const auto document = m.kml_list()[0];
  auto* root = dynamic_cast<KML::Container*>(document->feature().get());
  ASSERT_TRUE(root && root->children.size() == 1);
  auto* folder = dynamic_cast<KML::Folder*>(root->children[0].get());
  ASSERT_TRUE(folder);
  s.select(folder);
  EXPECT_EQ(s.state(cmd::kmlAddMark), std::make_pair(true, 0));
  EXPECT_EQ(s.state(cmd::kmlImportMark), std::make_pair(true, 0));
  // A folder can receive marks but is no mark itself, so the move command is disabled.
  EXPECT_FALSE(s.state(cmd::kmlMoveMark).first);

  // The add tool toggles: a second click of the command ends it.
  s.command(cmd::kmlAddMark);
  EXPECT_EQ(s.state(cmd::kmlAddMark), std::make_pair(true, 1));
  s.command(cmd::kmlAddMark);
  EXPECT_FALSE(s.handlers.active_handler());

  // A click places a mark through the properties dialog.
  s.answers.push_back([](CKeloDialog& d) -> std::intptr_t {
    auto& a = dynamic_cast<CKmlAttributeDialog&>(d);
    EXPECT_EQ(to_utf8(a.m_name), to_utf8(resources().getString(text::newMark)));
    a.m_description = u"placed by a click";
    return kwin::IDOK;
  });
  s.command(cmd::kmlAddMark);
  s.click(12.5, 30);
  EXPECT_FALSE(s.handlers.active_handler()) << "one mark per command";
  ASSERT_EQ(folder->children.size(), 2u);
  auto* mark = dynamic_cast<KML::Placemark*>(folder->children[1].get());
  ASSERT_TRUE(mark && MarkPoint(mark));
  EXPECT_TRUE(document->is_modified());
  // The move and edit commands below rely on this selection, as nothing selects the mark again
  // before them.
  EXPECT_EQ(m.pane().TreeCtrl().GetSelectedItem().GetRawItemPtr(), mark) << "the new mark is selected";
  EXPECT_EQ(std_test::child_texts(s.tree_ctrl(), m.pane().kml_root().FindItem(folder)),
            (std::vector<std::string>{"Old gauge", to_utf8(mark->name)}));

  // Moving it: the tool takes the selected mark, a click puts it there.
  EXPECT_EQ(s.state(cmd::kmlMoveMark), std::make_pair(true, 0));
  s.command(cmd::kmlMoveMark);
  EXPECT_EQ(s.state(cmd::kmlMoveMark), std::make_pair(true, 1));
  // The new position is compared only in the GDAL output at the end, as 15.5 -5.
  s.click(-5, 15.5);
  EXPECT_FALSE(s.handlers.active_handler());

  // Editing its icon and name.
  s.answers.push_back([](CKeloDialog& d) -> std::intptr_t {
    // The cast to a reference throws if another kind of dialog was opened.
    auto& a = dynamic_cast<CKmlAttributeDialog&>(d);
    EXPECT_TRUE(a.HasIcon());
    a.m_name = u"Breach";
    a.m_href = paddle;
    a.m_hotSpot = {32, 9, KML::units_pixels, KML::units_pixels};
    return kwin::IDOK;
  });
  s.command(cmd::kmlEditAttribute);
  EXPECT_EQ(to_utf8(mark->name), "Breach");
  EXPECT_EQ(std_test::child_texts(s.tree_ctrl(), m.pane().kml_root().FindItem(folder)).back(), "Breach");
  KML::KmlIconAttributes icon;
  // Asks the document for the icon that applies to the geometry, so this checks the resolved
  // style, not just the field written.
  document->get_icon_attributes(mark->geometry.get(), icon);
  EXPECT_EQ(to_utf8(icon.icon_href), to_utf8(paddle));

  // Importing a CSV file into the folder.
  s.select(folder);
  // The title line gives no mark, since its coordinates are not numbers. Longitude 200 is within
  // the accepted range and is wrapped to 200 - 360 = -160.
  s.chosen_files.push_back({s.write("gauges.csv", "name,lat,lon,note\nUpstream,35.5,139.25,level\nDownstream,36,200,x\n")});
  s.answers.push_back([](CKeloDialog& d) -> std::intptr_t {
    auto& i = dynamic_cast<CKmlImportDialog&>(d);
    i.m_cs = CoordinateSystem(cs_geog_grs, 0);
    i.m_columns = {0, 1, 2, 3};
    return kwin::IDOK;
  });
  s.command(cmd::kmlImportMark);
  ASSERT_FALSE(s.file_requests.empty());
  EXPECT_EQ(to_utf8(s.file_requests.back().filter), to_utf8(resources().getString(text::filterCSV)));
  EXPECT_EQ(std_test::child_texts(s.tree_ctrl(), m.pane().kml_root().FindItem(folder)),
            (std::vector<std::string>{"Old gauge", "Breach", "Upstream", "Downstream"}));

  // Placed this late so that everything above is still checked where ogrinfo is absent.
  if (!std_kml_oracle::have_ogrinfo()) GTEST_SKIP() << "ogrinfo missing";
  ASSERT_TRUE(document->save(s.tree.path("saved.kml"), nullptr, nullptr));
  EXPECT_EQ(std_kml_oracle::gdal_marks(s.tree.at("saved.kml")),
            "Marks|Old gauge||20.0000000 10.0000000\n"
            "Marks|Breach|placed by a click|15.5000000 -5.0000000\n"
            "Marks|Upstream|level|139.2500000 35.5000000\n"
            "Marks|Downstream|x|-160.0000000 36.0000000\n");
}

}  // namespace std_mark_session_test
