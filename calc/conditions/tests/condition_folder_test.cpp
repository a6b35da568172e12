// The conditions folder: its twenty managers, their order and the routing of
// folder elements.
#include "calc/conditions/condition_folder.h"

#include <gtest/gtest.h>

#include "calc/conditions/poly_conditions.h"
#include "calc/conditions/tests/test_conditions.h"
#include "calc/conditions/tests/xml_test_support.h"

namespace condition_folder_test {

using namespace vel_test;

namespace {

// Makes a TestMgr from the row's folder and item tags, with the signature that CVelConditionFolder
// takes as its second argument. A folder built with it holds managers whose items and default
// styles the tests can read through one type.
std::unique_ptr<CVelConditionMgr> MakeTestMgr(const CVelFolderRow& row, CVelProject* project) {
  return std::make_unique<TestMgr>(row.folderElement, row.itemElement, project);
}

// Keeps the order of Children(), so comparing the result with a literal list checks the number and
// order of the managers as well as their names.
std::vector<std::string> ManagerNames(const CVelConditionFolder& folder) {
  std::vector<std::string> names;
  for (const CVelCondition* m : folder.Children()) names.push_back(Kelo::to_utf8(m->ElementName()));
  return names;
}

TEST(ConditionFolder, TwentyManagersInTableOrder) {
  CVelConditionFolder folder(nullptr);
  EXPECT_EQ(ManagerNames(folder),
            (std::vector<std::string>{"rivers", "diffusionalRivers", "columns", "swamps", "waterDepths", "surges",
                                      "precips", "rainfalls", "embanks", "tunnels", "culverts", "pumps", "sewerages",
                                      "fills", "ditches", "calcDomains", "domainBoundaries", "detentionBasins",
                                      "riverDams", "analysisDomains"}));
  EXPECT_EQ(Kelo::to_utf8(folder.ElementName()), "conditions");
  // The folder itself makes no conditions; items come from the managers below it.
  EXPECT_EQ(folder.CreateCondition(), nullptr);
  // The line bases hold their default styles.
  EXPECT_NE(dynamic_cast<CVelPolyLineMgr*>(folder.FindManager(u"embanks")), nullptr);
  EXPECT_NE(dynamic_cast<CVelPolygonMgr*>(folder.FindManager(u"riverDams")), nullptr);
  // The cast gives null for a missing manager as well as for one of another type. The name list
  // above already shows "pumps" to be present, so null here speaks of its type.
  EXPECT_EQ(dynamic_cast<CVelPolyLineMgr*>(folder.FindManager(u"pumps")), nullptr);
  // Lookup goes by the folder's tag: the item tag "embank" finds nothing.
  EXPECT_EQ(folder.FindManager(u"embank"), nullptr);
  // Both detentionBasins and riverDams are polygon managers. The first in table order wins, so
  // reordering the table could change this result.
  EXPECT_EQ(folder.FindFirstManager<CVelPolygonMgr>(), folder.FindManager(u"detentionBasins"));
}

TEST(ConditionFolder, OnlyPresentFoldersLoadAndSavingWritesAllTwenty) {
  CVelConditionFolder folder(nullptr, MakeTestMgr);
  // Two embanks elements stand around an unknown tag and a comment. Loading has to pass over both
  // and still reach the second embanks.
  Kelo::dom::document doc = Parse(
      "<conditions><embanks defaultLineStyle=\"0,1,255,0,0,255\"><embank name=\"e1\"/></embanks>"
      "<embankz><embank name=\"lost\"/></embankz><!-- note --><embanks><embank name=\"e2\"/></embanks></conditions>");
  CVelXmlContext ctx = Reading(doc);
  folder.Load(ctx);
  // The unchecked cast relies on MakeTestMgr having made the folder's managers.
  auto* embanks = static_cast<TestMgr*>(folder.FindManager(u"embanks"));
  // e1 comes from the first embanks element and e2 from the second: a repeated folder adds to its
  // manager's items and doesn't replace them.
  ASSERT_EQ(embanks->Children().size(), 2u);
  EXPECT_EQ(Kelo::to_utf8(embanks->Item(1).m_name.value), "e2");
  // The second embanks element has no defaultLineStyle, and the style read from the first one
  // survives it.
  EXPECT_EQ(Kelo::to_utf8(embanks->m_defaultLineStyle.value), "0,1,255,0,0,255");
  for (const CVelCondition* m : folder.Children())
    if (m != embanks) { EXPECT_TRUE(static_cast<const CVelConditionMgr*>(m)->Children().empty()); }

  Kelo::dom::document out = Empty(u"Tidewell");
  CVelXmlContext w = Writing(out);
  Kelo::dom::node saved = folder.Save(w);
  std::vector<std::string> tags;
  ForEachChildElement(saved, [&](const Kelo::dom::node& n) { tags.push_back(Kelo::to_utf8(n.name())); });
  EXPECT_EQ(tags, ManagerNames(folder));
  EXPECT_EQ(saved.select_nodes(u"embanks/embank").length(), 2);
  // Counts items under every folder element, not just embanks. Two means that "lost" was not saved
  // under some other folder.
  EXPECT_EQ(saved.select_nodes(u"*/*").length(), 2);
  EXPECT_EQ(saved.select_nodes(u"embankz").length(), 0);
}

TEST(ConditionFolder, PolygonManagersKeepTheirFolderStyles) {
  CVelConditionFolder folder(nullptr);
  Kelo::dom::document doc = Parse(
      "<conditions><riverDams defaultLineStyle=\"a\" defaultFillStyle=\"b\"><riverDam name=\"d\"/></riverDams></conditions>");
  CVelXmlContext ctx = Reading(doc);
  folder.Load(ctx);
  auto* dams = dynamic_cast<CVelPolygonMgr*>(folder.FindManager(u"riverDams"));
  // Stops the test here, because the checks below dereference the pointer.
  ASSERT_NE(dams, nullptr);
  EXPECT_EQ(dams->Children().size(), 1u);
  EXPECT_EQ(Kelo::to_utf8(dams->m_defaultFillStyle.value), "b");
  EXPECT_TRUE(dams->IsValid());
}

}  // namespace

}  // namespace condition_folder_test
