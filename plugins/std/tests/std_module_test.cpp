// The std module: its command table as the manager numbers it, the image
// rows, the command handlers on the recorded view, the help and online-map
// shell calls, the About credits, printing, and the legends' idle update.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <numbers>
#include <regex>

#include <wx/imaglist.h>
#include <wx/menu.h>
#include <string>

#include "kernel/foundation/process_utils.h"
#include "platform/ui/cmd_ui.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/shell_open.h"
#include "plugins/std/std_commands.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/std_resources.h"
#include "plugins/std/tests/std_test_support.h"
#include "ui/base/menu_ids.h"
#include "ui/controls/print_dc.h"

namespace std_module_test {

using namespace Kelo;
using std_test::std_fixture;
namespace cmd = std_plugin::cmd;

namespace {

std::string u8(const CKeloString& s) { return to_utf8(s.GetString()); }

TEST(StdCommands, TheManagerNumbersTheTableFrom40000InOrder) {
  CKeloModuleMgr mgr;
  std_test::test_view view;
  mgr.add_module(new std_test::test_module(mgr, &view));
  mgr.post_load_modules();
  ASSERT_EQ(mgr.commands().size(), 187u);
  const KeloCommandNameDef* rows = cmd::name_table();
  CKeloString last;
  for (unsigned r = 0; r < cmd::row_count; ++r) {
    ASSERT_EQ(*rows[r].id, 40000 + r) << r;
    ASSERT_EQ(cmd::row_of(40000 + r), int(r));
    if (rows[r].name) last = rows[r].name;
  }
  EXPECT_FALSE(rows[cmd::row_count].id);
  EXPECT_EQ(u8(last), "onlineMap8");
  // Unnamed rows extend the named row before them.
  EXPECT_EQ(cmd::id(cmd::viewVector), cmd::id(cmd::viewTexture) + 16);
  EXPECT_EQ(cmd::id(cmd::movieOutput), cmd::id(cmd::effectTransportRide1) + 5);
  EXPECT_EQ(cmd::row_of(39999), -1);
  EXPECT_EQ(cmd::row_of(40187), -1);
  // Captions and guidance texts come from std.res.xml.
  const KeloCommandInfo* about = mgr.FindCommandInfo(cmd::id(cmd::about));
  ASSERT_TRUE(about);
  EXPECT_EQ(u8(about->caption), "About Tarvel...");
  // Four commands are tool-bar items of their own.
  EXPECT_EQ(u8(mgr.FindCommandInfo(cmd::id(cmd::globalTime))->itemClass), "CKeloDateTimeCmdItem");
}

TEST(StdCommands, ImageRowsAndTheModulesPictures) {
  std_fixture f;
  f.create("", "", "<onlineMaps><map url=\"https://a/\" caption=\"A\" type=\"green\"/>"
                   "<map url=\"https://b/\" caption=\"B\"/></onlineMaps>");
  int rows = 0;
  bool map1 = false, map2 = false;
  for (const auto* row = f.module->GetCommandImageDef(); row->image >= 0; ++row, ++rows) {
    const int r = cmd::row_of(row->command);
    if (r == int(cmd::onlineMap1)) map1 = row->image == 50;
    if (r == int(cmd::onlineMap2)) map2 = row->image == 46;
    // Rows of maps not configured match no command.
    EXPECT_FALSE(r > int(cmd::onlineMap2) && r <= int(cmd::onlineMap8)) << r;
    if (r == int(cmd::addFavorite)) { EXPECT_EQ(row->image, 41 + (4 << 16)); }
  }
  EXPECT_EQ(rows, 61);
  EXPECT_TRUE(map1);
  EXPECT_TRUE(map2);
  // Room for the copies up to 53; where the shared list has no picture
  // (none of its 113 reaches 125), the plug-in's own stands in.
  const wxImageList& images = f.module->default_image_list();
  ASSERT_GE(images.GetImageCount(), 54);
  for (int i : {1, 2, 42, 53}) {
    const wxImage picture = images.GetBitmap(i).ConvertToImage();
    int opaque = 0;
    for (int y = 0; y < picture.GetHeight(); ++y)
      for (int x = 0; x < picture.GetWidth(); ++x) opaque += !picture.IsTransparent(x, y);
    EXPECT_GT(opaque, 10) << i;
  }
}

TEST(StdCommands, ViewTogglesChangeOneFlagOfTheDisplayRecord) {
  std_fixture f;
  f.create();
  std_test::commands c{*f.module};
  struct row {
    unsigned command;
    std::uint32_t flag;
  };
  for (const row& r : {row{cmd::showLatLonLine, 0x40}, row{cmd::showCompass, 0x100}, row{cmd::showScale, 0x4000},
                       row{cmd::showWideMap, 0x2000000}, row{cmd::showLookAt, 0x4000000},
                       row{cmd::viewElevationColor, 0x800000}}) {
    const std::uint32_t before = f.view.inner.display.show_flags;
    EXPECT_EQ(c.state(r.command).second, 0);
    ASSERT_TRUE(c.run(r.command));
    EXPECT_EQ(f.view.inner.display.show_flags, before ^ r.flag);
    EXPECT_EQ(c.state(r.command).second, 1);
    c.run(r.command);
    EXPECT_EQ(f.view.inner.display.show_flags, before);
  }
  // Elevation colours only without imagery in the active pane.
  f.view.textures[0] = 3;
  EXPECT_FALSE(c.state(cmd::viewElevationColor).first);
  f.view.textures[0] = -1;
  EXPECT_TRUE(c.state(cmd::viewElevationColor).first);
  // Grip and drag scrolling share one flag.
  c.run(cmd::gripScroll);
  EXPECT_EQ(c.state(cmd::gripScroll).second, 1);
  EXPECT_EQ(c.state(cmd::dragScroll).second, 0);
  c.run(cmd::dragScroll);
  EXPECT_EQ(f.view.inner.display.show_flags & 0x8000, 0u);
  // Underground view flips the cliff byte.
  c.run(cmd::ugCliffAlpha);
  EXPECT_EQ(f.view.inner.display.cliff, 1);
  EXPECT_EQ(c.state(cmd::ugCliffAlpha).second, 1);
}

TEST(StdCommands, TerrainLandUseSplitsAndLights) {
  std_fixture f;
  f.create();
  std_test::commands c{*f.module};
  c.run(cmd::viewDEMnone);
  EXPECT_EQ(f.view.inner.pane(view3d_active_pane).dem_level, -1);
  EXPECT_EQ(c.state(cmd::viewDEMnone).second, 1);
  EXPECT_EQ(c.state(cmd::viewDEM0).second, 0);
  c.run(cmd::viewDEM3);
  EXPECT_EQ(f.view.inner.pane(view3d_active_pane).dem_level, 3);
  EXPECT_EQ(c.state(cmd::viewDEMnone).second, 0);
  EXPECT_EQ(c.state(cmd::viewDEM3).second, 1);

  for (const auto& [row, kind] : {std::pair{cmd::viewLandUseGLCC, 5}, std::pair{cmd::viewLandUse100, 9},
                                  std::pair{cmd::viewLandUse10, 12}, std::pair{cmd::viewLandUseNone, 0}}) {
    c.run(row);
    EXPECT_EQ(f.view.kinds[0], kind);
    EXPECT_EQ(c.state(row).second, 1);
  }

  EXPECT_FALSE(c.state(cmd::cancelSplit).first);
  EXPECT_FALSE(c.state(cmd::syncPanes).first);
  c.run(cmd::splitQuads);
  EXPECT_EQ(f.view.style, 3);
  EXPECT_EQ(c.state(cmd::splitQuads).second, 1);
  EXPECT_TRUE(c.state(cmd::cancelSplit).first);
  // Aligning copies the active pane's camera to the other shown split panes.
  f.view.shown[1] = true;
  c.run(cmd::syncView);
  EXPECT_EQ(f.view.log.named("move_camera").size(), 1u);
  c.run(cmd::cancelSplit);
  EXPECT_EQ(f.view.style, 0);

  for (unsigned mode = 0; mode < 4; ++mode) {
    c.run(cmd::lighting_unuse + mode);
    EXPECT_EQ(f.view.inner.display.lighting_mode, mode);
    EXPECT_EQ(c.state(cmd::lighting_unuse + mode).second, 1);
  }
  // The same mode again writes nothing.
  const std::size_t writes = f.view.log.named("set_display_params").size();
  c.run(cmd::lighting_position);
  EXPECT_EQ(f.view.log.named("set_display_params").size(), writes);
}

TEST(StdCommands, ToolsOfLaterPartsStayDisabled) {
  std_fixture f;
  f.create();
  std_test::commands c{*f.module};
  for (unsigned row : {cmd::searchRoute, cmd::kmlAddMark, cmd::kmlMoveMark, cmd::effectSetting, cmd::undo})
    EXPECT_FALSE(c.state(row).first) << row;
  // Commands without a state handler are enabled.
  EXPECT_TRUE(c.state(cmd::print).first);
  EXPECT_TRUE(c.state(cmd::about).first);
  // The shape manager's opening commands are always enabled.
  for (unsigned row : {cmd::kmlLoad, cmd::kmlNew, cmd::shpLoad, cmd::lpDataLoad}) EXPECT_TRUE(c.state(row).first) << row;
}

TEST(StdCommands, PopupsLoseTheVehicleItemWithoutVehicles) {
  std_fixture f;
  f.create();
  wxMenu menu;
  for (unsigned row : {cmd::showCompass, cmd::viewVehicle, cmd::gripScroll})
    menu.Append(toolkit_id_of_command(cmd::id(row)), "item");
  kwin::CMenu view(&menu);
  f.module->OnInitMenuPopup(&view, 0, 1);  // the system menu is left alone
  EXPECT_EQ(menu.GetMenuItemCount(), 3u);
  f.module->OnInitMenuPopup(&view, 0, 0);
  ASSERT_EQ(menu.GetMenuItemCount(), 2u);
  EXPECT_EQ(command_of_toolkit_id(view.GetMenuItemID(1)), cmd::id(cmd::gripScroll));
}

// The help and online-map entries the configuration fills, named from it;
// the rest leave the menus, and a sub-menu left empty goes with them.
TEST(StdCommands, MenusShowOnlyConfiguredHelpFilesAndOnlineMaps) {
  std_fixture f;
  f.tree.file("bin/help/User guide.html", "<html/>");
  f.create("", "<settings><helpFileName2>help/User guide.html</helpFileName2>"
               "<helpFileName3>https://example.org/help</helpFileName3></settings>",
           "<onlineMaps><map url=\"https://osm.example/#%z/%b/%l\" caption=\"OSM\"/></onlineMaps>");
  const auto labels = [](wxMenu& menu) {
    std::string out;
    for (std::size_t i = 0; i < menu.GetMenuItemCount(); ++i) {
      const wxMenuItem* item = menu.FindItemByPosition(i);
      out += item->IsSeparator() ? std::string("-") : std::string(item->GetItemLabelText().utf8_str());
      out += "|";
    }
    return out;
  };
  wxMenu help;
  for (unsigned row = cmd::showHelp1; row <= cmd::showHelp9; ++row)
    help.Append(toolkit_id_of_command(cmd::id(row)), "Help " + std::to_string(row - cmd::showHelp1 + 1));
  help.AppendSeparator();
  help.Append(toolkit_id_of_command(cmd::id(cmd::about)), "About Tarvel...");
  kwin::CMenu helpMenu(&help);
  f.module->OnInitMenuPopup(&helpMenu, 0, 0);
  EXPECT_EQ(labels(help), "User guide|Help 3|-|About Tarvel...|");

  // Tools with two sub-menus of online maps: one keeps its configured map,
  // the other, with none configured, goes, and the separator before it.
  wxMenu tools;
  tools.Append(toolkit_id_of_command(cmd::id(cmd::config)), "Settings...");
  tools.AppendSeparator();
  auto* maps = new wxMenu;
  auto* later = new wxMenu;
  for (unsigned row = cmd::onlineMap1; row <= cmd::onlineMap8; ++row)
    maps->Append(toolkit_id_of_command(cmd::id(row)), row == cmd::onlineMap1 ? "OSM" : "Online map");
  for (unsigned row = cmd::onlineMap2; row <= cmd::onlineMap8; ++row)
    later->Append(toolkit_id_of_command(cmd::id(row)), "Online map");
  tools.AppendSubMenu(maps, "Online maps");
  tools.AppendSeparator();
  tools.AppendSubMenu(later, "More maps");
  kwin::CMenu toolsMenu(&tools);
  f.module->OnInitMenuPopup(&toolsMenu, 0, 0);
  EXPECT_EQ(labels(tools), "Settings...|-|Online maps|");
  EXPECT_EQ(labels(*maps), "OSM|");

  // Nothing configured: the help menu keeps only what is not a help file.
  std_fixture bare;
  bare.create();
  wxMenu plain;
  plain.Append(toolkit_id_of_command(cmd::id(cmd::showHelp1)), "Help 1");
  plain.AppendSeparator();
  plain.Append(toolkit_id_of_command(cmd::id(cmd::about)), "About Tarvel...");
  kwin::CMenu plainMenu(&plain);
  bare.module->OnInitMenuPopup(&plainMenu, 0, 0);
  EXPECT_EQ(labels(plain), "About Tarvel...|");
}

TEST(StdCommands, HelpFilesOpenThroughTheShell) {
  std_fixture f;
  f.tree.file("bin/help/guide 1.html", "<html/>");
  f.create("", "<settings><helpFileName1>help/guide 1.html</helpFileName1>"
               "<helpFileName2>https://example.org/help</helpFileName2></settings>");
  std_test::commands c{*f.module};
  EXPECT_TRUE(c.state(cmd::showHelp1).first);
  EXPECT_TRUE(c.state(cmd::showHelp2).first);
  EXPECT_FALSE(c.state(cmd::showHelp3).first);
  c.run(cmd::showHelp1);
  c.run(cmd::showHelp2);
  c.run(cmd::showHelp3);
  ASSERT_EQ(f.module->shell.size(), 2u);
  EXPECT_EQ(f.module->shell[0], "file://" + f.tree.at("bin/help/guide%201.html"));
  EXPECT_EQ(f.module->shell[1], "https://example.org/help");
  EXPECT_TRUE(f.module->warnings.empty());
  // A shell failure shows the plug-in's text.
  f.module->shell_answer = 2;
  c.run(cmd::showHelp1);
  ASSERT_EQ(f.module->warnings.size(), 1u);
  EXPECT_EQ(f.module->warnings[0], u8(std_plugin::resources().getString(std_plugin::text::showHelpFailed)));
}

TEST(StdCommands, OnlineMapsOpenOnlyWebLinks) {
  std_fixture f;
  f.create("", "",
           "<onlineMaps><map url=\"https://osm.example/#%z/%b/%l\" caption=\"OSM\" maxLevel=\"19\"/>"
           "<map url=\"file:///etc/passwd?%z\" caption=\"Local\"/><map url=\"%z\" caption=\"Bare\"/></onlineMaps>");
  std_test::commands c{*f.module};
  EXPECT_TRUE(c.state(cmd::onlineMap1).first);
  EXPECT_TRUE(c.state(cmd::onlineMap3).first);
  EXPECT_FALSE(c.state(cmd::onlineMap4).first);
  // The eye 10 km above the centre of the window; no ground is hit there
  // in this view's layout, so the target is the earth's centre.
  f.view.hit_answer = false;
  f.view.camera.target = {6370000.0, 0, 0};
  c.run(cmd::onlineMap1);
  ASSERT_EQ(f.module->shell.size(), 1u);
  EXPECT_EQ(f.module->shell[0].substr(0, 20), "https://osm.example/");
  EXPECT_EQ(f.module->settings()->onlineMap, 0u);
  // A template that formats into another scheme never reaches the shell.
  for (unsigned row : {cmd::onlineMap2, cmd::onlineMap3}) {
    c.run(row);
    EXPECT_EQ(f.module->shell.size(), 1u);
  }
  ASSERT_EQ(f.module->warnings.size(), 2u);
  EXPECT_EQ(f.module->warnings[0].substr(0, 17), "file:///etc/passw");
  // "onlineMap" opens the current one.
  f.module->settings()->onlineMap = 0;
  c.run(cmd::onlineMap);
  EXPECT_EQ(f.module->shell.size(), 2u);
  f.module->settings()->onlineMap = 9;
  EXPECT_FALSE(c.state(cmd::onlineMap).first);
  // No browser: the address is shown to be copied, not the shell's text.
  f.module->shell_answer = Kelo::SE_ERR_NOASSOC;
  c.run(cmd::onlineMap1);
  ASSERT_EQ(f.module->addresses.size(), 1u);
  EXPECT_EQ(f.module->addresses[0],
            u8(std_plugin::resources().getString(std_plugin::text::noWebBrowser)) + "|" +
                f.module->shell.back());
  EXPECT_EQ(f.module->warnings.size(), 2u);
  // Another failure still says what the shell reported.
  f.module->shell_answer = 2;
  c.run(cmd::onlineMap1);
  EXPECT_EQ(f.module->warnings.size(), 3u);
  EXPECT_EQ(f.module->addresses.size(), 1u);
}

TEST(StdCommands, ZoomLevelAndScaleFromTheCamera) {
  std_fixture f;
  f.create();
  latlon where;
  int level = 0;
  f.view.hit_answer = false;
  f.view.camera.eye = latlonalt(0, 0, 6370000.0 + 1000.0);
  f.view.camera.target = {6370000.0, 0, 0};
  ASSERT_TRUE(f.module->OnlineMapPosition(where, level));
  // log2(40075016.69 / (tan 30° x 1000 / 400 x 256)) = 16.73 -> level 16.
  EXPECT_EQ(level, 16);
  f.view.viewport[3] = 0;
  ASSERT_TRUE(f.module->OnlineMapPosition(where, level));
  EXPECT_EQ(level, -1);
  // The scale shown: tan 30° x 1000 m / (0 px ...) unknown; with 800 px,
  // N = trunc(tan 30° x 1000 / (800 x 0.000132291...) + 0.5) = 5455.
  EXPECT_EQ(f.module->CurrentScale(), 0);
  f.view.viewport[3] = 800;
  EXPECT_EQ(f.module->CurrentScale(), 5455);
  f.view.camera.eye.alt = 6370000.0;
  EXPECT_EQ(f.module->CurrentScale(), 0);
}

TEST(StdCommands, HostedFieldNotifications) {
  std_fixture f;
  f.create();
  // 1:5455 on an 800-pixel pane with a 60° field of view: 1000 m over the
  // 6,370 km globe, its distance from the centre.
  EXPECT_EQ(f.module->OnScaleNotify(5455), 0);
  EXPECT_NEAR(f.view.inner.pane(view3d_active_pane).camera.location.alt, 6370000.0 + 1000.0, 0.1);
  EXPECT_EQ(f.view.log.named("move_camera").size(), 1u);
  EXPECT_EQ(f.module->OnZScaleNotify(4), 0);
  EXPECT_EQ(f.view.z_scale(view3d_active_pane), 4);
  // The ratio is the ground's transparency; while the slider is dragged
  // nothing changes.
  EXPECT_EQ(f.module->OnSurfaceAlphaNotify(0.25, true), 1);
  EXPECT_EQ(f.view.surface_alpha(view3d_active_pane), 1.0f);
  EXPECT_EQ(f.module->OnSurfaceAlphaNotify(0.25, false), 1);
  EXPECT_EQ(f.view.surface_alpha(view3d_active_pane), 0.75f);
}

TEST(StdCommands, AboutListsEveryLicenceNotice) {
  std_fixture f;
  f.create();
  std_test::commands c{*f.module};
  c.run(cmd::about);
  std::size_t expected = 0;
  LicenseData entry;
  for (std::size_t i = 0; GetLicenseData(i, entry); ++i) expected += !entry.title.IsEmpty() + !entry.text.IsEmpty();
  ASSERT_GT(expected, 0u);
  EXPECT_EQ(f.module->credits.size(), expected);
  EXPECT_FALSE(f.module->credits.front().second);
}

TEST(StdCommands, PrintingTheActiveViewGivesOneA4LandscapePage) {
  std_fixture f;
  f.create();
  const std::string pdf = f.tree.at("view.pdf");
  f.view.created = true;
  f.view.add_ref();  // the fixture owns the view: no count may delete it
  {
    CKeloPrintDC dc(make_file_print_target(pdf, 297, 210, 150));
    ASSERT_TRUE(std_plugin::CStdModule::PrintView(dc, glview_ptr(&f.view)));
  }
  FILE* p = ::popen(("pdfinfo '" + pdf + "' 2>&1").c_str(), "r");
  ASSERT_TRUE(p);
  std::string info;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, p)) info += buffer;
  ::pclose(p);
  EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
  EXPECT_NE(info.find("841.89 x 595.276 pts (A4)"), std::string::npos) << info;
}

// --- Legends.

TEST(StdLegends, BuiltFromTheLabelsAndTheElevationTable) {
  std_fixture f;
  f.create();
  std_plugin::std_legends& l = f.module->legends();
  const auto landuse = l.landuse().active_pattern();
  ASSERT_TRUE(landuse);
  // Class 0 has no label: no item.
  EXPECT_EQ(landuse->size(), 16u);
  EXPECT_EQ(u8(landuse->get_fieldname()), "code");
  CKeloString value;
  ASSERT_TRUE(landuse->get_value(0, value, false));
  EXPECT_EQ(u8(value), "1");
  const auto elevation = l.elevation().active_pattern();
  ASSERT_TRUE(elevation);
  EXPECT_EQ(elevation->size(), 17u);
  EXPECT_EQ(elevation->get_value_class(0), -1);
  EXPECT_EQ(elevation->get_value_class(16), 1);
  EXPECT_EQ(u8(elevation->get_unit()), "m");
  // The elevation stops went to the view in rising order.
  ASSERT_EQ(f.view.elevation.size(), 17u);
  EXPECT_EQ(f.view.elevation[8].elevation, 0.0);
  EXPECT_EQ(f.view.elevation[8].color.green, 250);
  EXPECT_EQ(u8(l.sink(std_plugin::std_legends::glcc_bit)->name()),
            u8(std_plugin::resources().getString(std_plugin::text::titleGLCC)));
}

TEST(StdLegends, TheIdleUpdateFollowsThePanes) {
  std_fixture f;
  f.create();
  std_test::test_module& m = *f.module;
  const std::string glcc = "GLCC", landuse = "landuse", elevation = "elevation";
  const auto names = [&](std::vector<std::string> calls) {
    for (std::string& c : calls) {
      c = std::regex_replace(c, std::regex("Land cover \\(GLCC\\)"), glcc);
      c = std::regex_replace(c, std::regex("Land use"), landuse);
      c = std::regex_replace(c, std::regex("Elevation"), elevation);
    }
    return calls;
  };
  m.OnIdleUpdateCmdUI();
  EXPECT_TRUE(m.legend_calls.empty());
  // Two shown panes with GLCC: one legend.
  f.view.shown[1] = true;
  f.view.kinds[0] = f.view.kinds[1] = 5;
  m.OnIdleUpdateCmdUI();
  EXPECT_EQ(names(m.legend_calls), (std::vector<std::string>{"add GLCC"}));
  // GLCC to land use: the add pass first, then the remove pass.
  m.legend_calls.clear();
  f.view.kinds[0] = f.view.kinds[1] = 9;
  m.OnIdleUpdateCmdUI();
  EXPECT_EQ(names(m.legend_calls), (std::vector<std::string>{"add landuse", "remove GLCC"}));
  // Unchanged: nothing, and no view write.
  m.legend_calls.clear();
  f.view.log.clear();
  m.OnIdleUpdateCmdUI();
  EXPECT_TRUE(m.legend_calls.empty());
  EXPECT_EQ(std_test::joined(f.view.log), "get_display_params\n");
  // Elevation colouring: only where a pane shows no imagery.
  f.view.inner.display.show_flags |= 0x800000;
  f.view.textures[0] = f.view.textures[1] = 2;
  m.OnIdleUpdateCmdUI();
  EXPECT_TRUE(m.legend_calls.empty());
  f.view.textures[1] = -1;
  m.OnIdleUpdateCmdUI();
  EXPECT_EQ(names(m.legend_calls), (std::vector<std::string>{"add elevation"}));
  // A hidden pane does not count.
  m.legend_calls.clear();
  f.view.shown[1] = false;
  m.OnIdleUpdateCmdUI();
  EXPECT_EQ(names(m.legend_calls), (std::vector<std::string>{"remove elevation"}));
  // Going away, the module takes its legends out of the pane.
  m.legend_calls.clear();
  m.legends().RemoveAll();
  EXPECT_EQ(names(m.legend_calls), (std::vector<std::string>{"remove landuse"}));
  EXPECT_EQ(m.legends().shown(), 0u);
}

TEST(StdLegends, EditedColoursGoBackToTheView) {
  std_fixture f;
  f.create();
  std_plugin::std_legends& l = f.module->legends();
  const auto sink = l.sink(std_plugin::std_legends::landuse_bit);
  // Unchanged colours: the table is not written.
  sink->notify().OnChangeLegend(sink->legend());
  EXPECT_EQ(f.view.colour_writes, 0);
  // A changed GLCC colour lands at entry 17 + code.
  const auto glcc = l.sink(std_plugin::std_legends::glcc_bit);
  const auto pattern = glcc->legend().active_pattern();
  ASSERT_TRUE(pattern->modify_color(2, color_4<unsigned char>{1, 2, 3, 255}));
  CKeloString code;
  pattern->get_value(2, code, false);
  glcc->notify().OnChangeActive(glcc->legend());
  EXPECT_EQ(f.view.colour_writes, 1);
  const int index = 17 + std::stoi(u8(code));
  EXPECT_EQ(f.view.colours[std::size_t(index)].blue, 3);
  EXPECT_EQ(f.view.colours[0].red, glview::default_landuse_colors()[0].red);
}

}  // namespace

}  // namespace std_module_test
