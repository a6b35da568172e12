// River elements: what each river type reads and writes, the record lists of
// the diffusional river, the sub-items and the water gauges, and bad input.
#include <gtest/gtest.h>

#include "calc/conditions/tests/river_fixtures.h"
#include "calc/run/services/calc_settings.h"
#include "calc/run/services/forecast_loader.h"

namespace river_elements_test {

using namespace river_test;
using vel_test::Attr;

namespace {

// Loads a single river element outside any project, so nothing here links rivers by their ids. The
// parsed document ends with this function; the tests read only what the river has taken over.
template <class T>
std::unique_ptr<T> Loaded(const std::string& xml) {
  auto river = std::make_unique<T>(nullptr);
  Kelo::dom::document doc = vel_test::Parse(xml);
  CVelXmlContext ctx = vel_test::Reading(doc);
  river->Load(ctx);
  return river;
}

// The caller supplies the document that the returned element belongs to and keeps it while reading
// the element.
Kelo::dom::node SavedElement(CVelCondition& condition, Kelo::dom::document& out) {
  out = vel_test::Empty(u"root");
  CVelXmlContext w = vel_test::Writing(out);
  return condition.Save(w);
}

// Keeps the order in which the attributes stand in the element, since the tests check the order of
// writing as well as the names.
std::vector<std::string> AttributeNames(const Kelo::dom::node& element) {
  std::vector<std::string> names;
  Kelo::dom::attribute_map attrs = element.attributes();
  for (long k = 0; k < attrs.length(); ++k) names.push_back(Kelo::to_utf8(attrs.item(k).name()));
  return names;
}

TEST(FallingRiver, ExchangesItsCellsInOrderAndNotTheOthers) {
  // onewayRtoP, prConnExpressionOfRiverLine and appearTime are given values that differ from the
  // defaults. A falling river does not exchange them, so the defaults must survive the load.
  auto river = Loaded<CVelFallingRiver>(
      "<river name=\"f\" riverId=\"4\" onewayRtoP=\"True\" prConnExpressionOfRiverLine=\"3\" appearTime=\"99\" "
      "distributaryLimit=\"\" flowGraphMax=\"12.5\" inflow=\"2 0 1 3600 5\" viewItems=\"3\"/>");
  EXPECT_EQ(river->m_riverId.value, 4);
  EXPECT_FALSE(river->m_onewayRtoP.value);
  EXPECT_EQ(river->m_prConnExpressionOfRiverLine.value, 0);
  EXPECT_EQ(river->m_appearTime.value, 0);
  // An optional cell with an empty attribute counts as unset; flowGraphMax beside it has a number
  // and counts as set.
  EXPECT_FALSE(river->m_distributaryLimit.has);
  EXPECT_TRUE(river->m_flowGraphMax.has);
  // The text begins with its count: 2, then the two pairs 0 1 and 3600 5.
  EXPECT_EQ(river->m_inflow.value.size(), 2u);
  EXPECT_EQ(river->m_viewItems.value, 3u);
  EXPECT_EQ(river->m_maxTransverseInterval.value, 200.0);
  EXPECT_FALSE(river->m_closeDownstreamToe.value);
  Kelo::dom::document out;
  Kelo::dom::node element = SavedElement(*river, out);
  // The order is the river's own, not that of the input: inflow follows viewItems here, though it
  // was read from in front of it. The three cells ignored on loading are not written either.
  EXPECT_EQ(AttributeNames(element),
            (std::vector<std::string>{"name", "riverId", "viewItems", "inflow", "downstreamToeWaterLevel",
                                      "closeDownstreamToe", "enableConnectionToDrain", "valid", "centerLineStyle",
                                      "leftLineStyle", "rightLineStyle", "transverseLineStyle",
                                      "maxTransverseInterval", "depthValidMin", "areaValidMin", "flowGraphMin",
                                      "flowGraphMax", "upperRiverId", "upperRiverDistance", "confluenceIsLeft",
                                      "upperRiverIsLeft", "mainstreamRiverId", "mainstreamRiverDistance",
                                      "distributaryIsLeft", "mainstreamRiverIsLeft", "distributaryRatio",
                                      "distributaryLimit", "steadyFlowAlpha", "steadyFlowBeta"}));
  // An unset optional cell is written as an empty attribute instead of being left out, and an
  // empty attribute loads as unset again, so the state survives a round trip.
  EXPECT_EQ(Attr(element, u"flowGraphMin"), "");
  EXPECT_EQ(Attr(element, u"depthValidMin"), "0.01");
  EXPECT_EQ(Attr(element, u"areaValidMin"), "0.003");
  // The input had no centre line, but its element is written all the same.
  EXPECT_EQ(element.select_nodes(u"centerLine").length(), 1);
}

TEST(Ditch, DefaultsAndTheCellsItLeavesOut) {
  auto ditch = Loaded<CVelDitch>(
      "<ditch name=\"d\" mainstreamRiverId=\"4\" distributaryRatio=\"1 5 50\" shapeType=\"1\" diameter=\"0.6\">"
      "<line><coord>0.6 2.4</coord><coord>0.61 2.41 5.5</coord></line></ditch>");
  // The ditch's defaults differ from those of the falling river above, which has False here and a
  // maxTransverseInterval of 200.
  EXPECT_TRUE(ditch->m_closeDownstreamToe.value);
  EXPECT_EQ(ditch->m_maxTransverseInterval.value, 1.0);
  // The input says 4 and gives a ratio table, but a ditch does not read these cells, so they stay
  // at -1 and empty.
  EXPECT_EQ(ditch->m_mainstreamRiverId.value, -1);
  EXPECT_TRUE(ditch->m_distributaryRatio.value.empty());
  ASSERT_EQ(ditch->m_line.value.size(), 2u);
  // The third number of a coord is the altitude; a coord with only two gets 0.
  EXPECT_EQ(ditch->m_line.value[0].alt, 0);
  EXPECT_EQ(ditch->m_line.value[1].alt, 5.5);
  // The range comes from the ditch's own line element, whose second point has the larger latitude.
  EXPECT_EQ(ditch->GetRange().max.lat, 0.61);
  EXPECT_TRUE(ditch->IsDelineationEnabled());
  EXPECT_FALSE(*ditch->GetDelineationOnlyFlag());
  EXPECT_EQ(ditch->GetThreeLayerParams(), nullptr);
  EXPECT_EQ(ditch->GetPrecipCorrectionFactor(), -1);
  Kelo::dom::document out;
  Kelo::dom::node element = SavedElement(*ditch, out);
  // nullopt means that the attribute is absent, unlike the empty string of an unset optional cell,
  // which is written.
  EXPECT_EQ(Attr(element, u"mainstreamRiverId"), std::nullopt);
  EXPECT_EQ(Attr(element, u"distributaryRatio"), std::nullopt);
  EXPECT_EQ(Attr(element, u"closeDownstreamToe"), "True");
  // Written by the ditch though the falling river leaves it out; appearTime is left out by both.
  EXPECT_EQ(Attr(element, u"onewayRtoP"), "False");
  EXPECT_EQ(Attr(element, u"appearTime"), std::nullopt);
  EXPECT_EQ(AttributeNames(element).size(), 26u);
}

TEST(DiffusionalRiver, RecordListsSkipIncompleteRecordsAndOrderRanges) {
  auto river = Loaded<CVelDiffusionalRiver>(
      "<diffusionalRiver name=\"d\" conditionalInflow=\"True\">"
      "<wallData><wall type=\"3\" kpStart=\"5\" kpEnd=\"2\"/><wall type=\"1\" kpStart=\"1\"/>"
      "<wall type=\"x\" kpStart=\"1\" kpEnd=\"2\"/><wall type=\"2\" kpStart=\"7\" kpEnd=\"9\"/></wallData>"
      "<threeLayerParams><params kp=\"1\" layer1Depth=\"0.1\" coefPermeability21=\"2\" layer2Depth=\"0.3\" "
      "layer2CoefPermeability=\"0.4\"/><params kp=\"2\" layer1Depth=\"0.1\" coefPermeability21=\"2\" "
      "layer2Depth=\"0.3\" layer2CoefPermeability=\"0.4\" layer3Ebot=\"0.5\"/></threeLayerParams>"
      "<conditionalInflowData><data precip=\"10\" rate=\"0.5\" kpStart=\"300\" kpEnd=\"100\"/>"
      "<data precip=\"10\" rate=\"0.5\" kpStart=\"1\" kpEnd=\"2\" catchment=\"false\" channel=\"TRUE\"/>"
      "<data rate=\"0.5\" kpStart=\"1\" kpEnd=\"2\"/></conditionalInflowData></diffusionalRiver>");
  // Of four walls two remain. 5 to 2 is turned round to 2 to 5, the wall without kpEnd and the one
  // whose type is no number are dropped, and 7 to 9 stays as it is.
  EXPECT_EQ(river->m_wallData, (std::vector<CVelRiverWall>{{3, 2, 5}, {2, 7, 9}}));
  // The first record lacks layer3Ebot, and one missing value drops the whole record.
  ASSERT_EQ(river->m_threeLayerParams.size(), 1u);
  EXPECT_EQ(river->m_threeLayerParams[0].kp, 2);
  EXPECT_EQ(river->m_threeLayerParams[0].layer3Ebot, 0.5);
  // 300 to 100 becomes 100 to 300. Without attributes catchment is true and channel false; "false"
  // and "TRUE" show that letter case does not matter. The third record has no precip and is
  // dropped.
  EXPECT_EQ(river->m_conditionalInflowData,
            (std::vector<CVelConditionalInflow>{{10, 0.5f, 100, 300, true, false}, {10, 0.5f, 1, 2, false, true}}));
  EXPECT_FALSE(river->IsDelineationEnabled());
  // The pointer leads to the river's own list, not to a copy, so it is good only while the river
  // lives.
  EXPECT_EQ(river->GetThreeLayerParams(), &river->m_threeLayerParams);
  // Unset, the initial precipitation reads as 0 but the correction factor as -1. A caller has to
  // go through the getter, because the cell's value alone does not show that it is unset.
  EXPECT_EQ(river->GetInitialPrecip(), 0);
  EXPECT_EQ(river->GetPrecipCorrectionFactor(), -1);
  // An absent optional cell reads as unset with value 0; before loading its value is 1.
  EXPECT_EQ(river->m_precipCorrectionFactor.value, 0.0);
  EXPECT_EQ(CVelDiffusionalRiver(nullptr).m_precipCorrectionFactor.value, 1.0);

  Kelo::dom::document out;
  Kelo::dom::node element = SavedElement(*river, out);
  Kelo::dom::node wall = element.select_single(u"wallData/wall");
  EXPECT_EQ(AttributeNames(wall), (std::vector<std::string>{"type", "kpStart", "kpEnd"}));
  EXPECT_EQ(AttributeNames(element.select_single(u"threeLayerParams/params")),
            (std::vector<std::string>{"kp", "layer1Depth", "coefPermeability21", "layer2Depth",
                                      "layer2CoefPermeability", "layer3Ebot"}));
  // The flags of these records are written in lower case, while the rivers' own cells are written
  // as "True" and "False".
  EXPECT_EQ(Attr(element.select_single(u"conditionalInflowData/data"), u"catchment"), "true");
}

TEST(DiffusionalRiver, EmptyListsAreWrittenAndChildElementsFollowTheRiversOrder) {
  CVelDiffusionalRiver river(nullptr);
  // Set marks the optional cell as present, so the getter returns its value and saving writes it,
  // while the untouched correction factor is written empty.
  river.m_initialPrecip.Set(2.5);
  EXPECT_EQ(river.GetInitialPrecip(), 2.5);
  Kelo::dom::document out;
  Kelo::dom::node element = SavedElement(river, out);
  std::vector<std::string> tags;
  // Only child elements are collected, in document order, so the check covers both which lists are
  // written and their sequence.
  ForEachChildElement(element, [&](const Kelo::dom::node& n) { tags.push_back(Kelo::to_utf8(n.name())); });
  EXPECT_EQ(tags, (std::vector<std::string>{"centerLine", "leftLine", "rightLine", "transverseLines", "wallData",
                                            "threeLayerParams", "conditionalInflowData", "waterGauges",
                                            "riverBreaches", "deversoirs", "drainagePumps", "lateralInflows",
                                            "movableWeirs"}));
  EXPECT_EQ(Attr(element, u"initialPrecip"), "2.5");
  EXPECT_EQ(Attr(element, u"precipCorrectionFactor"), "");
}

TEST(DiffusionalRiver, SubItemListsAreMatchedByTag) {
  auto river = Loaded<CVelDiffusionalRiver>(
      "<diffusionalRiver name=\"d\"><waterGauges><waterGauge name=\"g1\"/><waterGauge name=\"g2\"/>"
      "<riverBreach name=\"lost\"/></waterGauges><WaterGauges><waterGauge name=\"lost\"/></WaterGauges>"
      "<waterGauges><waterGauge name=\"g3\"/></waterGauges>"
      "<movableWeirs><movableWeir name=\"m\" id=\"4\" height=\"2.5\"/></movableWeirs></diffusionalRiver>");
  // g1 and g2 come from the first list and g3 from the second: a repeated list element adds to the
  // earlier one. "WaterGauges" is passed over, as tags are compared with their letter case.
  ASSERT_EQ(river->WaterGauges().size(), 3u);
  EXPECT_EQ(N(river->WaterGauges()[2]->m_name.value), "g3");
  EXPECT_EQ(static_cast<CVelWaterGauge*>(river->WaterGauges()[0])->Owner(), river.get());
  // A riverBreach inside waterGauges is dropped, not moved to the list where it would belong.
  EXPECT_TRUE(river->m_riverBreaches.empty());
  ASSERT_EQ(river->m_movableWeirs.size(), 1u);
  auto* weir = static_cast<CVelMovableWeir*>(river->m_movableWeirs.front());
  EXPECT_EQ(weir->m_height.value, 2.5f);
  // Not in the input, so the default remains.
  EXPECT_EQ(weir->m_upSpeed.value, 0.01f);
  EXPECT_EQ(weir->Owner(), river.get());
}

TEST(RiverSubItems, DefaultsOfMissingAndEmptyAttributes) {
  auto river = Loaded<CVelDiffusionalRiver>(
      "<diffusionalRiver><riverBreaches><riverBreach name=\"b\" dischargeCoefTheta=\"\" isConfluenceZone=\" \" "
      "planeGlev=\"3\"/></riverBreaches>"
      "<deversoirs><deversoir name=\"w\" pos0=\"3 0.25\" pos1=\"bad\"><pts><coord>1 2</coord><coord>3 4</coord>"
      "</pts></deversoir></deversoirs>"
      "<drainagePumps><drainagePump name=\"p\" highWaterLevel=\"4.5\"><pts><coord>1 2</coord><coord>3 4</coord>"
      "<coord>5 6</coord></pts></drainagePump></drainagePumps>"
      "<lateralInflows><lateralInflow name=\"l\" id=\"9\" inflow=\"1 0 2.5\"/></lateralInflows>"
      "</diffusionalRiver>");
  auto* breach = static_cast<CVelRiverBreach*>(river->m_riverBreaches.front());
  EXPECT_FALSE(breach->m_dischargeCoefTheta.has);
  // An attribute with nothing but a blank counts as unset, just like an empty one.
  EXPECT_FALSE(breach->m_isConfluenceZone.has);
  EXPECT_TRUE(breach->m_planeGlev.has);
  EXPECT_TRUE(breach->m_reverseBreach.value);
  EXPECT_EQ(breach->m_dischargeCoefAlpha.value, 1.0);
  // The breach was given no place, so its range is not valid and cannot be used as an area.
  EXPECT_FALSE(breach->GetRange().is_valid());

  auto* weir = static_cast<CVelDeversoir*>(river->m_deversoirs.front());
  EXPECT_TRUE(weir->m_pts.value.empty());  // a side weir's place is its two positions
  EXPECT_EQ(weir->m_pos0.value, (CVelCountDouble{3, 0.25}));
  // Text that cannot be read gives the pair 0 and 0, and the load goes on.
  EXPECT_EQ(weir->m_pos1.value, (CVelCountDouble{0, 0}));
  EXPECT_EQ(weir->m_operationMode.value, 3);

  auto* pump = static_cast<CVelDrainagePump*>(river->m_drainagePumps.front());
  EXPECT_EQ(pump->m_maxDischarge.value, 10.0f);
  EXPECT_TRUE(pump->m_sluicePreventBackflow.value);
  // highWaterLevel is in the input and failWaterLevel is not, so just the first is set;
  // maxDischarge and sluicePreventBackflow above show their defaults.
  EXPECT_TRUE(pump->m_highWaterLevel.has);
  EXPECT_FALSE(pump->m_failWaterLevel.has);
  EXPECT_EQ(pump->m_pts.value.size(), 3u);
  // Unlike the side weir, the pump keeps its points and takes its range from them: 6 is the
  // longitude of the third.
  EXPECT_EQ(pump->GetRange().max.lon, 6);

  Kelo::dom::document out;
  Kelo::dom::node element = SavedElement(*river, out);
  Kelo::dom::node inflow = element.select_single(u"lateralInflows/lateralInflow");
  // The id given in the input is not written back.
  EXPECT_EQ(AttributeNames(inflow), (std::vector<std::string>{"name", "distance", "direction", "inflow", "valid"}));
  EXPECT_EQ(Attr(inflow, u"inflow"), "1 0 2.5");
  EXPECT_EQ(Attr(element.select_single(u"riverBreaches/riverBreach"), u"dischargeCoefTheta"), "");
  // The side weir did not take in its pts on loading, and saving does not produce an empty element
  // for them either.
  EXPECT_EQ(element.select_nodes(u"deversoirs/deversoir/pts").length(), 0);
  EXPECT_EQ(Attr(element.select_single(u"deversoirs/deversoir"), u"pos0"), "3 0.25");
}

TEST(WaterGauge, AlertLevelsCodesAndColours) {
  auto river = Loaded<CVelDiffusionalRiver>(
      "<diffusionalRiver><waterGauges><waterGauge name=\"a\" alertLevel=\"1 2 3 4 5\" stationCode=\"S1\" "
      "pointCode=\"P1\" color=\"#ff0000\"/><waterGauge name=\"b\" alertLevel=\"1 2 3 4\"/>"
      "<waterGauge name=\"c\"/></waterGauges></diffusionalRiver>");
  auto gauge = [&](size_t k) { return static_cast<CVelWaterGauge*>(river->WaterGauges()[k]); };
  EXPECT_EQ(gauge(0)->m_alertLevel.value, (CVelFiveDoubles{1, 2, 3, 4, 5}));
  // The five levels are read all or none: with four numbers none is kept, and the result is the
  // same as for gauge c, which has no attribute.
  EXPECT_EQ(gauge(1)->m_alertLevel.value, (CVelFiveDoubles{-9999, -9999, -9999, -9999, -9999}));
  EXPECT_EQ(gauge(2)->m_alertLevel.value, (CVelFiveDoubles{-9999, -9999, -9999, -9999, -9999}));
  EXPECT_EQ(N(gauge(0)->StationCode()), "S1");
  EXPECT_TRUE(gauge(2)->StationCode().IsEmpty());
  // -1 and a null adapter are the state before any build; loading alone does not give a gauge a
  // point or an adapter.
  EXPECT_EQ(gauge(2)->PointIndex(), -1);
  EXPECT_EQ(gauge(2)->Adapter(), nullptr);
  Kelo::dom::document out;
  Kelo::dom::node element = SavedElement(*river, out);
  EXPECT_EQ(AttributeNames(element.select_single(u"waterGauges/waterGauge")),
            (std::vector<std::string>{"name", "distance", "baseElevation", "waterGaugeType", "observedValue",
                                      "HQTable", "alertLevel", "valid", "stationCode", "pointCode", "color",
                                      "textColor", "textFrameColor"}));
  EXPECT_EQ(Attr(element.select_single(u"waterGauges/waterGauge"), u"color"), "#ff0000");
}

TEST(RiverBadInput, EmptyLinesCollidingIdsAndMissingPositionsLoadWithoutHarm) {
  auto project = LoadProject(
      "<rivers><river name=\"a\" riverId=\"1\"><centerLine><coord>1 2</coord></centerLine>"
      "<leftLine><coord>1</coord><coord>2 3</coord></leftLine></river>"
      "<river name=\"a\" riverId=\"1\" upperRiverId=\"1\"/></rivers>"
      "<diffusionalRivers><diffusionalRiver name=\"d\" riverId=\"1\" upperRiverId=\"1\">"
      "<deversoirs><deversoir/></deversoirs><drainagePumps><drainagePump/></drainagePumps>"
      "<waterGauges><waterGauge distance=\"x\"/></waterGauges></diffusionalRiver></diffusionalRivers>");
  auto* a = Find<CVelFallingRiver>(*project, "a");
  // One complete coord does not make a line. centerLine has just one, and leftLine has one beside
  // a coord without longitude, so both end up empty.
  EXPECT_TRUE(a->m_centerLine.value.empty());
  EXPECT_TRUE(a->m_leftLine.value.empty());
  // A river without lines reports a range from 0 0 to 0 0, yet that point does not make the
  // project's range valid.
  EXPECT_EQ(a->GetRange(), Kelo::latlon_range(Kelo::latlon(0, 0), Kelo::latlon(0, 0)));
  EXPECT_FALSE(project->GetRange().is_valid());
  // The second river of id 1 joins the first, which accepts it.
  CVelBaseRiver* second = project->RiverManagers()[0]->Children().back() == a
                              ? nullptr
                              : static_cast<CVelBaseRiver*>(project->RiverManagers()[0]->Children().back());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Downstream(), a);
  // The first river of id 1 is a falling river: the diffusional river stays unlinked.
  EXPECT_EQ(Find(*project, "d")->Downstream(), nullptr);
  Projection::CUtm utm(Kelo::latlon(0, 2.4));
  Kelo::latlon p;
  // With no centre line and no banks there is nothing to measure along, so no position is found.
  EXPECT_FALSE(a->GetPositionAtDistance(utm, 10, p));
}

// The observation step of a forecast run finds the valid gauges of valid
// diffusional rivers that carry both telemeter codes.
class GaugeCollector : public IVelForecastLoader {
 public:
  // Reports success so that the project's load continues to the observation step.
  bool LoadForecastInputs(const CVelCalcSettings&, CVelProject&, const Kelo::pathname&) override { return true; }
  // Keeps the map for the test to read after the load. Its entries lead to rivers and gauges of
  // the project, so they may be used only while the project exists.
  void CollectTelemeterFiles(const Kelo::pathname&, const CVelGaugeMap& gauges) override { map = gauges; }
  // Supplies no readings, so the gauges stay as the observation step left them.
  void LoadTelemeterWaterLevels(int64_t, int64_t, const CKeloString&) override {}
  CVelGaugeMap map;
};

TEST(WaterGauge, TheObservationStepFindsGaugesByTheirCodes) {
  CVelCalcSettings settings;
  settings.ombrixFolder = u"/forecast/";
  settings.referenceTime = Kelo::systime(int64_t(10) * 3600000);
  settings.nHours = 1;
  settings.sw[0] = 100, settings.sw[1] = 200, settings.ne[0] = 300, settings.ne[1] = 400;
  // Declared before the project, so it outlives the project that is given its address.
  GaugeCollector collector;
  CVelProject project(&settings);
  // Has to come before Load, because the loader is called during the load.
  project.SetForecastLoader(&collector);
  Kelo::dom::document doc = vel_test::Parse(
      "<Tidewell><conditions><diffusionalRivers><diffusionalRiver name=\"a\"><waterGauges>"
      "<waterGauge name=\"g1\" stationCode=\"S1\" pointCode=\"P1\" observedValue=\"1 0 5\"/>"
      "<waterGauge name=\"g2\" stationCode=\"S1\"/>"
      "<waterGauge name=\"g3\" stationCode=\"S2\" pointCode=\"P1\" valid=\"False\"/></waterGauges>"
      "</diffusionalRiver><diffusionalRiver name=\"off\" valid=\"False\"><waterGauges>"
      "<waterGauge name=\"g4\" stationCode=\"S3\" pointCode=\"P3\"/></waterGauges></diffusionalRiver>"
      "</diffusionalRivers></conditions></Tidewell>");
  ASSERT_TRUE(project.Load(doc));
  // Only g1 passes: g2 has no pointCode, g3 is itself invalid, and g4 is valid but belongs to an
  // invalid river.
  ASSERT_EQ(collector.map.size(), 1u);
  const CVelGaugeEntry& entry = collector.map.begin()->second;
  // The key is the station code followed by the point code. Both are needed: g3 has the same point
  // code under another station.
  EXPECT_EQ(collector.map.begin()->first, CVelGaugeKey(u"S1", u"P1"));
  EXPECT_EQ(N(entry.river->m_name.value), "a");
  EXPECT_TRUE(entry.gauge->ObservedValues().empty());  // cleared for the telemeter readings
}

}  // namespace

}  // namespace river_elements_test
