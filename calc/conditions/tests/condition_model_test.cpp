// The condition object model: loading children, the manager passes, sub-item
// containers and the order of the time-loop operations.
#include "calc/conditions/condition.h"

#include <gtest/gtest.h>

#include "calc/conditions/condition_timeline.h"
#include "calc/conditions/tests/test_conditions.h"
#include "calc/conditions/tests/xml_test_support.h"
#include "calc/run/model/simulation.h"

namespace condition_model_test {

using namespace vel_test;

namespace {

std::vector<std::string> Names(const CVelObjectList<CVelCondition>& list) {
  std::vector<std::string> out;
  for (const CVelCondition* c : list) out.push_back(Kelo::to_utf8(c->m_name.value));
  return out;
}

// The document and the context end with this function, so the tests that use it work only on what
// Load has put into the manager. The manager comes back by pointer and keeps its address, and the
// log must outlive it.
std::unique_ptr<TestMgr> LoadedMgr(const std::string& xml, CallLog* log = nullptr) {
  auto mgr = std::make_unique<TestMgr>(u"items", u"item", nullptr, log);
  Kelo::dom::document doc = Parse(xml);
  CVelXmlContext ctx = Reading(doc);
  mgr->Load(ctx);
  return mgr;
}

TEST(ConditionModel, ConditionDefaults) {
  TestItem item(u"item", nullptr);
  EXPECT_TRUE(item.IsValid());
  EXPECT_EQ(item.m_appearTime.value, 0);
  // An item without the attribute gets this late time and not 0, which would make it disappear at
  // the start. The same number is written out when such an item is saved.
  EXPECT_EQ(item.m_disappearTime.value, 464269071599999);
  EXPECT_TRUE(item.m_name.value.IsEmpty());
  EXPECT_FALSE(item.m_active);
}

TEST(ConditionModel, LoadChildrenCreatesItemsOfItsTagInDocumentOrder) {
  TestMgr mgr(u"items", u"item", nullptr);
  Kelo::dom::document doc = Parse(
      "<items defaultLineStyle=\"1,2,3,4,5,6\" defaultFillStyle=\"f\">"
      "<item name=\"a\"/><other name=\"x\"/><Item name=\"y\"/><item name=\"b\"/></items>");
  CVelXmlContext ctx = Reading(doc);
  mgr.Load(ctx);
  // "other" and "Item" are both passed over: the tag must match exactly, case included.
  EXPECT_EQ(Names(mgr.Children()), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Kelo::to_utf8(mgr.m_defaultLineStyle.value), "1,2,3,4,5,6");
  EXPECT_EQ(Kelo::to_utf8(mgr.m_defaultFillStyle.value), "f");
}

TEST(ConditionModel, CommentsAndTextsBetweenConditionsDoNotEndTheLoading) {
  // Stopping at the first node that is not an element would drop "b" and "c"
  // here, and a later save would lose them.
  TestMgr mgr(u"items", u"item", nullptr);
  Kelo::dom::document doc = Parse(
      "<items><item name=\"a\"/><!-- kept --><item name=\"b\"/>text<?pi x?><item name=\"c\"/></items>");
  CVelXmlContext ctx = Reading(doc);
  mgr.Load(ctx);
  EXPECT_EQ(Names(mgr.Children()), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ConditionModel, ManagerSavesEveryChildValidOrNot) {
  TestMgr mgr(u"items", u"item", nullptr);
  // Item "a" is invalid and has no points; item "b" has points and no valid attribute. Between
  // them they show what is written for missing values.
  Kelo::dom::document src = Parse(
      "<items><item name=\"a\" valid=\"false\"/><item name=\"b\"><pts><coord>1 2</coord><coord>3 4</coord></pts></item></items>");
  CVelXmlContext ctx = Reading(src);
  mgr.Load(ctx);
  Kelo::dom::document out = Empty(u"root");
  CVelXmlContext w = Writing(out);
  Kelo::dom::node element = mgr.Save(w);
  // Save returns the element it made for the manager, already placed under the root of the output
  // document.
  EXPECT_EQ(Kelo::to_utf8(element.name()), "items");
  // Comparing the whole text pins the order of the attributes as well as their values. The "false"
  // that was read is written as "False", a missing valid attribute becomes "True", and an empty
  // line still gives a pts element.
  EXPECT_EQ(Text(out),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n  <items defaultLineStyle=\"\" defaultFillStyle=\"\">\n"
            "    <item name=\"a\" valid=\"False\" appearTime=\"0\" disappearTime=\"464269071599999\" lineStyle=\"\" fillStyle=\"\">\n"
            "      <pts/>\n    </item>\n"
            "    <item name=\"b\" valid=\"True\" appearTime=\"0\" disappearTime=\"464269071599999\" lineStyle=\"\" fillStyle=\"\">\n"
            "      <pts>\n        <coord>1 2</coord>\n        <coord>3 4</coord>\n      </pts>\n    </item>\n"
            "  </items>\n</root>\n");
}

TEST(ConditionModel, RangeCoversInvalidChildrenAndSkipsEmptyLines) {
  // The first item spans 0.1 to 0.3 by 0.2 to 0.5 and is invalid; the third spans -0.1 to 0.2 by
  // 0.4 to 0.6. Their union runs from (-0.1, 0.2) to (0.3, 0.6). Had the empty second item's zero
  // range been joined in, the lower longitude would be 0 instead of 0.2.
  auto owned = LoadedMgr(
      "<items><item valid=\"false\"><pts><coord>0.1 0.2</coord><coord>0.3 0.5</coord></pts></item>"
      "<item/><item><pts><coord>-0.1 0.4</coord><coord>0.2 0.6</coord></pts></item></items>");
  TestMgr& mgr = *owned;
  Kelo::latlon_range r = mgr.GetRange();
  EXPECT_EQ(r, Kelo::latlon_range(-0.1, 0.2, 0.3, 0.6));
  EXPECT_EQ(mgr.Item(1).GetRange(), Kelo::latlon_range(0, 0, 0, 0));

  // A manager without children gives a range that is not valid, unlike an item without points,
  // whose range is all zeros.
  TestMgr none(u"items", u"item", nullptr);
  EXPECT_FALSE(none.GetRange().is_valid());
}

// Verify and Refresh visit every child, while Prepare and Build leave out the invalid "a". The
// shared log fixes both the choice of children and their order.
TEST(ConditionModel, PassesOverInvalidAndFailingChildren) {
  CallLog log;
  auto owned = LoadedMgr("<items><item name=\"a\" valid=\"false\"/><item name=\"b\"/><item name=\"c\"/></items>", &log);
  TestMgr& mgr = *owned;
  CVelSimulation sim;
  EXPECT_TRUE(mgr.HasValidCondition());
  EXPECT_TRUE(mgr.Verify());
  EXPECT_TRUE(mgr.Prepare(sim));
  EXPECT_TRUE(mgr.Build(sim));
  mgr.Refresh();
  EXPECT_EQ(log, (CallLog{"Verify a", "Verify b", "Verify c", "Prepare b", "Prepare c", "Build b", "Build c",
                          "Refresh a", "Refresh b", "Refresh c"}));

  log.clear();
  // Each pass ends at the first child that returns false. Build fails at "b" and never gets to
  // "c"; Verify, which also visits invalid children, fails at "a" and never gets to "b".
  mgr.Item(1).buildResult = false;
  mgr.Item(0).verifyResult = false;
  EXPECT_FALSE(mgr.Build(sim));
  EXPECT_FALSE(mgr.Verify());
  EXPECT_EQ(log, (CallLog{"Build b", "Verify a"}));

  // Only validity decides what is collected: "b" is in the list although its Build has just
  // failed. The entries point at the manager's own items, so they hold only as long as the manager
  // does.
  CVelConditionPtrList run;
  mgr.CollectConditions(run);
  ASSERT_EQ(run.size(), 2u);
  EXPECT_EQ(run[0], &mgr.Item(1));
  EXPECT_EQ(run[1], &mgr.Item(2));
}

// With nothing valid, Build and Prepare succeed without calling any child, and the collected list
// is empty. The range still covers the invalid item.
TEST(ConditionModel, AllInvalidChildren) {
  CallLog log;
  auto owned = LoadedMgr(
      "<items><item name=\"a\" valid=\"False\"><pts><coord>1 1</coord><coord>2 2</coord></pts></item></items>", &log);
  TestMgr& mgr = *owned;
  CVelSimulation sim;
  EXPECT_FALSE(mgr.HasValidCondition());
  EXPECT_TRUE(mgr.Build(sim));
  EXPECT_TRUE(mgr.Prepare(sim));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(mgr.GetRange(), Kelo::latlon_range(1, 1, 2, 2));
  CVelConditionPtrList run;
  mgr.CollectConditions(run);
  EXPECT_TRUE(run.empty());
}

TEST(ConditionModel, ContainerLoadsListsByTagAndSavesThemInRegistrationOrder) {
  CallLog log;
  // The container makes its sub-items itself while loading, where a test cannot pass them a log,
  // so they write through this static pointer.
  TestSubItem::s_log = &log;
  TestContainer holder(nullptr);
  // The lists come in the opposite order to their registration, firsts occurs twice, and a foreign
  // tag stands between its sub-items. The second firsts element must add f3 behind f1 and f2.
  Kelo::dom::document doc = Parse(
      "<holder name=\"h\"><seconds><sub name=\"s1\"/></seconds><!-- c --><firsts><sub name=\"f1\"/>"
      "<x name=\"no\"/><sub name=\"f2\" valid=\"false\"/></firsts><firsts><sub name=\"f3\"/></firsts></holder>");
  CVelXmlContext ctx = Reading(doc);
  holder.Load(ctx);
  EXPECT_EQ(Names(holder.firsts), (std::vector<std::string>{"f1", "f2", "f3"}));
  EXPECT_EQ(Names(holder.seconds), (std::vector<std::string>{"s1"}));
  EXPECT_EQ(static_cast<TestSubItem*>(holder.firsts.front())->m_owner, &holder);

  CVelSimulation sim;
  EXPECT_TRUE(holder.Build(sim));
  holder.Appear(sim);
  holder.ApplyInputs(sim, 2.5);
  // Each operation runs through firsts and then seconds, whatever their order in the document, and
  // f2 is missing throughout because it is invalid.
  EXPECT_EQ(log, (CallLog{"Build f1", "Build f3", "Build s1", "Appear f1", "Appear f3", "Appear s1", "Apply f1",
                          "Apply f3", "Apply s1"}));

  Kelo::dom::document out = Empty(u"root");
  CVelXmlContext w = Writing(out);
  holder.Save(w);
  Kelo::dom::node saved = out.root_element().first_child();
  EXPECT_EQ(Attr(saved, u"name"), "h");
  EXPECT_EQ(Kelo::to_utf8(saved.first_child().name()), "firsts");
  EXPECT_EQ(Kelo::to_utf8(saved.first_child().next_sibling().name()), "seconds");
  // All three are saved, including the invalid f2 that Build, Appear and ApplyInputs left out. The
  // two firsts elements have become one.
  EXPECT_EQ(saved.first_child().select_nodes(u"sub").length(), 3);
  // The log is a local variable, so leaving the pointer set would let later tests write to a dead
  // object. The checks above are EXPECTs and do not return early; an ASSERT among them could skip
  // this line.
  TestSubItem::s_log = nullptr;
}

// The vector owns the items and the returned pointer only borrows. Growing the vector moves the
// unique_ptrs and not the items, so earlier pointers stay good. The tests declare the vector
// before the timeline, so the items outlive it.
TestItem* Timed(std::vector<std::unique_ptr<TestItem>>& keep, CallLog& log, const char16_t* name, int64_t appear,
                int64_t disappear = kVelNeverDisappear) {
  keep.push_back(std::make_unique<TestItem>(u"item", nullptr, &log));
  keep.back()->m_name = name;
  keep.back()->m_appearTime = appear;
  keep.back()->m_disappearTime = disappear;
  return keep.back().get();
}

TEST(ConditionTimeline, StepsDisappearThenAppearThenResetThenApply) {
  CallLog log;
  std::vector<std::unique_ptr<TestItem>> keep;
  TestItem* late = Timed(keep, log, u"late", 2000, 5000);
  TestItem* first = Timed(keep, log, u"first", 0);
  TestItem* brief = Timed(keep, log, u"brief", 0, 1000);
  TestItem* past = Timed(keep, log, u"past", 100, 500);  // both times before the first step
  // The items are given out of time order, which shows that the timeline sorts them itself.
  CVelConditionTimeline timeline({late, first, brief, past});
  CVelSimulation sim;

  // Disappearing comes before appearing within a step. "past" and "brief" are already over at 2000
  // ms, but were not yet active when that pass ran, so they appear and stay for this one step.
  // Appearing follows the appear times 0, 0, 100, 2000; Reset and Apply follow the disappear times
  // 500, 1000, 5000 and never.
  timeline.Step(sim, 1000 + 1000, 1000);  // now 2000 ms, start 1000 ms
  EXPECT_EQ(log, (CallLog{"Appear first", "Appear brief", "Appear past", "Appear late", "Reset past", "Reset brief",
                          "Reset late", "Reset first", "Apply past", "Apply brief", "Apply late", "Apply first"}));
  // The time handed to Apply counts from the start and is in seconds: (2000 - 1000) / 1000 = 1.
  EXPECT_EQ(first->lastSeconds, 1.0);
  EXPECT_TRUE(past->m_active);

  log.clear();
  // The next step's disappear pass now finds "past" and "brief" active and takes them out, so
  // neither gets a Reset or Apply any more.
  timeline.Step(sim, 3000, 1000);
  EXPECT_EQ(log, (CallLog{"Disappear past", "Disappear brief", "Reset late", "Reset first", "Apply late", "Apply first"}));
  EXPECT_FALSE(past->m_active);
  EXPECT_FALSE(brief->m_active);

  log.clear();
  // A large jump in time passes 5000, so "late" goes, while the item with the default disappear
  // time stays active.
  timeline.Step(sim, 1000000000, 1000);
  EXPECT_EQ(log, (CallLog{"Disappear late", "Reset first", "Apply first"}));
  EXPECT_EQ(timeline.Active().size(), 1u);
  EXPECT_EQ(timeline.PendingCount(), 0u);
}

TEST(ConditionTimeline, EqualAppearTimesKeepTheCollectionOrder) {
  CallLog log;
  std::vector<std::unique_ptr<TestItem>> keep;
  // "b" and "a" share time 5 and are given in that order, so sorting by name would show up in the
  // log. "c" is given last but has the earliest time.
  CVelConditionTimeline timeline({Timed(keep, log, u"b", 5), Timed(keep, log, u"a", 5), Timed(keep, log, u"c", 1)});
  CVelSimulation sim;
  timeline.Step(sim, 4, 0);
  EXPECT_EQ(log, (CallLog{"Appear c", "Reset c", "Apply c"}));
  log.clear();
  // An item appears in the step whose time equals its appear time; at 4 neither had. As all three
  // share one disappear time, Reset and Apply keep the order in which they became active.
  timeline.Step(sim, 5, 0);
  EXPECT_EQ(log, (CallLog{"Appear b", "Appear a", "Reset c", "Reset b", "Reset a", "Apply c", "Apply b", "Apply a"}));
}

}  // namespace

}  // namespace condition_model_test
