// A mark's properties: the dialog filled from a feature, the style written
// back (into the last inline Style), and new marks as GDAL reads them from
// the saved document.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>

#include "kernel/foundation/tests/temp_tree.h"
#include "plugins/std/std_mark_edit.h"
#include "plugins/std/std_mark_import.h"
#include "plugins/std/tests/std_kml_oracle.h"
#include "ui/gis/kml/kml_extended_data.h"
#include "ui/gis/kml/kml_styles.h"

namespace std_mark_edit_test {

using namespace Kelo;
using namespace std_plugin;

namespace {

// latlon takes radians, so the tests multiply degree values by this before building a position: 35
// * deg is about 0.611.
constexpr double deg = std::numbers::pi / 180;

// Makes one ExtendedData with a CustomData entry for each path, in the order given. An empty path
// still gets its entry, which lets a test see that the dialog leaves it out.
intrusive_ptr<KML::ExtendedData> attached(std::initializer_list<const char16_t*> paths) {
  intrusive_ptr<KML::ExtendedData> data(new KML::ExtendedData);
  for (const char16_t* p : paths) {
    intrusive_ptr<KML::CustomData> c(new KML::CustomData(KML::CustomData::m_embeded_tag));
    c->value = p;
    data->custom_data.push_back(c);
  }
  return data;
}

}  // namespace

TEST(MarkEdit, StyleGoesIntoTheLastInlineStyle) {
  CKmlAttributeDialog d{intrusive_ptr<KML::Kml>(), pathname()};
  d.m_href = u"http://maps.google.com/mapfiles/kml/paddle/A.png";
  d.m_hotSpot = {32, 1, KML::units_pixels, KML::units_pixels};
  d.m_iconColor = {10, 20, 30, 255};
  // The icon and text values differ in every channel and in scale, so a swap of the two would show
  // in the checks below.
  d.m_textColor = {200, 100, 50, 128};
  d.m_iconScale = 1.5;
  d.m_textScale = 0.7;

  KML::Placemark two;
  intrusive_ptr<KML::Style> first(new KML::Style), second(new KML::Style);
  intrusive_ptr<KML::BalloonStyle> balloon(new KML::BalloonStyle);
  balloon->text = u"$[name]";
  second->balloon_style = balloon;
  // The StyleMap stands last on purpose: the target is the last selector that is a Style, here
  // index 1 of 3, not simply the last selector.
  two.style_selectors = {first, second, intrusive_ptr<KML::StyleSelector>(new KML::StyleMap)};
  two.styleUrl = u"#shared";
  ApplyMarkStyle(two, d);
  // With an inline Style present nothing is appended or removed, so the count stays at three.
  ASSERT_EQ(two.style_selectors.size(), 3u);
  EXPECT_FALSE(first->icon_style || first->label_style);
  ASSERT_TRUE(second->icon_style && second->label_style);
  EXPECT_EQ(second->icon_style->href, d.m_href);
  EXPECT_TRUE(second->icon_style->hot_spot_given);
  EXPECT_EQ(second->icon_style->hot_spot.x, 32);
  EXPECT_EQ(second->icon_style->scale, 1.5f);
  EXPECT_EQ(second->icon_style->base_color.blue, 30);
  // 0.7 has no exact binary form, so the expected value is written as a float to round the same
  // way as the stored scale.
  EXPECT_EQ(second->label_style->scale, 0.7f);
  EXPECT_EQ(second->label_style->base_color.alpha, 128);
  EXPECT_EQ(second->balloon_style, balloon) << "an existing balloon style is kept";
  EXPECT_EQ(two.styleUrl, CKeloString(u"#shared"));

  // With no selector at all, one Style is made for the mark. It gets icon, label and balloon
  // parts, while the line and polygon parts stay null.
  KML::Placemark none;
  ApplyMarkStyle(none, d);
  ASSERT_EQ(none.style_selectors.size(), 1u);
  auto* made = dynamic_cast<KML::Style*>(none.style_selectors[0].get());
  ASSERT_TRUE(made && made->icon_style && made->label_style && made->balloon_style);
  EXPECT_FALSE(made->line_style || made->poly_style);
}

// Imported marks share their style: editing one gives it its own, twice
// over in the same one, and leaves the others as imported.
TEST(MarkEdit, EditingOneImportedMarkLeavesTheOthers) {
  const CKeloString paddle = u"http://maps.google.com/mapfiles/kml/paddle/A.png";
  const KML::vec2 tip{32, 1, KML::units_pixels, KML::units_pixels};
  KML::Folder folder;
  AppendImportedMarks(folder, {{u"a", latlon(), u""}, {u"b", latlon(), u""}, {u"c", latlon(), u""}}, paddle, tip);
  // The cast is unchecked and relies on the folder holding nothing but the three placemarks just
  // imported.
  auto mark = [&](int i) -> KML::Placemark& { return static_cast<KML::Placemark&>(*folder.children[i]); };
  // Looks the selector up afresh on each call, so it shows a replaced style. The pointer owns
  // nothing; the mark keeps the style alive.
  auto style = [&](int i) { return dynamic_cast<KML::Style*>(mark(i).style_selectors.at(0).get()); };

  CKmlAttributeDialog d{intrusive_ptr<KML::Kml>(), pathname()};
  d.m_href = u"local/b.png";
  d.m_hotSpot = {0.5, 0.5, KML::units_fraction, KML::units_fraction};
  d.m_iconScale = 2;
  d.m_textScale = 0.5;
  ApplyMarkStyle(mark(1), d);
  // Still one selector: the shared style was replaced in this mark, not joined by a second one.
  ASSERT_EQ(mark(1).style_selectors.size(), 1u);
  KML::Style* own = style(1);
  ASSERT_TRUE(own && own->icon_style && own->label_style);
  EXPECT_EQ(own->icon_style->href, d.m_href);
  EXPECT_EQ(own->icon_style->scale, 2.0f);
  // A second edit must find the style that now belongs to this mark alone and reuse it. Comparing
  // addresses with own shows that no further copy is made.
  d.m_iconScale = 3;
  ApplyMarkStyle(mark(1), d);
  EXPECT_EQ(style(1), own) << "the mark's own style is changed in place";
  EXPECT_EQ(own->icon_style->scale, 3.0f);

  // The marks on both sides of the edited one must still show the imported values: the paddle
  // icon, scale 1 and hot spot x of 32. The import gives no label style, so one appearing here
  // would mean the edit had leaked.
  for (int i : {0, 2}) {
    SCOPED_TRACE(i);
    KML::Style* shared = style(i);
    ASSERT_TRUE(shared && shared->icon_style);
    EXPECT_NE(shared, own);
    EXPECT_EQ(shared->icon_style->href, paddle);
    EXPECT_EQ(shared->icon_style->scale, 1.0f);
    EXPECT_EQ(shared->icon_style->hot_spot.x, 32);
    EXPECT_FALSE(shared->label_style || shared->balloon_style);
  }
}

TEST(MarkEdit, DialogFilledFromFeatures) {
  kelo_test::temp_tree dir;
  intrusive_ptr<KML::Kml> kml(new KML::Kml);
  // Nothing is saved in this test; the path only supplies the file name that stands in for the
  // root's missing name.
  kml->set_filename(dir.path("rivers.kml"));
  intrusive_ptr<KML::Document> root(new KML::Document);
  // Two blocks with three entries, one of them empty: the dialog must gather from both and list
  // two files, which puts b.png at index 1.
  root->extended_data = {attached({u"/data/a.pdf", u""}), attached({u"/data/b.png"})};
  intrusive_ptr<KML::Folder> folder(new KML::Folder);
  folder->name = u"Gauges";
  folder->description = u"all of them";
  intrusive_ptr<KML::Placemark> mark(new KML::Placemark);
  mark->name = u"Gauge";
  intrusive_ptr<KML::Point> point(new KML::Point);
  point->coordinates.push_back(latlonalt(35 * deg, 139 * deg, 0));
  mark->geometry = point;
  folder->children.push_back(mark);
  root->children.push_back(folder);
  kml->feature() = root;

  CKmlAttributeDialog d(kml, pathname());
  d.m_iconScale = 1.5;
  d.m_iconColor = {1, 2, 3, 4};
  // The mark has no style yet, so this creates one from the dialog. Loading the mark into a fresh
  // dialog further down then checks the round trip of scale and colour.
  ApplyMarkStyle(*mark, d);

  // The unnamed root shows the file's name; empty paths are not listed.
  CKmlAttributeDialog r(kml, pathname());
  LoadAttributeDialog(*kml, *root, r);
  EXPECT_EQ(to_utf8(r.m_name), "rivers.kml");
  EXPECT_FALSE(r.HasIcon());
  ASSERT_EQ(r.m_files.size(), 2u);
  EXPECT_EQ(to_utf8(r.m_files[1]), "/data/b.png");

  // Each feature gets its own dialog, so no value can be left over from the one loaded before.
  CKmlAttributeDialog f(kml, pathname());
  LoadAttributeDialog(*kml, *folder, f);
  EXPECT_EQ(to_utf8(f.m_description), "all of them");
  EXPECT_FALSE(f.HasIcon());
  EXPECT_TRUE(f.m_files.empty());

  CKmlAttributeDialog m(kml, pathname());
  LoadAttributeDialog(*kml, *mark, m);
  EXPECT_TRUE(m.HasIcon());
  EXPECT_EQ(m.m_iconScale, 1.5);
  EXPECT_EQ(m.m_iconColor.alpha, 4);
  // MarkPoint hands back the placemark's own Point, not a copy, and null for a feature that is no
  // placemark.
  EXPECT_EQ(MarkPoint(mark.get()), point.get());
  EXPECT_EQ(MarkPoint(folder.get()), nullptr);
}

TEST(MarkEdit, NewMarksAreSavedAsGdalReadsThem) {
  if (!std_kml_oracle::have_ogrinfo()) GTEST_SKIP() << "ogrinfo missing";
  kelo_test::temp_tree dir;
  intrusive_ptr<KML::Kml> kml(new KML::Kml);
  intrusive_ptr<KML::Document> root(new KML::Document);
  root->name = u"Marks";
  kml->feature() = root;
  CKmlAttributeDialog d(kml, pathname());
  // The first case has characters that XML must escape, the second a non-ASCII name, an empty
  // description and negative coordinates.
  struct mark_case {
    const char16_t* name;
    const char16_t* description;
    double lat, lon;
  } marks[] = {{u"Levee <north>", u"crest & gate", 35.681236, 139.767125},
               {u"取水口", u"", -12.5, -77.25}};
  for (const mark_case& c : marks) {
    // One dialog serves all marks, so both texts are set each time; otherwise the second mark
    // would take over the first one's description.
    d.m_name = c.name;
    d.m_description = c.description;
    root->children.push_back(NewMark(d, latlon(c.lat * deg, c.lon * deg)));
  }
  ASSERT_TRUE(kml->save(dir.path("new.kml"), nullptr, nullptr));
  const std::string out = std_kml_oracle::gdal_marks(dir.at("new.kml"));
  // Each line gives container, name, description, then longitude before latitude with seven
  // decimals, so 35.681236 reads 35.6812360. An empty description leaves two bars side by side.
  EXPECT_EQ(out, "Marks|Levee <north>|crest & gate|139.7671250 35.6812360\nMarks|取水口||-77.2500000 -12.5000000\n");
}

}  // namespace std_mark_edit_test
