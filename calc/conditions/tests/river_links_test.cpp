// River managers and the links between rivers: which river a tributary or a
// distributary finds, and what the rivers answer about their downstream end.
#include <gtest/gtest.h>

#include "calc/conditions/river_managers.h"
#include "calc/conditions/storages.h"
#include "calc/conditions/tests/river_fixtures.h"

namespace river_links_test {

using namespace river_test;

namespace {

// Pointer equality is the point here: the project's list must hold the very managers that sit in
// its folder, not copies. The order matters beyond this test, because a search by id walks the
// managers in this order, so falling rivers are met before diffusional rivers and ditches.
TEST(RiverManagers, RegisterWithTheProjectInFolderOrder) {
  CVelProject project(nullptr);
  const auto& managers = project.RiverManagers();
  // The checks below index up to 2, so a shorter list has to end the test here.
  ASSERT_EQ(managers.size(), 3u);
  EXPECT_EQ(managers[0], project.Folder().FindManager(u"rivers"));
  EXPECT_EQ(managers[1], project.Folder().FindManager(u"diffusionalRivers"));
  EXPECT_EQ(managers[2], project.Folder().FindManager(u"ditches"));
  EXPECT_NE(dynamic_cast<CVelFallingRiverMgr*>(managers[0]), nullptr);
  EXPECT_NE(dynamic_cast<CVelDiffusionalRiverMgr*>(managers[1]), nullptr);
  EXPECT_NE(dynamic_cast<CVelDitchMgr*>(managers[2]), nullptr);
  // The falling river manager comes first in the folder, yet the search by interface returns the
  // second manager, so the first does not count as a gauged one. The dynamic_cast turns the
  // interface pointer back into a manager pointer that can be compared.
  EXPECT_EQ(dynamic_cast<CVelConditionMgr*>(project.Folder().FindFirstManager<IVelGaugedRiverManager>()), managers[1]);
}

// A folder element keeps its line styles through load and save, while name and valid are read
// past: they are neither written back nor applied to the manager.
TEST(RiverManagers, FolderStylesAreKeptAndOthersAreNotWritten) {
  auto project = LoadProject(
      "<rivers centerLineStyle=\"c\" leftLineStyle=\"l\" rightLineStyle=\"r\" transverseLineStyle=\"t\" name=\"x\" "
      "valid=\"False\"/><diffusionalRivers riverWallLineStyle=\"w\" centerLineStyle=\"1,2,3,4,5,6\"/>"
      "<ditches defaultLineStyle=\"d\"/>");
  Kelo::dom::document doc = vel_test::Parse(Saved(*project));
  Kelo::dom::node rivers = doc.root_element().select_single(u"conditions/rivers");
  EXPECT_EQ(vel_test::Attr(rivers, u"transverseLineStyle"), "t");
  EXPECT_EQ(vel_test::Attr(rivers, u"name"), std::nullopt);
  EXPECT_EQ(vel_test::Attr(rivers, u"valid"), std::nullopt);
  // The count closes the gap left by the single lookups: the four styles are written and nothing
  // else.
  EXPECT_EQ(rivers.attributes().length(), 4);
  Kelo::dom::node diffusional = doc.root_element().select_single(u"conditions/diffusionalRivers");
  EXPECT_EQ(vel_test::Attr(diffusional, u"riverWallLineStyle"), "w");
  EXPECT_EQ(vel_test::Attr(diffusional, u"centerLineStyle"), "1,2,3,4,5,6");
  // Only two styles were given, but five attributes come back, so the styles absent from the input
  // are written too.
  EXPECT_EQ(diffusional.attributes().length(), 5);
  EXPECT_EQ(vel_test::Attr(doc.root_element().select_single(u"conditions/ditches"), u"defaultLineStyle"), "d");
  // The element said valid="False", and the manager is valid all the same.
  EXPECT_TRUE(project->Folder().FindManager(u"rivers")->IsValid());
}

// One river of each kind per row: its element, then the links it should get.
struct LinkCase {
  const char* what;
  const char* conditions;
  const char* asker;
  // The name expected from Downstream(), which follows upperRiverId: in the first row upperRiverId
  // 1 leads to "a".
  const char* downstream;  // "" for none
  // The name expected from Mainstream(), which follows mainstreamRiverId: in the first row id 2
  // leads to "b". It is "" for none as well.
  const char* mainstream;
};

// The search stops at the first river carrying the id, and only then asks whether that river is
// valid and of a kind the asker may join. A refusal ends the search. With id 5 on falling river
// "f" and diffusional river "d", the diffusional asker "t" gets no link, although "d" alone would
// have been accepted.
TEST(RiverLinks, TheFirstRiverOfTheIdDecidesAndMustAcceptTheAsker) {
  const LinkCase cases[] = {
      {"tributary and distributary of falling rivers",
       "<rivers><river name=\"a\" riverId=\"1\"/><river name=\"b\" riverId=\"2\"/>"
       "<river name=\"t\" riverId=\"3\" upperRiverId=\"1\" mainstreamRiverId=\"2\"/></rivers>",
       "t", "a", "b"},
      {"the first river of the id is invalid: no link, though a later one is valid",
       "<rivers><river name=\"a\" riverId=\"1\" valid=\"False\"/><river name=\"a2\" riverId=\"1\"/>"
       "<river name=\"t\" riverId=\"3\" upperRiverId=\"1\"/></rivers>",
       "t", "", ""},
      {"a falling river names a diffusional river",
       "<rivers><river name=\"t\" riverId=\"3\" upperRiverId=\"5\"/></rivers>"
       "<diffusionalRivers><diffusionalRiver name=\"d\" riverId=\"5\"/></diffusionalRivers>",
       "t", "", ""},
      {"the first match is a falling river, the diffusional river of the same id is not considered",
       "<rivers><river name=\"f\" riverId=\"5\"/></rivers><diffusionalRivers>"
       "<diffusionalRiver name=\"d\" riverId=\"5\"/><diffusionalRiver name=\"t\" riverId=\"6\" upperRiverId=\"5\"/>"
       "</diffusionalRivers>",
       "t", "", ""},
      {"diffusional rivers link to diffusional rivers",
       "<diffusionalRivers><diffusionalRiver name=\"d\" riverId=\"5\"/>"
       "<diffusionalRiver name=\"t\" riverId=\"6\" upperRiverId=\"5\" mainstreamRiverId=\"5\"/></diffusionalRivers>",
       "t", "d", "d"},
      {"a river names itself",
       "<rivers><river name=\"t\" riverId=\"3\" upperRiverId=\"3\" mainstreamRiverId=\"3\"/></rivers>", "t", "", ""},
      {"a ditch links to nothing",
       "<rivers><river name=\"f\" riverId=\"1\"/></rivers><ditches><ditch name=\"a\" riverId=\"2\"/>"
       "<ditch name=\"t\" riverId=\"3\" upperRiverId=\"1\"/><ditch name=\"u\" upperRiverId=\"2\"/></ditches>",
       "t", "", ""},
      {"no river links to a ditch",
       "<ditches><ditch name=\"a\" riverId=\"2\"/></ditches><rivers><river name=\"t\" upperRiverId=\"2\"/></rivers>",
       "t", "", ""},
      {"a river without an id is found by no link",
       "<rivers><river name=\"a\"/><river name=\"t\" riverId=\"3\"/></rivers>", "a", "", ""},
      {"an unknown id",
       "<rivers><river name=\"t\" riverId=\"3\" upperRiverId=\"9\" mainstreamRiverId=\"8\"/></rivers>", "t", "", ""},
      {"an invalid asker still links",
       "<rivers><river name=\"a\" riverId=\"1\"/><river name=\"t\" valid=\"False\" upperRiverId=\"1\"/></rivers>", "t",
       "a", ""},
  };
  for (const LinkCase& c : cases) {
    auto project = LoadProject(c.conditions);
    CVelBaseRiver* asker = Find(*project, c.asker);
    // Find returns null for a name that is not there, and the asker is dereferenced below. The
    // failure ends the whole test, so later rows are not run.
    ASSERT_NE(asker, nullptr) << c.what;
    // Maps a null link to an empty string, so that it compares equal to the "" of the table.
    auto name = [](const CVelBaseRiver* r) { return r ? N(r->m_name.value) : std::string(); };
    EXPECT_EQ(name(asker->Downstream()), c.downstream) << c.what;
    EXPECT_EQ(name(asker->Mainstream()), c.mainstream) << c.what;
    // An expected name that starts with the terminator is empty, meaning no link. The two answers
    // agree in these rows because none of them has a flow-end pump; the pump test below covers the
    // case where they differ.
    EXPECT_EQ(asker->HasDownstream(), *c.downstream != 0) << c.what;
  }
}

// Storage links are looser than links between rivers: a ditch, which no river may join, is found
// here by its id like the other kinds. The ids 2, 3 and 9 give "d", "t" and nothing.
TEST(RiverLinks, StorageLinksFindRiversOfEveryKindByTheirId) {
  auto project = LoadProject(
      "<rivers><river name=\"f\" riverId=\"1\"/></rivers><diffusionalRivers><diffusionalRiver name=\"d\" "
      "riverId=\"2\"/></diffusionalRivers><ditches><ditch name=\"t\" riverId=\"3\"/></ditches>"
      "<detentionBasins><detentionBasin name=\"b\"><detentionBasinLinks><detentionBasinLink riverId=\"2\"/>"
      "<detentionBasinLink riverId=\"3\"/><detentionBasinLink riverId=\"9\"/></detentionBasinLinks>"
      "</detentionBasin></detentionBasins>");
  auto* basins = project->Folder().FindManager(u"detentionBasins");
  ASSERT_EQ(basins->Children().size(), 1u);
  auto* basin = dynamic_cast<CVelDetentionBasin*>(basins->Children().front());
  ASSERT_NE(basin, nullptr);
  std::vector<std::string> found;
  for (const CVelSubItemList* list : basin->SubItemLists())
    for (const CVelCondition* link : *list) {
      // The cast is unchecked, so it relies on a basin's sub-item lists holding storage links
      // only.
      const CVelCondition* river = static_cast<const CVelStorageLink*>(link)->FindRiver();
      found.push_back(river ? N(river->m_name.value) : "none");
    }
  EXPECT_EQ(found, (std::vector<std::string>{"d", "t", "none"}));
}

// Downstream() and HasDownstream() answer different questions. For "t" the link to "d" is still
// found, but its valid flow-end pump makes HasDownstream() false. For "u" the flow-end pump is
// invalid and the valid pump "q" is not marked as flow end, so the join stands.
TEST(RiverLinks, AValidFlowEndPumpTakesThePlaceOfTheDownstreamJoin) {
  auto project = LoadProject(
      "<diffusionalRivers><diffusionalRiver name=\"d\" riverId=\"5\"/>"
      "<diffusionalRiver name=\"t\" riverId=\"6\" upperRiverId=\"5\"><drainagePumps>"
      "<drainagePump name=\"p\" isFlowEnd=\"True\"/></drainagePumps></diffusionalRiver>"
      "<diffusionalRiver name=\"u\" riverId=\"7\" upperRiverId=\"5\"><drainagePumps>"
      "<drainagePump name=\"p\" isFlowEnd=\"True\" valid=\"False\"/><drainagePump name=\"q\"/></drainagePumps>"
      "</diffusionalRiver></diffusionalRivers>");
  auto* t = Find(*project, "t");
  EXPECT_EQ(N(t->Downstream()->m_name.value), "d");
  EXPECT_FALSE(t->HasDownstream());
  EXPECT_TRUE(Find(*project, "u")->HasDownstream());
}

// The width of the downstream end comes from the shape for a ditch and from the bank points of the
// last cross section for a falling river. Both ditches carry a diameter and a width, so picking
// the wrong one would show: shapeType 1 takes 0.6, shapeType 0 takes 2.
TEST(RiverLinks, DownstreamEndWidths) {
  auto project = LoadProject(
      "<ditches><ditch name=\"pipe\" shapeType=\"1\" diameter=\"0.6\" width=\"2\"/>"
      "<ditch name=\"box\" shapeType=\"0\" diameter=\"0.6\" width=\"2\"/></ditches>");
  EXPECT_DOUBLE_EQ(Find(*project, "pipe")->GetDownstreamEnd(), 0.6);
  EXPECT_DOUBLE_EQ(Find(*project, "box")->GetDownstreamEnd(), 2.0);

  CVelFallingRiver river(nullptr);
  // Without any cross section the width is 0.
  EXPECT_EQ(river.GetDownstreamEnd(), 0);
  // Builds a cross section from pairs of offset and point type. Type 1 marks a left bank point,
  // type 2 a right bank point, and 0 neither.
  auto section = [](std::vector<std::pair<double, int>> points) {
    CVelTransverseLinePtr line(new CVelTransverseLine(), true);
    for (auto [offset, type] : points) line->Points().push_back({offset, 0, type, 0.03f});
    return line;
  };
  river.m_transverseLines.push_back(section({{0, 0}, {2, 1}, {12, 2}}));
  river.m_transverseLines.push_back(section({{0, 0}, {3, 1}, {4, 1}, {10.5, 2}, {11, 2}}));
  // The first left bank point is at 3 and the first right one at 10.5, hence 7.5. The section
  // before it would give 12 - 2 = 10.
  EXPECT_DOUBLE_EQ(river.GetDownstreamEnd(), 7.5);  // the last section, first bank points
  river.m_transverseLines.push_back(section({{0, 0}, {9, 1}, {4, 2}}));
  // The difference is signed and not clipped: 4 - 9 = -5.
  EXPECT_DOUBLE_EQ(river.GetDownstreamEnd(), -5.0);  // right bank left of the left bank
  river.m_transverseLines.push_back(section({{0, 0}, {9, 1}}));
  // The last section has no right bank point, so the result is 0; the complete sections before it
  // are not used instead.
  EXPECT_EQ(river.GetDownstreamEnd(), 0);
}

}  // namespace

}  // namespace river_links_test
