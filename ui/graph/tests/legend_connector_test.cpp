// Legend connectors and the legend property value: notifications in order,
// the setting procedure over a group, the sink's removal from its control,
// the print font sizes, printed row order and the squeezed text output.
#include <gtest/gtest.h>

#include "platform/ui/canvas.h"
#include "platform/ui/win_types.h"
#include "ui/controls/print_layout.h"
#include "ui/graph/legend_print_context.h"
#include "ui/graph/multi_legend_ctrl.h"
#include "ui/graph/tests/graph_test_util.h"
#include "ui/graph/tests/legend_test_util.h"

namespace legend_connector_test {

using namespace Kelo;
using namespace legend_test;
using kwin::RECT;

namespace {

using log_t = std::vector<std::string>;

// Runs the setting dialog without a window: the edit, then the end code.
struct scoped_runner {
  // Installs the runner and keeps the one it replaces. The runners used here capture test locals
  // by reference, so a scoped_runner has to be declared after those locals: it is then destroyed
  // first, and no runner is left pointing at dead variables.
  explicit scoped_runner(CKeloLegendSettingDialog::modal_runner r)
      : previous(CKeloLegendSettingDialog::set_modal_runner(std::move(r))) {}
  ~scoped_runner() { CKeloLegendSettingDialog::set_modal_runner(previous); }
  CKeloLegendSettingDialog::modal_runner previous;
};

TEST(LegendConnector, NotifiesActiveChangeClickAndRenameInOrder) {
  log_t log;
  recorder r(log, "a");
  CKeloPropertyLegendValue value(legend_of({color_pattern(u"p0", 3, 0, false), color_pattern(u"p1", 4, 0, false)}));
  CKeloMultiLegendCtrl ctrl;
  legend_connector_ptr c(new CKeloLegendConnectorImpl(&r, u"Elevation", &value));
  ASSERT_TRUE(ctrl.add_legend(c.get(), true, true));
  // Ties the connector to the control it refreshes. The heights show the refresh: pattern p0 has 3
  // items and takes 3 rows, and once p1 is active its 4 items take 4.
  c->set_control(&ctrl);
  EXPECT_EQ(ctrl.items().front().height, 3 * ctrl.row_height());

  c->set_active(0);  // already active: neither refresh nor notify
  EXPECT_TRUE(log.empty());
  c->set_active(1);
  EXPECT_EQ(value->get_active(), 1u);
  EXPECT_EQ(ctrl.items().front().height, 4 * ctrl.row_height());  // refreshed
  c->clicked();
  c->notify_change_active();
  c->set_name(u"Depth");  // refreshes, tells nobody
  // The first entry comes from set_active(1), the last from the direct notify_change_active call.
  // Neither set_active(0) nor the renaming has left one.
  EXPECT_EQ(log, (log_t{"a:active", "a:clicked", "a:active"}));
  EXPECT_EQ(c->name(), CKeloString(u"Depth"));
  // Undoes set_control before the locals are destroyed.
  c->reset_control();
}

TEST(LegendConnector, WithoutReceiverNothingIsNotified) {
  CKeloPropertyLegendValue value(legend_of({color_pattern(u"p0", 3, 0, false), color_pattern(u"p1", 2, 0, false)}));
  legend_connector_ptr c(new CKeloLegendConnectorImpl(nullptr, u"x", &value));
  // The value changes even with no receiver to tell; just the notification is left out.
  c->set_active(1);
  c->clicked();
  c->notify_change_active();
  EXPECT_EQ(value->get_active(), 1u);
  // The flags.
  EXPECT_TRUE(c->has_pattern_button());
  // The argument is negative in sense: true takes the button away.
  c->no_pattern_button(true);
  EXPECT_FALSE(c->has_pattern_button());
  EXPECT_FALSE(c->is_disable_setting());
  c->disable_setting();
  EXPECT_TRUE(c->is_disable_setting());
}

TEST(LegendConnector, SettingOkNotifiesOpenerFirstAndDeepCopiesToTheGroup) {
  log_t log;
  recorder ra(log, "a"), rb(log, "b");
  CKeloPropertyLegendValue va(legend_of({color_pattern(u"p", 3, 0, false)}));
  CKeloPropertyLegendValue vb(legend_of({color_pattern(u"p", 3, 0, false)}));
  CKeloPropertyLegendValue vc(legend_of({color_pattern(u"p", 3, 0, false)}));
  legend_connector_ptr a(new CKeloLegendConnectorImpl(&ra, u"L", &va));
  legend_connector_ptr b(new CKeloLegendConnectorImpl(&rb, u"L", &vb));
  legend_connector_ptr c(new CKeloLegendConnectorImpl(nullptr, u"L", &vc));  // updated, not notified
  CKeloLegendConnectorImpl::group group{a, b, c};
  std::uint32_t seen_kinds = 0;
  size_t seen_fields = 0;
  scoped_runner run([&](CKeloLegendSettingDialog& d) {
    log.push_back("dialog");
    seen_kinds = d.get_pattern_type();
    seen_fields = d.field_names().size();
    // Edits the dialog's working legend. The values of a, b and c get the new name after the
    // runner has returned IDOK.
    d.work()->patterns().front()->set_name(u"edited");
    return kwin::IDOK;
  });
  a->setting(&group);
  // The receiver is asked before the dialog runs. After OK the opener is told first, then b; c has
  // no receiver and so leaves no entry, though its value is updated like the others.
  EXPECT_EQ(log, (log_t{"a:begin", "dialog", "a:legend", "b:legend"}));
  EXPECT_EQ(seen_kinds, 1u);
  EXPECT_EQ(seen_fields, 1u);
  for (CKeloPropertyLegendValue* v : {&va, &vb, &vc}) EXPECT_EQ((*v)->patterns().front()->get_name(), CKeloString(u"edited"));
  // Deep copies: no pattern object is shared.
  EXPECT_NE(va->patterns().front().get(), vb->patterns().front().get());
  EXPECT_NE(vb->patterns().front().get(), vc->patterns().front().get());
}

TEST(LegendConnector, SettingCancelRefusedOrDisabledChangesNothing) {
  log_t log;
  recorder r(log, "a");
  CKeloPropertyLegendValue v(legend_of({color_pattern(u"p", 3, 0, false)}));
  legend_connector_ptr c(new CKeloLegendConnectorImpl(&r, u"L", &v));
  int runs = 0;
  int end_code = kwin::IDCANCEL;
  scoped_runner run([&](CKeloLegendSettingDialog& d) {
    ++runs;
    d.work()->patterns().front()->set_name(u"edited");
    return end_code;
  });
  c->setting(nullptr);  // cancelled
  EXPECT_EQ(runs, 1);
  // A refusal comes at the begin step, so the receiver is still asked but the dialog does not run:
  // `runs` stays at 1.
  r.accept = false;  // the receiver refuses
  end_code = kwin::IDOK;
  c->setting(nullptr);
  EXPECT_EQ(runs, 1);
  r.accept = true;
  c->disable_setting();
  c->setting(nullptr);
  EXPECT_EQ(runs, 1);
  // Three calls leave two entries, because a disabled connector returns before it asks its
  // receiver.
  EXPECT_EQ(log, (log_t{"a:begin", "a:begin"}));
  // The cancelled run did rename the pattern in d.work(), so the unchanged name shows that the
  // dialog edits a copy.
  EXPECT_EQ(v->patterns().front()->get_name(), CKeloString(u"p"));
}

TEST(LegendConnector, SinkTakesItsConnectorOutOfTheControl) {
  CKeloPropertyLegendValue v(legend_of({color_pattern(u"p", 3, 0, false)}));
  CKeloMultiLegendCtrl ctrl;
  legend_connector_ptr held;
  {
    intrusive_ptr<CKeloLegendConnectorSinkImpl> sink(new CKeloLegendConnectorSinkImpl(nullptr, u"L", &v));
    // Holds the connector past the end of the block, so the control being empty afterwards is the
    // work of the sink's destruction and not of the connector's.
    held = sink->connector();
    ASSERT_TRUE(ctrl.add_legend(held.get(), true, true));
    held->set_control(&ctrl);
    sink->set_name(u"M");
    EXPECT_EQ(held->name(), CKeloString(u"M"));
  }
  EXPECT_TRUE(ctrl.empty());
}

TEST(LegendPrintContext, FontSizeSnapsToTheTable) {
  const struct {
    double in, out;
  } cases[] = {{10.54, 10.5}, {13, 10.5}, {16, 16}, {8, 8}, {20, 20}, {7.9, 10.5}, {-1, 10.5}, {1e300, 10.5}};
  // A size that matches no entry becomes 10.5 and not its nearest neighbour: 7.9 gives 10.5
  // although 8 is in the table. 10.54 still matches, as ten times it, 105.4, comes to the key 105.
  // The value 1e300 covers sizes whose tenfold no integer type could hold.
  for (const auto& c : cases) {
    CKeloMultiLegendPrintContext::SetFontSize(c.in);
    EXPECT_DOUBLE_EQ(CKeloMultiLegendPrintContext::FontSize(), c.out) << c.in;
  }
  CKeloString label;
  EXPECT_TRUE(CKeloMultiLegendPrintContext::FontSizeLabels().Label(105, label));
  EXPECT_EQ(label, CKeloString(u"10.5"));
  // The size is static and shared by every print context, so it is set back for the tests that
  // follow; the pixel sizes they expect should not depend on the order of the tests.
  CKeloMultiLegendPrintContext::SetFontSize(10.5);
}

struct print_fixture : ::testing::Test {
  void SetUp() override { graph_test::pin_fonts(); }
  kwin::image_canvas page{600, 400};
  // The layout is built on `page`, so `page` has to be declared before it.
  CKeloPrintLayout layout{page, size2i{600, 400}, 300, rect2i{0, 0, 0, 0}};
};

// Records the rows the pattern print hands out.
struct row_recorder : CKeloPropertyLegendValue {
  using CKeloPropertyLegendValue::CKeloPropertyLegendValue;
  // Mutable because PrintItem, which fills it, is const. The override draws nothing, so Print can
  // be checked for its layout alone.
  mutable std::vector<std::pair<size_t, RECT>> rows;
  void PrintItem(CKeloMultiLegendPrintContext&, const RECT& r, const CLegendPatternImpl&, size_t n) const override {
    rows.emplace_back(n, r);
  }
};

TEST_F(print_fixture, BoundaryPatternPrintsItsRowsLastItemOnTop) {
  CKeloMultiLegendPrintContext pc(layout);
  pc.m_pDC = &page;
  // The millimetre sizes follow from 300 pixels to the inch, rounded: 2 mm is 2 / 25.4 * 300 =
  // 23.6, so 24; 1 mm is 11.8, so 12; half a millimetre is 5.9, so 6.
  EXPECT_EQ(pc.m_2mmX, 24);
  EXPECT_EQ(pc.m_1mmX, 12);
  EXPECT_EQ(pc.m_halfMmY, 6);
  EXPECT_EQ(pc.ToPixel(10), 31);
  EXPECT_EQ(pc.swatch_width(), 125);
  row_recorder v(legend_of({color_pattern(u"p", 4, 1, false)}));
  v.Print(pc, RECT{10, 100, 210, 200}, *v->patterns().front());
  ASSERT_EQ(v.rows.size(), 3u);
  const size_t items[] = {3, 2, 1};
  // Three rows share 100 pixels, which does not divide evenly: the edges fall at 133.3 and 166.7
  // and are cut to 133 and 166. The last row takes the rest, 34 instead of 33, so the rows meet
  // without gaps and end at 200. Item 0 of the four gets no row.
  const int tops[] = {100, 133, 166}, bottoms[] = {133, 166, 200};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(v.rows[k].first, items[k]);
    EXPECT_EQ(v.rows[k].second.top, tops[k]);
    EXPECT_EQ(v.rows[k].second.bottom, bottoms[k]);
    EXPECT_EQ(v.rows[k].second.left, 10);
    EXPECT_EQ(v.rows[k].second.right, 210);
  }
}

TEST_F(print_fixture, TooWideTextIsSqueezedFromTheLeftEdgeWhateverTheAlignment) {
  CKeloMultiLegendPrintContext pc(layout);
  pc.m_pDC = &page;
  page.SetTextColor(kwin::RGB(0, 0, 0));
  page.SetBkColor(kwin::RGB(255, 255, 255));
  const CKeloString text(u"A long legend caption that does not fit");
  // The text must be wider than the 200 pixel box, or nothing would be squeezed and the checks on
  // its edges would mean nothing.
  ASSERT_GT(pc.GetTextExtent(pc.m_serif, text).cx, 200);
  const RECT box{100, 50, 300, 250};
  pc.DrawTextW(pc.m_serif, text, box, 2);
  // Each bound starts at the far end, so the first inked pixel sets all four. If nothing is drawn,
  // left stays 600 and the check against box.left + 20 = 120 fails.
  int left = 600, right = -1, top = 400, bottom = -1;
  // Scans the whole page and not just the box, so ink that spills over an edge is found as well.
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 600; ++x)
      if (page.pixel(x, y) != 0xFFFFFF) left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
  EXPECT_GE(left, box.left);
  EXPECT_LT(left, box.left + 20);  // starts at the left edge although right-aligned
  EXPECT_LT(right, box.right);
  EXPECT_GT(right, box.right - 20);  // and fills the width
  EXPECT_GT(top, box.top);          // fits in height: centred vertically
  EXPECT_LT(bottom, box.bottom);
}

}  // namespace

}  // namespace legend_connector_test
