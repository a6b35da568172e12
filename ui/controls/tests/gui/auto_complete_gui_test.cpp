// Auto-complete path edits and the browse button in a dialog: Tab and
// Shift+Tab move on, the list follows its working folder, and a click tells
// the parent before the file dialog runs and fills the edit.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include "kernel/foundation/tests/temp_tree.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/auto_complete.h"
#include "ui/controls/kelo_dialog.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/controls/tests/scripted_chooser.h"

namespace auto_complete_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

class browse_dialog : public CKeloDialog {
 public:
  browse_dialog() : CKeloDialog(104u, nullptr, false) {}
  std::vector<std::pair<int, int>> commands;  // (id, code)
  // 99 marks that no prepare command was seen. The expected 0 therefore shows both that the
  // command came and that the chooser had not yet run.
  std::size_t chooser_runs_at_prepare = 99;
  kv_test::scripted_chooser* chooser = nullptr;
  // Records the command before the base class handles it, and passes it on unchanged.
  bool OnCommand(WPARAM wParam, LPARAM lParam) override {
    commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
    if (HIWORD(wParam) == BN_KELO_BROWSE_PREPARE && chooser) chooser_runs_at_prepare = chooser->requests.size();
    return CKeloDialog::OnCommand(wParam, lParam);
  }
};

// Pumps events for up to 1000 ms, since a focus change may need the event loop before it shows.
bool focus_is(HWND h) {
  return kv_gui::pump_until([h] { return GetFocus() == h; }, 1000);
}

// Hands the key event straight to the window's handlers, so the test needs no real keyboard input.
void key(wxWindow* w, int code, bool shift) {
  wxKeyEvent e(wxEVT_KEY_DOWN);
  e.m_keyCode = code;
  e.SetShiftDown(shift);
  e.SetEventObject(w);
  w->ProcessWindowEvent(e);
}

// Widens byte by byte, which is right only for ASCII paths.
std::u16string u(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

TEST(AutoCompleteGui, TabMovesOnAndTheListFollowsItsFolder) {
  kelo_test::temp_tree tree;
  tree.file("rain/gauge.csv");
  browse_dialog dlg;
  ASSERT_EQ(dlg.Create(104u, nullptr), 1);
  dlg.GetWxWindow()->Show();
  CKeloAutoCompleteListEditCtrl edit;
  ASSERT_TRUE(edit.SubclassDlgItem(1300, dlg));
  ASSERT_TRUE(edit.Init(0, CKeloAutoCompleteListEditCtrl::ACLO_NONE));
  EXPECT_TRUE(edit.SetCurrentWorkingDirectory(tree.path()));
  EXPECT_EQ(edit.ListOptions(), CKeloAutoCompleteListEditCtrl::ACLO_CURRENTDIR);
  EXPECT_EQ(edit.List()->complete(u"rain/g"), (std::vector<std::u16string>{u"rain/gauge.csv"}));
  // A file instead of a folder: the call still returns true, but the option falls back to
  // ACLO_NONE and the relative text completes to nothing.
  EXPECT_TRUE(edit.SetCurrentWorkingDirectory(tree.path("rain/gauge.csv")));
  EXPECT_EQ(edit.ListOptions(), CKeloAutoCompleteListEditCtrl::ACLO_NONE);
  EXPECT_TRUE(edit.List()->complete(u"rain/g").empty());

  CKeloAutoCompleteEditCtrl not_an_edit;
  ASSERT_TRUE(not_an_edit.SubclassDlgItem(1301, dlg));
  // Subclassing works on this control too; it is Init that turns down a window that is not an
  // edit.
  EXPECT_FALSE(not_an_edit.Init(0, std::make_shared<filesystem_completion>()));
  not_an_edit.Detach();

  SetFocus(edit.GetSafeHwnd());
  ASSERT_TRUE(focus_is(edit.GetSafeHwnd()));
  key(edit.GetWxWindow(), WXK_TAB, false);
  EXPECT_TRUE(focus_is(dlg.GetDlgItem(1301)));
  SetFocus(edit.GetSafeHwnd());
  ASSERT_TRUE(focus_is(edit.GetSafeHwnd()));
  key(edit.GetWxWindow(), WXK_TAB, true);
  EXPECT_TRUE(focus_is(dlg.GetDlgItem(2))) << "backwards, wrapping to the last tab stop";
  // Detached while the window still exists, so the wrapper no longer holds it when the dialog is
  // destroyed.
  edit.Detach();
  dlg.DestroyWindow();
  kv_gui::pump(10);
}

TEST(AutoCompleteGui, BrowseButtonPreparesItsParentThenFillsTheEdit) {
  kelo_test::temp_tree tree;
  tree.file("data/rain.csv");
  kv_test::scripted_chooser chooser;
  browse_dialog dlg;
  dlg.chooser = &chooser;
  ASSERT_EQ(dlg.Create(104u, nullptr), 1);
  // 1300 is the edit that receives the chosen path; the button itself is attached to 1301 on the
  // next line.
  CKeloBrowseFileNameButton button(1300, 1, CKeloString(), CKeloString(), tree.path(), DWORD(-1), true);
  ASSERT_TRUE(button.SubclassDlgItem(1301, dlg));
  wxWindow* b = button.GetWxWindow();
  auto click = [b] {
    wxCommandEvent e(wxEVT_BUTTON, b->GetId());
    e.SetEventObject(b);
    b->ProcessWindowEvent(e);
  };

  // The only scripted answer: the first click uses it up, and the second click finds none left and
  // counts as a cancel.
  chooser.steps.push_back({{u(tree.at("data/rain.csv"))}});
  click();
  ASSERT_EQ(chooser.requests.size(), 1u);
  EXPECT_EQ(dlg.chooser_runs_at_prepare, 0u) << "the parent hears of it before the dialog opens";
  // The low word is the button's id and the high word the prepare code, so one click gives exactly
  // one command.
  EXPECT_EQ(dlg.commands, (std::vector<std::pair<int, int>>{{1301, 10000}}));
  EXPECT_TRUE(chooser.requests[0].default_ext.empty());
  EXPECT_TRUE(chooser.requests[0].filter.empty());
  EXPECT_EQ(chooser.requests[0].initial_dir, u(tree.root()));
  // The chosen path lies under the button's folder, so the edit gets it relative to that folder:
  // the root is cut off and data/rain.csv remains.
  EXPECT_EQ(GetWindowText(dlg.GetDlgItem(1300)), u"data/rain.csv");

  // A cancel is announced too, and leaves the edit.
  click();
  EXPECT_EQ(dlg.commands.size(), 2u);
  EXPECT_EQ(GetWindowText(dlg.GetDlgItem(1300)), u"data/rain.csv");
  // The second run starts from the edit's text: data/rain.csv, taken from the root, splits into
  // the folder data and the name rain.csv.
  EXPECT_EQ(chooser.requests[1].initial_dir, u(tree.root()) + u"\\data\\");
  EXPECT_EQ(chooser.requests[1].initial_name, u"rain.csv");
  button.Detach();
  dlg.DestroyWindow();
  kv_gui::pump(10);
}

}  // namespace auto_complete_gui_test
