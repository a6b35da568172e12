// A project with one item of each plane condition type: the folders create
// the types, and a save reloads equal.
#include <gtest/gtest.h>

#include <algorithm>

#include "calc/conditions/cell_conditions.h"
#include "calc/conditions/conduits.h"
#include "calc/conditions/embankments.h"
#include "calc/conditions/fills.h"
#include "calc/conditions/precip_areas.h"
#include "calc/conditions/project.h"
#include "calc/conditions/tests/xml_test_support.h"
#include "calc/run/tests/run_fixture.h"
#include "kernel/xml/xml_document.h"
#include "kernel/foundation/tests/oracle_tool.h"

namespace plane_project_test {

using namespace vel_test;

namespace {

// Loads a project file, checks that each of ten folders holds one item of its own condition type,
// and compares saves in two ways. The saved text is matched with the original in canonical form,
// where indentation, comments and attribute order do not count; then a second project loads it and
// must save the same text exactly. The list here sets which folders the canonical comparison
// covers and in what order, so a folder left out of it is not compared there.
const char* const kFolders[] = {"columns", "swamps",  "waterDepths", "precips",   "embanks",
                                "tunnels", "culverts", "pumps",      "sewerages", "fills"};

std::string Saved(CVelProject& project) {
  Kelo::dom::document doc = Kelo::xml::createDocument(u"UTF-8");
  project.SaveRoot(doc);
  return doc.to_indented_utf8();
}

// The canonical form of the plane condition folders of a project text.
std::string CanonicalFolders(const std::string& xml, const calc_test::ScratchFolder& scratch, const std::string& name) {
  // The caller's name keeps the original and the saved text apart in the one scratch folder.
  const std::string path = scratch.write(name, xml);
  std::string names;
  for (const char* f : kFolders) names += std::string(names.empty() ? "" : ",") + f;
  // The script stands in single quotes for the shell, so its own strings use double quotes. The
  // path and the names follow unquoted and must hold no spaces.
  auto r = kelo_test::run_tool(
      "/usr/bin/python3 -c 'import sys\nfrom lxml import etree\n"
      "t=etree.parse(sys.argv[1], etree.XMLParser(remove_blank_text=True))\n"
      "for n in sys.argv[2].split(\",\"):\n"
      "  for e in t.getroot().iterfind(\"conditions/\"+n):\n"
      "    sys.stdout.buffer.write(etree.tostring(e, method=\"c14n\", with_comments=False)+b\"\\n\")' " +
          path + " " + names,
      false);
  // A fatal ASSERT needs a function returning void, so a failed run is recorded here and its
  // output still returned.
  EXPECT_EQ(r.status, 0) << r.output;
  return r.output;
}

class PlaneProjectTest : public calc_test::ShellTest {};

TEST_F(PlaneProjectTest, OneOfEachTypeLoadsSavesAndReloadsEqual) {
  if (kelo_test::run_tool("/usr/bin/python3 -c 'import lxml'").status != 0) GTEST_SKIP() << "python3-lxml is missing";
  const std::string original = calc_test::ReadFile(std::string(KELO_TEST_DATA_DIR) + "/plane_conditions_project.xml");
  CVelProject project(nullptr);
  ASSERT_TRUE(project.Load(Parse(original)));
  const CVelConditionFolder& folder = project.Folder();
  // A missing or empty folder gives null, so the type checks below fail cleanly instead of reading
  // a child that is not there.
  auto only = [&](const char16_t* name) {
    CVelConditionMgr* mgr = folder.FindManager(name);
    EXPECT_NE(mgr, nullptr);
    EXPECT_EQ(mgr ? mgr->Children().size() : 0u, 1u) << calc_test::N(name);
    return mgr && !mgr->Children().empty() ? mgr->Children().front() : nullptr;
  };
  EXPECT_NE(dynamic_cast<CVelColumn*>(only(u"columns")), nullptr);
  EXPECT_NE(dynamic_cast<CVelSwamp*>(only(u"swamps")), nullptr);
  EXPECT_NE(dynamic_cast<CVelWaterDepth*>(only(u"waterDepths")), nullptr);
  EXPECT_NE(dynamic_cast<CVelPrecip*>(only(u"precips")), nullptr);
  auto* embank = dynamic_cast<CVelEmbank*>(only(u"embanks"));
  ASSERT_NE(embank, nullptr);
  EXPECT_EQ(embank->Breaks().size(), 2u);
  EXPECT_NE(dynamic_cast<CVelTunnel*>(only(u"tunnels")), nullptr);
  EXPECT_NE(dynamic_cast<CVelCulvert*>(only(u"culverts")), nullptr);
  EXPECT_NE(dynamic_cast<CVelPump*>(only(u"pumps")), nullptr);
  EXPECT_NE(dynamic_cast<CVelSewerage*>(only(u"sewerages")), nullptr);
  EXPECT_NE(dynamic_cast<CVelFill*>(only(u"fills")), nullptr);
  EXPECT_TRUE(folder.FindFirstManager<CVelPrecipMgr>()->UsesWatershedDelineation());

  const std::string saved = Saved(project);
  const std::string want = CanonicalFolders(original, scratch, "original.xml");
  // One line for each folder in the list. Without this count, a folder absent from both texts
  // would still compare equal.
  EXPECT_EQ(std::count(want.begin(), want.end(), '\n'), 10);
  EXPECT_EQ(CanonicalFolders(saved, scratch, "saved.xml"), want);
  CVelProject again(nullptr);
  ASSERT_TRUE(again.Load(Parse(saved)));
  EXPECT_EQ(Saved(again), saved);
}

}  // namespace

}  // namespace plane_project_test
