// The std module's hosted fields in a tool bar of the frame: a map scale or
// a vertical scale typed into its field, the ground's transparency entered
// in the ratio field and a moment chosen in the date-time field reach the
// view through the module.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/control_codes.h"
#include "platform/ui/window_ops.h"
#include "plugins/std/std_commands.h"
#include "plugins/std/tests/std_test_support.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/controls/tool_fields.h"
#include "ui/framework/toolbar_cmd_items.h"
#include "ui/framework/toolbar_mgr.h"

namespace std_hosted_fields_test {

using namespace Kelo;
namespace cmd = std_plugin::cmd;

namespace {

// A frame with one tool bar holding the module's hosted fields.
struct field_bar {
  wxFrame* window = nullptr;
  std::vector<std::shared_ptr<CKeloCustomCmdItem>> items;

  field_bar(std_test::std_fixture& f, const std::vector<std::pair<unsigned, const char16_t*>>& fields) {
    window = new wxFrame(nullptr, wxID_ANY, "fields", wxPoint(30, 30), wxSize(980, 90));
    auto* bar = new CKeloToolBar(window, f.mgr, toolbar_alignment{});
    std::vector<CKeloCustomToolBarItem> rows;
    for (const auto& [row, cls] : fields) {
      const KeloCommandInfo* info = f.mgr.FindCommandInfo(cmd::id(row));
      EXPECT_TRUE(info) << row;
      items.emplace_back(CreateCmdItem(cls));
      EXPECT_TRUE(items.back());
      if (!info || !items.back()) continue;
      rows.emplace_back(info, menu_tree{}, items.back());
    }
    bar->AddItems(rows);
    window->Show();
    kv_gui::pump_until([&] { return window->IsShownOnScreen(); });
    kv_gui::pump(30);
  }
  ~field_bar() {
    window->Destroy();
    kv_gui::pump(10);
  }
};

// The keys go to the window or a window inside it.
bool has_focus(wxWindow* w) {
  wxWindow* focus = wxWindow::FindFocus();
  return focus && (focus == w || w->IsDescendant(focus));
}

// Types the text and Enter into the field; true once done() holds.
bool type_and_press(CKeloToolComboBoxCtrl& field, const std::u16string& text, const std::function<bool()>& done) {
  kwin::SetWindowText(field.ComboBox().GetSafeHwnd(), text);
  field.ComboBox().GetWxWindow()->SetFocus();
  if (!kv_gui::pump_until([&] { return has_focus(field.ComboBox().GetWxWindow()); }, 2000)) return false;
  wxUIActionSimulator sim;
  sim.Char(WXK_RETURN);
  return kv_gui::pump_until(done);
}

TEST(StdHostedFields, ValuesEnteredInTheToolBarReachTheView) {
  std_test::std_fixture f;
  f.create();
  field_bar bar(f, {{cmd::scale, u"CKeloScaleCmdItem"},
                    {cmd::zScale, u"CKeloZScaleCmdItem"},
                    {cmd::surfaceAlpha, u"CKeloRatioCmdItem"}});
  ASSERT_EQ(bar.items.size(), 3u);

  // 1:5455 on an 800-pixel pane with a 60° field of view: 1000 m up (over
  // the 6,370 km globe).
  const auto altitude = [&] { return f.view.inner.pane(view3d_active_pane).camera.location.alt - 6370000.0; };
  EXPECT_TRUE(type_and_press(dynamic_cast<CKeloScaleCmdItem&>(*bar.items[0]).Field(), u"5455",
                             [&] { return std::abs(altitude() - 1000.0) < 0.1; }))
      << altitude();
  auto& z = dynamic_cast<CKeloZScaleCmdItem&>(*bar.items[1]).Field();
  EXPECT_TRUE(type_and_press(z, u"7", [&] { return f.view.z_scale(view3d_active_pane) == 7; }));
  EXPECT_EQ(z.GetValue(), 7) << "the module accepted it";

  // The ratio is the ground's transparency.
  CKeloRatioCtrl& ratio = dynamic_cast<CKeloRatioCmdItem&>(*bar.items[2]).Ctrl();
  kwin::UpdateWindow(ratio.GetSafeHwnd());
  ASSERT_TRUE(kv_gui::pump_until([&] { return ratio.value_rect().width() > 0; }));
  const kwin::RECT r = ratio.value_rect();
  ratio.SendMessage(kwin::WM_LBUTTONDOWN, kwin::MK_LBUTTON,
                    kwin::MAKELPARAM(unsigned(r.left + r.right) / 2, unsigned(r.top + r.bottom) / 2));
  ASSERT_TRUE(ratio.is_editing());
  ratio.editor().SetWindowText(u"25%");
  ratio.editor().SendMessage(kwin::WM_KEYDOWN, kwin::VK_RETURN, 1);
  EXPECT_FLOAT_EQ(f.view.surface_alpha(view3d_active_pane), 0.75f);
}

TEST(StdHostedFields, TheDateTimeFieldSetsAndResetsTheViewsMoment) {
  std_test::std_fixture f;
  f.create();
  f.view.keeps_time = true;
  field_bar bar(f, {{cmd::globalTime, u"CKeloDateTimeCmdItem"}});
  ASSERT_EQ(bar.items.size(), 1u);
  CKeloDateTimeCtrl& field = dynamic_cast<CKeloDateTimeCmdItem&>(*bar.items[0]).Ctrl();
  const systime start(2024, 7, 1, 9, 30, 0, 0);
  ASSERT_TRUE(field.set_datetime(start));

  // A key in the field moves the moment on; the view shows what the field holds.
  kwin::SetFocus(field.GetSafeHwnd());
  ASSERT_TRUE(kv_gui::pump_until([&] { return has_focus(field.GetWxWindow()); }, 2000));
  wxUIActionSimulator sim;
  sim.Char(WXK_UP);
  ASSERT_TRUE(kv_gui::pump_until([&] { return f.view.fixed_time; })) << std_test::joined(f.view.log);
  EXPECT_NE(field.get_datetime().value(), start.value());
  EXPECT_EQ(f.view.time_shown.value(), field.get_datetime().value());

  // Its reset flag sends the view back to the clock.
  CKeloDateTimeCtrl::NMKELODATETIME reset;
  reset.hdr = {field.GetSafeHwnd(), std::uintptr_t(field.GetDlgCtrlID()), CKeloDateTimeCtrl::DTN_KELO_CHANGED};
  reset.flag = true;
  EXPECT_EQ(kwin::SendMessage(kwin::GetParent(field.GetSafeHwnd()), kwin::WM_NOTIFY,
                              kwin::WPARAM(field.GetDlgCtrlID()), reinterpret_cast<kwin::LPARAM>(&reset)),
            0);
  EXPECT_FALSE(f.view.fixed_time);
  EXPECT_EQ(f.view.log.named("reset_global_time").size(), 1u);

  // A right click opens the "globalTime" popup at the pointer.
  const kwin::RECT at = field.GetWindowRect();
  sim.MouseMove((at.left + at.right) / 2, (at.top + at.bottom) / 2);
  kv_gui::pump_until([&] {
    const wxPoint p = wxGetMousePosition();
    return p.x == (at.left + at.right) / 2 && p.y == (at.top + at.bottom) / 2;
  }, 1000);
  sim.MouseClick(wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(kv_gui::pump_until([&] { return !f.module->popups.empty(); }, 2000));
  EXPECT_EQ(f.module->popups.front().substr(0, 11), "globalTime ");
}

}  // namespace

}  // namespace std_hosted_fields_test
