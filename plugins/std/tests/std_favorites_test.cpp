// Favourites: the section of the user configuration read and written
// (checked with xmllint on the written file), the menu entries, removal and
// swapping with the initial favourite, and the module's commands and
// start-up view on the recorded view.
#include <gtest/gtest.h>

#include <wx/menu.h>

#include <array>
#include <cstdio>
#include <numbers>
#include <string>

#include "kernel/foundation/process_utils.h"
#include "platform/ui/cmd_ui.h"
#include "plugins/std/std_commands.h"
#include "plugins/std/std_favorites.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/std_resources.h"
#include "plugins/std/tests/std_test_support.h"
#include "ui/base/menu_ids.h"

namespace std_favorites_test {

using namespace Kelo;
using std_plugin::CFavoriteList;
using std_test::std_fixture;
namespace cmd = std_plugin::cmd;

namespace {

// Radians in one degree. The camera keeps latitude, longitude, heading and tilt in radians, so
// tests multiply by this to set an angle and divide by it to read one back.
constexpr double deg = std::numbers::pi / 180;

std::string u8(const CKeloString& s) { return to_utf8(s.GetString()); }

// A favourite element's view attributes at a latitude in degrees.
std::string view_attrs(double lat, double alt = 6371000) {
  // std::to_string prints six decimals, so latitude 35 becomes "35.000000,139,6371000.000000". The
  // third number is measured from the globe's centre; on the 6,370,000 m globe the default is 1000
  // m up.
  return "location=\"" + std::to_string(lat) + ",139," + std::to_string(alt) +
         "\" tilt=\"30\" heading=\"10\" fovy=\"45\" textureCategory=\"photo\" vectorCategory=\"\" demLevel=\"2\""
         " surfaceAlpha=\"0.5\" zScale=\"3\"";
}

// Gives the names in list order, so one comparison checks content, order and count together.
std::vector<std::string> names(const CFavoriteList& l) {
  std::vector<std::string> out;
  for (const auto& i : l.items) out.push_back(u8(i.name));
  return out;
}

// xmllint's answer for an XPath expression on a file.
std::string xpath(const std::string& file, const std::string& expr) {
  std::string out;
  // Both arguments sit in single quotes for the shell, so neither may contain a single quote.
  // Error output is dropped: a failed query gives whatever reached standard output, often an empty
  // string.
  const std::string command = "xmllint --xpath '" + expr + "' '" + file + "' 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  // No expected value in these tests is "?", so a command that could not be started fails the
  // comparison instead of passing as an empty answer.
  if (!p) return "?";
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// A view at the given latitude, 139 degrees east and 10,000 m above the 6,370,000 m globe. The
// z-scale is left at its default, which the saving test relies on when it expects "1".
CKeloViewParameter view_at(double latDeg) {
  CKeloViewParameter v;
  v.m_camera.location = latlonalt(latDeg * deg, 139 * deg, 6380000);
  v.m_camera.tilt.value = 20 * deg;
  v.m_textureCategory = u"photo";
  v.Validate();
  return v;
}

}  // namespace

// Each row is loaded into a new list from its own temporary document, so nothing carries over from
// one row to the next.
TEST(StdFavorites, LoadingTheSection) {
  struct row {
    const char* what;
    std::string body;
    bool found;
    std::vector<std::string> names;
    // Index into the items kept, or -1 for none. With two items only 0 and 1 are valid, so an
    // initialLocation of 2 loads as -1, and so does the unreadable "x".
    int initial;
    // Latitude of items[0], not looked at when the list is empty. In the duplicate row A comes at
    // 35 and again at 37: A stays in front of B but takes the later view, hence 37.
    double firstLat;  // degrees
  } rows[] = {
      {"no section", "<settings/>", false, {}, -1, 0},
      {"a duplicate keeps the first place and takes the second view",
       "<favorites initialLocation=\"1\"><favorite name=\"A\" " + view_attrs(35) + "/><favorite name=\"B\" " +
           view_attrs(36) + "/><favorite name=\"A\" " + view_attrs(37) + "/></favorites>",
       true, {"A", "B"}, 1, 37},
      {"an initial location equal to the count is none",
       "<favorites initialLocation=\"2\"><favorite name=\"A\" " + view_attrs(35) + "/><favorite name=\"B\" " +
           view_attrs(36) + "/></favorites>",
       true, {"A", "B"}, -1, 35},
      {"negative and unreadable initial locations are none",
       "<favorites initialLocation=\"x\"><favorite name=\"A\" " + view_attrs(35) + "/></favorites>", true, {"A"},
       -1, 35},
      {"names are trimmed of blanks, full-width ones too; no name, a blank name or a bad view is skipped",
       "<favorites initialLocation=\"0\"><favorite " + view_attrs(30) + "/><favorite name=\"   \" " + view_attrs(30) +
           "/><favorite name=\"\u3000 \u3000\" " + view_attrs(30) + "/><favorite name=\"\u3000 Home \u3000\" " +
           view_attrs(31) + "/><favorite name=\"Bad\" location=\"north\"/><favorite name=\"Late\" tilt=\"3\"/>"
           "</favorites>",
       true, {"Home"}, 0, 31},
  };
  for (const row& r : rows) {
    kelo_test::temp_tree tree;
    auto config = std_test::document(tree, "user.xml", r.body);
    CFavoriteList list;
    // Set beforehand so that the check below can see Load clear the flag; a new list might have it
    // false already.
    list.modified = true;
    EXPECT_EQ(list.Load(*config), r.found) << r.what;
    EXPECT_EQ(names(list), r.names) << r.what;
    EXPECT_EQ(list.initial, r.initial) << r.what;
    // The flag is checked only for rows whose section was found; for the row without a section
    // either value passes.
    EXPECT_FALSE(list.modified && r.found) << r.what;
    if (!list.items.empty()) {
      const CKeloViewParameter& v = list.items[0].view;
      // Compared with a tolerance because the latitude went from degrees to radians and is turned
      // back here.
      EXPECT_NEAR(v.m_camera.location.lat / deg, r.firstLat, 1e-9) << r.what;
      EXPECT_FLOAT_EQ(v.m_surfaceAlpha, 0.5f) << r.what;
      EXPECT_EQ(v.m_zScale, 3) << r.what;
    }
  }
}

TEST(StdFavorites, SavingTheSectionAsXmllintReadsIt) {
  kelo_test::temp_tree tree;
  // The section starts with a child that is not a favourite, so that the count of "old" further
  // down shows whether saving replaces the contents or adds to them.
  auto config = std_test::document(tree, "user.xml", "<settings/><favorites initialLocation=\"0\"><old/></favorites>");
  CFavoriteList list;
  // Unmodified: nothing is written.
  EXPECT_TRUE(list.Save(*config));
  // Save reports success for an unmodified list but leaves the document unmarked, so the old
  // section stays as it was.
  EXPECT_FALSE(config->is_modified());
  // The ampersand in each name has to be escaped in the XML; xmllint gives it back unescaped, so a
  // raw one would show up as a failed query.
  for (int i = 0; i < 17; ++i) list.Store(from_utf8(("F&" + std::to_string(i)).c_str()), view_at(30 + i));
  list.Store(u"F&3", view_at(50));  // replaces in place
  // The last valid index of the 17 items.
  list.initial = 16;
  ASSERT_TRUE(list.Save(*config));
  EXPECT_TRUE(config->is_modified());
  EXPECT_FALSE(list.modified);
  ASSERT_TRUE(config->saveDocument(tree.path("out.xml"), nullptr));
  const std::string file = tree.at("out.xml");
  EXPECT_EQ(xpath(file, "count(/configuration/favorites/favorite)"), "17");
  EXPECT_EQ(xpath(file, "count(/configuration/favorites/old)"), "0");
  EXPECT_EQ(xpath(file, "string(/configuration/favorites/@initialLocation)"), "16");
  // XPath counts from 1, so favorite[4] is index 3, the entry stored twice. It keeps its place and
  // now has latitude 50 instead of 33.
  EXPECT_EQ(xpath(file, "string(/configuration/favorites/favorite[4]/@name)"), "F&3");
  // The location is written in degrees without trailing decimals, although the view holds radians.
  EXPECT_EQ(xpath(file, "string(/configuration/favorites/favorite[4]/@location)"), "50,139,6380000");
  EXPECT_EQ(xpath(file, "string(/configuration/favorites/favorite[1]/@zScale)"), "1");

  // Read back, then written without an initial favourite.
  auto back = std::make_unique<xml::CConfiguration>();
  ASSERT_TRUE(back->loadDocument(tree.path("out.xml"), nullptr, false, false, u"configuration"));
  CFavoriteList again;
  ASSERT_TRUE(again.Load(*back));
  EXPECT_EQ(names(again), names(list));
  EXPECT_EQ(again.initial, 16);
  again.initial = -1;
  // Set by hand because Save writes nothing while the flag is false, and the list has just been
  // loaded.
  again.modified = true;
  ASSERT_TRUE(again.Save(*back));
  ASSERT_TRUE(back->saveDocument(tree.path("out2.xml"), nullptr));
  // Without an initial favourite the attribute is left out, not written as -1. The section itself
  // is still there exactly once, so the second save replaced it.
  EXPECT_EQ(xpath(tree.at("out2.xml"), "count(/configuration/favorites/@initialLocation)"), "0");
  EXPECT_EQ(xpath(tree.at("out2.xml"), "count(/configuration/favorites)"), "1");
}

// The list gives its favourites up to the sixteenth, then an "Others" entry with item -1 if there
// are more. An empty list gives a single entry with the "none" text.
TEST(StdFavorites, MenuEntries) {
  CFavoriteList list;
  auto entries = list.MenuEntries(u"Others", u"(none)");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(u8(entries[0].text), "(none)");
  EXPECT_EQ(entries[0].item, 0);
  for (int i = 0; i < 17; ++i) list.Store(from_utf8(("R&D " + std::to_string(i)).c_str()), view_at(30));
  entries = list.MenuEntries(u"Others", u"(none)");
  ASSERT_EQ(entries.size(), 17u);
  // The ampersand is doubled because a menu takes a single one as the mark of an access key: "R&D
  // 0" has to become "R&&D 0" to be shown as typed.
  EXPECT_EQ(u8(entries[0].text), "R&&D 0");
  EXPECT_EQ(entries[15].item, 15);
  EXPECT_EQ(u8(entries[16].text), "Others");
  EXPECT_EQ(entries[16].item, -1);
  // With index 16 gone exactly sixteen are left. They all fit, so there is no "Others" entry: 16
  // entries instead of 17.
  list.Remove(16);
  EXPECT_EQ(list.MenuEntries(u"Others", u"(none)").size(), 16u);
}

// The initial favourite is kept as an index, so it has to follow its item. With initial 2,
// removing item 0 gives 1; with initial 1, swapping items 1 and 2 gives 2. Removing the initial
// item itself gives -1.
TEST(StdFavorites, RemovingAndSwappingKeepTheInitialFavourite) {
  struct row {
    const char* what;
    char op;  // 'r' remove a, 's' swap a and b
    // For a removal b is not used.
    int a, b, initialBefore, initialAfter;
  } rows[] = {
      {"delete the initial one", 'r', 1, 0, 1, -1},
      {"delete one before it", 'r', 0, 0, 2, 1},
      {"delete one behind it", 'r', 2, 0, 1, 1},
      {"delete outside the list", 'r', 7, 0, 1, 1},
      {"swap the initial one away", 's', 1, 2, 1, 2},
      {"swap another onto it", 's', 0, 1, 1, 0},
      {"swap others", 's', 0, 2, 1, 1},
  };
  for (const row& r : rows) {
    CFavoriteList list;
    for (const char16_t* n : {u"a", u"b", u"c"}) list.Store(n, view_at(30));
    list.initial = r.initialBefore;
    // Storing the three items marked the list as modified; the flag is cleared so that the check
    // below sees only the removal or the swap.
    list.modified = false;
    if (r.op == 'r')
      list.Remove(r.a);
    else
      list.Swap(r.a, r.b);
    EXPECT_EQ(list.initial, r.initialAfter) << r.what;
    // Index 7 is the only one outside the three items. That removal must change nothing, the flag
    // included.
    EXPECT_EQ(list.modified, r.a != 7) << r.what;
  }
}

TEST(StdFavorites, ModuleStartsAtTheInitialFavouriteAndMovesOnCommand) {
  const std::string section = "<settings/><favorites initialLocation=\"1\"><favorite name=\"A\" " + view_attrs(35) +
                              "/><favorite name=\"B\" " + view_attrs(36) + "/></favorites>";
  {
    std_fixture f;
    f.create(section);
    ASSERT_EQ(f.module->favorites().items.size(), 2u);
    const auto moves = f.view.log.named("move_camera");
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_TRUE(moves[0].args.ends_with(" 0 0 1000 -2 1")) << moves[0].args;  // not animated
    // Index 1 is B, at latitude 36, so the start-up move went to the initial favourite and not to
    // the first one.
    EXPECT_NEAR(f.view.inner.panes[view3d_active_pane].camera.location.lat / deg, 36, 1e-9);

    // Items 1 and 2 exist; 3 does not.
    auto state = [&](unsigned offset) {
      // The commands of the numbered favourites have consecutive ids, so an offset from the first
      // one picks the item: offset 2 is the third, which this list of two lacks.
      kwin::CCmdUI ui(cmd::id(cmd::favoriteItem1) + offset, nullptr);
      EXPECT_TRUE(f.module->OnUpdateCmdUI(ui));
      // An entry whose state the module did not set counts as enabled, so the third item passes
      // only if it was disabled explicitly.
      return ui.enabled().value_or(true);
    };
    EXPECT_TRUE(state(0));
    EXPECT_TRUE(state(1));
    EXPECT_FALSE(state(2));
    EXPECT_TRUE(f.module->OnCmdMsg(cmd::id(cmd::favoriteItem1), 0));
    EXPECT_NEAR(f.view.inner.panes[view3d_active_pane].camera.location.lat / deg, 35, 1e-9);
    // The first of these closing numbers is 1 where the start-up move had 0: a move by command is
    // animated.
    EXPECT_TRUE(f.view.log.named("move_camera").back().args.ends_with(" 1 0 1000 -2 1"));
    const std::size_t before = f.view.log.named("move_camera").size();
    // An index past the end or below zero is refused with false, and the log must not grow.
    EXPECT_FALSE(f.module->GoToFavorite(2, true));
    EXPECT_FALSE(f.module->GoToFavorite(-1, true));
    EXPECT_EQ(f.view.log.named("move_camera").size(), before);

    // The choice dialog's favourite.
    f.module->choose = [] { return 1; };
    // The dialog's answer is an index into the list: 1 leads to B and brings the camera back from
    // 35 to 36.
    f.module->OnCmdMsg(cmd::id(cmd::favoriteItem), 0);
    EXPECT_NEAR(f.view.inner.panes[view3d_active_pane].camera.location.lat / deg, 36, 1e-9);
  }
  {
    // The setting off: the default view, no move.
    std_fixture f;
    f.create(section, "<settings><gotoInitialFavoriteItem>false</gotoInitialFavoriteItem></settings>");
    EXPECT_TRUE(f.view.log.named("move_camera").empty());
  }
}

TEST(StdFavorites, AddingStoresTheCurrentViewUnderTheName) {
  std_fixture f;
  f.create("<settings/><favorites><favorite name=\"A\" " + view_attrs(35) + "/><favorite name=\"B\" " +
           view_attrs(36) + "/></favorites>");
  // A reference into the recorded view: changing the pane here stands for the user having moved
  // the camera before the command is given.
  auto& pane = f.view.inner.panes[view3d_active_pane];
  pane.camera.location = latlonalt(40 * deg, 140 * deg, 6400000);
  pane.dem_level = 3;
  // Cancelled: nothing changes.
  f.module->OnCmdMsg(cmd::id(cmd::addFavorite), 0);
  EXPECT_FALSE(f.module->favorites().modified);
  // An existing name: replaced in place; a new one: appended.
  for (const char16_t* name : {u"A", u"C"}) {
    // Returning true stands for OK in the name dialog. Before this is set, the command counts as
    // cancelled.
    f.module->ask_name = [name](CKeloString& n) {
      n = name;
      return true;
    };
    f.module->OnCmdMsg(cmd::id(cmd::addFavorite), 0);
  }
  // A reference to the module's own list, so the size check at the end sees what the last command
  // did to it.
  const CFavoriteList& l = f.module->favorites();
  EXPECT_EQ(names(l), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_TRUE(l.modified);
  // A has taken the pane's latitude of 40 and its level 3, while B next to it keeps 36.
  EXPECT_NEAR(l.items[0].view.m_camera.location.lat / deg, 40, 1e-9);
  EXPECT_EQ(l.items[0].view.m_demLevel, 3);
  EXPECT_NEAR(l.items[1].view.m_camera.location.lat / deg, 36, 1e-9);
  // No view to take: nothing happens.
  pane.has_camera = false;
  // The name would be accepted this time, so only the missing camera can keep D out of the list.
  f.module->ask_name = [](CKeloString& n) {
    n = u"D";
    return true;
  };
  f.module->OnCmdMsg(cmd::id(cmd::addFavorite), 0);
  EXPECT_EQ(l.items.size(), 3u);
}

TEST(StdFavorites, TheMenuShowsSixteenAndOthers) {
  std_fixture f;
  f.create();
  for (int i = 0; i < 17; ++i)
    f.module->favorites().Store(from_utf8(("Q&A " + std::to_string(i)).c_str()), view_at(30));
  wxMenu menu;
  menu.Append(toolkit_id_of_command(cmd::id(cmd::addFavorite)), "Add");
  // A single placeholder stands where the favourites go. Filling replaces it and keeps the entries
  // around it, "Add" and "Edit", in place.
  menu.Append(toolkit_id_of_command(cmd::id(cmd::favoriteItem1)), "x");
  menu.Append(toolkit_id_of_command(cmd::id(cmd::favoriteItem)), "Others");
  menu.Append(toolkit_id_of_command(cmd::id(cmd::editFavorite)), "Edit");
  f.module->FillFavoritesMenu(&menu);
  // Add, sixteen favourites, Others and Edit make 19; the seventeenth favourite is reached only
  // through Others.
  ASSERT_EQ(menu.GetMenuItemCount(), 19u);
  EXPECT_EQ(command_of_toolkit_id(menu.FindItemByPosition(1)->GetId()), cmd::id(cmd::favoriteItem1));
  EXPECT_EQ(menu.FindItemByPosition(1)->GetItemLabel().utf8_string(), "Q&&A 0");
  EXPECT_EQ(command_of_toolkit_id(menu.FindItemByPosition(16)->GetId()), cmd::id(cmd::favoriteItem16));
  EXPECT_EQ(command_of_toolkit_id(menu.FindItemByPosition(17)->GetId()), cmd::id(cmd::favoriteItem));
  EXPECT_EQ(command_of_toolkit_id(menu.FindItemByPosition(18)->GetId()), cmd::id(cmd::editFavorite));

  // An empty list: one disabled "none" entry.
  f.module->favorites().items.clear();
  f.module->FillFavoritesMenu(&menu);
  // The same menu is filled a second time, so this also shows that the earlier entries are taken
  // out: Add, the "none" entry and Edit remain, and Others is gone.
  ASSERT_EQ(menu.GetMenuItemCount(), 3u);
  EXPECT_EQ(menu.FindItemByPosition(1)->GetItemLabel().utf8_string(),
            u8(std_plugin::resources().getString(std_plugin::text::none)));
}

TEST(StdJump, TheCommandLooksDownOnTheTypedPosition) {
  std_fixture f;
  f.create();
  auto& pane = f.view.inner.panes[view3d_active_pane];
  pane.camera.location = latlonalt(35 * deg, 139 * deg, 6390000);
  latlon asked;
  f.module->ask_latlon = [&](latlon& p) {
    // Keeps the position the dialog was offered, which must be the one under the camera, before
    // the typed one overwrites it.
    asked = p;
    p = latlon(-33.5 * deg, 151.25 * deg);
    return true;
  };
  const std::size_t before = f.view.log.named("move_camera").size();
  EXPECT_TRUE(f.module->OnCmdMsg(cmd::id(cmd::latlonJump), 0));
  EXPECT_NEAR(asked.lat / deg, 35, 1e-12);
  EXPECT_NEAR(asked.lon / deg, 139, 1e-12);
  const auto moves = f.view.log.named("move_camera");
  ASSERT_EQ(moves.size(), before + 1);
  EXPECT_TRUE(moves.back().args.ends_with(" 1 0 1000 -2 1")) << moves.back().args;
  EXPECT_NEAR(pane.camera.location.lat / deg, -33.5, 1e-12);
  EXPECT_NEAR(pane.camera.location.lon / deg, 151.25, 1e-12);
  // The jump sets its own height of 2000 m above the 6,370,000 m globe; the 20,000 m the camera
  // had before is not kept.
  EXPECT_EQ(pane.camera.location.alt, 6372000.0);
  EXPECT_NEAR(pane.camera.tilt.value, std::numbers::pi / 2, 1e-15);
  EXPECT_EQ(pane.camera.heading.value, 0.0);
  // Cancelled, or no camera: no move.
  f.module->ask_latlon = nullptr;
  f.module->OnCmdMsg(cmd::id(cmd::latlonJump), 0);
  pane.has_camera = false;
  // This dialog would be accepted, so it is the missing camera alone that prevents the move.
  f.module->ask_latlon = [](latlon&) { return true; };
  f.module->OnCmdMsg(cmd::id(cmd::latlonJump), 0);
  EXPECT_EQ(f.view.log.named("move_camera").size(), before + 1);
}

TEST(StdAddressCommand, MovesByTheResultsLevelAndKeepsTheMunicipality) {
  std_fixture f;
  f.create();
  kwin::CCmdUI off(cmd::id(cmd::searchAddress), nullptr);
  f.module->OnUpdateCmdUI(off);
  // An entry the module left alone would read as enabled, so this passes only if it was disabled
  // explicitly.
  EXPECT_FALSE(off.enabled().value_or(true));  // no database open
  SQLiteDatabase db;
  f.module->address_db = &db;
  kwin::CCmdUI on(cmd::id(cmd::searchAddress), nullptr);
  f.module->OnUpdateCmdUI(on);
  EXPECT_TRUE(on.enabled().value_or(true));

  f.module->settings()->initialAddress = u"13101";
  auto& pane = f.view.inner.panes[view3d_active_pane];
  struct row {
    int level;
    // Distance from the globe's centre. Above 6,370,000 m that is 4000 m for level 0, 2500 m for
    // level 1 and 2000 m for level 2; level 5 gets the same 4000 m as level 0.
    double distance;
  } rows[] = {{0, 6374000}, {1, 6372500}, {2, 6372000}, {5, 6374000}};
  for (const row& r : rows) {
    CKeloString seen;
    f.module->ask_address = [&](const CKeloString& initial, std_plugin::AddressRow& out) {
      seen = initial;
      out.code1 = u"13103";
      out.code2 = u"001";
      out.level = r.level;
      out.latitude = 35.65;
      out.longitude = 139.75;
      return true;
    };
    // Put back for each row, because the previous command replaced it with the municipality found.
    f.module->settings()->initialAddress = u"13101";
    EXPECT_TRUE(f.module->OnCmdMsg(cmd::id(cmd::searchAddress), 0));
    EXPECT_EQ(u8(seen), "13101");
    // Only code1 is remembered; code2, the town's part, is dropped.
    EXPECT_EQ(u8(f.module->settings()->initialAddress), "13103") << "the municipality, also for a town";
    EXPECT_EQ(pane.camera.location.alt, r.distance) << r.level;
    EXPECT_NEAR(pane.camera.location.lat / deg, 35.65, 1e-12);
    EXPECT_NEAR(pane.camera.tilt.value, std::numbers::pi / 2, 1e-15);
    EXPECT_TRUE(f.view.log.named("move_camera").back().args.ends_with(" 1 0 1000 -2 1"));
  }
  // Cancelled: the initial address stays.
  f.module->ask_address = nullptr;
  f.module->OnCmdMsg(cmd::id(cmd::searchAddress), 0);
  EXPECT_EQ(u8(f.module->settings()->initialAddress), "13103");
}

TEST(StdFavorites, EditingFieldsFromAndToTheView) {
  struct row {
    double alt, headingDeg, tiltDeg;
    // Whole numbers as shown to the user. Tilt is turned round, 90 minus the camera's, so 30 shows
    // as 60 and 95 is held at 0. Altitude is rounded and kept between 0 and 19,110,000. Heading
    // 359.6 would round to 360 and is held at 359.
    unsigned altitude, heading, tilt;
  } rows[] = {
      {6370000 + 25000000.0, 10, 30, 19110000, 10, 60},
      {6370000 + 1500.4, 359.6, 0, 1500, 359, 90},
      {6370000 - 50.0, 0.4, 95, 0, 0, 0},
      {6370000 + 0.5, 89.5, 89.5, 1, 90, 1},
  };
  for (const row& r : rows) {
    CKeloViewParameter v;
    v.m_camera.location.alt = r.alt;
    v.m_camera.heading.value = r.headingDeg * deg;
    v.m_camera.tilt.value = r.tiltDeg * deg;
    const std_plugin::favorite_fields f = std_plugin::shown_fields(v);
    EXPECT_EQ(f.altitude, r.altitude) << r.alt;
    EXPECT_EQ(f.heading, r.heading) << r.headingDeg;
    EXPECT_EQ(f.tilt, r.tilt) << r.tiltDeg;
  }
  // Taken back: the fields, and a new view's field of view, z-scale and
  // transparency.
  const CKeloViewParameter v =
      std_plugin::view_from_fields(latlon(35 * deg, 139 * deg), {2500, 45, 60}, u"photo", u"", -1);
  EXPECT_TRUE(bool(v));
  // The altitude field counts from the globe's surface: 2500 + 6,370,000.
  EXPECT_EQ(v.m_camera.location.alt, 6372500.0);
  EXPECT_NEAR(v.m_camera.heading.value / deg, 45, 1e-12);
  // The tilt field of 60 is turned back the same way: 90 - 60 = 30.
  EXPECT_NEAR(v.m_camera.tilt.value / deg, 30, 1e-12);
  // The field of view is held in degrees, unlike heading and tilt, so it is compared without
  // conversion.
  EXPECT_EQ(v.m_camera.fovy.value, 60.0);
  EXPECT_EQ(v.m_zScale, 1);
  EXPECT_EQ(v.m_surfaceAlpha, 1.0f);
  EXPECT_EQ(v.m_demLevel, -1);
}

}  // namespace std_favorites_test
