// The std settings: reading the user and default configurations and the
// online maps, writing the user's part back, the view parameters' masks and
// clamps, help file names and the online maps' URLs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "plugins/std/std_commands.h"
#include "plugins/std/std_movie_sampler.h"
#include "plugins/std/std_settings.h"
#include "plugins/std/tests/std_test_support.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/kelo_app.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/view_wnd.h"
#include "ui/graph/legend_print_context.h"

namespace std_settings_test {

using namespace Kelo;
using std_plugin::CStdSettings;
using std_test::document;
using std_test::std_fixture;

namespace {

// UTF-8 on both sides lets the checks compare with narrow literals and print readable text when
// they fail.
std::string u8(const CKeloString& s) { return to_utf8(s.GetString()); }
std::string u8(const pathname& p) { return p.native(); }

// Compares field by field, both codes and the four colour channels. A field added to the style has
// to be added here too, or the round-trip checks below would pass without it.
bool same_style(const shape_line_style& a, const shape_line_style& b) {
  return a.code1 == b.code1 && a.code2 == b.code2 && a.color.red == b.color.red && a.color.green == b.color.green &&
         a.color.blue == b.color.blue && a.color.alpha == b.color.alpha;
}

TEST(StdSettings, AnEmptyConfigurationGivesTheInitialValues) {
  std_fixture f;
  // The folder has to exist before create reads the settings; the second fixture below leaves it
  // out and gets an empty name.
  f.tree.dir("bin/KmlIcons");
  f.create("<settings/>", "<settings/>");
  const CStdSettings& s = *f.module->settings();
  const shape_line_style blue{0, 3, {0, 0, 255, 255}};
  EXPECT_TRUE(same_style(s.measureDistanceLineStyle, blue));
  EXPECT_TRUE(same_style(s.measureAreaLineStyle, blue));
  EXPECT_EQ(u8(s.kmlIconFolder), f.tree.at("bin/KmlIcons"));
  EXPECT_FALSE(s.showEffectSettingPane);
  EXPECT_TRUE(s.enableShapeManager);
  EXPECT_TRUE(s.gotoInitialFavoriteItem);
  EXPECT_EQ(s.defaultDemLevel, 0);
  EXPECT_EQ(s.onlineMap, 0u);
  EXPECT_TRUE(s.onlineMaps.empty());
  EXPECT_EQ(s.legendFontSize, 10.5);
  // Without the folder the icon folder stays empty.
  std_fixture g;
  g.create();
  EXPECT_TRUE(g.module->settings()->kmlIconFolder.empty());
}

TEST(StdSettings, UserKeysSurviveWritingAndReadingAgain) {
  std_fixture f;
  f.tree.dir("icons");
  // One string carries two sections, settings and folders. The numbers differ from the initial
  // values, such as map 3 against 0 and size 12 against 10.5, so a key that is skipped shows up.
  f.create("<settings><std.measureDistanceLineStyle>2,5,10,20,30,40</std.measureDistanceLineStyle>"
           "<std.measureAreaLineStyle>9,99,1,2,3,4</std.measureAreaLineStyle>"
           "<std.initialAddress>Luxembourg, Grand-Rue</std.initialAddress><std.onlineMap>3</std.onlineMap>"
           "<std.userCopyright>(c) the survey</std.userCopyright><std.legendFontSize>12</std.legendFontSize>"
           "<UILanguage>JPN</UILanguage></settings>"
           "<folders><std.kmlIcon>" + f.tree.at("icons") + "</std.kmlIcon><std.defaultKml>/k</std.defaultKml>"
           "<std.defaultShp>/s</std.defaultShp><std.defaultLPData>/p</std.defaultLPData></folders>");
  const CStdSettings& s = *f.module->settings();
  // Codes out of range are clamped on reading.
  EXPECT_TRUE(same_style(s.measureDistanceLineStyle, shape_line_style{2, 5, {10, 20, 30, 40}}));
  // Each code has its own upper limit: 9 comes down to 5 and 99 to 10, while the colour 1,2,3,4
  // passes unchanged.
  EXPECT_TRUE(same_style(s.measureAreaLineStyle, shape_line_style{5, 10, {1, 2, 3, 4}}));
  EXPECT_EQ(u8(s.initialAddress), "Luxembourg, Grand-Rue");
  EXPECT_EQ(s.onlineMap, 3u);
  EXPECT_EQ(u8(s.userCopyright), "(c) the survey");
  EXPECT_EQ(s.legendFontSize, 12.0);
  EXPECT_EQ(u8(s.uiLanguage), "JPN");
  EXPECT_EQ(u8(s.kmlIconFolder), f.tree.at("icons"));
  EXPECT_EQ(u8(s.kmlFolder), "/k");
  EXPECT_EQ(u8(s.lpDataFolder), "/p");

  // Written into an empty document and read back: the same record.
  auto out = document(f.tree, "out.xml", "<settings/>");
  // True writes the record into the document, false further down reads it. Going through a saved
  // file also puts the text form of the values to the test.
  f.module->settings()->Exchange(*out, true);
  ASSERT_TRUE(out->saveDocument(f.tree.path("out.xml"), nullptr));
  xml::CConfiguration again;
  ASSERT_TRUE(again.loadDocument(f.tree.path("out.xml"), nullptr, false, false, u"configuration"));
  // A fresh record, so what it holds after reading comes from the file and not from the module's
  // settings.
  CStdSettings back;
  back.Exchange(again, false);
  EXPECT_TRUE(same_style(back.measureDistanceLineStyle, s.measureDistanceLineStyle));
  EXPECT_TRUE(same_style(back.measureAreaLineStyle, s.measureAreaLineStyle));
  EXPECT_EQ(back.initialAddress, s.initialAddress);
  EXPECT_EQ(back.onlineMap, s.onlineMap);
  EXPECT_EQ(back.userCopyright, s.userCopyright);
  EXPECT_EQ(back.legendFontSize, s.legendFontSize);
  EXPECT_EQ(back.uiLanguage, s.uiLanguage);
  EXPECT_EQ(back.kmlIconFolder, s.kmlIconFolder);
  EXPECT_EQ(back.shpFolder, s.shpFolder);
}

TEST(StdSettings, UnreadableValuesAndMissingSectionsKeepTheDefaults) {
  std_fixture f;
  // Nothing here may throw; each bad value counts as missing.
  f.create("<settings><std.measureDistanceLineStyle>red</std.measureDistanceLineStyle>"
           "<std.onlineMap>many</std.onlineMap><std.legendFontSize>-3</std.legendFontSize></settings>"
           "<viewParams><std.lightFlag>x</std.lightFlag><std.bowelColor>1,2</std.bowelColor>"
           "<cliff.cliffAlpha>half</cliff.cliffAlpha></viewParams>",
           "<defaultView><demLevel>deep</demLevel></defaultView>");
  const CStdSettings& s = *f.module->settings();
  EXPECT_TRUE(same_style(s.measureDistanceLineStyle, shape_line_style{0, 3, {0, 0, 255, 255}}));
  EXPECT_EQ(s.onlineMap, 0u);
  // A size below zero is not clamped to the smallest one, it falls back to 10.5.
  EXPECT_EQ(s.legendFontSize, 10.5);
  EXPECT_EQ(s.defaultDemLevel, 0);
  // The text x is no number, so the mode ends at 3, the same as in the masks test, where the key
  // is absent.
  EXPECT_EQ(f.view.inner.display.lighting_mode, 3);
  // Two numbers do not make a colour and the list is dropped whole. Had it been applied as far as
  // it goes, the first channel would be 1.
  EXPECT_EQ(f.view.inner.display.bowel_color[0], 0);
}

// The movie dialog comes back with what the user chose last, in this run
// and after a restart (the start follows the view, not the last movie).
TEST(StdSettings, TheMovieOutputOffersTheLastChoicesAgain) {
  if (!CKeloMakeMovie::IsMPEG4Offered()) GTEST_SKIP() << "no H.264 encoder here";
  // The sampler works on this very record, not on a copy: OnEndSetting puts the choices into it,
  // and the samplers made later start from it.
  CStdSettings::MovieChoices last;
  std_plugin::std_movie_sampler first(last);
  // With nothing chosen yet the type is WMV, and the extension of the offered name follows the
  // type.
  EXPECT_EQ(first.OutputFileType(), std::uint32_t(CKeloMakeMovie::WMV));
  EXPECT_EQ(u8(first.OutputInitialFilename()), "Tarvel.wmv");
  KeloMakeMovieSettings chosen;
  // Of this path the folder is offered again, but not the file name: clip.mp4 gives /films/tokyo
  // and, with the extension of the chosen type, Tarvel.mp4.
  chosen.path = pathname(u"/films/tokyo/clip.mp4");
  chosen.fileType = CKeloMakeMovie::MPEG4;
  chosen.size = 0x010E01E0;
  chosen.bitRate = 3;
  chosen.outputLength = 4000;
  // Comes back below as SourceFrameCount, as outputLength comes back as OutputTotalTime; the names
  // on the two sides differ.
  chosen.frameRate = 12;
  chosen.sourceLength = milliseconds(3600000);
  ASSERT_TRUE(first.OnEndSetting(chosen));

  std_fixture f;
  f.create();
  auto out = document(f.tree, "out.xml", "<settings/>");
  // A record of its own takes the choices to the file, since the fixture's settings were read
  // without them.
  CStdSettings written;
  written.movie = last;
  written.Exchange(*out, true);
  ASSERT_TRUE(out->saveDocument(f.tree.path("out.xml"), nullptr));
  xml::CConfiguration again;
  ASSERT_TRUE(again.loadDocument(f.tree.path("out.xml"), nullptr, false, false, u"configuration"));
  CStdSettings restarted;
  restarted.Exchange(again, false);
  // The same checks run on the record changed in memory and on the one read back from the file.
  for (CStdSettings::MovieChoices* choices : {&last, &restarted.movie}) {
    const std_plugin::std_movie_sampler next(*choices);
    EXPECT_EQ(next.OutputFileType(), std::uint32_t(CKeloMakeMovie::MPEG4));
    EXPECT_EQ(u8(next.OutputInitialFilename()), "Tarvel.mp4");
    EXPECT_EQ(u8(next.OutputInitialPath()), "/films/tokyo");
    EXPECT_EQ(next.OutputSize(), 0x010E01E0u);
    EXPECT_EQ(next.OutputBitRate(), 3u);
    EXPECT_EQ(next.OutputTotalTime().count(), 4000);
    EXPECT_EQ(next.SourceFrameCount(), 12);
    EXPECT_EQ(next.SourceTotalTime().count(), 3600000);
  }
}

TEST(StdSettings, TheLegendPrinterTakesTheFontSizeItOffers) {
  struct row {
    const char* stored;
    double size;
  } rows[] = {{"12", 12.0}, {"10.5", 10.5}, {"11.3", 10.5}, {"8", 8.0}, {"1e300", 10.5}};
  // A size has to be one the printer offers. 11.3 and 1e300 are readable numbers but not among
  // them, so both give 10.5.
  for (const row& r : rows) {
    std_fixture f;
    f.create(std::string("<settings><std.legendFontSize>") + r.stored + "</std.legendFontSize></settings>");
    EXPECT_EQ(f.module->settings()->legendFontSize, r.size) << r.stored;
    // FontSize is asked without an object, so its value outlives a fixture and each create has to
    // set it anew. The last row follows 8 and must give 10.5, not the 8 left behind.
    EXPECT_EQ(CKeloMultiLegendPrintContext::FontSize(), r.size) << r.stored;
  }
}

TEST(StdSettings, ViewParametersTakeTheirMasksAndClamps) {
  struct row {
    const char* name;
    const char* alpha;
    bool castle;
    float expected;
  };
  for (const row& r : {row{"above one", "1.7", true, 1.0f}, row{"below zero", "-0.2", false, 0.0f},
                       row{"inside", "0.25", false, 0.25f}}) {
    SCOPED_TRACE(r.name);
    std_fixture f;
    // Set before create, which merges the file's flags into the view's. Bit 0x1 lies outside 0x7C4
    // and is clear in the file's 0x838, so it must go: the result is 0x838 | 0x7C4 = 0xFFC.
    f.view.inner.display.enable_flags = 0x7C4 | 0x1;  // the view's own bits
    // The stored bit 0 contradicts the site's switch in each row, 64 with the castle on and 65
    // with it off, so a flag simply copied from the file would fail the check.
    f.create(std::string("<viewParams><std.showFlags>") + (r.castle ? "64" : "65") +
                 "</std.showFlags><std.enableFlags>2104</std.enableFlags><cliff.cliffAlpha>" + r.alpha +
                 "</cliff.cliffAlpha><std.lightYaw>90</std.lightYaw><std.viewPointColor>1,2,3,4</std.viewPointColor>"
                 "<widePane.eyePointColor>9,8,7,6</widePane.eyePointColor></viewParams>",
             std::string("<settings><showCastle>") + (r.castle ? "true" : "false") + "</showCastle></settings>");
    const view3d_display_params& d = f.view.inner.display;
    EXPECT_EQ(d.cliff_alpha, r.expected);
    // Bit 0 follows the site's castle switch, whatever the file said.
    EXPECT_EQ(d.show_flags, r.castle ? 65u : 64u);
    // 2104 = 0x838: bits 0x7C4 come from the view, the rest from the file.
    EXPECT_EQ(d.enable_flags, (0x838u & ~0x7C4u) | 0x7C4u);
    // The file holds degrees, the view radians: 90 becomes pi/2. The conversion rounds, hence the
    // tolerance.
    EXPECT_NEAR(d.light_yaw, std::numbers::pi / 2, 1e-12);
    EXPECT_EQ(d.lighting_mode, 3);
    EXPECT_EQ(d.view_point_color[3], 4);
    // This colour goes to the UI manager's wide pane preferences and not to the view, which is why
    // Save below is handed both.
    EXPECT_EQ(f.ui->wide_pane_prefs().eye_point_color.red, 9);

    // Saved: the castle bit and the bits 0x7C5 are never stored.
    auto out = document(f.tree, "saved.xml", "<settings/>");
    f.module->settings()->Save(*out, &f.view, f.ui);
    // The default of -1 tells a missing key from a stored number. Whether the view holds 65 or 64,
    // 64 is stored.
    EXPECT_EQ(out->getLong(u"viewParams", u"std.showFlags", -1), 64);
    // The view holds 0xFFC by now; taking away 0x7C5 leaves 0x838, the same 2104 that was read, so
    // loading and saving again does not change the number in the file.
    EXPECT_EQ(out->getLong(u"viewParams", u"std.enableFlags", -1), std::int32_t(0x838u & ~0x7C5u));
    EXPECT_EQ(out->getString(u"viewParams", u"widePane.eyePointColor", u""), u"9,8,7,6");
  }
}

TEST(StdSettings, ViewParametersAreLeftAloneWhenTheUIManagerSaysSo) {
  std_fixture f;
  // Has to come before create, which would otherwise apply the section to the view.
  f.ui->set_keep_view_settings(false);
  f.view.inner.display.show_flags = 0x40;
  f.create("<viewParams><std.showFlags>256</std.showFlags></viewParams>");
  EXPECT_EQ(f.view.inner.display.show_flags, 0x40u);
  // Reading the section sets mode 3 even when it has no key for it, so the 0 shows that the
  // section was passed over as a whole.
  EXPECT_EQ(f.view.inner.display.lighting_mode, 0);
}

TEST(StdSettings, HelpFileNames) {
  std_fixture f;
  const std::string longName = "help/a-rather-long-folder-name-for-help/Tarvel user guide.html";
  f.tree.file("bin/" + longName, "<html/>");
  f.tree.file("bin/help/short.html", "<html/>");
  // Relative names are looked up from bin/, the program's folder, and a file that is not there
  // leaves its entry empty. A web address is kept as written, although no such file exists.
  f.create("", "<settings><helpFileName1>https://example.org/help</helpFileName1>"
               "<helpFileName2>help/short.html</helpFileName2><helpFileName3>help/missing.html</helpFileName3>"
               "<helpFileName4>" + longName + "</helpFileName4></settings>");
  const CStdSettings& s = *f.module->settings();
  EXPECT_EQ(u8(s.helpFileNames[0]), "https://example.org/help");
  EXPECT_EQ(u8(s.helpFileNames[1]), f.tree.at("bin/help/short.html"));
  EXPECT_TRUE(s.helpFileNames[2].empty());
  // A name longer than 32 characters is kept whole.
  EXPECT_EQ(u8(s.helpFileNames[3]), f.tree.at("bin/" + longName));
  // The fifth entry has no key in this configuration and stays empty as well.
  EXPECT_TRUE(s.helpFileNames[4].empty());
}

TEST(StdSettings, SiteSwitchesAndThePartsLibrary) {
  std_fixture f;
  // The first argument is the user's part, the second the site's. Each switch gets the opposite of
  // its initial value, so a key that is not read fails its check.
  f.create("", "<settings><showEffectSettingPane>true</showEffectSettingPane>"
               "<gotoInitialFavoriteItem>false</gotoInitialFavoriteItem><enableShapeManager>false</enableShapeManager>"
               "<glpartsPath>/parts</glpartsPath><glpartsList>a.lst</glpartsList></settings>"
               "<defaultView><textureCategory>photo</textureCategory><demLevel>2</demLevel></defaultView>");
  const CStdSettings& s = *f.module->settings();
  EXPECT_TRUE(s.showEffectSettingPane);
  EXPECT_FALSE(s.gotoInitialFavoriteItem);
  EXPECT_FALSE(s.enableShapeManager);
  EXPECT_EQ(u8(s.defaultTextureCategory), "photo");
  EXPECT_EQ(s.defaultDemLevel, 2);
  // The log can hold other calls, so the check looks for this one within the joined text.
  EXPECT_NE(std_test::joined(f.view.log).find("load_parts_library [/parts/] [a.lst] 0"), std::string::npos) << std_test::joined(f.view.log);
}

// The parts library's folders as the site writes them: relative ones from
// the program's folder, with either separator; the end gets its '/'.
TEST(StdSettings, PartsLibraryFoldersFromTheProgramsFolder) {
  struct row {
    std::string written, handed;  // ROOT: the fixture's tree, whose bin/ is the program's folder
  } rows[] = {{"", ""},
              {"/parts", "/parts/"},
              {"/parts/", "/parts/"},
              {"..\\data\\parts\\", "ROOT/data/parts/"},
              {"models; /parts ;", "ROOT/bin/models;/parts/"},
              {" ; ", ""}};
  // Traced for "models; /parts ;": the text is split at ';', blanks are cut and the empty end is
  // dropped; models is put under bin/, and the '/' goes after the last folder, not after models.
  // Backslashes become '/', and a leading ".." steps out of bin/. Where no folder is left, as for
  // " ; ", no '/' is added.
  for (const row& r : rows) {
    std_fixture f;
    f.create("", "<settings><glpartsPath>" + r.written + "</glpartsPath></settings>");
    std::string handed = r.handed;
    // The tree's root is known once the fixture exists, so the table says ROOT and the four
    // letters are replaced here.
    if (const std::size_t at = handed.find("ROOT"); at != std::string::npos) handed.replace(at, 4, f.tree.root());
    const auto calls = f.view.log.named("load_parts_library");
    // One call is expected even for an empty setting; it then hands over an empty list of folders.
    ASSERT_EQ(calls.size(), 1u) << r.written;
    EXPECT_EQ(calls[0].args, "[" + handed + "] [] 0") << r.written;
  }
}

// Started in a frame as the program starts it (the frame makes its view,
// then the modules), the module hands the frame's view the parts library
// that the site's configuration names.
TEST(StdSettings, AtStartUpTheFramesViewGetsTheConfiguredPartsLibrary) {
  kelo_test::temp_tree tree;
  tree.file("conf/default.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<configuration><settings><glpartsPath>" +
                                    tree.at("parts") + "</glpartsPath><glpartsList>parts.lst</glpartsList>"
                                    "</settings></configuration>\n");
  // This configuration belongs to the application object and outlives the test, so it has to be
  // closed again at the end.
  Kelo::xml::CConfiguration& defaults = Kelo::KeloApp().DefaultConfig();
  ASSERT_TRUE(defaults.loadDocument(tree.path("conf/default.xml"), nullptr, false, false, u"configuration"));
  // Undoing both global changes in a destructor covers an ASSERT that leaves the test early. Being
  // declared before the manager and the frame, it is destroyed after them.
  struct restore {
    // The factory in force before: set_view_factory installs the test's one and returns the old
    // one.
    Kelo::CKeloView::view_factory factory;
    ~restore() {
      Kelo::CKeloView::set_view_factory(factory);
      Kelo::KeloApp().DefaultConfig().closeDocument(true);
    }
  } r{Kelo::CKeloView::set_view_factory(
      [](Kelo::handler_manager*) { return Kelo::glview_ptr(new std_test::test_view); })};

  struct no_arguments : Kelo::CKeloFrameWnd {
    using CKeloFrameWnd::CKeloFrameWnd;
    // Keeps the test program's own arguments from reaching the frame.
    std::vector<CKeloString> CommandLineArgs() const override { return {}; }
  };
  // Declared after the manager: the frame goes first, as the program's does.
  Kelo::CKeloModuleMgr mgr;
  // The UI manager and the module are in place before the frame is made, because LoadFrame starts
  // the modules it finds in this manager.
  mgr.set_ui_mgr(new Kelo::CKeloUIManagerImpl(mgr));
  mgr.add_module(new std_plugin::CStdModule(mgr, std_test::module_handle()));
  mgr.post_load_modules();
  auto frame = std::make_unique<no_arguments>(mgr);
  ASSERT_TRUE(frame->LoadFrame());
  // The cast succeeds when the frame has asked the factory set above for its view.
  const auto* view = dynamic_cast<const std_test::test_view*>(frame->active_view_object());
  ASSERT_NE(view, nullptr);
  const auto calls = view->log.named("load_parts_library");
  ASSERT_EQ(calls.size(), 1u) << std_test::joined(view->log);
  EXPECT_EQ(calls[0].args, "[" + tree.at("parts") + "/] [parts.lst] 0");
  // The window goes while the manager still stands; pumping then delivers messages left over from
  // that.
  frame->frame_window()->Destroy();
  kv_gui::pump(20);
}

TEST(StdSettings, OnlineMapsFromTheGlobalResources) {
  std::string maps;
  // The blanks around url and caption must be cut on reading: the checks at the end expect the
  // text without them.
  for (int i = 1; i <= 10; ++i)
    maps += "<map url=\" https://maps.example/" + std::to_string(i) + "/%z \" caption=\" Map " + std::to_string(i) +
            " \" guidanceText=\"Opens map " + std::to_string(i) + "\"/>";
  struct row {
    const char* name;
    std::string elements;
    std::size_t count;
    int image, minLevel, maxLevel;
  };
  // The image follows the type, matched by exact case: red gives 49, while Red, like a missing
  // type, gives 46. A lowest level below 0 becomes 0. A highest level under the lowest is replaced
  // by 30, so 5 and 3 give 5 and 30. Unreadable levels count as missing: 0 and 30.
  const row rows[] = {
      {"ten maps keep eight", maps, 8, 46, 0, 30},
      {"negative lowest level", "<map url=\"u\" caption=\"c\" minLevel=\"-2\" maxLevel=\"1\" type=\"red\"/>", 1, 49, 0, 1},
      {"levels out of order", "<map url=\"u\" caption=\"c\" minLevel=\"5\" maxLevel=\"3\" type=\"Red\"/>", 1, 46, 5, 30},
      {"no url, no caption, blank caption",
       "<map caption=\"c\"/><map url=\"u\"/><map url=\"u\" caption=\"  \"/><map url=\"u\" caption=\"c\" type=\"yellow\"/>",
       1, 51, 0, 30},
      {"unreadable levels", "<map url=\"u\" caption=\"c\" minLevel=\"low\" maxLevel=\"x\" type=\"cyberjapan\"/>", 1, 47,
       0, 30},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    std_fixture f;
    f.create("", "", "<onlineMaps>" + r.elements + "</onlineMaps>");
    const CStdSettings& s = *f.module->settings();
    // Stops the test on a mismatch, as the lines below index the first map. In the fourth row the
    // map that remains is the last element, yellow with image 51; the others lack a url or a
    // usable caption.
    ASSERT_EQ(s.onlineMaps.size(), r.count);
    EXPECT_EQ(s.onlineMaps[0].image, r.image);
    EXPECT_EQ(s.onlineMaps[0].minLevel, r.minLevel);
    EXPECT_EQ(s.onlineMaps[0].maxLevel, r.maxLevel);
  }
  // The commands of the maps take the maps' captions and guidance texts.
  std_fixture f;
  f.create("", "", "<onlineMaps>" + maps + "</onlineMaps>");
  EXPECT_EQ(u8(f.module->settings()->onlineMaps[7].url), "https://maps.example/8/%z");
  // Commands count from 1 and the list from 0, so onlineMap8 goes with onlineMaps[7], the last map
  // kept out of ten.
  const KeloCommandInfo* eighth = f.mgr.FindCommandInfo(std_plugin::cmd::id(std_plugin::cmd::onlineMap8));
  ASSERT_TRUE(eighth);
  EXPECT_EQ(u8(eighth->caption), "Map 8");
  EXPECT_EQ(u8(eighth->guidanceText), "Opens map 8");
}

TEST(StdSettings, FormatUrl) {
  CStdSettings::OnlineMap map;
  map.minLevel = 0;
  map.maxLevel = 18;
  // Angles are radians here and degrees in the URL.
  const latlon tokyo(35 * std::numbers::pi / 180, 139.5 * std::numbers::pi / 180);
  struct row {
    const char* url;
    int level;
    const char* expected;
  };
  // The level is clamped first: 40 becomes 18, with %Z one more at 19, and -3 becomes 0. "%%"
  // gives one '%', an unknown letter stays but loses its '%', and a lone '%' at the end is kept,
  // so "100%% %x%" becomes "100% x%".
  for (const row& r : {
           row{"https://m/%z/%Z?lat=%b&lon=%l%", 40, "https://m/18/19?lat=35.000000&lon=139.500000%"},
           row{"https://m/%z", -3, "https://m/0"},
           row{"https://m/%z", 7, "https://m/7"},
           row{"100%% %x%", 5, "100% x%"},
           row{"", 5, ""},
       }) {
    map.url = CKeloString(from_utf8(r.url));
    EXPECT_EQ(u8(map.FormatUrl(tokyo, r.level)), r.expected) << r.url;
  }
  // The largest level a file can give: %Z goes one past it without wrapping.
  map.minLevel = std::numeric_limits<int32_t>::max();
  map.maxLevel = 30;
  map.url = u"%z/%Z";
  EXPECT_EQ(u8(map.FormatUrl(tokyo, 3)), "30/31");
  map.maxLevel = std::numeric_limits<int32_t>::max();
  // One past the largest 32-bit value does not fit in 32 signed bits, so the sum has to be made in
  // a wider type.
  EXPECT_EQ(u8(map.FormatUrl(tokyo, 3)), "2147483647/2147483648");
  // West and south are negative degrees.
  map.url = u"%b,%l";
  EXPECT_EQ(u8(map.FormatUrl(latlon(-0.5 * std::numbers::pi / 180, -6.25 * std::numbers::pi / 180), 1)),
            "-0.500000,-6.250000");
}

}  // namespace

}  // namespace std_settings_test
