// A project of every river kind: a falling river with cross sections and a
// branch, a diffusional river carrying all six sub-item lists and every record
// list, and a ditch. It loads, links, saves and reloads equal (the river
// folders in lxml's canonical form, the whole text on the second save), and
// builds through the adapter seam.
#include <gtest/gtest.h>

#include "calc/conditions/tests/river_fixtures.h"
#include "calc/run/tests/run_fixture.h"
#include "kernel/foundation/tests/oracle_tool.h"

namespace river_round_trip_test {

using namespace river_test;

namespace {

const std::string kData = KELO_TEST_DATA_DIR;

// The canonical form of the three river folders of an XML text, with
// white-space-only text dropped (the other folders belong to other types).
std::string Canonical(const std::string& xml, const calc_test::ScratchFolder& scratch, const std::string& name) {
  const std::string path = scratch.write(name, xml);
  auto r = kelo_test::run_tool(
      "/usr/bin/python3 -c 'import sys\nfrom lxml import etree\n"
      "t=etree.parse(sys.argv[1], etree.XMLParser(remove_blank_text=True))\n"
      "for f in (\"rivers\", \"diffusionalRivers\", \"ditches\"):\n"
      "  for e in t.getroot().findall(\"conditions/\" + f):\n"
      "    sys.stdout.buffer.write(etree.tostring(e, method=\"c14n\", with_comments=False))' " + path, false);
  EXPECT_EQ(r.status, 0) << r.output;
  return r.output;
}

class RiverRoundTrip : public calc_test::ShellTest {};

TEST_F(RiverRoundTrip, EveryRiverKindLoadsLinksSavesReloadsAndBuilds) {
  const std::string original = calc_test::ReadFile(kData + "/rivers_project.xml");
  CVelProject project(nullptr);
  Kelo::dom::document doc = vel_test::Parse(original);
  ASSERT_TRUE(project.Load(doc));

  auto* main = Find<CVelFallingRiver>(project, "Main");
  auto* branch = Find<CVelFallingRiver>(project, "Branch");
  auto* canal = Find<CVelDiffusionalRiver>(project, "Canal");
  auto* ditch = Find<CVelDitch>(project, "D1");
  ASSERT_TRUE(main && branch && canal && ditch);
  EXPECT_EQ(main->m_transverseLines.size(), 2u);
  EXPECT_EQ(branch->Downstream(), main);
  EXPECT_EQ(branch->Mainstream(), main);
  EXPECT_EQ(ditch->Downstream(), nullptr);
  for (const CVelSubItemList* list : canal->SubItemLists())
    EXPECT_FALSE(list->empty()) << Kelo::to_utf8(list->ElementName());
  EXPECT_EQ(canal->m_wallData.size(), 2u);
  EXPECT_EQ(canal->m_conditionalInflowData.size(), 2u);
  EXPECT_TRUE(main->GetRange().is_valid());
  EXPECT_TRUE(project.GetRange().is_valid());

  if (kelo_test::run_tool("/usr/bin/python3 -c 'import lxml'").status == 0) {
    const std::string saved = Saved(project);
    EXPECT_EQ(Canonical(saved, scratch, "saved.xml"), Canonical(original, scratch, "original.xml"));
    CVelProject again(nullptr);
    Kelo::dom::document reread = vel_test::Parse(saved);
    ASSERT_TRUE(again.Load(reread));
    EXPECT_EQ(Saved(again), saved);
  }

  CVelSimulation sim;
  AdapterLog log;
  FakeFactory factory(log);
  sim.rivers.factory = &factory;
  ASSERT_TRUE(project.Build(sim));
  EXPECT_EQ(log.calls, (std::vector<std::string>{"create falling Main", "create Canal", "assimilate Canal", "create D1"}));
  EXPECT_EQ(sim.rivers.adapters.size(), 3u);
  // The valid gauge is registered; its river lies far from the origin of the
  // default context, so its place is found through a projection of its own.
  EXPECT_EQ(static_cast<CVelWaterGauge*>(canal->WaterGauges()[0])->PointIndex(), 0);
  EXPECT_FALSE(canal->HasDownstream());
}

}  // namespace

}  // namespace river_round_trip_test
