// The attribute search mode on the map tools' recording view: the command
// starts and ends it, Escape ends it and empties the property grid, a click
// on a KML object opens the balloon of the first document (in traversal
// order) that reports a hit, and a click beside every object leaves the
// mode running. Beside it, on the same handler manager: the shape manager
// ends a mark tool before it deletes what the tool works on.
#include <gtest/gtest.h>

#include <set>

#include "platform/ui/cmd_ui.h"
#include "plugins/std/std_attribute_search.h"
#include "plugins/std/std_commands.h"
#include "plugins/std/std_mark_handlers.h"
#include "plugins/std/std_module.h"
#include "plugins/std/std_shape_mgr.h"
#include "plugins/std/tests/std_shape_support.h"
#include "ui/gis/kml/kml_balloon_window.h"
#include "ui/map/tests/map_test_view.h"

namespace std_attribute_search_test {

using namespace Kelo;
namespace cmd = std_plugin::cmd;

namespace {

class search_module : public std_plugin::CStdModule {
 public:
  search_module(CKeloModuleMgr& mgr, glview* v) : CStdModule(mgr), m_view(v) {}
  glview* view() const override { return m_view; }

 private:
  glview* m_view;
};

struct search_env {
  kelo_map_test::map_env env;
  CKeloUIManagerImpl* ui = new CKeloUIManagerImpl(env.modules);
  search_module* module = nullptr;
  kelo_test::temp_tree tree;
  std_test::message_boxes boxes;

  search_env() {
    env.modules.set_ui_mgr(ui);
    module = new search_module(env.modules, env.view.get());
    env.modules.add_module(module);
    env.modules.post_load_modules();
  }
  ~search_env() { env.handlers.terminate(); }

  // A document of one placemark at (lat, lon) degrees, with a description.
  std_plugin::CStdShapeMgr::kml_ptr add(const std::string& name, double lat, double lon) {
    const std::string file = name + ".kml";
    tree.file(file, "<kml xmlns='http://www.opengis.net/kml/2.2'><Document><name>" + name +
                        "</name><Placemark><name>" + name + " gauge</name><description>Level of " + name +
                        "</description><Point><coordinates>" + std::to_string(lon) + "," + std::to_string(lat) +
                        "</coordinates></Point></Placemark></Document></kml>");
    return module->shapes().AddKml(tree.path(file).string(), true);
  }
  bool run_command() { return module->OnCmdMsg(cmd::id(cmd::searchAttribute), 0); }
  std::pair<bool, int> state() {
    kwin::CCmdUI ui(cmd::id(cmd::searchAttribute), nullptr);
    EXPECT_TRUE(module->OnUpdateCmdUI(ui));
    return {ui.enabled().value_or(true), ui.checked().value_or(0)};
  }
  std_plugin::CSearchAttributeHandler* running() const {
    return dynamic_cast<std_plugin::CSearchAttributeHandler*>(env.handlers.active_handler());
  }
  void click(double lat, double lon) {
    const point2i p = kelo_map_test::px(lat, lon);
    env.run("down " + std::to_string(p.x) + "," + std::to_string(p.y) + "; up " + std::to_string(p.x) + "," +
            std::to_string(p.y));
  }
};

bool balloon_shown(const std_plugin::CStdShapeMgr::kml_ptr& doc) {
  return doc->balloon_window() && doc->balloon_window()->HasWindow();
}

}  // namespace

TEST(AttributeSearch, CommandStartsAndEndsTheMode) {
  search_env s;
  EXPECT_EQ(s.state().second, 0);
  ASSERT_TRUE(s.run_command());
  s.env.window.pump();
  ASSERT_TRUE(s.running());
  EXPECT_EQ(s.state(), std::make_pair(true, 1));
  // The command again ends it.
  s.run_command();
  s.env.window.pump();
  EXPECT_FALSE(s.running());
  // Escape and Backspace end it as well.
  for (const char* key : {"27", "8"}) {
    s.run_command();
    s.env.window.pump();
    ASSERT_TRUE(s.running()) << key;
    s.env.run(std::string("key ") + key);
    EXPECT_FALSE(s.running()) << key;
  }
  // Other keys do not.
  s.run_command();
  s.env.window.pump();
  s.env.run("key 65");
  EXPECT_TRUE(s.running());
}

TEST(AttributeSearch, ClickOpensTheBalloonOfTheFirstDocumentHit) {
  search_env s;
  const auto first = s.add("North", 10, 20);
  const auto second = s.add("Overlay", 10, 20);
  const auto apart = s.add("South", -10, -20);
  ASSERT_TRUE(first && second && apart);
  // The controller's hit test: the first document in traversal order.
  {
    std_plugin::CSearchAttributeHandler handler(*s.module);
    std_plugin::CSearchAttributeController controller(handler);
    std::set<const void*> hits;
    EXPECT_EQ(controller.hittest_KmlObjs(kelo_map_test::px(10, 20), hits), first);
    EXPECT_EQ(hits.size(), 1u);
    hits.clear();
    EXPECT_EQ(controller.hittest_KmlObjs(kelo_map_test::px(-10, -20), hits), apart);
    hits.clear();
    EXPECT_FALSE(controller.hittest_KmlObjs(kelo_map_test::px(30, 30), hits));
    EXPECT_TRUE(hits.empty());
  }
  ASSERT_TRUE(s.run_command());
  s.env.window.pump();
  s.click(10, 20);
  std_test::pump_events(50);
  EXPECT_TRUE(balloon_shown(first));
  EXPECT_FALSE(balloon_shown(second));
  EXPECT_TRUE(s.running()) << "the mode stays after a balloon";
  // A click beside every object neither ends the mode nor hides the balloon.
  s.click(30, 30);
  EXPECT_TRUE(s.running());
  EXPECT_TRUE(balloon_shown(first));
  // The next refresh of the view's effects hides it.
  s.env.handlers.update_effect();
  std_test::pump_events(20);
  EXPECT_FALSE(balloon_shown(first));
  s.env.run("key 27");
  EXPECT_FALSE(s.running());
}

namespace {

// The add-mark tool on a container, made to refuse to end when asked.
class add_tool : public std_plugin::CKmlAddMarkHandler {
 public:
  add_tool(CKeloModule& m, const intrusive_ptr<KML::Container>& target)
      : CKmlAddMarkHandler(m, target, [](const intrusive_ptr<KML::Container>&, const latlon&) { return false; }) {}
  bool can_terminate(bool about) const override { return !refuse && CKmlAddMarkHandler::can_terminate(about); }
  bool refuse = false;
};

}  // namespace

TEST(AttributeSearch, DeletingEndsTheMarkToolOnTheDocumentFirst) {
  search_env s;
  auto& m = s.module->shapes();
  const auto doc = s.add("North", 10, 20);
  const auto other = s.add("South", -10, -20);
  ASSERT_TRUE(doc && other);
  auto* tool = new add_tool(*s.module, intrusive_ptr<KML::Container>(dynamic_cast<KML::Container*>(doc->feature().get())));
  ASSERT_TRUE(s.env.handlers.start(tool));
  s.env.window.pump();
  ASSERT_EQ(s.env.handlers.active_handler(), tool);
  // A feature of another document: the tool goes on.
  EXPECT_TRUE(m.EndMarkHandler(other->feature()));
  EXPECT_EQ(s.env.handlers.active_handler(), tool);
  // A tool that refuses to end keeps every document.
  tool->refuse = true;
  m.DeleteAllKml();
  EXPECT_EQ(m.kml_list().size(), 2u);
  EXPECT_EQ(s.env.handlers.active_handler(), tool);
  // Otherwise it ends first, then the documents go.
  tool->refuse = false;
  m.DeleteAllKml();
  EXPECT_TRUE(m.kml_list().empty());
  EXPECT_EQ(s.env.handlers.active_handler(), nullptr);
}

}  // namespace std_attribute_search_test
