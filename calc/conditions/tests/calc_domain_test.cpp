// Calculation domains, mesh resolutions and meshes: the project-file form,
// which meshes load for the plane and the channel-network terrain, the grid
// placement and the failures of mesh data files.
#include <gtest/gtest.h>

#include "calc/conditions/calc_domain.h"
#include "calc/conditions/tests/gridded_fixture.h"
#include "calc/conditions/tests/xml_test_support.h"
#include "calc/run/model/simulation.h"

namespace calc_domain_test {

using namespace gridded_test;
using namespace vel_test;

namespace {

// Load replaces the manager and the document, so references from Resolution() or Mesh() must be
// fetched anew after it. The simulation is not renewed: settings made for one load still hold for
// the next within a test.
class CalcDomainTest : public GriddedTest {
 protected:
  // A domain with one resolution holding the given meshes.
  CVelCalcDomainMgr& Load(const std::string& resolution, const std::string& meshes) {
    manager = std::make_unique<CVelCalcDomainMgr>(project.get());
    doc = Parse("<calcDomains lineStyle=\"a\" gridLineStyle=\"b\"><calcDomain name=\"d\" valid=\"True\">"
                "<pts><coord>0.6 2.3</coord><coord>0.61 2.31</coord><coord>0.6 2.31</coord></pts>"
                "<meshResolution name=\"res\" " + resolution + ">" + meshes + "</meshResolution></calcDomain></calcDomains>");
    CVelXmlContext ctx = Reading(doc);
    manager->Load(ctx);
    // Refresh follows each load, before a test looks at validity or calls Prepare.
    manager->Refresh();
    return *manager;
  }
  // Takes the first resolution of the first domain, which is the only one Load writes.
  CVelMeshResolution& Resolution() {
    auto* domain = static_cast<CVelCalcDomain*>(manager->Children().front());
    return *static_cast<CVelMeshResolution*>(domain->Children().front());
  }
  // k counts in file order and is not checked, so it must be below the number of meshes given to
  // Load.
  CVelMesh& Mesh(size_t k) {
    auto it = Resolution().Children().begin();
    std::advance(it, ptrdiff_t(k));
    return *static_cast<CVelMesh*>(*it);
  }
  // Value k, counted along the rows, is 1000 k + 500, so a value read back tells which cell it
  // came from. extra is pasted into the JSON object as it is and must end with a comma.
  void WriteMesh(const std::string& name, int rows, int cols, const std::string& extra = "") {
    std::string values;
    for (int k = 0; k < rows * cols; ++k) values += (k ? "," : "") + std::to_string(1000 * k + 500);
    WriteFiles(R"([{"kind":"mesh","path":")" + DataPath(name) + R"(",)" + extra + R"("rows":)" + std::to_string(rows) +
               R"(,"cols":)" + std::to_string(cols) + R"(,"values":[)" + values + "]}]");
  }

  std::unique_ptr<CVelCalcDomainMgr> manager;
  Kelo::dom::document doc;
  CVelSimulation sim;
};

// Both meshes set both flags in the XML, so the checks show which flag each type takes up on
// loading, and the saved text shows that the other one is not written at all.
TEST_F(CalcDomainTest, ProjectFileFormRoundTrips) {
  Load("active=\"True\" coordMode=\"1\" utmZone=\"53\" centerLatitude=\"35.5\" meshOrigin=\"125 -75\" "
       "meshSize=\"0.1\" dims=\"2 3\"",
       "<mesh name=\"t\" type=\"terrain\" inlandWatersAsSea=\"True\" isGLCC=\"True\" valid=\"True\" data=\"t.bin\"/>"
       "<mesh name=\"l\" type=\"landuse\" inlandWatersAsSea=\"True\" isGLCC=\"True\" valid=\"False\" data=\"l.bin\"/>");
  EXPECT_TRUE(Mesh(0).m_inlandWatersAsSea.value);
  EXPECT_FALSE(Mesh(0).m_isGLCC.value);  // only landuse stores it
  EXPECT_FALSE(Mesh(1).m_inlandWatersAsSea.value);
  EXPECT_TRUE(Mesh(1).m_isGLCC.value);
  EXPECT_EQ(Resolution().m_meshOrigin.value, (CVelDoublePair{125, -75}));
  EXPECT_EQ(Resolution().m_dims.value, (CVelUIntPair{2, 3}));
  // The size is held as a float, so it is compared with 0.1f; the double 0.1 would differ.
  EXPECT_EQ(Resolution().m_meshSize.value, 0.1f);
  EXPECT_EQ(Mesh(0).GetRange().min.lat, 0.6);  // the domain's range

  // Nothing enters the run list.
  CVelConditionPtrList runList;
  manager->CollectConditions(runList);
  EXPECT_TRUE(runList.empty());

  Kelo::dom::document out = Empty(u"conditions");
  CVelXmlContext w = Writing(out);
  manager->Save(w);
  const std::string text = Text(out);
  // Each element is looked for as one piece of text, so the order of its attributes is checked
  // too, as are the defaults written for attributes the input left out.
  for (const char* expected :
       {"<calcDomains lineStyle=\"a\" gridLineStyle=\"b\">",
        "<calcDomain name=\"d\" valid=\"True\" inlandWatersAsSea=\"False\" lineStyle=\"\" gridLineStyle=\"\">",
        "<meshResolution name=\"res\" active=\"True\" coordMode=\"1\" utmZone=\"53\" centerLatitude=\"35.5\" "
        "meshOrigin=\"125 -75\" meshSize=\"0.1\" dims=\"2 3\">",
        "<mesh name=\"t\" type=\"terrain\" inlandWatersAsSea=\"True\" valid=\"True\" data=\"t.bin\"/>",
        "<mesh name=\"l\" type=\"landuse\" isGLCC=\"True\" valid=\"False\" data=\"l.bin\"/>"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST_F(CalcDomainTest, PlaneGridPlacedByTheOriginWithHalvesToEven) {
  WriteMesh("t.bin", 2, 3);
  Load("meshOrigin=\"125 -75\" meshSize=\"50\" dims=\"2 3\"",
       "<mesh name=\"t\" type=\"roughness\" valid=\"True\" data=\"t.bin\"/>");
  // The settings' cell size has to equal the mesh's 50, or the mesh would not be loaded.
  sim.meshSizeX = sim.meshSizeY = 50;
  sim.dx = sim.dy = 50;
  ASSERT_TRUE(manager->Prepare(sim)) << Log();
  ASSERT_EQ(sim.planeLayers[2].size(), 1u);
  const CVelGridLayer& g = *sim.planeLayers[2][0];
  // The origin divided by the cell size gives the first cell: 125 / 50 = 2.5 and -75 / 50 = -1.5.
  EXPECT_EQ(g.col0, 2);   // 2.5 rounds to 2
  EXPECT_EQ(g.row0, -2);  // -1.5 rounds to -2
  // The ends are exclusive: 2 + 3 columns gives 5, and -2 + 2 rows gives 0.
  EXPECT_EQ(g.col1, 5);
  EXPECT_EQ(g.row1, 0);
  double v = 0;
  // Column 4 - 2 = 2 and row -1 + 2 = 1 give value 1 * 3 + 2 = 5 in the file, stored as 5500 and
  // read as 5.5.
  ASSERT_TRUE(g.Value(4, -1, v));  // row 1, column 2: the sixth value
  EXPECT_DOUBLE_EQ(v, 5.5);
  EXPECT_FALSE(g.Value(5, -1, v));
  EXPECT_NE(Log().find("Using the mesh for the plane"), std::string::npos) << Log();

  // The origin 2.5 above went down and 3.5 here goes up; only both together tell rounding to even
  // from rounding halves one way.
  WriteMesh("o.bin", 1, 1);
  Load("meshOrigin=\"175 0\" meshSize=\"50\" dims=\"1 1\"", "<mesh name=\"o\" type=\"porosity\" valid=\"True\" data=\"o.bin\"/>");
  ASSERT_TRUE(manager->Prepare(sim));
  EXPECT_EQ(sim.planeLayers[3][0]->col0, 4);  // 3.5 rounds to 4
}

// One 2 x 2 data file serves all the cases; what changes is the mesh's size and type and the
// simulation's settings, and the layer lists show where the mesh went.
TEST_F(CalcDomainTest, WhichMeshesLoad) {
  WriteMesh("t.bin", 2, 2);
  // Another cell size: nothing loads and Prepare succeeds.
  Load("meshSize=\"100\" dims=\"2 2\"", "<mesh name=\"t\" type=\"terrain\" valid=\"True\" data=\"t.bin\"/>");
  ASSERT_TRUE(manager->Prepare(sim));
  EXPECT_TRUE(sim.planeLayers[1].empty());

  // A size such as 0.1 matches the settings' at float precision.
  sim.meshSizeX = 0.1;
  Load("meshSize=\"0.1\" dims=\"2 2\"", "<mesh name=\"t\" type=\"terrain\" valid=\"True\" data=\"t.bin\"/>");
  ASSERT_TRUE(manager->Prepare(sim)) << Log();
  EXPECT_EQ(sim.planeLayers[1].size(), 1u);

  // Land use at the terrain's resolution without watershed delineation: not for the terrain.
  sim.meshSizeX = sim.meshSizeY = 50;
  sim.terrainResolX = sim.terrainResolY = 25;
  Load("meshSize=\"25\" dims=\"2 2\"", "<mesh name=\"l\" type=\"landuse\" valid=\"True\" data=\"t.bin\"/>");
  ASSERT_TRUE(manager->Prepare(sim));
  EXPECT_TRUE(sim.terrainLayers[6].empty());
  // The same manager is prepared again with only this switch changed, so the switch alone lets the
  // land use in.
  sim.usesWatershedDelineation = true;
  ASSERT_TRUE(manager->Prepare(sim));
  EXPECT_EQ(sim.terrainLayers[6].size(), 1u);
  // The mesh's 25 matches the terrain's resolution but not the plane's 50.
  EXPECT_TRUE(sim.planeLayers[6].empty());

  // Equal plane and terrain cells: one grid serves both lists.
  sim.terrainResolX = sim.terrainResolY = 50;
  sim.terrainDx = sim.dx, sim.terrainDy = sim.dy;
  Load("meshSize=\"50\" dims=\"2 2\"", "<mesh name=\"t\" type=\"terrain\" valid=\"True\" data=\"t.bin\"/>");
  ASSERT_TRUE(manager->Prepare(sim));
  ASSERT_EQ(sim.terrainLayers[1].size(), 1u);
  // Compares addresses, not contents: both lists must hold the same grid object. back() takes the
  // newest plane layer, as earlier loads used the same simulation.
  EXPECT_EQ(sim.terrainLayers[1][0].get(), sim.planeLayers[1].back().get());

  // A domain that is not valid keeps its meshes out through the resolution.
  sim.planeLayers[1].clear();
  Load("meshSize=\"50\" dims=\"2 2\"", "<mesh name=\"t\" type=\"terrain\" valid=\"True\" data=\"t.bin\"/>");
  static_cast<CVelCalcDomain*>(manager->Children().front())->m_valid = false;
  // The flag is changed after Load has refreshed, so Refresh runs again before the resolution is
  // asked.
  manager->Refresh();
  EXPECT_FALSE(Resolution().IsValid());
}

// Each case damages a 2 x 2 mesh file or misnames the type, then checks the exit code and the log
// text. The code depends on the kind of mesh: 44 for terrain, 48 for permeabilityY, 50 for landuse
// and 45 for roughness. Type names are case-sensitive: "Terrain" makes Prepare fail but leaves the
// exit code at 0.
TEST_F(CalcDomainTest, FailuresSetTheKindsExitCode) {
  struct Case {
    const char* type;
    const char* extra;
    int32_t exitCode;
    const char* logged;
  } cases[] = {
      {"terrain", R"("headerRows":3,)", 44, "at byte 4"},
      {"permeabilityY", R"("cut":20,)", 48, "the values need 16 bytes, the file holds 8"},
      {"landuse", R"("magic":5,)", 50, "at byte 0"},
      {"Terrain", "", 0, "The mesh type is not valid: Terrain"},
  };
  sim.meshSizeX = sim.meshSizeY = 50;
  for (const Case& c : cases) {
    // Clears what the previous case left; otherwise the last case, which expects 0, would see the
    // 50 of the landuse case.
    TheCalcApp().ResetForTest();
    WriteMesh("bad.bin", 2, 2, c.extra);
    Load("meshSize=\"50\" dims=\"2 2\"",
         std::string("<mesh name=\"m\" type=\"") + c.type + "\" valid=\"True\" data=\"bad.bin\"/>");
    EXPECT_FALSE(manager->Prepare(sim)) << c.type;
    EXPECT_EQ(GetExitCode(), c.exitCode) << c.type;
    EXPECT_NE(Log().find(c.logged), std::string::npos) << c.type << "\n" << Log();
  }
  TheCalcApp().ResetForTest();
  Load("meshSize=\"50\" dims=\"2 2\"", "<mesh name=\"m\" type=\"roughness\" valid=\"True\" data=\"\"/>");
  EXPECT_FALSE(manager->Prepare(sim));
  EXPECT_EQ(GetExitCode(), 45);
}

}  // namespace

}  // namespace calc_domain_test
