// The multi-legend control's scroll bar on a real window: it shows only while
// the legends are taller than the window, takes the right edge from the
// legends, scrolls them by lines and pages, and goes away (back at the top)
// when the legends fit again.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/scrolbar.h>

#include <vector>

#include "platform/ui/system_metrics.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/graph/multi_legend_ctrl.h"
#include "ui/graph/tests/legend_test_util.h"
#include "ui/map/tests/gui/screen_grab.h"

namespace multi_legend_scroll_gui_test {

using namespace Kelo;
using namespace kwin;
using namespace legend_test;

namespace {

wxScrollBar* bar_of(const CKeloMultiLegendCtrl& ctrl) {
  for (wxWindow* child : ctrl.GetWxWindow()->GetChildren())
    if (auto* bar = dynamic_cast<wxScrollBar*>(child)) return bar;
  return nullptr;
}

}  // namespace

TEST(MultiLegendScrollGui, BarShowsWhileTheLegendsAreTallerThanTheWindow) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "legends", wxPoint(40, 40), wxSize(240, 260));
  auto* panel = new wxPanel(frame);
  CWnd parent;
  parent.Attach(panel);
  frame->Show();
  kv_gui::pump(30);
  CKeloMultiLegendCtrl ctrl;
  ASSERT_TRUE(ctrl.create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 200}, parent.GetSafeHwnd(), 100));
  std::vector<CKeloPropertyLegendValue> values;
  values.reserve(6);
  std::vector<legend_connector_ptr> connectors;
  for (int i = 0; i < 6; ++i) {
    const std::u16string name = u"legend " + std::u16string(1, char16_t(u'A' + i));
    values.emplace_back(legend_of({color_pattern(name.c_str(), 4 + i, 1, true)}));
    connectors.emplace_back(new CKeloLegendConnectorImpl(nullptr, name.c_str(), &values.back()));
  }
  // One small legend fits: no bar, the legends use the whole width.
  ASSERT_TRUE(ctrl.add_legend(connectors[0].get(), true, true));
  ctrl.refresh(true);
  kv_gui::pump(50);
  wxScrollBar* bar = bar_of(ctrl);
  EXPECT_FALSE(bar && bar->IsShown());
  EXPECT_FALSE(ctrl.scroll_bar_visible());

  for (int i = 1; i < 6; ++i) ASSERT_TRUE(ctrl.add_legend(connectors[size_t(i)].get(), true, true));
  ctrl.refresh(true);
  kv_gui::pump(50);
  bar = bar_of(ctrl);
  ASSERT_TRUE(bar);
  EXPECT_TRUE(bar->IsShown());
  EXPECT_TRUE(ctrl.scroll_bar_visible());
  const int client_height = ctrl.GetClientRect().height();
  EXPECT_GT(ctrl.scroll_range(), client_height);
  EXPECT_EQ(bar->GetRange(), ctrl.scroll_range());
  EXPECT_EQ(bar->GetThumbSize(), client_height);
  EXPECT_EQ(bar->GetPosition().x, ctrl.GetClientRect().width() - GetSystemMetrics(SM_CXVSCROLL));
  kv_map_gui::save_screenshot(frame, std::string(KELO_GUI_SCREENSHOT_DIR) + "/multi_legend_scroll.png");

  // The bar's events scroll the legends: a line, then to the end and no further.
  wxScrollEvent down(wxEVT_SCROLL_LINEDOWN, bar->GetId(), 0, wxVERTICAL);
  down.SetEventObject(bar);
  bar->GetEventHandler()->ProcessEvent(down);
  EXPECT_EQ(ctrl.scroll_pos(), ctrl.row_height());
  EXPECT_EQ(bar->GetThumbPosition(), ctrl.scroll_pos());
  wxScrollEvent track(wxEVT_SCROLL_THUMBTRACK, bar->GetId(), 100000, wxVERTICAL);
  track.SetEventObject(bar);
  bar->GetEventHandler()->ProcessEvent(track);
  EXPECT_EQ(ctrl.scroll_pos(), ctrl.scroll_range() - client_height);

  // Back to one legend: the bar goes and the view is at the top again.
  for (int i = 1; i < 6; ++i) ctrl.remove_legend(connectors[size_t(i)].get());
  ctrl.refresh(true);
  kv_gui::pump(50);
  EXPECT_FALSE(ctrl.scroll_bar_visible());
  EXPECT_EQ(ctrl.scroll_pos(), 0);
  for (auto& c : connectors) c->reset_control();
  ctrl.remove_legend(connectors[0].get());
  parent.Detach();
  frame->Destroy();
  kv_gui::pump(10);
}

}  // namespace multi_legend_scroll_gui_test
