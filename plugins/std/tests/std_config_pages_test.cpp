// The std plug-in's configuration pages: the display item against the
// view's display record field by field (the bits the page keeps, the
// synchronisation and pan words, the compass, angles in radians), its range
// checks and enabling rules, the language note; the folder path shortened
// in its middle; and the pages in the configuration dialog (a folder that
// fails its check keeps the dialog open on its row, no layers leave the
// "layer" folder empty), with screenshots of the pages.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/treectrl.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "kernel/data/layer_manager.h"
#include "kernel/data/tests/dataset_fixtures.h"
#include "kernel/foundation/message_box.h"
#include "kernel/foundation/tests/screenshot_folder.h"
#include "plugins/std/std_config_pages.h"
#include "plugins/std/std_display_page.h"
#include "plugins/std/std_folder_page.h"
#include "plugins/std/std_layer_page.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/std_resources.h"
#include "plugins/std/tests/std_test_support.h"
#include "ui/framework/kelo_app.h"
#include "ui/framework/property_sheet.h"
#include "ui/map/tests/gui/screen_grab.h"
#include "ui/property/property_exchange.h"
#include "ui/tests/scripted_dialogs.h"

namespace std_config_pages_test {

using namespace Kelo;
using std_plugin::CDisplayPropertyItemImpl;

namespace {

std::string u8(const CKeloString& s) { return to_utf8(s.GetString()); }

// An item filled from a record, with the settings and wide-pane defaults.
struct display_item {
  CDisplayPropertyItemImpl item{nullptr};
  std_plugin::CStdSettings settings;
  WidePanePrefs wide;
  view3d_display_params view;

  explicit display_item(const view3d_display_params& v, std::vector<CKeloString> languages = {},
                        const char16_t* current = u"ENG")
      : view(v) {
    item.Fill(view, settings, wide, languages, current);
  }
  bool store(const char16_t* current = u"ENG") { return item.Store(view, settings, wide, current); }
};

TEST(StdDisplayItem, ApplyWritesTheRecordFieldByField) {
  view3d_display_params start;
  start.show_flags = 0xFFFFFFFFu;
  start.compass_type = 1;
  start.sync_flags = 5;
  start.pan_flags = 0xFF;
  display_item d(start);
  CDisplayPropertyItemImpl& i = d.item;
  EXPECT_EQ(*i.showCompassPanel, 1);
  EXPECT_TRUE(*i.syncMode);
  EXPECT_TRUE(*i.mouseUpDownMode);
  // Every row off: only the bits the page does not edit stay.
  for (CKeloPropertyBool* b : {&i.showCelestialGrid, &i.showStars, &i.showSol, &i.showConstellations,
                               &i.showConstellationNames, &i.showAtmosphere, &i.showSunsetEffect, &i.showClouds,
                               &i.showUndergroundGrid, &i.showLocationPanel, &i.showOperationPanel, &i.showScalePanel,
                               &i.showClockPanel, &i.showAnimation, &i.syncMode, &i.mouseUpDownMode})
    **b = false;
  *i.showCompassPanel = -1;
  d.store();
  EXPECT_EQ(d.view.show_flags, CDisplayPropertyItemImpl::kept_flags);
  EXPECT_EQ(d.view.sync_flags, 0);
  EXPECT_EQ(d.view.pan_flags, 0);
  EXPECT_EQ(d.view.compass_type, 1) << "a hidden compass keeps its type";

  // Each row alone sets its bit.
  struct row {
    CKeloPropertyBool CDisplayPropertyItemImpl::*member;
    unsigned bit;
  };
  const row rows[] = {
      {&CDisplayPropertyItemImpl::showStars, 1},           {&CDisplayPropertyItemImpl::showCelestialGrid, 2},
      {&CDisplayPropertyItemImpl::showSol, 3},             {&CDisplayPropertyItemImpl::showAtmosphere, 4},
      {&CDisplayPropertyItemImpl::showSunsetEffect, 5},    {&CDisplayPropertyItemImpl::showAnimation, 9},
      {&CDisplayPropertyItemImpl::showScalePanel, 14},     {&CDisplayPropertyItemImpl::showClouds, 16},
      {&CDisplayPropertyItemImpl::showConstellations, 18}, {&CDisplayPropertyItemImpl::showConstellationNames, 19},
      {&CDisplayPropertyItemImpl::showOperationPanel, 20}, {&CDisplayPropertyItemImpl::showLocationPanel, 21},
      {&CDisplayPropertyItemImpl::showClockPanel, 22},     {&CDisplayPropertyItemImpl::showUndergroundGrid, 28},
  };
  for (const row& r : rows) {
    display_item one(view3d_display_params{});
    *(one.item.*r.member) = true;
    *one.item.showCompassPanel = -1;
    one.store();
    EXPECT_EQ(one.view.show_flags, 1u << r.bit) << r.bit;
  }

  // Synchronisation 30 or 0, pan 2 or 0 (the whole word), the compass bit
  // and type, angles in radians, the other fields as entered.
  *i.syncMode = true;
  *i.mouseUpDownMode = true;
  *i.showCompassPanel = 2;
  *i.lightSetting = 3;
  *i.lightYaw = 90;
  *i.lightPitch = -45;
  *i.buildingInvisibleLevel = 3;
  *i.buildingVisibleLevel = 15;
  *i.buildingHeight = 10;
  *i.cloudSettingShowLarge = true;
  *i.cloudSettingQuantity = 1000;
  *i.bowelColor = {1, 2, 3, 4};
  *i.viewPointColor = {5, 6, 7, 8};
  *i.widePaneEyePointColor = {9, 10, 11, 12};
  *i.measureAreaLineStyle = shape_line_style{1, 5, {1, 2, 3, 4}};
  *i.userCopyright = u"(c) river office";
  *i.legendFontSize = 120;
  d.store();
  EXPECT_EQ(d.view.sync_flags, 30);
  EXPECT_EQ(d.view.pan_flags, 2);
  EXPECT_EQ(d.view.show_flags, CDisplayPropertyItemImpl::kept_flags | 0x100u);
  EXPECT_EQ(d.view.compass_type, 2);
  EXPECT_EQ(d.view.lighting_mode, 3);
  EXPECT_DOUBLE_EQ(d.view.light_yaw, std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(d.view.light_pitch, -std::numbers::pi / 4);
  EXPECT_EQ(d.view.building[0], 3);
  EXPECT_EQ(d.view.building[1], 15);
  EXPECT_EQ(d.view.building[2], 10);
  EXPECT_EQ(d.view.cloud[0], 1);
  EXPECT_EQ(d.view.cloud[1], 0);
  EXPECT_EQ(d.view.cloud_quantity, 1000);
  EXPECT_EQ(d.view.bowel_color[2], 3);
  EXPECT_EQ(d.view.view_point_color[3], 8);
  EXPECT_EQ(d.wide.eye_point_color.alpha, 12);
  EXPECT_EQ(d.settings.measureAreaLineStyle.code2, 5);
  EXPECT_EQ(u8(d.settings.userCopyright), "(c) river office");
  EXPECT_DOUBLE_EQ(d.settings.legendFontSize, 12.0);
  // Filled again from what was written, the rows read the same.
  display_item again(d.view);
  EXPECT_EQ(*again.item.showCompassPanel, 2);
  EXPECT_NEAR(*again.item.lightYaw, 90, 1e-12);
  const color_4<unsigned char> bowel = *again.item.bowelColor;
  EXPECT_EQ(bowel.blue, 3);
  EXPECT_EQ(bowel.alpha, 255) << "the bowel colour has no alpha";
}

TEST(StdDisplayItem, LightAnglesShowHundredthsOfADegree) {
  struct row {
    double radians;
    const char16_t* shown;
  } rows[] = {
      {0.867159, u"49.68"},                  // 49.6844577892... degrees
      {-std::numbers::pi / 4, u"-45"},       // a whole angle stays whole
      {std::numbers::pi * 2, u"360"},
      {0.0001, u"0.01"},
  };
  for (const row& r : rows) {
    view3d_display_params v;
    v.light_pitch = r.radians;
    v.light_yaw = r.radians;
    display_item d(v);
    CKeloString text;
    EXPECT_EQ(std::u16string(d.item.lightPitch.GetText(0, 0, text)), r.shown);
    EXPECT_EQ(std::u16string(d.item.lightYaw.GetText(0, 0, text)), r.shown);
  }
}

TEST(StdDisplayItem, RangeChecksSayWhatTheRowTakes) {
  display_item d(view3d_display_params{});
  CDisplayPropertyItemImpl& i = d.item;
  static std::vector<std::u16string> shown;
  shown.clear();
  const message_box_handler previous = set_message_box_handler([](const char16_t* t, unsigned) {
    shown.push_back(t ? t : u"");
    return int(IDOK);
  });
  struct restore {
    message_box_handler handler;
    ~restore() { set_message_box_handler(handler); }
  } restore_handler{previous};
  const char16_t* angles = u"Please enter a number between -360 and 360.";
  struct row {
    CKeloPropertyValue* value;
    const char16_t* text;
    const char16_t* refusal;  // null: accepted
  };
  const row rows[] = {
      {&i.lightYaw, u"360", nullptr},
      {&i.lightYaw, u"360.5", angles},
      {&i.lightYaw, u"north", angles},
      {&i.lightYaw, u"-360", nullptr},
      {&i.lightPitch, u"-360.5", angles},
      {&i.lightPitch, u"999", angles},
      {&i.buildingHeight, u"10", nullptr},
      {&i.buildingHeight, u"11", u"Please enter an integer between 0 and 10."},
      {&i.buildingInvisibleLevel, u"15", nullptr},
      {&i.buildingVisibleLevel, u"16", u"Please enter an integer between 0 and 15."},
      {&i.cloudSettingQuantity, u"1000", nullptr},
      {&i.cloudSettingQuantity, u"1001", u"Please enter an integer between 0 and 1000."},
      {&i.userCopyright, u"anything", nullptr},
  };
  for (const row& r : rows) {
    shown.clear();
    const CKeloPropertyExchangeEdit px(*r.value, nullptr, r.text);
    EXPECT_EQ(i.OnPropValidate(px), r.refusal == nullptr) << u8(CKeloString(r.text));
    const std::vector<std::u16string> expected =
        r.refusal ? std::vector<std::u16string>{r.refusal} : std::vector<std::u16string>{};
    EXPECT_EQ(shown, expected) << u8(CKeloString(r.text));
  }
}

TEST(StdDisplayItem, EnablingFollowsTheSwitches) {
  view3d_display_params start;
  start.show_flags = 0x10 | 0x10000;  // atmosphere and clouds
  start.cloud[1] = 1;
  display_item d(start);
  CDisplayPropertyItemImpl& i = d.item;
  const auto enabled = [&](CKeloPropertyValue& v) { return i.OnPropIsEnabled(CKeloPropertyExchange(v)); };
  EXPECT_TRUE(enabled(i.showSunsetEffect));
  EXPECT_TRUE(enabled(i.cloudSettingQuantity));
  EXPECT_FALSE(enabled(i.showClockPanel)) << "the view's enable bit 0 is clear";
  *i.cloudSettingShowDetail = false;
  EXPECT_FALSE(enabled(i.cloudSettingQuantity));
  EXPECT_TRUE(enabled(i.cloudSettingShowLarge));
  *i.showClouds = false;
  *i.cloudSettingShowDetail = true;
  EXPECT_FALSE(enabled(i.cloudSettingShowLarge));
  EXPECT_FALSE(enabled(i.cloudSettingShowDetail));
  EXPECT_FALSE(enabled(i.cloudSettingQuantity));
  *i.showAtmosphere = false;
  EXPECT_FALSE(enabled(i.showSunsetEffect));
  EXPECT_TRUE(enabled(i.showStars));
  start.enable_flags = 1;
  display_item clock(start);
  EXPECT_TRUE(clock.item.OnPropIsEnabled(CKeloPropertyExchange(clock.item.showClockPanel)));
}

TEST(StdDisplayItem, LanguageChoice) {
  // No language offered: the row is hidden and nothing is noted.
  display_item none(view3d_display_params{});
  EXPECT_FALSE(none.item.OnPropIsVisible(CKeloPropertyExchange(none.item.uiLanguage)));
  EXPECT_FALSE(none.store());

  display_item d(view3d_display_params{}, {u"JPN", u"ENG"}, u"ENG");
  EXPECT_TRUE(d.item.OnPropIsVisible(CKeloPropertyExchange(d.item.uiLanguage)));
  EXPECT_EQ(u8(*d.item.uiLanguage), "ENG") << "nothing stored: the language in use";
  CKeloString shown;
  EXPECT_EQ(u8(CKeloString(d.item.uiLanguage.GetText(0, 0, shown))), "English");
  EXPECT_FALSE(d.store()) << "the same language";
  *d.item.uiLanguage = u"JPN";
  EXPECT_EQ(u8(CKeloString(d.item.uiLanguage.GetText(0, 0, shown))), "\u65e5\u672c\u8a9e")
      << "each language named in its own words";
  EXPECT_TRUE(d.store());
  EXPECT_EQ(u8(d.settings.uiLanguage), "JPN");
  EXPECT_FALSE(d.store()) << "stored now";
  *d.item.uiLanguage = u"ENG";
  EXPECT_FALSE(d.store()) << "back to the language in use";
}

TEST(StdFolderPath, ShortenedInTheMiddle) {
  const auto chars = [](const std::u16string& s) { return int(s.size()); };
  const std::u16string path = u"/home/user/data/flood/results/2026/river";
  EXPECT_EQ(std_plugin::ellipsize_path_middle(path, 100, chars), path);
  const std::u16string shown = std_plugin::ellipsize_path_middle(path, 20, chars);
  EXPECT_EQ(shown.size(), 20u);
  EXPECT_EQ(shown.substr(0, 8), path.substr(0, 8));
  EXPECT_EQ(shown.substr(8, 3), u"...");
  EXPECT_EQ(shown.substr(11), path.substr(path.size() - 9));
  EXPECT_EQ(std_plugin::ellipsize_path_middle(path, 2, chars), u"...");
}

// A folder setting whose check the test decides.
struct test_folder : CKeloProfileData {
  test_folder(pathname& bound, bool ok) : CKeloProfileData(std_plugin::text::kmlIconFolder, std_plugin::resources(), bound, false), ok(ok) {}
  bool ok;
  int verified = 0;
  bool Verify() const override {
    ++const_cast<test_folder*>(this)->verified;
    return ok;
  }
  bool Browse(kwin::CWnd*) override { return false; }
};

struct sheet_fixture : std_test::std_fixture {
  kv_test::scripted_dialogs hook;
  std::unique_ptr<CKeloPropertySheet> sheet;

  // Runs the sheet; `script` runs inside once it is shown.
  std::intptr_t run(std::function<void(wxDialog*)> script) {
    sheet = std::make_unique<CKeloPropertySheet>(nullptr, mgr);
    hook.steps.push_back([this, script](wxDialog* d) {
      d->CallAfter([this, d, script] {
        kv_gui::pump_until([d] { return d->IsShownOnScreen(); });
        kv_gui::pump(100);
        script(d);
        // Closed whatever the script's checks found.
        if (d->IsModal()) sheet->OnCancel();
      });
      return wxID_NONE;
    });
    return sheet->DoModal();
  }
  // Chooses an entry of the page tree; true once the tree's selection notice
  // has come (the sheet shows its page in answer to it).
  bool choose(kwin::HTREEITEM item) {
    wxWindow* tree = sheet->tree().GetWxWindow();
    if (!tree) return false;
    bool noticed = false;
    const auto seen = [&noticed](wxTreeEvent& e) {
      noticed = true;
      e.Skip();
    };
    tree->Bind(wxEVT_TREE_SEL_CHANGED, seen);
    sheet->tree().SelectItem(item);
    const bool came = kv_gui::pump_until([&noticed] { return noticed; });
    tree->Unbind(wxEVT_TREE_SEL_CHANGED, seen);
    return came;
  }
};

std::string shot_path(const char* name) { return kelo_test::screenshot_folder() + "/" + name; }

TEST(StdConfigPages, DisplayAndFolderPagesInTheDialog) {
  sheet_fixture f;
  f.create();
  pathname good(CKeloString(u"/tmp")), bad(CKeloString(u"/no/such/folder"));
  test_folder ok(good, true), failing(bad, false);
  f.ui->register_profile_data(&ok);
  f.ui->register_profile_data(&failing);
  std_plugin::std_config_pages& pages = f.module->config_pages();
  f.view.add_ref();
  f.run([&](wxDialog* d) {
    // The first root shows its first page: the display page.
    EXPECT_EQ(f.sheet->current_page(), &pages.display());
    ASSERT_TRUE(pages.display().item());
    EXPECT_GT(pages.display().grid().row_count(), 30);
    kv_map_gui::save_screenshot(d, shot_path("std_config_display.png"));
    // The layer folder without layers, chosen, shows as itself: the display
    // page does not stay beside its highlight.
    ASSERT_TRUE(pages.layer_folder());
    ASSERT_TRUE(f.choose(pages.layer_folder())) << "no selection notice";
    EXPECT_EQ(f.sheet->current_page(), nullptr);
    EXPECT_FALSE(pages.display().GetWxWindow()->IsShown());
    // It says why it is empty.
    EXPECT_EQ(f.sheet->shown_note(), std_plugin::resources().getString(std_plugin::text::noLayers));
    EXPECT_FALSE(f.sheet->shown_note().IsEmpty());
    kv_map_gui::save_screenshot(d, shot_path("std_config_no_layers.png"));
    // The folder page lists the registered settings; one fails its check.
    kwin::HTREEITEM folder_item = nullptr;
    for (kwin::HTREEITEM i = f.sheet->tree().GetRootItem(); i; i = f.sheet->tree().GetNextItem(i, kwin::TVGN_NEXT)) {
      for (kwin::HTREEITEM c = f.sheet->tree().GetChildItem(i); c; c = f.sheet->tree().GetNextSiblingItem(c))
        if (f.sheet->tree().GetItemText(c) == pages.folder().GetPageCaption().GetString()) folder_item = c;
    }
    ASSERT_TRUE(folder_item);
    ASSERT_TRUE(f.choose(folder_item)) << "no selection notice";
    ASSERT_EQ(f.sheet->current_page(), &pages.folder());
    ASSERT_TRUE(pages.folder().item());
    // The plug-in's own KML icon folder comes first.
    EXPECT_EQ(pages.folder().item()->values().size(), 3u);
    kv_map_gui::save_screenshot(d, shot_path("std_config_folder.png"));
    // The layer folder is there, with no pages.
    ASSERT_TRUE(pages.layer_folder());
    EXPECT_FALSE(f.sheet->tree().GetChildItem(pages.layer_folder()));
    EXPECT_TRUE(pages.layers().empty());
    pages.folder().SetModified(true);
    f.sheet->OnOK();
    EXPECT_TRUE(d->IsModal()) << "a failing folder keeps the dialog open";
    EXPECT_EQ(pages.folder().grid().focused_row(), 2) << "on its row";
    // Once it passes, OK applies both pages.
    failing.ok = true;
    *pages.display().item()->syncMode = true;
    *pages.display().item()->lightYaw = 90;
    pages.display().SetModified(true);
    f.sheet->OnOK();
    EXPECT_FALSE(d->IsModal());
  });
  EXPECT_GE(failing.verified, 2);
  EXPECT_EQ(f.view.inner.display.sync_flags, 30);
  EXPECT_DOUBLE_EQ(f.view.inner.display.light_yaw, std::numbers::pi / 2);
}

// Two layers, "roads" and "rivers", one style entry each.
TEST(StdConfigPages, OnePagePerLayerAppliedOrDiscarded) {
  sheet_fixture f;
  f.create();
  f.tree.file("defs/roads.txt", "1, 1, 2, 0, 0, 2, 0, 0, 1, 0, 0, road\n");
  f.tree.file("defs/rivers.txt", "1, 1, 2, 0, 0, 2, 0, 0, 1, 0, 0, river\n");
  f.tree.file("defs/dataset.ini", "[metadata]\ndataType=vector\n[Layers]\nroads=roads\nrivers=rivers\n");
  kelo_test::one_dataset_manager datasets{dataset_ptr()};
  layer_manager_ptr layers(new layer_manager_impl(f.tree.path("user/")));
  ASSERT_TRUE(layers->load(datasets, f.tree.path("defs/dataset.ini")));
  layer_mgr() = layers;
  std_plugin::std_config_pages& pages = f.module->config_pages();
  const auto first_name = [&] {
    std::vector<layer_entry> entries;
    layers->get_layer_data(0, entries);
    return entries.empty() ? std::string() : u8(CKeloString(entries[0].name));
  };
  for (const bool apply : {false, true}) {
    SCOPED_TRACE(apply ? "applied" : "cancelled");
    f.run([&](wxDialog* d) {
      ASSERT_EQ(pages.layers().size(), 2u);
      std_plugin::StdLayerPropertyPage& roads = *pages.layers()[0];
      EXPECT_EQ(u8(roads.GetPageCaption()), "roads");
      EXPECT_EQ(u8(pages.layers()[1]->GetPageCaption()), "rivers");
      const kwin::HTREEITEM item = f.sheet->tree().GetChildItem(pages.layer_folder());
      ASSERT_TRUE(item);
      ASSERT_TRUE(f.choose(item)) << "no selection notice";
      ASSERT_EQ(f.sheet->current_page(), &roads);
      ASSERT_GT(roads.entries().size(), 1u);
      EXPECT_EQ(u8(CKeloString(roads.entries()[0].name)), "road");
      if (!apply) kv_map_gui::save_screenshot(d, shot_path("std_config_layer.png"));
      roads.entries()[0].set_name(u"motorway");
      roads.OnItemsModified(0, true);
      if (apply)
        f.sheet->OnOK();
      else
        f.sheet->OnCancel();
    });
    EXPECT_EQ(first_name(), apply ? "motorway" : "road");
  }
  layer_mgr() = nullptr;
}

}  // namespace

}  // namespace std_config_pages_test
