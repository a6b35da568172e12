// The tool-bar value fields on real windows, made through their command
// items by class name: values shown with separators, Enter offering the
// typed value to a parent that accepts or rejects it, Escape restoring the
// last accepted value, a z-scale not in the list, silent updates before the
// window exists, and the widths the fields ask for.
#include <gtest/gtest.h>
#include <wx/ctrlsub.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <vector>

#include "platform/ui/combo_window.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/tests/gui/gui_hosts.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/controls/tool_fields.h"

namespace tool_fields_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

struct value_parent : CWnd {
  std::vector<int> offered;
  LRESULT answer = 0;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_NOTIFY) {
      const auto* n = reinterpret_cast<const NMKELOTOOLCOMBO*>(l);
      if (n->hdr.code == CKeloToolComboBoxCtrl::notify_code) offered.push_back(n->value);
      return answer;
    }
    return CWnd::WindowProc(msg, w, l);
  }
};

struct host : kv_gui::panel_host<value_parent> {
  host() : panel_host("tool bar", wxPoint(30, 30), wxSize(420, 120)) {}
};

void type_and_press(CKeloToolComboBoxCtrl& field, const std::u16string& text, int key) {
  SetWindowText(field.ComboBox().GetSafeHwnd(), text);
  field.ComboBox().GetWxWindow()->SetFocus();
  kv_gui::pump(20);
  wxUIActionSimulator sim;
  sim.Char(key);
  kv_gui::pump(40);
}

}  // namespace

TEST(ToolFieldsGui, ScaleValueOfferedToTheParent) {
  host h;
  auto item = CreateCmdItem(u"CKeloScaleCmdItem");
  ASSERT_NE(item, nullptr);
  auto* scale = dynamic_cast<CKeloScaleCmdItem*>(item.get());
  ASSERT_NE(scale, nullptr);
  // Before the window: stored, not shown, and the same value later shows nothing.
  scale->UpdateValue(25000);
  const SIZE size = item->ItemSize(SIZE{1000, 26});
  EXPECT_EQ(size.cy, 26);
  EXPECT_EQ(size.cx, scale->Field().CalcExtent());
  ASSERT_TRUE(item->CreateItem({5, 5, 5 + size.cx, 31}, h.parent.GetSafeHwnd(), 40));
  EXPECT_EQ(scale->Field().FieldText(), u"");
  scale->UpdateValue(25000);
  EXPECT_EQ(scale->Field().FieldText(), u"");
  scale->UpdateValue(50000);
  EXPECT_EQ(scale->Field().FieldText(), u"50,000");
  scale->UpdateValue(static_cast<int>(0x80000000u));  // "none" changes nothing
  EXPECT_EQ(scale->Field().GetValue(), 50000);
  // The list: 1, 2 and 5 times the powers of ten from 1,000 to 10,000,000.
  auto* combo = dynamic_cast<wxItemContainer*>(scale->Field().ComboBox().GetWxWindow());
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->GetCount(), 15u);
  EXPECT_EQ(combo->GetString(0), "1,000");
  EXPECT_EQ(combo->GetString(14), "50,000,000");
  EXPECT_EQ(scale->Field().ComboBox().GetItemData(14), 50000000u);

  type_and_press(scale->Field(), u"25000", WXK_RETURN);
  ASSERT_EQ(h.parent.offered, std::vector<int>{25000});
  EXPECT_EQ(scale->Field().GetValue(), 25000);
  EXPECT_EQ(scale->Field().FieldText(), u"25,000");
  // Rejected by the parent: the last accepted value again.
  h.parent.answer = 1;
  type_and_press(scale->Field(), u"1,234", WXK_RETURN);
  EXPECT_EQ(h.parent.offered.back(), 1234);
  EXPECT_EQ(scale->Field().GetValue(), 25000);
  EXPECT_EQ(scale->Field().FieldText(), u"25,000");
  // A text that does not parse: Enter is swallowed, the text stays.
  h.parent.answer = 0;
  type_and_press(scale->Field(), u"1:500", WXK_RETURN);
  EXPECT_EQ(h.parent.offered.size(), 2u);
  EXPECT_EQ(scale->Field().FieldText(), u"1:500");
  // Escape shows the last accepted value.
  type_and_press(scale->Field(), u"777", WXK_ESCAPE);
  EXPECT_EQ(scale->Field().FieldText(), u"25,000");
  EXPECT_EQ(h.parent.offered.size(), 2u);
  scale->Field().Detach();
}

TEST(ToolFieldsGui, ZScaleTakesValuesOutsideItsList) {
  host h;
  auto item = CreateCmdItem(u"CKeloZScaleCmdItem");
  ASSERT_NE(item, nullptr);
  auto* z = dynamic_cast<CKeloZScaleCmdItem*>(item.get());
  ASSERT_TRUE(item->CreateItem({5, 5, 205, 31}, h.parent.GetSafeHwnd(), 41));
  z->UpdateValue(1);
  // The field is wide enough to show its longest entry.
  wxWindow* edit = window_of(GetComboEdit(z->Field().ComboBox().GetSafeHwnd()));
  ASSERT_NE(edit, nullptr);
  EXPECT_GE(edit->GetSize().x, edit->GetTextExtent("100").x);
  EXPECT_GE(edit->GetSize().y, edit->GetCharHeight());
  type_and_press(z->Field(), u"7", WXK_RETURN);
  EXPECT_EQ(h.parent.offered, std::vector<int>{7});
  EXPECT_EQ(z->Field().GetValue(), 7);
  EXPECT_EQ(z->Field().FieldText(), u"7");
  item->Enable(false);
  EXPECT_FALSE(z->Field().ComboBox().IsWindowEnabled());
  z->Field().Detach();
}

}  // namespace tool_fields_gui_test
