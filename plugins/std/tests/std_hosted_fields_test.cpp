// The std module's hosted fields in a tool bar of the frame: a map scale or
// a vertical scale typed into its field, and the ground's transparency
// entered in the ratio field, reach the view through the module.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <memory>
#include <vector>

#include "platform/ui/window_ops.h"
#include "plugins/std/std_commands.h"
#include "plugins/std/tests/std_test_support.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/controls/tool_fields.h"
#include "ui/framework/toolbar_cmd_items.h"
#include "ui/framework/toolbar_mgr.h"

using namespace Kelo;
namespace cmd = std_plugin::cmd;

namespace {

void type_and_press(CKeloToolComboBoxCtrl& field, const std::u16string& text) {
  kwin::SetWindowText(field.ComboBox().GetSafeHwnd(), text);
  field.ComboBox().GetWxWindow()->SetFocus();
  kv_gui::pump(20);
  wxUIActionSimulator sim;
  sim.Char(WXK_RETURN);
  kv_gui::pump(40);
}

TEST(StdHostedFields, ValuesEnteredInTheToolBarReachTheView) {
  std_test::std_fixture f;
  f.create();
  wxFrame* window = new wxFrame(nullptr, wxID_ANY, "fields", wxPoint(30, 30), wxSize(760, 90));
  auto* bar = new CKeloToolBar(window, f.mgr, toolbar_alignment{});
  const std::pair<unsigned, const char16_t*> fields[] = {
      {cmd::scale, u"CKeloScaleCmdItem"}, {cmd::zScale, u"CKeloZScaleCmdItem"}, {cmd::surfaceAlpha, u"CKeloRatioCmdItem"}};
  std::vector<std::shared_ptr<CKeloCustomCmdItem>> items;
  std::vector<CKeloCustomToolBarItem> rows;
  for (const auto& [row, cls] : fields) {
    const KeloCommandInfo* info = f.mgr.FindCommandInfo(cmd::id(row));
    ASSERT_TRUE(info) << row;
    items.emplace_back(CreateCmdItem(cls));
    ASSERT_TRUE(items.back());
    rows.emplace_back(info, menu_tree{}, items.back());
  }
  bar->AddItems(rows);
  window->Show();
  kv_gui::pump(60);

  // 1:5455 on an 800-pixel pane with a 60° field of view: 1000 m up.
  type_and_press(dynamic_cast<CKeloScaleCmdItem&>(*items[0]).Field(), u"5455");
  EXPECT_NEAR(f.view.inner.pane(view3d_active_pane).camera.location.alt, 1000.0, 0.1);
  auto& z = dynamic_cast<CKeloZScaleCmdItem&>(*items[1]).Field();
  type_and_press(z, u"7");
  EXPECT_EQ(f.view.z_scale(view3d_active_pane), 7);
  EXPECT_EQ(z.GetValue(), 7) << "the module accepted it";

  // The ratio is the ground's transparency.
  CKeloRatioCtrl& ratio = dynamic_cast<CKeloRatioCmdItem&>(*items[2]).Ctrl();
  kwin::UpdateWindow(ratio.GetSafeHwnd());
  kv_gui::pump(30);
  const kwin::RECT r = ratio.value_rect();
  ASSERT_GT(r.width(), 0);
  ratio.SendMessage(kwin::WM_LBUTTONDOWN, kwin::MK_LBUTTON,
                    kwin::MAKELPARAM(unsigned(r.left + r.right) / 2, unsigned(r.top + r.bottom) / 2));
  ASSERT_TRUE(ratio.is_editing());
  ratio.editor().SetWindowText(u"25%");
  ratio.editor().SendMessage(kwin::WM_KEYDOWN, kwin::VK_RETURN, 1);
  EXPECT_FLOAT_EQ(f.view.surface_alpha(view3d_active_pane), 0.75f);

  window->Destroy();
  kv_gui::pump(10);
}

}  // namespace
