// A project holding one item of each gridded and storage type, with its
// nested resolutions, meshes and links, loads, saves and reloads to the same
// text through the real managers.
#include <gtest/gtest.h>

#include "calc/conditions/calc_domain.h"
#include "calc/conditions/storages.h"
#include "calc/conditions/surge.h"
#include "calc/conditions/tests/gridded_fixture.h"
#include "calc/conditions/tests/xml_test_support.h"
#include "kernel/xml/xml_document.h"

namespace gridded_project_test {

using namespace gridded_test;

namespace {

// Loads a project text with one item in each of six folders, checks the nested children, then
// compares two saves. SavedText writes a project into a fresh document and returns its indented
// text; the first save, loaded into a second project and saved again, must come back unchanged.
// The test writes none of the data files that the text names.
std::string SavedText(CVelProject& project) {
  Kelo::dom::document doc = Kelo::xml::createDocument(u"UTF-8");
  project.SaveRoot(doc);
  return doc.to_indented_utf8();
}

class GriddedProject : public GriddedTest {};

TEST_F(GriddedProject, EveryGriddedFolderRoundTrips) {
  // The same three-point outline serves every item that takes one.
  const std::string pts = "<pts><coord>0.6 2.3</coord><coord>0.61 2.3</coord><coord>0.61 2.31</coord></pts>";
  // Table attributes give the number of rows, then the pairs: tideLevel "2 0 1 600 2" is the rows
  // (0, 1) and (600, 2).
  const std::string text =
      "<Tidewell name=\"p\"><conditions>"
      "<surges defaultLineStyle=\"s\"><surge name=\"sea\" tideLevel=\"2 0 1 600 2\" peil=\"0.5\" data=\"s.gz\" "
      "useData=\"True\" completeLand=\"False\">" + pts + "</surge></surges>"
      "<rainfalls><rainfall name=\"rain\" watershedDelineation=\"True\" data=\"r.bin\">" + pts + "</rainfall></rainfalls>"
      "<calcDomains lineStyle=\"a\"><calcDomain name=\"d\">" + pts +
      "<meshResolution name=\"m50\" meshOrigin=\"125 -75\" meshSize=\"50\" dims=\"2 3\">"
      "<mesh name=\"t\" type=\"terrain\" inlandWatersAsSea=\"True\" data=\"t.bin\"/>"
      "<mesh name=\"l\" type=\"landuse\" isGLCC=\"True\" data=\"l.bin\"/></meshResolution></calcDomain></calcDomains>"
      "<domainBoundaries><domainBoundary name=\"nest\" source=\"big\">" + pts + "</domainBoundary></domainBoundaries>"
      "<detentionBasins><detentionBasin name=\"b\" id=\"2\" HVTable=\"2 0 0 10 1000\">" + pts +
      "<detentionBasinLinks><detentionBasinLink riverId=\"1\" deversoirId=\"3\"/></detentionBasinLinks>"
      "</detentionBasin></detentionBasins>"
      "<riverDams><riverDam name=\"dam\" id=\"5\">" + pts +
      "<riverDamLinks><riverDamLink riverId=\"1\" isUpper=\"True\"/><riverDamLink riverId=\"4\" dischargeMode=\"1\" "
      "QinQoutTable=\"2 0 0 10 8\"/></riverDamLinks></riverDam></riverDams>"
      "</conditions></Tidewell>";
  Kelo::dom::document doc = vel_test::Parse(text);
  ASSERT_TRUE(project->Load(doc));
  // Counts direct children only, so nested meshes and links do not add to a folder's one item.
  auto count = [&](const char16_t* folder) { return project->Folder().FindManager(folder)->Children().size(); };
  for (const char16_t* folder :
       {u"surges", u"rainfalls", u"calcDomains", u"domainBoundaries", u"detentionBasins", u"riverDams"})
    EXPECT_EQ(count(folder), 1u) << Kelo::to_utf8(folder);
  auto* domain = static_cast<CVelCalcDomain*>(project->Folder().FindManager(u"calcDomains")->Children().front());
  ASSERT_EQ(domain->Children().size(), 1u);
  // The domain's one child is the mesh resolution, itself a manager, and its two children are the
  // terrain and landuse meshes.
  EXPECT_EQ(static_cast<CVelConditionMgr*>(domain->Children().front())->Children().size(), 2u);
  auto* dam = static_cast<CVelRiverDam*>(project->Folder().FindManager(u"riverDams")->Children().front());
  EXPECT_EQ(dam->m_links.size(), 2u);
  auto* surge = static_cast<CVelSurge*>(project->Folder().FindManager(u"surges")->Children().front());
  EXPECT_TRUE(surge->m_useData.has && surge->m_useData.value);

  // The reference is the first save, not the input text, because saving adds attributes the input
  // left out.
  const std::string saved = SavedText(*project);
  CVelProject again(&settings);
  Kelo::dom::document reread = vel_test::Parse(saved);
  ASSERT_TRUE(again.Load(reread));
  EXPECT_EQ(SavedText(again), saved);
  // These fix what the save adds: the input's domainBoundary has neither valid nor lineStyle, yet
  // both are written, as valid "True" and an empty lineStyle. A comparison of two saves alone
  // would not notice a value lost in the first load.
  for (const char* expected : {"<mesh name=\"l\" type=\"landuse\" isGLCC=\"True\" valid=\"True\" data=\"l.bin\"/>",
                               "<detentionBasinLink name=\"\" riverId=\"1\" deversoirId=\"3\" valid=\"True\" lineStyle=\"\"/>",
                               "<domainBoundary name=\"nest\" valid=\"True\" lineStyle=\"\" source=\"big\">"})
    EXPECT_NE(saved.find(expected), std::string::npos) << expected << "\n" << saved;
}

}  // namespace

}  // namespace gridded_project_test
