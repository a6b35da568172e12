// Style elements: reading, writing, and applying them to the drawing
// parameters and the list-style record.
#include <gtest/gtest.h>

#include "kml_test_util.h"
#include "ui/gis/kml/kml_icon_base.h"
#include "ui/gis/kml/kml_random_color.h"
#include "ui/gis/kml/kml_styles.h"

namespace styles_test {

namespace {

using namespace Kelo;
using namespace Kelo::KML;
using kml_test::read;
using kml_test::round_trip;
using kml_test::write;

CShapeParams fresh_params() { return CShapeParams(nullptr, nullptr, {}, nullptr); }

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Styles, ColourReadsWritesAndIsLeftOutWhenWhite) {
  auto line = read<LineStyle>("<LineStyle><color>ff0000ff</color></LineStyle>");
  // The text is in the order alpha, blue, green, red: ff 00 00 ff is opaque red.
  EXPECT_TRUE(same_color(line->base_color, color{255, 0, 0, 255}));
  EXPECT_TRUE(contains(write(*line), "<color>ff0000ff</color>"));
  line->base_color = opaque_white;
  EXPECT_FALSE(contains(write(*line), "<color>"));
  // Normal is the default mode, so it is left out like the white colour above.
  auto normal = read<LineStyle>("<LineStyle><colorMode>normal</colorMode></LineStyle>");
  EXPECT_FALSE(contains(write(*normal), "colorMode"));
  // The second colour cannot be read as hexadecimal and must leave the first in place.
  auto unscanned = read<LineStyle>("<LineStyle><color>ff0000ff</color><color>xyz</color></LineStyle>");
  EXPECT_TRUE(same_color(unscanned->base_color, color{255, 0, 0, 255}));
}

TEST(Styles, RandomModeDrawsChannelsAt255AndWritesTheBaseColour) {
  seed_random_colors(42);
  auto red = read<LineStyle>("<LineStyle><color>ff0000ff</color><colorMode>random</colorMode></LineStyle>");
  // Just the channels at 255 are drawn, so green and blue stay 0, and alpha keeps its 255. Red may
  // take any drawn value, which is why it is not compared here.
  const color e = red->effective_color();
  EXPECT_EQ(e.green, 0);
  EXPECT_EQ(e.blue, 0);
  EXPECT_EQ(e.alpha, 255);
  // The drawn colour is kept apart from base_color. Writing uses the base, so saving a document
  // does not freeze one random draw into it.
  EXPECT_TRUE(same_color(red->base_color, color{255, 0, 0, 255}));
  const std::string text = write(*red);
  EXPECT_TRUE(contains(text, "<color>ff0000ff</color>"));
  EXPECT_TRUE(contains(text, "<colorMode>random</colorMode>"));

  // The same seed draws the same colours; white draws all three channels.
  seed_random_colors(7);
  auto a = read<PolyStyle>("<PolyStyle><colorMode>random</colorMode><color>ffffffff</color></PolyStyle>");
  // The seed is set again before the second read, and the colours are compared after both reads.
  // This relies on the colour being drawn while reading; drawn on each call of effective_color,
  // the two would come from different places in the sequence. The mode stands before the colour
  // here and after it above, and both orders must work.
  seed_random_colors(7);
  auto b = read<PolyStyle>("<PolyStyle><colorMode>random</colorMode><color>ffffffff</color></PolyStyle>");
  EXPECT_TRUE(same_color(a->effective_color(), b->effective_color()));
  EXPECT_FALSE(same_color(a->effective_color(), opaque_white));
  // Without a colour element the random colour stays white.
  auto none = read<PolyStyle>("<PolyStyle><colorMode>random</colorMode></PolyStyle>");
  EXPECT_TRUE(same_color(none->effective_color(), opaque_white));
}

TEST(Styles, LineWidthTruncatesForDrawingAndWritesTheFloat) {
  struct row {
    const char* width;
    int drawn;
  };
  // 0.5 truncates to 0 and -3 is negative, and both are raised to the least width of 1. 2.9 loses
  // its fraction and draws 2. An exponent too large for a double ends at INT32_MAX instead of
  // overflowing the integer.
  for (const row& r : {row{"0.5", 1}, row{"-3", 1}, row{"2.9", 2}, row{"1e99999", INT32_MAX}, row{"0e99999", 1}}) {
    auto line = read<LineStyle>(std::string("<LineStyle><width>") + r.width + "</width></LineStyle>");
    CShapeParams p = fresh_params();
    line->update_style(p);
    EXPECT_EQ(p.line_style.code2, r.drawn) << r.width;
  }
  auto line = read<LineStyle>("<LineStyle><width>2.9</width></LineStyle>");
  // The width is held as a float, and the float nearest to 2.9 is written with the digits of its
  // value as a double.
  EXPECT_TRUE(contains(write(*line), "<width>2.900000095367432</width>"));
}

TEST(Styles, IconHeadingKeepsDegreesWithinTheCircle) {
  // Values outside 0 to 360 are dropped, not wrapped: -90 does not become 270, nor 400 become 40.
  // The upper limit is inclusive, and 360 is not folded to 0.
  for (auto [text, kept] : {std::pair{"-90", 0.0f}, {"400", 0.0f}, {"90", 90.0f}, {"360", 360.0f}}) {
    auto icon = read<IconStyle>(std::string("<IconStyle><heading>") + text + "</heading></IconStyle>");
    EXPECT_EQ(icon->heading, kept) << text;
  }
}

TEST(Styles, HotSpotsFromTheFileTheIconFamiliesOrTheDefault) {
  // The icon families are recognised by this base, so the same pushpin path on another host falls
  // to the centre, 0.5 and 0.5. It must be set before the styles are applied.
  set_icon_base_url(u"http://icons.example/kml/");
  struct row {
    const char* icon;
    double x, y;
  };
  const row rows[] = {
      {"<Icon><href>http://icons.example/kml/pushpin/ylw-pushpin.png</href></Icon>", 0.28125, 0.046875},
      {"<Icon><href>http://icons.example/kml/paddle/A.png</href></Icon>", 0.5, 0.140625},
      {"<Icon><href>http://elsewhere.example/kml/pushpin/a.png</href></Icon>", 0.5, 0.5},
      {"", 0.390625, 0.03125},
  };
  // Exact comparison is sound here because the fractions are whole 64ths or simpler, such as 18/64
  // = 0.28125 and 9/64 = 0.140625, which a double holds exactly.
  for (const auto& r : rows) {
    auto icon = read<IconStyle>(std::string("<IconStyle>") + r.icon + "</IconStyle>");
    CShapeParams p = fresh_params();
    icon->update_style(p);
    EXPECT_EQ(p.hot_spot.x, r.x) << r.icon;
    EXPECT_EQ(p.hot_spot.y, r.y) << r.icon;
  }
  // A hotSpot element wins over the position known for the icon's family. Its numbers and units
  // are passed on as given, without conversion to fractions.
  auto given = read<IconStyle>(
      "<IconStyle><Icon><href>http://icons.example/kml/paddle/A.png</href></Icon>"
      "<hotSpot x=\"32\" y=\"1\" xunits=\"pixels\" yunits=\"insetPixels\"/></IconStyle>");
  CShapeParams p = fresh_params();
  given->update_style(p);
  EXPECT_EQ(p.hot_spot, (vec2{32, 1, units_pixels, units_insetPixels}));
  EXPECT_TRUE(contains(write(*given), "<hotSpot x=\"32\" y=\"1\" xunits=\"pixels\" yunits=\"insetPixels\"/>"));

  // A hot spot that repeats the default is left out.
  auto centre = read<IconStyle>(
      "<IconStyle><Icon><href>a.png</href></Icon><hotSpot x=\"0.5\" y=\"0.5\"/></IconStyle>");
  // The flag records that the element was present; the writer still leaves it out because its
  // value matches the default.
  EXPECT_TRUE(centre->hot_spot_given);
  EXPECT_FALSE(contains(write(*centre), "hotSpot"));
  // Without an icon the default is 0.390625 and 0.03125, which on a 64 pixel icon are 25 and 2
  // pixels. The writer must see the two forms as equal although their units differ.
  auto default_pixels =
      read<IconStyle>("<IconStyle><hotSpot x=\"25\" y=\"2\" xunits=\"pixels\" yunits=\"pixels\"/></IconStyle>");
  EXPECT_FALSE(contains(write(*default_pixels), "hotSpot"));
  // The missing y takes 0.5, and Pixels in the wrong case is read as a fraction, so x stays 3
  // without being scaled.
  auto bad_units = read<IconStyle>("<IconStyle><hotSpot x=\"3\" xunits=\"Pixels\"/></IconStyle>");
  EXPECT_EQ(bad_units->hot_spot, (vec2{3, 0.5, units_fraction, units_fraction}));
  // Replaces the test's own base, so that it does not remain set for tests that run later in the
  // same process.
  set_icon_base_url(u"http://maps.google.com/mapfiles/kml/");
}

TEST(Styles, PixelHotSpots) {
  // 0.390625 of 64 is 25, and 2 inset pixels count from the far edge, 64 - 2 = 62. Results are
  // held within 0 to the size, both ends included, and a NaN gives 0.
  EXPECT_EQ(IconStyle::calc_pixel_hotspot(0.390625, units_fraction, 64), 25);
  EXPECT_EQ(IconStyle::calc_pixel_hotspot(2, units_insetPixels, 64), 62);
  EXPECT_EQ(IconStyle::calc_pixel_hotspot(-5, units_pixels, 64), 0);
  EXPECT_EQ(IconStyle::calc_pixel_hotspot(80, units_pixels, 64), 64);
  EXPECT_EQ(IconStyle::calc_pixel_hotspot(std::nan(""), units_pixels, 64), 0);
  // The opposite direction, from units to a fraction of the size: 16/64 = 0.25, and inset (64 -
  // 16)/64 = 0.75. A fraction passes through unchanged.
  EXPECT_EQ(IconStyle::calc_hotspot(16, units_pixels, 64), 0.25);
  EXPECT_EQ(IconStyle::calc_hotspot(16, units_insetPixels, 64), 0.75);
  EXPECT_EQ(IconStyle::calc_hotspot(0.3, units_fraction, 64), 0.3);
}

TEST(Styles, StyleAppliesItsSubStylesAndASecondSubStyleReplacesTheFirst) {
  auto style = read<Style>(
      "<Style id=\"s\"><IconStyle><scale>2</scale><color>ff00ff00</color></IconStyle>"
      "<IconStyle><heading>45</heading></IconStyle>"
      "<LabelStyle><scale>0.5</scale><color>ff0000ff</color></LabelStyle>"
      "<LineStyle><width>3</width><color>ffff0000</color></LineStyle>"
      "<PolyStyle><fill>0</fill><color>80000000</color></PolyStyle>"
      "<BalloonStyle><text>hi</text></BalloonStyle>"
      "<ListStyle><listItemType>radioFolder</listItemType></ListStyle></Style>");
  EXPECT_EQ(style->icon_style->scale, 1.0f);  // the second IconStyle only
  EXPECT_EQ(style->icon_style->heading, 45.0f);
  CShapeParams p = fresh_params();
  style->update_style(p);
  EXPECT_EQ(p.icon_heading, 45);
  // The green belonged to the first IconStyle, so nothing of it may reach the parameters.
  EXPECT_TRUE(same_color(p.icon_color, opaque_white));
  EXPECT_EQ(p.label_scale, 0.5f);
  EXPECT_TRUE(same_color(p.label_color, color{255, 0, 0, 255}));
  EXPECT_EQ(p.line_style.code2, 3);
  EXPECT_TRUE(same_color(p.line_style.color, color{0, 0, 255, 255}));
  EXPECT_FALSE(p.fill);
  // The PolyStyle gives no outline element, so the default of true stays.
  EXPECT_TRUE(p.outline);
  EXPECT_TRUE(same_color(p.fill_style.color, color{0, 0, 0, 128}));
  // The parameters share the balloon style object itself and do not hold a copy of it.
  EXPECT_EQ(p.balloon_style.get(), style->balloon_style.get());
  CListStyles l;
  style->update_style(l);
  // One listItemType sets both the item's own type and the type its children see as their
  // parent's.
  EXPECT_EQ(l.item_type, radioFolder);
  EXPECT_EQ(l.parent_item_type, radioFolder);
  uint64_t count = 0;
  style->count_objects(count);
  // The Style and its six sub-styles; the replaced IconStyle is no longer counted.
  EXPECT_EQ(count, 7u);
}

// Keys are bare ids without the hash that a styleUrl carries. An id given twice keeps the later
// selector.
intrusive_ptr<style_table> table_of(std::initializer_list<std::pair<const char16_t*, intrusive_ptr<StyleSelector>>> e) {
  intrusive_ptr<style_table> t(new style_table);
  for (auto& [id, s] : e) t->entries[id] = s;
  return t;
}

TEST(Styles, StyleMapAppliesOnlyItsNormalPairsUrlFirst) {
  auto a = read<Style>("<Style><LineStyle><width>4</width></LineStyle></Style>");
  auto b = read<Style>("<Style><LineStyle><width>9</width></LineStyle></Style>");
  // Just the first pair may act: width 4 comes through its URL and label scale 3 from its inline
  // style. A width of 9 would show that the highlight pair, or the one whose key has the wrong
  // case, had been applied.
  auto map = read<StyleMap>(
      "<StyleMap><Pair><key>normal</key><styleUrl>#a</styleUrl>"
      "<Style><LabelStyle><scale>3</scale></LabelStyle></Style></Pair>"
      "<Pair><key>highlight</key><styleUrl>#b</styleUrl></Pair>"
      "<Pair><key>Normal</key><styleUrl>#b</styleUrl></Pair></StyleMap>");
  EXPECT_EQ(map->pairs[2]->key, pair_no_key);
  CShapeParams p = fresh_params();
  // The URL is looked up while the map is applied, so the table has to be in place by then.
  p.styles = table_of({{u"a", a}, {u"b", b}});
  map->update_style(p);
  EXPECT_EQ(p.line_style.code2, 4);
  EXPECT_EQ(p.label_scale, 3.0f);
  // A pair with both writes only its inline style.
  const std::string text = write(*map->pairs[0]);
  EXPECT_TRUE(contains(text, "<Style>"));
  EXPECT_FALSE(contains(text, "styleUrl"));
  EXPECT_FALSE(contains(write(*map->pairs[2]), "<key>"));
}

TEST(Styles, StyleUrlsResolveOnlyHashIdentifiersOfTheTable) {
  auto a = read<Style>("<Style><LineStyle><width>4</width></LineStyle></Style>");
  // Empty, without a hash, a hash alone, an unknown id, another document and a web address: each
  // must leave the line at its default width of 1.
  for (const char16_t* url : {u"", u"a", u"#", u"#b", u"other.kml#a", u"http://x/#a"}) {
    CShapeParams p = fresh_params();
    p.styles = table_of({{u"a", a}});
    apply_style_url(p, url);
    EXPECT_EQ(p.line_style.code2, 1) << to_utf8(url);
  }
  CShapeParams p = fresh_params();
  apply_style_url(p, u"#a");  // no table
  EXPECT_EQ(p.line_style.code2, 1);
  p.styles = table_of({{u"a", a}});
  apply_style_url(p, u"#a");
  EXPECT_EQ(p.line_style.code2, 4);
}

TEST(Styles, StyleMapsReferringToThemselvesStop) {
  // The map's one pair leads back to the map itself under the id m.
  auto loop = read<StyleMap>("<StyleMap><Pair><key>normal</key><styleUrl>#m</styleUrl></Pair></StyleMap>");
  CShapeParams p = fresh_params();
  p.styles = table_of({{u"m", loop}});
  apply_style_url(p, u"#m");
  CListStyles l;
  l.styles = p.styles;
  apply_style_url(l, u"#m");
  // There is no value to compare; the test passes when both lookups, for drawing and for list
  // styles, return.
  SUCCEED();
}

TEST(Styles, StyleMapsWhosePairsBothLeadOnAreResolvedOnce) {
  // Each map's two normal pairs both name the next map, thirty deep, then a
  // style: followed blindly that is 2^30 lookups; a map whose pairs both name
  // itself doubles the same way up to the depth cap.
  auto table = table_of({});
  const int depth = 30;
  // Fills m0 to m29 with maps. The links are just text until a lookup follows them, so an entry
  // may name one that is added later.
  for (int i = 0; i < depth; ++i) {
    const std::string next = "#m" + std::to_string(i + 1);
    const std::string pair = "<Pair><key>normal</key><styleUrl>" + next + "</styleUrl></Pair>";
    table->entries[from_utf8("m" + std::to_string(i))] = read<StyleMap>("<StyleMap>" + pair + pair + "</StyleMap>");
  }
  table->entries[from_utf8("m" + std::to_string(depth))] =
      read<Style>("<Style><LineStyle><width>4</width></LineStyle>"
                  "<ListStyle><listItemType>radioFolder</listItemType></ListStyle></Style>");
  table->entries[u"self"] = read<StyleMap>(
      "<StyleMap><Pair><key>normal</key><styleUrl>#self</styleUrl></Pair>"
      "<Pair><key>normal</key><styleUrl>#self</styleUrl></Pair></StyleMap>");
  // Both kinds of record are tried from both starts. From m0 the style at m30 is reached; from
  // self there is no style to find, so the width stays 1 and the item type stays check.
  for (const char16_t* start : {u"#m0", u"#self"}) {
    CShapeParams p = fresh_params();
    p.styles = table;
    apply_style_url(p, start);
    CListStyles l;
    l.styles = table;
    apply_style_url(l, start);
    const bool reaches_style = std::u16string_view(start) == u"#m0";
    EXPECT_EQ(p.line_style.code2, reaches_style ? 4 : 1) << to_utf8(start);
    EXPECT_EQ(l.item_type, reaches_style ? radioFolder : check) << to_utf8(start);
  }
  // A later lookup starts afresh: the same style applies again.
  CShapeParams q = fresh_params();
  q.styles = table;
  // m29 names the style at m30 directly. A record of visited entries kept from the lookups above
  // would stop it here.
  apply_style_url(q, u"#m29");
  EXPECT_EQ(q.line_style.code2, 4);
  CListStyles r;
  r.styles = table;
  apply_style_url(r, u"#m29");
  EXPECT_EQ(r.item_type, radioFolder);
}

TEST(Styles, StyleTableCopiesShareSelectorsNotEntries) {
  auto a = read<Style>("<Style/>");
  auto t = table_of({{u"a", a}});
  auto c = t->copy();
  c->entries[u"b"] = a;
  // The entry b was added to the copy alone, yet both tables point at the same Style object.
  EXPECT_EQ(t->entries.size(), 1u);
  EXPECT_EQ(c->find(u"a"), a.get());
  EXPECT_EQ(a->get_ref_count(), 4);  // a, the table, the copy's two entries
  CShapeParams p = fresh_params();
  p.styles = t;
  // Copying the parameters copies the pointer, not the table, so a change made through q.styles
  // would show in p as well; t->copy() is what separates them.
  CShapeParams q = p;
  EXPECT_EQ(q.styles.get(), t.get());
}

TEST(Styles, BalloonAndListStylesWriteOnlyWhatDiffersFromTheDefaults) {
  auto balloon = read<BalloonStyle>(
      "<BalloonStyle><bgColor>ff112233</bgColor><textColor>ff000000</textColor>"
      "<text><![CDATA[<b>$[name]</b>]]></text><displayMode>hide</displayMode></BalloonStyle>");
  // The CDATA content arrives as plain text, markup and $[name] included.
  EXPECT_EQ(to_utf8(balloon->text), "<b>$[name]</b>");
  std::string text = write(*balloon);
  EXPECT_TRUE(contains(text, "<bgColor>ff112233</bgColor>"));
  // Opaque black is the default text colour, so it is dropped although the source gave it.
  EXPECT_FALSE(contains(text, "textColor"));
  EXPECT_TRUE(contains(text, "<displayMode>hide</displayMode>"));
  auto list = read<ListStyle>(
      "<ListStyle><listItemType>check</listItemType><ItemIcon><state>open</state><href>i.png</href></ItemIcon>"
      "<ItemIcon><state>closed error</state></ItemIcon></ListStyle>");
  text = write(*list);
  EXPECT_FALSE(contains(text, "listItemType"));
  // Open is the default state of an item icon and check the default list item type, so neither is
  // written.
  EXPECT_FALSE(contains(text, "<state>open</state>"));
  EXPECT_TRUE(contains(text, "<state>closed error</state>"));
  EXPECT_EQ(list->item_icons[1]->state, itemIcon_closed | itemIcon_error);
  uint64_t count = 0;
  list->count_objects(count);
  // The ListStyle itself and its two item icons.
  EXPECT_EQ(count, 3u);
}

TEST(Styles, EverySubStyleRoundTrips) {
  auto style = read<Style>(kml_test::read_file("allstyles.kml"));
  auto back = round_trip(*style);
  // Two written texts are compared, not the text with the source file, because writing drops
  // defaults and reformats numbers.
  EXPECT_EQ(write(*back), write(*style));
  // A field lost by the reader would be missing from both texts and go unnoticed above, so some
  // fields are also checked against the file's values.
  EXPECT_EQ(back->icon_style->hot_spot, (vec2{0.1, 10, units_fraction, units_pixels}));
  EXPECT_EQ(back->icon_style->heading, 90.5f);
  EXPECT_EQ(to_utf8(back->icon_style->id), "iconstyle");
  EXPECT_EQ(back->list_style->item_icons.size(), 2u);
  EXPECT_EQ(back->list_style->item_icons[0]->state, itemIcon_open | itemIcon_closed);
}

}  // namespace

}  // namespace styles_test
