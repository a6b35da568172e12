// Views and regions: reading, writing, fly-to and LookAt-from-view through
// the recording 3-D view, and the level-of-detail limits of a region.
#include <gtest/gtest.h>

#include <cmath>

#include "draw/call_log.h"
#include "draw/describe.h"
#include "draw/fake/recording_view3d.h"
#include "draw/gls_compound.h"
#include "kernel/geo/globe.h"
#include "kml_test_util.h"
#include "ui/gis/kml/kml_features.h"
#include "ui/gis/kml/kml_views.h"

namespace views_test {

namespace {

using namespace Kelo;
using namespace Kelo::KML;
using kml_test::read;
using kml_test::round_trip;
using kml_test::write;

// Files give angles in degrees while the parsed fields hold radians, so expected values are
// multiplied by this factor first.
constexpr double kDeg = 0.017453292519943295;
constexpr double kHalfPi = 1.5707963267948966;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Each value is judged on its own: one that is out of range leaves its field at the default, and
// the remaining elements are still read. Longitude 200, latitude -91 and tilt 120 are dropped,
// while heading -360, roll -180 and the negative altitude are kept.
TEST(Views, AnglesOutsideTheirRangesAreSkipped) {
  auto camera = read<Camera>(
      "<Camera><longitude>200</longitude><latitude>-91</latitude><heading>-360</heading>"
      "<tilt>120</tilt><roll>-180</roll><altitude>-5</altitude><altitudeMode>Absolute</altitudeMode></Camera>");
  EXPECT_EQ(camera->position, latlonalt(0, 0, -5));
  EXPECT_DOUBLE_EQ(camera->heading, -360 * kDeg);
  EXPECT_EQ(camera->tilt, 0);
  EXPECT_DOUBLE_EQ(camera->roll, -180 * kDeg);
  // Mode names are case-sensitive: "Absolute" with a capital is not recognised, so the mode stays
  // at clampToGround.
  EXPECT_EQ(camera->altitudeMode, clampToGround);
  auto look = read<LookAt>("<LookAt><tilt>120</tilt><range>-7</range><gx:altitudeMode "
                           "xmlns:gx=\"http://www.google.com/kml/ext/2.2\">absolute</gx:altitudeMode></LookAt>");
  EXPECT_EQ(look->tilt, 0);
  // The range is not checked for sign, unlike the tilt beside it.
  EXPECT_EQ(look->range, -7);
  EXPECT_EQ(look->altitudeMode, clampToGround);  // the prefixed name is not read
}

// Altitude and altitudeMode are written as a pair, and only when the mode is something other than
// clampToGround.
TEST(Views, AltitudeIsWrittenOnlyOffTheGround) {
  auto look = read<LookAt>("<LookAt><longitude>10</longitude><altitude>100</altitude></LookAt>");
  std::string text = write(*look);
  EXPECT_FALSE(contains(text, "<altitude>"));
  EXPECT_FALSE(contains(text, "altitudeMode"));
  // The input had no range, so the default of -1 is what gets written.
  EXPECT_TRUE(contains(text, "<range>-1</range>"));
  look->altitudeMode = relativeToGround;
  text = write(*look);
  EXPECT_TRUE(contains(text, "<altitude>100</altitude>"));
  EXPECT_TRUE(contains(text, "<altitudeMode>relativeToGround</altitudeMode>"));

  auto camera = read<Camera>(
      "<Camera><longitude>-122.4783</longitude><latitude>37.812</latitude><altitude>100</altitude>"
      "<heading>90</heading><tilt>90</tilt><roll>45</roll><altitudeMode>relativeToGround</altitudeMode></Camera>");
  auto back = round_trip(*camera);
  // These comparisons are exact, so the trip from radians to degrees in the text and back must
  // give the very same doubles.
  EXPECT_EQ(back->position, camera->position);
  EXPECT_EQ(back->heading, camera->heading);
  EXPECT_EQ(back->tilt, camera->tilt);
  EXPECT_EQ(back->roll, camera->roll);
  EXPECT_EQ(back->altitudeMode, relativeToGround);
  // Only the mode changes here. The position still holds altitude 100, so its absence from the
  // text shows that the mode decides what is written.
  camera->altitudeMode = clampToGround;
  text = write(*camera);
  EXPECT_FALSE(contains(text, "<altitude>"));
  EXPECT_FALSE(contains(text, "altitudeMode"));
  EXPECT_TRUE(contains(text, "<roll>45</roll>"));
}

TEST(Views, CameraFlyToMovesTheActivePaneToTheEye) {
  draw::recording_view3d view;
  auto camera = read<Camera>(
      "<Camera><longitude>139.5</longitude><latitude>35.25</latitude><altitude>500</altitude>"
      "<heading>30</heading><tilt>60</tilt><altitudeMode>absolute</altitudeMode></Camera>");
  EXPECT_TRUE(camera->lookat(intrusive_ptr<view3d>(&view), true));
  ASSERT_EQ(view.log.calls().size(), 1u);
  const auto& call = view.log.calls()[0];
  EXPECT_EQ(call.name, "move_camera");
  // The camera's altitude is passed as a distance from the globe's centre, hence the added radius.
  // The LookAt target in the next test gets no such addition.
  const latlonalt eye(35.25 * kDeg, 139.5 * kDeg, 500 + kGlobeRadius);
  // The view measures tilt from the other end of the right angle and turns heading the opposite
  // way: a tilt of 60 degrees arrives as 90 - 60 = 30, and a heading of 30 as -30. Both are in
  // radians.
  EXPECT_EQ(call.args, draw::describe(eye) + " " + draw::arg(kHalfPi - 60 * kDeg) + " " + draw::arg(-30 * kDeg) +
                           " 60 1 0 1000 -2 1");
  // An empty view pointer is answered with false and is not dereferenced.
  EXPECT_FALSE(camera->lookat({}, true));
}

TEST(Views, LookAtFlyToMovesTheActivePaneAndGivesTheViewsAnswer) {
  draw::recording_view3d view;
  auto look = read<LookAt>(
      "<LookAt><longitude>-122.4778</longitude><latitude>37.8135</latitude><altitude>80</altitude>"
      "<heading>-7.5</heading><tilt>45</tilt><range>1200</range><altitudeMode>relativeToGround</altitudeMode>"
      "</LookAt>");
  EXPECT_TRUE(look->lookat(intrusive_ptr<view3d>(&view), false));
  ASSERT_EQ(view.log.calls().size(), 1u);
  // No elevation data: the ground is at 0, so relative altitude 80 stays 80.
  const latlonalt target(37.8135 * kDeg, -122.4778 * kDeg, 80);
  // The conversion is the same as for a camera: heading -7.5 becomes +7.5 and tilt 45 stays 45, as
  // 90 - 45. The range of 1200 goes through unchanged in metres.
  EXPECT_EQ(view.log.calls()[0].text(), "move_lookat " + draw::describe(target) + " " +
                                            draw::arg(kHalfPi - 45 * kDeg) + " " + draw::arg(7.5 * kDeg) +
                                            " 1200 0 1 -2");
  // The result of lookat is whatever the view returns, so a refused move reaches the caller as
  // false.
  view.lookat_answer = false;
  EXPECT_FALSE(look->lookat(intrusive_ptr<view3d>(&view), false));
  // Clamped to the ground, the stored altitude is not used.
  look->altitudeMode = clampToGround;
  look->lookat(intrusive_ptr<view3d>(&view), false);
  EXPECT_EQ(view.last_lookat.target.alt, 0);
}

// The constructor is the reverse of fly-to: tilt is again taken from the right angle and heading
// is negated. The position comes from the camera's target, and the range from the distance between
// eye and target.
TEST(Views, LookAtFromTheViewDescribesItsCamera) {
  draw::recording_view3d view;
  auto& pane = view.pane(-2);
  const latlon at(0.6, 2.4);
  vector_3<double> unit;
  bl2g(at, unit);
  // The eye stands 3000 above the target on the same radius, so the distance is 3000. That
  // geometry looks straight down and does not match the tilt of 0.5 set below, which shows that
  // tilt is read from the camera's own field and not worked out from the two points.
  const double eye_distance = kGlobeRadius + 3000;
  pane.camera.location = latlonalt(at, eye_distance);
  pane.camera.target = {unit.x * kGlobeRadius, unit.y * kGlobeRadius, unit.z * kGlobeRadius};
  pane.camera.tilt.value = 0.5;
  pane.camera.heading.value = 0.25;
  pane.camera.fovy.value = 45;
  LookAt look{intrusive_ptr<view3d>(&view)};
  // Building the LookAt asks for the camera once and must not move the view.
  EXPECT_EQ(view.log.texts(), std::vector<std::string>{"get_camera -2"});
  EXPECT_NEAR(look.position.lat, 0.6, 1e-12);
  EXPECT_NEAR(look.position.lon, 2.4, 1e-12);
  EXPECT_EQ(look.position.alt, 0);
  EXPECT_DOUBLE_EQ(look.tilt, kHalfPi - 0.5);
  EXPECT_DOUBLE_EQ(look.heading, -0.25);
  // The range is a small difference between globe-sized coordinates and loses some digits, so it
  // is compared with a tolerance.
  EXPECT_NEAR(look.range, 3000, 1e-6);
  EXPECT_EQ(look.altitudeMode, clampToGround);

  // When the pane gives no camera, the LookAt keeps its defaults, including the range of -1.
  draw::recording_view3d blind;
  blind.pane(-2).has_camera = false;
  LookAt none{intrusive_ptr<view3d>(&blind)};
  EXPECT_EQ(none.range, -1.0);
  EXPECT_EQ(none.position, latlonalt(0, 0, 0));
}

// The east side is missing, so the region ends up with no box at all, yet its Lod survives reading
// and writing. Without a box there is no size to measure, and update_LOD creates no limits.
TEST(Regions, AnIncompleteBoxIsDroppedAndOnlyTheLodWritten) {
  auto region = read<Region>(
      "<Region><LatLonAltBox><north>1</north><south>0</south><west>0</west></LatLonAltBox>"
      "<Lod><minLodPixels>128</minLodPixels></Lod></Region>");
  EXPECT_FALSE(region->box);
  const std::string text = write(*region);
  EXPECT_FALSE(contains(text, "LatLonAltBox"));
  EXPECT_TRUE(contains(text, "<minLodPixels>128</minLodPixels>"));
  draw::recording_view3d view;
  CShapeParams p(nullptr, nullptr, intrusive_ptr<view3d>(&view), nullptr);
  region->update_LOD(p);
  EXPECT_FALSE(p.lod.created);

  // A box written without a bound writes the marker, which reads back as not given.
  auto box = read<LatLonAltBox>("<LatLonAltBox><north>1</north><south>0</south><west>0</west></LatLonAltBox>");
  EXPECT_FALSE(bool(*box));
  EXPECT_TRUE(contains(write(*box), "<east>-3112364.03893"));
  EXPECT_FALSE(bool(*round_trip(*box)));
}

// A limit is the box's side on the ground divided by the length of the pixels on a 96 dpi screen.
// The side is the square root of height times width in radians, times 6370000. For 0.001 rad that
// is 6370 m; 128 pixels are about 0.0339 m, giving roughly 188090, and 1024 pixels give roughly
// 23511. More pixels thus mean a smaller scale number.
TEST(Regions, LodLimitsFollowTheBoxSideOverThePixelLength) {
  // std::to_string keeps six decimals, so the box read back is only close to 0.001 rad. That is
  // why the expected scales use the side taken from the parsed bounds.
  const double side = 0.001 / kDeg;  // 0.001 rad in degrees
  const std::string box = "<LatLonAltBox><north>" + std::to_string(10 + side) + "</north><south>10</south><east>" +
                          std::to_string(20 + side) + "</east><west>20</west></LatLonAltBox>";
  auto region = read<Region>("<Region>" + box + "<Lod><minLodPixels>128</minLodPixels>"
                             "<maxLodPixels>1024</maxLodPixels></Lod></Region>");
  ASSERT_TRUE(region->box);
  draw::recording_view3d view;
  CShapeParams p(nullptr, nullptr, intrusive_ptr<view3d>(&view), nullptr);
  region->update_LOD(p);
  ASSERT_TRUE(p.lod.created);
  const double a = std::sqrt(region->box->bounds.height() * region->box->bounds.width());
  EXPECT_NEAR(a, 0.001, 1e-7);
  EXPECT_EQ(p.lod.min_view_scale, int(a * 6370000 / (128 / 96.0 * 0.0254)));
  EXPECT_EQ(p.lod.max_view_scale, int(a * 6370000 / (1024 / 96.0 * 0.0254)));
  EXPECT_EQ(p.lod.view, &view);
  EXPECT_EQ(p.lod.center, region->box->bounds.center());

  // Without minLodPixels the region still limits at 256 pixels; -1 sets no maximum.
  auto plain = read<Region>("<Region>" + box + "<Lod/></Region>");
  CShapeParams q(nullptr, nullptr, intrusive_ptr<view3d>(&view), nullptr);
  plain->update_LOD(q);
  EXPECT_EQ(q.lod.min_view_scale, int(a * 6370000 / (256 / 96.0 * 0.0254)));
  EXPECT_EQ(q.lod.max_view_scale, 0);

  // No view, or no limits: nothing.
  CShapeParams r(nullptr, nullptr, {}, nullptr);
  // This region created limits a moment ago, so only the empty view pointer can be what stops it
  // now.
  plain->update_LOD(r);
  EXPECT_FALSE(r.lod.created);
  auto unlimited = read<Region>("<Region>" + box + "<Lod><minLodPixels>0</minLodPixels></Lod></Region>");
  // q already carries limits from the earlier call, so it is replaced with fresh parameters;
  // otherwise the check below would see the old ones.
  unlimited->update_LOD(q = CShapeParams(nullptr, nullptr, intrusive_ptr<view3d>(&view), nullptr));
  EXPECT_FALSE(q.lod.created);
}

// Drawn, a region limits the items of its own placemark, and of every
// placemark of its folder; a placemark without one draws without limits.
TEST(Regions, ThePlacemarksDrawablesCarryTheirRegionsLimits) {
  const std::string box = "<LatLonAltBox><north>10.1</north><south>10</south><east>20.1</east><west>20</west>"
                          "</LatLonAltBox>";
  const auto mark = [](const std::string& name, const std::string& extra) {
    return "<Placemark><name>" + name + "</name>" + extra + "<Point><coordinates>20.05,10.05</coordinates></Point>" +
           "</Placemark>";
  };
  auto doc = read<Document>("<Document>" + mark("own", "<Region>" + box + "<Lod><minLodPixels>128</minLodPixels>" +
                                                           "</Lod></Region>") +
                            mark("plain", "") + "<Folder><Region>" + box + "<Lod><minLodPixels>512</minLodPixels>" +
                            "</Lod></Region>" + mark("inner", "") + "</Folder></Document>");
  draw::recording_view3d view;
  gls_compound compound;
  CShapeParams params(&compound, nullptr, intrusive_ptr<view3d>(&view), nullptr);
  doc->update_style(params);
  doc->create_shape(params);
  // Gives -1 for a text that was not drawn and 0 for one drawn without limits, so the check on
  // "plain" also proves that its label exists.
  const auto scale_of = [&](const std::string& name) {
    for (const auto& t : compound.texts())
      if (to_utf8(std::u16string_view(t.text)) == name) return t.style.lod.created ? t.style.lod.min_view_scale : 0;
    return -1;
  };
  ASSERT_EQ(compound.texts().size(), 3u);
  EXPECT_GT(scale_of("own"), 0);
  EXPECT_EQ(scale_of("plain"), 0);
  EXPECT_GT(scale_of("inner"), 0);
  // Both boxes are equal, so the scales differ only by the pixel counts, 512 / 128 = 4. Each scale
  // is cut to an integer, and four times the cut value can fall short by up to 3, which the
  // tolerance of 4 covers.
  EXPECT_NEAR(scale_of("own"), scale_of("inner") * 4, 4) << "the pixel length of each region's own Lod";
}

TEST(Regions, LodValuesSurviveASaveAndReload) {
  // 256 is the default and is left out of the text, so reading it back relies on the default being
  // the same. The values 0 and -1 differ from it and must be written, or they would come back as
  // 256.
  for (float min : {0.0f, 128.0f, 256.0f, -1.0f}) {
    Lod lod;
    lod.minLodPixels = min;
    lod.maxFadeExtent = 2.5f;
    auto back = round_trip(lod);
    EXPECT_EQ(back->minLodPixels, min);
    EXPECT_EQ(back->maxLodPixels, -1);
    EXPECT_EQ(back->maxFadeExtent, 2.5f);
    EXPECT_EQ(contains(write(lod), "minLodPixels"), min != 256);
  }
  auto region = read<Region>(kml_test::read_file("region.kml"));
  uint64_t count = 0;
  region->count_objects(count);
  EXPECT_EQ(count, 3u);
  EXPECT_FALSE(contains(write(*region), "minLodPixels"));
  EXPECT_FALSE(contains(write(*region), "maxLodPixels"));
}

}  // namespace

}  // namespace views_test
