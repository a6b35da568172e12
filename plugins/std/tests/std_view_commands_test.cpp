// The commands on the view's data and panes, on the recording view: the
// reload, the housing map's buildings, the moment shown, aligning the panes
// on the active one, undo and redo of the running tool; and the KML icon
// folder as a folder setting.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "kernel/data/dataset_manager.h"
#include "kernel/foundation/tests/temp_tree.h"
#include "platform/ui/cmd_ui.h"
#include "plugins/std/std_commands.h"
#include "plugins/std/std_module.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/tests/std_test_support.h"
#include "ui/gis/kml/kml_document.h"
#include "ui/map/tests/map_test_view.h"
#include "ui/map/view_controller.h"

namespace std_view_commands_test {

using namespace Kelo;
namespace cmd = std_plugin::cmd;

namespace {

// A vector dataset with the housing map among its categories.
struct housing_world {
  kelo_test::temp_tree tree;
  world w;
  dataset_manager_ptr manager;
  housing_world() {
    tree.file("dataset.ini",
              "[metadataList]\nroads\nhouses\n"
              "[roads]\ndataType=vector\ncategory=roadMap\nlevel=12\nlocation=r\n"
              "[houses]\ndataType=vector\ncategory=housingMap\nlevel=12\nlocation=h\n");
    w.initialize();
    manager = w.load_dataset(tree.path("dataset.ini"), nullptr);
  }
};

// A view that answers which vector categories each pane shows.
struct housing_view : std_test::test_view {
  std::set<std::pair<int, view3d_pane_id>> vectors;
  bool is_vector_category_shown(int category, view3d_pane_id pane) const override {
    return vectors.count({category, pane}) != 0;
  }
};

struct housing_module : std_test::test_module {
  using test_module::test_module;
  dataset_manager_ptr datasets;
  const dataset_manager_ptr& Datasets() const override { return datasets; }
};

}  // namespace

TEST(StdViewCommands, RefreshReloadsTheView) {
  std_test::std_fixture f;
  f.create();
  std_test::commands c{*f.module};
  EXPECT_TRUE(c.state(cmd::refresh).first);
  f.view.log.clear();
  ASSERT_TRUE(c.run(cmd::refresh));
  EXPECT_EQ(std_test::joined(f.view.log), "reload\n");
}

TEST(StdViewCommands, BuildingsOfTheHousingMapInTheActivePane) {
  housing_world data;
  ASSERT_TRUE(data.manager);
  const int housing = data.manager->get_vector_dataset()->find_category(u"housingMap");
  ASSERT_GT(housing, 0);
  CKeloModuleMgr mgr;
  housing_view view;
  auto* m = new housing_module(mgr, &view);
  mgr.add_module(m);
  mgr.post_load_modules();
  std_test::commands c{*m};
  // Without a dataset there is no housing map: nothing to toggle.
  EXPECT_FALSE(c.state(cmd::showBuildings).first);
  c.run(cmd::showBuildings);
  EXPECT_TRUE(view.log.named("show_building").empty());

  m->datasets = data.manager;
  // The buildings need their category shown in the pane.
  EXPECT_EQ(c.state(cmd::showBuildings), std::make_pair(false, 0));
  view.vectors.insert({housing, view3d_active_pane});
  EXPECT_EQ(c.state(cmd::showBuildings), std::make_pair(true, 0));
  view.log.clear();
  c.run(cmd::showBuildings);
  EXPECT_EQ(c.state(cmd::showBuildings), std::make_pair(true, 1));
  c.run(cmd::showBuildings);
  EXPECT_EQ(std_test::joined(view.log),
            "show_building " + std::to_string(housing) + " 1 -2\nshow_building " + std::to_string(housing) + " 0 -2\n");
  c.run(cmd::showBuildings);
  EXPECT_EQ(c.state(cmd::showBuildings).second, 1);
}

TEST(StdViewCommands, GlobalTimeFieldAndCurrentTime) {
  std_test::std_fixture f;
  f.create();
  std_test::commands c{*f.module};
  // Following the clock: the field takes a moment; "current time" has
  // nothing to do.
  EXPECT_TRUE(c.state(cmd::globalTime).first);
  EXPECT_FALSE(c.state(cmd::setCurrentTime).first);
  const systime noon(systime::unix_epoch + 1700000000000LL);
  EXPECT_EQ(f.module->OnGlobalTimeNotify(noon, false), 0);
  EXPECT_TRUE(c.state(cmd::globalTime).first);
  EXPECT_TRUE(c.state(cmd::setCurrentTime).first);
  ASSERT_TRUE(c.run(cmd::setCurrentTime));
  EXPECT_FALSE(c.state(cmd::setCurrentTime).first);
  // The field's reset flag also goes back to the clock.
  f.module->OnGlobalTimeNotify(noon, false);
  EXPECT_EQ(f.module->OnGlobalTimeNotify(systime(0), true), 0);
  std::string calls;
  for (const std::string& t : f.view.log.texts())
    if (t.find("global_time") != std::string::npos) calls += t + "\n";
  const std::string at = std::to_string(noon.value());
  EXPECT_EQ(calls, "set_global_time " + at + "\nreset_global_time\nset_global_time " + at + "\nreset_global_time\n");
  // A right click on the field offers "current time" from its popup; the
  // wide map's context menu is the dataset popup.
  f.module->OnGlobalTimeMenu();
  EXPECT_TRUE(f.module->OnViewContextMenu(view3d_wide_map_pane, point2i{30, 40}));
  EXPECT_FALSE(f.module->OnViewContextMenu(0, point2i{30, 40}));
  ASSERT_EQ(f.module->popups.size(), 2u);
  EXPECT_EQ(f.module->popups[0].substr(0, 11), "globalTime ");
  EXPECT_EQ(f.module->popups[1], "wideMapDataset 30 40");
  // A view that keeps no time leaves both disabled.
  f.view.keeps_time = false;
  f.view.fixed_time = true;
  EXPECT_FALSE(c.state(cmd::globalTime).first);
  EXPECT_FALSE(c.state(cmd::setCurrentTime).first);
}

TEST(StdViewCommands, AlignCopiesTheActivePanesCameraToTheOtherShownPanes) {
  std_test::std_fixture f;
  f.create();
  std_test::commands c{*f.module};
  f.view.style = 3;
  f.view.inner.pane(view3d_active_pane).camera.location = latlonalt(0.5, 2.0, 6380000.0);
  struct row {
    view3d_pane_id active;
    bool shown[4];
    const char* panes;  // the panes moved, in order
  } rows[] = {
      {0, {true, true, true, true}, "1 2 3 "},
      {2, {true, true, true, true}, "0 1 3 "},
      {1, {true, true, false, false}, "0 "},
      {0, {true, false, false, false}, ""},
  };
  for (const row& r : rows) {
    f.view.active = r.active;
    std::copy(std::begin(r.shown), std::end(r.shown), std::begin(f.view.shown));
    f.view.log.clear();
    ASSERT_TRUE(c.run(cmd::syncView));
    std::string moved;
    for (const draw::recorded_call& call : f.view.log.named("move_camera")) {
      // The same camera at once, redrawn: "... 0 0 0 PANE 1".
      const std::string& a = call.args;
      ASSERT_GE(a.size(), 10u);
      EXPECT_EQ(a.substr(0, a.find(' ')), f.view.log.named("move_camera")[0].args.substr(0, a.find(' ')));
      EXPECT_EQ(a.substr(a.size() - 10, 7), " 0 0 0 ") << a;
      EXPECT_EQ(a.substr(a.size() - 2), " 1") << a;
      moved += a.substr(a.size() - 3, 1) + " ";
    }
    EXPECT_EQ(moved, r.panes) << "active " << r.active;
  }
}

namespace {

// A tool whose controller counts its undos and redos.
struct undoable : CKeloController {
  using CKeloController::CKeloController;
  bool can_undo = true, can_redo = false;
  int undos = 0, redos = 0;
  bool OnUndo() override { return ++undos, true; }
  bool OnRedo() override { return ++redos, true; }
  bool CanUndo() const override { return can_undo; }
  bool CanRedo() const override { return can_redo; }
};

struct undo_tool : CKeloHandler {
  explicit undo_tool(CKeloModule& m, undoable*& out) : CKeloHandler(m), m_out(out) {}
  void handler_main() override {
    undoable c(module());
    m_out = &c;
    start(c);
    m_out = nullptr;
  }
  undoable*& m_out;
};

}  // namespace

TEST(StdViewCommands, UndoAndRedoGoToTheRunningToolsController) {
  kelo_map_test::map_env env;
  auto& m = *new std_plugin::CStdModule(env.modules);
  env.modules.add_module(&m);
  env.modules.post_load_modules();
  std_test::commands c{m};
  EXPECT_FALSE(c.state(cmd::undo).first);
  EXPECT_FALSE(c.state(cmd::redo).first);
  undoable* running = nullptr;
  ASSERT_TRUE(env.handlers.start(new undo_tool(m, running)));
  env.window.pump();
  ASSERT_TRUE(running);
  EXPECT_TRUE(c.state(cmd::undo).first);
  EXPECT_FALSE(c.state(cmd::redo).first);
  c.run(cmd::undo);
  c.run(cmd::redo);  // disabled: not passed on
  EXPECT_EQ(running->undos, 1);
  EXPECT_EQ(running->redos, 0);
  running->can_redo = true;
  EXPECT_TRUE(c.state(cmd::redo).first);
  c.run(cmd::redo);
  EXPECT_EQ(running->redos, 1);
  env.handlers.terminate();
}

TEST(StdKmlFolder, TheIconFolderIsAFolderSettingUntilTheRecordGoes) {
  std_test::std_fixture f;
  f.tree.file("bin/KmlIcons/pin.png", "x");
  f.tree.file("icons2/pin.png", "x");
  f.create();
  std_plugin::CStdSettings& s = *f.module->settings();
  ASSERT_EQ(f.ui->profile_data().size(), 1u);
  CKeloProfileData* folder = f.ui->profile_data()[0];
  EXPECT_EQ(folder, &s.kmlIconFolderData);
  EXPECT_EQ(folder->LabelId(), std_plugin::text::kmlIconFolder);
  EXPECT_EQ(to_utf8(folder->Value().string().GetString()), f.tree.at("bin/KmlIcons"));
  // Applying an edited folder stores it and points the KML icons there.
  folder->SetValue(pathname(from_utf8(f.tree.at("icons2"))));
  ASSERT_TRUE(folder->Verify());
  folder->Apply();
  EXPECT_EQ(to_utf8(s.kmlIconFolder.string().GetString()), f.tree.at("icons2"));
  EXPECT_EQ(to_utf8(KML::Kml::icon_folder().string().GetString()), f.tree.at("icons2/"));

  // A record that goes takes its value out of the list.
  {
    std_plugin::CStdSettings other;
    other.Load(f.module->sources, nullptr, f.ui, &f.mgr);
    EXPECT_EQ(f.ui->profile_data().size(), 2u);
  }
  ASSERT_EQ(f.ui->profile_data().size(), 1u);
  EXPECT_EQ(f.ui->profile_data()[0], folder);
}

}  // namespace std_view_commands_test
