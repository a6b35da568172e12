// The filtering edit control on a real text control: typed keys and pastes
// (from the system clipboard) pass the filter; refused characters beep,
// leave text and selection unchanged and show under the field what it
// takes, refusing the keys typed on until an editing key answers it; a
// read-only control filters nothing; a combo box created in code filters its
// edit field.
#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <memory>

#include "kernel/foundation/clipboard.h"
#include "platform/ui/beep.h"
#include "platform/ui/refusal_tip.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/edit_ctrl.h"
#include "ui/controls/tests/gui/gui_support.h"

namespace edit_ctrl_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

struct edit_host {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "edit", wxPoint(40, 40), wxSize(320, 160));
  wxPanel* panel = new wxPanel(frame);
  int beeps = 0;
  std::function<void(UINT)> old_hook;

  edit_host() {
    frame->Show();
    old_hook = set_beep_hook([this](UINT) { ++beeps; });
    kv_gui::pump(30);
  }
  ~edit_host() {
    set_beep_hook(old_hook);
    frame->Destroy();
    kv_gui::pump(10);
  }
  HWND parent() const { return handle_of(panel); }
};

bool focus_on(HWND h) {
  SetFocus(h);
  return kv_gui::pump_until([h] { return GetFocus() == h; }, 1500);
}

void type(const char* text) {
  wxUIActionSimulator sim;
  sim.Text(text);
  kv_gui::pump(40);
}

void paste() {
  wxUIActionSimulator sim;
  sim.Char('v', wxMOD_CONTROL);
  kv_gui::pump(60);
}

}  // namespace

TEST(EditCtrlGui, TypingPassesTheNumberFilter) {
  edit_host host;
  CKeloEditCtrl edit(0x10030000, 11, 8);
  ASSERT_TRUE(edit.CreateEx(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, {10, 10, 200, 34}, host.parent(), 501));
  EXPECT_FALSE(IsInputMethodEnabled(edit.GetSafeHwnd())) << "numbers switch the input method off";
  EXPECT_TRUE(edit.HasSavedInputContext());
  ASSERT_TRUE(focus_on(edit.GetSafeHwnd()));
  type("-12.5x");
  EXPECT_EQ(edit.GetWindowText(), u"-12.5");
  EXPECT_EQ(host.beeps, 1);
  EXPECT_EQ(RefusalTipText(), u"Please enter a number.");
  // What follows the refused key is refused too, until a key that edits
  // answers the refusal.
  type("3");
  EXPECT_EQ(edit.GetWindowText(), u"-12.5");
  EXPECT_EQ(host.beeps, 2);
  wxUIActionSimulator().Char(WXK_LEFT);
  kv_gui::pump(40);
  EXPECT_FALSE(RefusalTipShown());
  // A third integer digit in the middle is refused; the caret stays.
  edit.SetSel(3, 3);
  type("7");
  EXPECT_EQ(edit.GetWindowText(), u"-12.5");
  int s = 0, e = 0;
  edit.GetSel(s, e);
  EXPECT_EQ(s, 3);
  EXPECT_EQ(e, 3);
  EXPECT_EQ(host.beeps, 3);
  HideRefusalTip();
  // Backspace goes to the control unchecked.
  edit.SetSel(5, 5);
  wxUIActionSimulator().Char(WXK_BACK);
  kv_gui::pump(40);
  EXPECT_EQ(edit.GetWindowText(), u"-12.");
  edit.ClearSettings();
  EXPECT_TRUE(IsInputMethodEnabled(edit.GetSafeHwnd()));
  edit.Detach();
}

TEST(EditCtrlGui, PastingTakesTheWholeTextOrNothing) {
  edit_host host;
  CKeloEditCtrl edit(0x104);
  ASSERT_TRUE(edit.CreateEx(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, {10, 10, 200, 34}, host.parent(), 502));
  ASSERT_TRUE(focus_on(edit.GetSafeHwnd()));
  ASSERT_TRUE(CKeloClipboard().SetString(CKeloString(u"\uFF11\uFF12")));
  paste();
  EXPECT_EQ(edit.GetWindowText(), u"12");
  EXPECT_EQ(host.beeps, 0);
  ASSERT_TRUE(CKeloClipboard().SetString(CKeloString(u"3b4")));
  paste();
  EXPECT_EQ(edit.GetWindowText(), u"12");
  EXPECT_EQ(host.beeps, 1);
  EXPECT_EQ(RefusalTipText(), u"Please enter an integer.");
  HideRefusalTip();

  // The limit: 2 of the 4 characters fit into the selection.
  edit.SetWindowText(u"12345");
  edit.LimitText(5);
  edit.SetSel(1, 3);
  ASSERT_TRUE(CKeloClipboard().SetString(CKeloString(u"6789")));
  paste();
  EXPECT_EQ(edit.GetWindowText(), u"16745");
  edit.Detach();
}

TEST(EditCtrlGui, ConversionAndReadOnly) {
  edit_host host;
  CKeloEditCtrl upper(0x1002);
  ASSERT_TRUE(upper.CreateEx(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, {10, 10, 200, 34}, host.parent(), 503));
  ASSERT_TRUE(focus_on(upper.GetSafeHwnd()));
  ASSERT_TRUE(CKeloClipboard().SetString(CKeloString(u"abc")));
  paste();
  type("d");
  EXPECT_EQ(upper.GetWindowText(), u"ABCD");

  CKeloEditCtrl ro(0x104);
  ASSERT_TRUE(ro.CreateEx(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_READONLY, {10, 50, 200, 74}, host.parent(), 504));
  EXPECT_TRUE(ro.IsReadOnly());
  ro.SetWindowText(u"fixed");
  ASSERT_TRUE(focus_on(ro.GetSafeHwnd()));
  type("a");
  EXPECT_EQ(ro.GetWindowText(), u"fixed");
  EXPECT_EQ(host.beeps, 0) << "the control's own handling, not the filter";
  upper.Detach();
  ro.Detach();
}

TEST(EditCtrlGui, ComboBoxCreatedInCodeFiltersItsEditField) {
  edit_host host;
  CKeloComboBox combo;
  combo.GetEditCtrl().SetFlags(0x04);
  ASSERT_TRUE(combo.CreateEx(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, {10, 10, 200, 40},
                             host.parent(), 505));
  ASSERT_TRUE(focus_on(combo.GetSafeHwnd()));
  type("4a2");
  EXPECT_EQ(combo.GetWindowText(), u"4");
  EXPECT_EQ(host.beeps, 2);
  EXPECT_EQ(RefusalTipText(), u"Please enter an integer.");
  HideRefusalTip();

  CKeloComboBox list;
  list.GetEditCtrl().SetFlags(0x04);
  ASSERT_TRUE(list.CreateEx(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, {10, 50, 200, 80},
                            host.parent(), 506));
  EXPECT_FALSE(list.GetEditCtrl().GetSafeHwnd()) << "a drop-down list has no edit field";
  combo.Detach();
  list.Detach();
}

}  // namespace edit_ctrl_gui_test
