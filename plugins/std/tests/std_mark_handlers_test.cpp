// The mark tools on the recording view: a click places one mark (then the
// tool ends), a cancelled pick places none, and the move tool hands the
// picked position over for its mark.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/std/std_mark_handlers.h"
#include "ui/map/tests/map_test_view.h"

namespace std_mark_handlers_test {

using namespace Kelo;
using namespace std_plugin;

namespace {

std::string click_at(double lat, double lon) {
  const point2i p = kelo_map_test::px(lat, lon);
  const std::string at = std::to_string(p.x) + "," + std::to_string(p.y);
  return "down " + at + "; up " + at;
}

}  // namespace

TEST(MarkHandlers, AddPlacesOneMarkAtTheClick) {
  kelo_map_test::map_env env;
  env.view->terrain_answer = true;
  intrusive_ptr<KML::Container> folder(new KML::Folder);
  std::vector<latlon> added;
  auto add = [&](const intrusive_ptr<KML::Container>& c, const latlon& at) {
    EXPECT_EQ(c, folder);
    added.push_back(at);
    return true;
  };
  ASSERT_TRUE(env.handlers.start(new CKmlAddMarkHandler(env.module, folder, add)));
  env.run(click_at(12.5, 30));
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(kelo_map_test::to_deg(added[0].lat), 12.5);
  EXPECT_EQ(kelo_map_test::to_deg(added[0].lon), 30);
  EXPECT_FALSE(env.handlers.active_handler()) << "one mark per command";

  // Cancelled with Escape: nothing is added.
  ASSERT_TRUE(env.handlers.start(new CKmlAddMarkHandler(env.module, folder, add)));
  env.run("key 27");
  EXPECT_EQ(added.size(), 1u);
  EXPECT_FALSE(env.handlers.active_handler());
}

TEST(MarkHandlers, MoveHandsOverThePickedPosition) {
  kelo_map_test::map_env env;
  env.view->terrain_answer = true;
  intrusive_ptr<KML::Placemark> mark(new KML::Placemark);
  std::vector<latlon> moved;
  ASSERT_TRUE(env.handlers.start(new CKmlMoveMarkHandler(
      env.module, mark, [&](const intrusive_ptr<KML::Placemark>& m, const latlon& at) {
        EXPECT_EQ(m, mark);
        moved.push_back(at);
      })));
  env.run(click_at(-12.5, 20.25));
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(kelo_map_test::to_deg(moved[0].lat), -12.5);
  EXPECT_EQ(kelo_map_test::to_deg(moved[0].lon), 20.3);
  EXPECT_FALSE(env.handlers.active_handler());
}

}  // namespace std_mark_handlers_test
