// Embankments and their breaks: closed faces, break cells, the break's
// inflow and the load and save of breaks as child elements.
#include "calc/conditions/embankments.h"

#include "calc/conditions/tests/plane_sim_fixture.h"

namespace embankments_test {

using namespace vel_test;

namespace {

// Along x = 20 from y = 2 to y = 38: U faces (2, 0) to (2, 3); left cells
// (1, 0..3), right cells (2, 0..3), at t = 0, 0.25, 0.5, 0.75.
const std::string kLine = "<pts>" + Coords({{20, 2}, {20, 38}}) + "</pts>";

// The series is a count followed by time and value pairs: 2 points, 2 at time 0 and -5 at time
// 100. The tests rely on both the positive start and the negative end. attrs must not repeat
// flowRate, since XML forbids an attribute twice on one element.
std::string Break(const std::string& attrs) {
  return "<embankBreak flowRate=\"2 0 2 100 -5\" " + attrs + "/>";
}

class EmbankmentTest : public PlaneConditionTest {
 protected:
  // Steps k places from the first break, in the order the breaks stand in the XML. Nothing checks
  // k, so it must be below Breaks().size().
  CVelEmbankBreak& BreakAt(CVelEmbank& e, size_t k) {
    auto it = e.Breaks().begin();
    std::advance(it, ptrdiff_t(k));
    return static_cast<CVelEmbankBreak&>(**it);
  }
};

TEST_F(EmbankmentTest, ClosesItsFacesAndBuildsItsBreaks) {
  CVelEmbank embank(nullptr);
  // The end of a stretch is exclusive: of the faces at t = 0, 0.25, 0.5 and 0.75, the range 0.25
  // to 0.75 takes rows 1 and 2 and leaves row 3. Without isLeft a break feeds the left cells.
  Load(embank, "<embank name=\"e\">" + kLine + Break("pos0=\"0 0.25\" pos1=\"0 0.75\"") +
                   Break("isLeft=\"False\" pos0=\"0 0.25\" pos1=\"0 0.75\"") + Break("") + "</embank>");
  ASSERT_EQ(embank.Breaks().size(), 3u);
  ASSERT_TRUE(embank.Build(sim));
  EXPECT_EQ(Take(), (Calls{"ActivateCellU 2 0 0", "ActivateCellU 2 1 0", "ActivateCellU 2 2 0", "ActivateCellU 2 3 0"}));
  EXPECT_EQ(sim.recorder.StepBuffer().lines.front().color, sim.FaceColor());
  // The stretch [0.25, 0.75] of the segment on either side.
  EXPECT_EQ(BreakAt(embank, 0).Cells(), (VelCellList{{1, 1}, {1, 2}}));
  EXPECT_EQ(BreakAt(embank, 1).Cells(), (VelCellList{{2, 1}, {2, 2}}));
  // Positions left at their defaults lie past the line.
  EXPECT_TRUE(BreakAt(embank, 2).Cells().empty());
}

TEST_F(EmbankmentTest, BreakFeedsItsSeriesAndNeverANegativeOne) {
  CVelEmbank embank(nullptr);
  Load(embank, "<embank>" + kLine + Break("pos0=\"0 0.25\" pos1=\"0 0.75\"") + "</embank>");
  ASSERT_TRUE(embank.Build(sim));
  // Drops the calls that closed the faces, so that the next Take holds only the break's own.
  Take();
  CVelEmbankBreak& b = BreakAt(embank, 0);
  b.Appear(sim);
  b.ResetInputs(sim);
  b.ApplyInputs(sim, 0);
  // The flow is shared among the break's cells: 2 at time 0 over two cells gives 1 each. The cells
  // are zeroed before anything is added.
  EXPECT_EQ(Take(), (Calls{"SetQaVar 1 1 0", "SetQaVar 1 2 0", "AddQaVar 1 1 1", "AddQaVar 1 2 1"}));
  // There is no ResetInputs before this step, so only the adds are recorded.
  b.ApplyInputs(sim, 100);  // -5 becomes 0
  EXPECT_EQ(Take(), (Calls{"AddQaVar 1 1 0", "AddQaVar 1 2 0"}));
  b.Disappear(sim);
  b.ResetInputs(sim);
  b.ApplyInputs(sim, 200);
  EXPECT_TRUE(Log().empty());
}

TEST_F(EmbankmentTest, SwappedPositionsAreSavedInLineOrder) {
  CVelEmbank embank(nullptr);
  // Positions compare by segment index first, then by fraction, so 3 comes after 1 and the two
  // change places.
  Load(embank, "<embank>" + kLine + Break("pos0=\"3 0.5\" pos1=\"1 0.25\"") + "</embank>");
  ASSERT_TRUE(embank.Build(sim));
  CVelEmbankBreak& b = BreakAt(embank, 0);
  EXPECT_EQ(b.m_pos0.value, (CVelCountDouble{1, 0.25}));
  EXPECT_EQ(b.m_pos1.value, (CVelCountDouble{3, 0.5}));
  // Both positions past the one segment: no cells.
  EXPECT_TRUE(b.Cells().empty());
  const std::string saved = Saved(embank);
  EXPECT_NE(saved.find("pos0=\"1 0.25\" pos1=\"3 0.5\""), std::string::npos) << saved;
}

TEST_F(EmbankmentTest, BreaksOfAnInvalidEmbankmentRunButAddNothing) {
  CVelEmbankMgr mgr(nullptr);
  Load(mgr, "<embanks><embank valid=\"False\">" + kLine + Break("pos0=\"0 0\" pos1=\"0 1\"") +
                Break("valid=\"False\"") + "</embank><embank>" + kLine + "</embank></embanks>");
  ASSERT_EQ(mgr.Children().size(), 2u);
  CVelConditionPtrList runList;
  // Validity is judged for each condition by itself: a valid break is collected although its
  // embankment is not, while the break marked invalid drops out.
  mgr.CollectConditions(runList);
  ASSERT_EQ(runList.size(), 2u);  // the valid break, then the valid embankment
  EXPECT_EQ(std::u16string(runList[0]->ElementName()), u"embankBreak");
  EXPECT_EQ(std::u16string(runList[1]->ElementName()), u"embank");
  ASSERT_TRUE(mgr.Build(sim));
  // Both embankments have the same line, so closing the faces of the invalid one too would give 8
  // calls.
  EXPECT_EQ(Take().size(), 4u);  // the valid embankment's faces only
  runList[0]->Appear(sim);
  runList[0]->ResetInputs(sim);
  runList[0]->ApplyInputs(sim, 0);
  EXPECT_TRUE(Log().empty());
}

TEST_F(EmbankmentTest, LoadSaveKeepsEveryBreak) {
  CVelEmbank embank(nullptr);
  Load(embank, "<embank name=\"e\" lineStyle=\"s\">" + kLine + Break("name=\"a\" length=\"12.5\" pos0=\"0 0.5\"") +
                   Break("name=\"b\" valid=\"False\" appearTime=\"60000\"") + "</embank>");
  const std::string saved = Saved(embank);
  CVelEmbank again(nullptr);
  Kelo::dom::document doc = Parse(saved);
  CVelXmlContext ctx(doc, doc.root_element().first_child(), false);
  again.Load(ctx);
  // Equal texts alone would not reveal an attribute that both saves leave out, hence the direct
  // checks of length and appearTime below.
  EXPECT_EQ(Saved(again), saved);
  // The invalid break counts as well: being invalid keeps it out of a run, not out of the saved
  // project.
  ASSERT_EQ(again.Breaks().size(), 2u);
  EXPECT_EQ(BreakAt(again, 0).m_length.value, 12.5);
  EXPECT_EQ(BreakAt(again, 1).m_appearTime.value, 60000);
}

}  // namespace

}  // namespace embankments_test
