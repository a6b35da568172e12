// Saved camera views: their XML form, taking them from a view and applying
// them to one.
#include "kernel/data/view_parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "kernel/data/tests/recording_view3d.h"
#include "kernel/xml/xml_document.h"

namespace view_parameters_test {

using Kelo::CKeloViewParameter;
using Kelo::CKeloViewParameters;
namespace dom = Kelo::dom;

namespace {

// The camera holds location, tilt and heading in radians but fovy in degrees, so fovy is never
// multiplied by this.
constexpr double kDeg = std::numbers::pi / 180;

// Texture categories "photo", "map"; vector categories "roads", "rivers",
// "hidden" (marked invisible), "names".
class test_datasets : public Kelo::view_category_source {
 public:
  std::vector<std::u16string> textures{u"photo", u"map"};
  std::vector<std::u16string> vectors{u"roads", u"rivers", u"hidden", u"names"};
  // Kept apart from the view's own call log, so the order between vector calls and view calls is
  // not checked.
  std::vector<std::string> calls;

  const char16_t* texture_category_name(int i) const override { return name(textures, i); }
  int find_texture_category(const char16_t* n) const override { return find(textures, n); }
  int vector_category_count() const override { return int(vectors.size()); }
  const char16_t* vector_category_name(int i) const override { return name(vectors, i); }
  int find_vector_category(const char16_t* n) const override { return find(vectors, n); }
  // Index 2 is "hidden" in the list above; reordering that list means changing this number too.
  bool is_vector_category_invisible(int i) const override { return i == 2; }
  // The view is ignored and only the arguments are logged, in the form "show_vector 3 0 @7 1":
  // index, mode, pane, redraw.
  void show_vector(Kelo::view3d&, int index, int mode, Kelo::view3d_pane_id pane, bool redraw) override {
    calls.push_back("show_vector " + std::to_string(index) + " " + std::to_string(mode) + " @" + std::to_string(pane) +
                    " " + std::to_string(redraw));
  }

 private:
  static const char16_t* name(const std::vector<std::u16string>& v, int i) {
    // An index outside the list gives null, which is how a pane with texture 7 comes to have no
    // category name. The pointer belongs to the list's string, so the list must not change while
    // it is in use.
    return i >= 0 && size_t(i) < v.size() ? v[size_t(i)].c_str() : nullptr;
  }
  static int find(const std::vector<std::u16string>& v, const char16_t* n) {
    // Null has to be caught before the comparison below, which would read through it. An empty
    // name counts as not found.
    if (!n || !*n) return -1;
    for (size_t i = 0; i < v.size(); ++i)
      if (v[i] == n) return int(i);
    return -1;
  }
};

// The document is handed to the caller through `keep` so that it outlives this call; a further
// call with the same `keep` replaces it. EXPECT_TRUE is used because the ASSERT macros cannot
// return from a function that has a result.
dom::node Element(const std::string& xml, dom::document& keep) {
  keep = dom::document::create();
  EXPECT_TRUE(keep.load_memory(xml.data(), xml.size()));
  return keep.root_element();
}

// The marker text tells a missing attribute from one that is present but empty.
std::string Attr(const dom::node& n, const char16_t* name) {
  auto t = Kelo::xml::getAttributeText(n.attributes(), name);
  return t ? Kelo::to_utf8(*t) : std::string("(absent)");
}

// Takes latitude and longitude in degrees. The fixed fovy of 45 differs from the default 60, so a
// value that was not carried over shows up.
Kelo::camera_parameter3d Camera(double lat, double lon, double alt) {
  Kelo::camera_parameter3d c;
  c.location = Kelo::latlonalt(lat * kDeg, lon * kDeg, alt);
  c.tilt.value = 30 * kDeg;
  c.heading.value = -45 * kDeg;
  c.fovy.value = 45;
  return c;
}

TEST(ViewParameter, DefaultsAndTheCameraConstructor) {
  CKeloViewParameter v;
  // A fresh view is invalid even though its fields already hold usable defaults; validity is a
  // separate state that the camera constructor sets and Invalidate takes away.
  EXPECT_FALSE(v);
  EXPECT_EQ(v.m_camera.location.alt, 0);
  EXPECT_EQ(v.m_camera.fovy.value, 60);
  EXPECT_EQ(v.m_zScale, 1);
  EXPECT_EQ(v.m_surfaceAlpha, 1.0f);
  CKeloViewParameter w(Camera(1, 2, 3), u"photo", u"roads", 7);
  EXPECT_TRUE(w);
  EXPECT_EQ(w.m_demLevel, 7);
  w.Invalidate();
  EXPECT_FALSE(w);
}

TEST(ViewParameter, SavedTextsAndReadingThemBack) {
  CKeloViewParameter v(Camera(35, 139.5, 100), u"photo", u"roads", 3);
  // 0.383 has no exact binary form, so a float widened to double and printed in full would show
  // extra digits. The text expected below is the short one, and it must read back as the same
  // float.
  v.m_surfaceAlpha = 0.383f;
  v.m_zScale = 2;
  v.EnableIoExtraInfo(true);
  dom::document doc = dom::document::create();
  dom::node e = doc.create_element(u"viewParameter");
  Kelo::xml::appendRootElement(doc, e);
  ASSERT_TRUE(v.Save(doc, e));
  // Latitude, longitude, altitude, with the angles turned back from radians to degrees.
  EXPECT_EQ(Attr(e, u"location"), "35,139.5,100");
  EXPECT_EQ(Attr(e, u"tilt"), "30");
  EXPECT_EQ(Attr(e, u"heading"), "-45");
  EXPECT_EQ(Attr(e, u"fovy"), "45");
  EXPECT_EQ(Attr(e, u"textureCategory"), "photo");
  EXPECT_EQ(Attr(e, u"vectorCategory"), "roads");
  EXPECT_EQ(Attr(e, u"demLevel"), "3");
  EXPECT_EQ(Attr(e, u"surfaceAlpha"), "0.383");
  EXPECT_EQ(Attr(e, u"zScale"), "2");

  CKeloViewParameter back;
  back.EnableIoExtraInfo(true);
  ASSERT_TRUE(back.Load(e));
  // The angles pass through degrees and may lose a last bit, hence the tolerance; fovy is not
  // converted and must match exactly.
  EXPECT_NEAR(back.m_camera.location.lat, 35 * kDeg, 1e-15);
  EXPECT_NEAR(back.m_camera.tilt.value, 30 * kDeg, 1e-15);
  EXPECT_EQ(back.m_camera.fovy.value, 45);
  EXPECT_EQ(back.m_surfaceAlpha, 0.383f);
  EXPECT_EQ(back.m_zScale, 2);

  // Without extra information the two extra values are neither written nor read.
  CKeloViewParameter plain(Camera(1, 2, 3), u"", u"", 0);
  dom::node p = doc.create_element(u"p");
  plain.Save(doc, p);
  EXPECT_EQ(Attr(p, u"surfaceAlpha"), "(absent)");
  CKeloViewParameter reader;
  // The element still carries zScale 2 from the first Save, so finding the default 1 shows that
  // the attribute was ignored.
  reader.Load(e);
  EXPECT_EQ(reader.m_zScale, 1);

  CKeloViewParameter invalid;
  dom::node q = doc.create_element(u"q");
  // Saving an invalid view reports false and leaves the element untouched, with no half-written
  // attributes.
  EXPECT_FALSE(invalid.Save(doc, q));
  EXPECT_EQ(q.attributes().length(), 0);
}

TEST(ViewParameter, ReadingStopsAtTheFirstMissingOrMalformedAttribute) {
  dom::document keep;
  // The location attribute with its trailing blank must stay 24 characters long, because the cases
  // cut it off with substr(24) to put another in its place. demLevel is left out so that each case
  // can supply its own.
  const std::string full = "location=\"35,139.5,100\" tilt=\"30\" heading=\"10\" fovy=\"45\" "
                           "textureCategory=\"photo\" vectorCategory=\"\" ";
  struct Case { std::string attrs; bool valid; };
  // Blanks around a number are accepted, both in " 4 " and around the commas of a location. A
  // fraction where an integer is due is refused, and so is a location with two numbers instead of
  // three.
  const Case cases[] = {
      {full + "demLevel=\"4\"", true},
      {full, false},                                  // no demLevel
      {full + "demLevel=\"4.5\"", false},
      {full + "demLevel=\" 4 \"", true},
      {"location=\"35,139.5\" " + full.substr(24) + "demLevel=\"4\"", false},
      {"location=\"35 , 139.5 , 1\" " + full.substr(24) + "demLevel=\"4\"", true},
  };
  for (const Case& c : cases) {
    CKeloViewParameter v;
    EXPECT_EQ(v.Load(Element("<v " + c.attrs + "/>", keep)), c.valid) << c.attrs;
  }
  // Values read before the failure stay.
  CKeloViewParameter v;
  v.Load(Element("<v " + full + "/>", keep));
  EXPECT_FALSE(v);
  EXPECT_EQ(Kelo::to_utf8(v.m_textureCategory), "photo");
  EXPECT_NEAR(v.m_camera.heading.value, 10 * kDeg, 1e-15);
  // A malformed extra value leaves the old one and the view valid.
  CKeloViewParameter x;
  x.EnableIoExtraInfo(true);
  // Not the default 1, so a Load that reset the field instead of leaving it would be noticed.
  x.m_zScale = 9;
  // "2x" begins with a number but is refused whole, and this does not keep surfaceAlpha from being
  // read.
  EXPECT_TRUE(x.Load(Element("<v " + full + "demLevel=\"1\" zScale=\"2x\" surfaceAlpha=\"0.5\"/>", keep)));
  EXPECT_EQ(x.m_zScale, 9);
  EXPECT_EQ(x.m_surfaceAlpha, 0.5f);
}

TEST(ViewParameters, SaveSkipsInvalidViewsAndLoadFillsFromTheFirst) {
  CKeloViewParameters set;
  // Slots 0 and 2 are filled with a gap between them. Save writes no placeholder for the gap, so
  // after Load the view from slot 2 stands in slot 1: slot numbers do not survive a round trip.
  set.m_views[0] = CKeloViewParameter(Camera(35, 139, 10), u"photo", u"roads", 1);
  set.m_views[2] = CKeloViewParameter(Camera(36, 140, 20), u"map", u"", 2);
  set.m_paneStyle = 3;
  dom::document doc = dom::document::create();
  dom::node root = doc.create_element(u"viewParameters");
  Kelo::xml::appendRootElement(doc, root);
  set.Save(doc, root);
  EXPECT_EQ(root.select_nodes(u"viewParameter").length(), 2);
  EXPECT_EQ(Attr(root, u"paneStyle"), "3");

  CKeloViewParameters back;
  back.Load(root);
  EXPECT_TRUE(back[0]);
  EXPECT_TRUE(back[1]);
  EXPECT_FALSE(back[2]);
  EXPECT_FALSE(back[3]);
  EXPECT_EQ(Kelo::to_utf8(back[1].m_textureCategory), "map");
  EXPECT_EQ(back.m_paneStyle, 3);
}

TEST(ViewParameters, LoadReadsTheFirstFourAndDefaultsThePaneStyle) {
  // The XML comment must not be counted as a view, and the pane style is deliberately not a
  // number.
  std::string xml = "<vp paneStyle=\"x\"><!-- c -->";
  // Five views for four slots; demLevel numbers them, so the check below also proves their order.
  for (int i = 0; i < 5; ++i)
    xml += "<viewParameter location=\"1,2,3\" tilt=\"0\" heading=\"0\" fovy=\"60\" textureCategory=\"\" "
           "vectorCategory=\"\" demLevel=\"" + std::to_string(i) + "\"/>";
  xml += "</vp>";
  dom::document keep;
  CKeloViewParameters set;
  // A malformed pane style gives 0 rather than keeping this 5, unlike the malformed zScale of a
  // single view.
  set.m_paneStyle = 5;
  set.Load(Element(xml, keep));
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(set[i]);
    EXPECT_EQ(set[i].m_demLevel, i);
  }
  EXPECT_EQ(set.m_paneStyle, 0);
  // Loading an element without views empties the slots filled by the Load before.
  set.Load(Element("<vp/>", keep));
  EXPECT_FALSE(set[0]);
  EXPECT_EQ(set.m_paneStyle, 0);
}

TEST(ViewParameters, InitTakesEveryPaneAndMoveToAppliesThem) {
  test_datasets datasets;
  kelo_test::recording_view3d view;
  // Pane ids are arbitrary numbers, not indexes; the views are stored by the pane's position in
  // this list.
  view.panes = {100, 200, 300};
  view.style = 2;
  auto& a = view.pane(100);
  a.camera = Camera(35, 139, 500);
  a.texture = 1;
  a.vectors_shown = {false, false, true, true};  // the hidden category is passed over
  a.dem_level = 12;
  a.alpha = 0.5f;
  a.z_scale = 3;
  auto& b = view.pane(200);
  b.texture = 7;  // out of range: no name
  b.vectors_shown = {true};
  // A pane without a camera yields an invalid view, the same state as slot 3, which has no pane at
  // all.
  view.pane(300).has_camera = false;

  CKeloViewParameters set;
  set.EnableIoExtraInfo(true);
  ASSERT_TRUE(set.Init(datasets, view));
  EXPECT_TRUE(set[0]);
  EXPECT_EQ(Kelo::to_utf8(set[0].m_textureCategory), "map");
  EXPECT_EQ(Kelo::to_utf8(set[0].m_vectorCategory), "names");
  EXPECT_EQ(set[0].m_demLevel, 12);
  EXPECT_EQ(set[0].m_surfaceAlpha, 0.5f);
  EXPECT_EQ(set[0].m_zScale, 3);
  EXPECT_TRUE(set[1]);
  EXPECT_EQ(Kelo::to_utf8(set[1].m_textureCategory), "");
  EXPECT_EQ(Kelo::to_utf8(set[1].m_vectorCategory), "roads");
  EXPECT_FALSE(set[2]);
  EXPECT_FALSE(set[3]);
  EXPECT_EQ(set.m_paneStyle, 2);

  // Apply to a view with two panes in another layout.
  kelo_test::recording_view3d target;
  // Views go to panes by position, whatever the ids: slot 0, taken from pane 100, goes to 7 and
  // slot 1 to 8.
  target.panes = {7, 8};
  set[1].m_vectorCategory = u"Roads";  // names compare exactly: hidden
  ASSERT_TRUE(set.MoveTo(datasets, target, true));
  // The pane style is set once, before any pane is touched. Slot 1 has an empty texture name,
  // which the lookup answers with -1, and that is passed on to the view.
  EXPECT_EQ(target.calls, (std::vector<std::string>{"set_pane_style 2", "set_texture_category 1 @7", "set_dem_level 12 @7",
                                                     "move_camera 1 0 1000 1 @7", "set_surface_alpha 0.500000 @7",
                                                     "set_z_scale 3 @7", "set_texture_category -1 @8",
                                                     "set_dem_level 0 @8", "move_camera 1 0 1000 1 @8",
                                                     "set_surface_alpha 1.000000 @8", "set_z_scale 1 @8"}));
  // "names" is found at index 3 and shown with mode 0; "Roads" is not found, so index -1 goes out
  // with mode 1.
  EXPECT_EQ(datasets.calls, (std::vector<std::string>{"show_vector 3 0 @7 1", "show_vector -1 1 @8 1"}));
  EXPECT_NEAR(target.pane(7).camera.location.alt, 500, 0);

  CKeloViewParameters none;
  kelo_test::recording_view3d other;
  EXPECT_FALSE(none.MoveTo(datasets, other, false));
  // Without a valid view MoveTo reports false, yet the pane style has already been applied.
  EXPECT_EQ(other.calls, (std::vector<std::string>{"set_pane_style 0"}));
}

}  // namespace

}  // namespace view_parameters_test
