// Dialog keys, focus, default buttons and enabling on real windows, data
// exchange over a dialog's controls (a failed check keeps the dialog open
// with the focus on the field), the spin and date-time controls, mouse
// forwarding and the work area.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <functional>
#include <vector>

#include "platform/ui/combo_window.h"
#include "platform/ui/spin_ctrl.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/data_exchange_ex.h"
#include "ui/controls/dialog_keys.h"
#include "ui/controls/kelo_dialog.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/controls/tests/keloview_texts.h"
#include "ui/controls/ui_helpers.h"

namespace dialog_keys_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

// A dialog each test shapes through callbacks instead of a subclass of its own; an unset callback
// is skipped.
class keys_dialog : public CKeloDialog {
 public:
  explicit keys_dialog(unsigned id = 102u) : CKeloDialog(id, nullptr, false) {}
  // The low word of every WM_COMMAND, control notifications included, so tests clear or filter it
  // when only button commands matter.
  std::vector<int> commands;
  std::function<void(CDataExchange*)> exchange;
  std::function<void()> on_init;

  bool OnInitDialog() override {
    const bool r = CKeloDialog::OnInitDialog();
    // Queued rather than called, so that it runs from the event loop after initialisation has
    // returned; under DoModal that is the modal loop.
    if (on_init) GetWxWindow()->CallAfter(on_init);
    return r;
  }

  bool OnCommand(WPARAM wParam, LPARAM lParam) override {
    // Recorded before the base class acts, so a command that ends the dialog is still in the list.
    commands.push_back(LOWORD(wParam));
    return CKeloDialog::OnCommand(wParam, lParam);
  }
  void DoDataExchange(CDataExchange* dx) override {
    if (exchange) exchange(dx);
  }
};

HWND item(const CWnd& d, int id) { return d.GetDlgItem(id); }
wxWindow* wx_item(const CWnd& d, int id) { return window_of(d.GetDlgItem(id)); }

// Keeps a modeless dialog open for a scope. It holds only a reference, so it is declared after the
// dialog and destroys the window while the dialog object still exists. Tests assert on ok because
// a constructor cannot use ASSERT_TRUE.
struct opened {
  explicit opened(keys_dialog& d) : dlg(d) {
    // Create is given the dialog's own template number, or 102 when it has none.
    ok = dlg.Create(dlg.m_lpszTemplateName ? static_cast<unsigned>(dlg.m_lpszTemplateName) : 102u, nullptr) == 1;
    if (ok) {
      dlg.GetWxWindow()->Show();
      kv_gui::pump(30);
    }
  }
  ~opened() {
    dlg.DestroyWindow();
    kv_gui::pump(10);
  }
  keys_dialog& dlg;
  bool ok = false;
};

// The server's focus change comes back late on a loaded machine.
bool focus_is(HWND h) {
  return kv_gui::pump_until([h] { return GetFocus() == h; }, 5000);
}

}  // namespace

TEST(DialogKeysGui, TabEnterAndEscapeForAControlThatTakesKeys) {
  keys_dialog dlg;
  opened o(dlg);
  ASSERT_TRUE(o.ok);
  CWnd edit;
  edit.UseHandle(item(dlg, 1100));
  SetFocus(edit.GetSafeHwnd());
  ASSERT_TRUE(focus_is(edit.GetSafeHwnd()));

  // A plain character is answered with false and left to the control, while Tab, Enter and Esc are
  // answered with true.
  EXPECT_FALSE(KeloProcessDialogKeys(&edit, 'A'));
  EXPECT_TRUE(KeloProcessDialogKeys(&edit, VK_TAB));
  EXPECT_TRUE(focus_is(item(dlg, 1101)));
  // A nonzero wParam with a zero lParam asks for the previous control, so the focus returns from
  // 1101 to 1100.
  dlg.SendMessage(WM_NEXTDLGCTL, 1, 0);
  EXPECT_TRUE(focus_is(item(dlg, 1100))) << "backwards";

  EXPECT_TRUE(KeloProcessDialogKeys(&edit, VK_RETURN));
  EXPECT_TRUE(KeloProcessDialogKeys(&edit, VK_ESCAPE));
  // Comparing the whole list also shows that the Tab and the focus changes sent no command.
  EXPECT_EQ(dlg.commands, (std::vector<int>{kwin::IDOK, kwin::IDCANCEL}));

  // No Cancel button: Esc is taken and does nothing.
  keys_dialog bare(103u);
  opened b(bare);
  ASSERT_TRUE(b.ok);
  CWnd bare_edit;
  bare_edit.UseHandle(item(bare, 1200));
  EXPECT_TRUE(KeloProcessDialogKeys(&bare_edit, VK_ESCAPE));
  EXPECT_TRUE(bare.commands.empty());
  // A control outside any dialog: the keys are still taken.
  CWnd none;
  EXPECT_TRUE(KeloProcessDialogKeys(&none, VK_TAB));
}

TEST(DialogKeysGui, TabTypedWithTheActionSimulatorMovesTheFocus) {
  keys_dialog dlg;
  opened o(dlg);
  ASSERT_TRUE(o.ok);
  wxWindow* edit = wx_item(dlg, 1100);
  ASSERT_NE(edit, nullptr);
  // Click into the edit so that the server gives the window the keyboard.
  wxUIActionSimulator sim;
  sim.MouseMove(edit->ClientToScreen(wxPoint(5, 5)));
  kv_gui::pump(30);
  sim.MouseClick();
  ASSERT_TRUE(focus_is(item(dlg, 1100)));
  // The key goes through the X server and the event loop here, not straight into
  // KeloProcessDialogKeys as in the test above.
  sim.Char(WXK_TAB);
  EXPECT_TRUE(focus_is(item(dlg, 1101)));
}

TEST(DialogKeysGui, DisablingTheFocusedWindowPassesTheFocusOn) {
  keys_dialog dlg;
  opened o(dlg);
  ASSERT_TRUE(o.ok);
  const HWND edit = item(dlg, 1100);
  SetFocus(edit);
  ASSERT_TRUE(focus_is(edit));
  // The answer tells whether the window was disabled before the call, as with EnableWindow: false
  // here, then true for the two calls that find it disabled.
  EXPECT_FALSE(enable_window(edit, false)) << "was enabled";
  EXPECT_FALSE(IsWindowEnabled(edit));
  // A disabled window cannot use the keyboard, so the focus has moved to the next control.
  EXPECT_TRUE(focus_is(item(dlg, 1101)));
  EXPECT_TRUE(enable_window(edit, false)) << "already disabled: answers !enable";
  EXPECT_TRUE(enable_window(edit, true));
  EXPECT_TRUE(IsWindowEnabled(edit));
  // A null window and an id the dialog does not have are both answered with false.
  EXPECT_FALSE(enable_window(static_cast<CWnd*>(nullptr), true));
  EXPECT_FALSE(enable_control(&dlg, 4242, true));
  const UINT ids[] = {1102, 1103};
  enable_controls(&dlg, ids, 2, false);
  EXPECT_FALSE(IsWindowEnabled(item(dlg, 1102)));
  EXPECT_FALSE(IsWindowEnabled(item(dlg, 1103)));
  enable_child_windows(dlg.GetSafeHwnd(), true);
  EXPECT_TRUE(IsWindowEnabled(item(dlg, 1103)));
}

TEST(DialogKeysGui, DefaultButtonStylesFollowTheFocus) {
  keys_dialog dlg;
  opened o(dlg);
  ASSERT_TRUE(o.ok);
  const HWND ok = item(dlg, kwin::IDOK), apply = item(dlg, 1106), cancel = item(dlg, kwin::IDCANCEL);
  // The button's dialog code tells which look it has: DEFPUSHBUTTON for the default one,
  // UNDEFPUSHBUTTON for the others.
  EXPECT_TRUE(GetDlgCode(ok) & DLGC_DEFPUSHBUTTON);
  EXPECT_TRUE(GetDlgCode(apply) & DLGC_UNDEFPUSHBUTTON);
  // An edit field and a missing id are refused as default button.
  EXPECT_FALSE(SetDefaultButton(dlg.GetSafeHwnd(), 1100));
  EXPECT_FALSE(SetDefaultButton(dlg.GetSafeHwnd(), 4242));
  ASSERT_TRUE(SetDefaultButton(dlg.GetSafeHwnd(), 1106));
  EXPECT_TRUE(GetDlgCode(apply) & DLGC_DEFPUSHBUTTON);
  EXPECT_TRUE(GetDlgCode(ok) & DLGC_UNDEFPUSHBUTTON);
  // DM_GETDEFID carries the id in the low word and a flag in the high word, hence the LOWORD.
  EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(dlg.SendMessage(DM_GETDEFID))), 1106);
  // The toolkit keeps a default item of its own, which has to agree with the dialog's.
  EXPECT_EQ(static_cast<wxTopLevelWindow*>(wxGetTopLevelParent(wx_item(dlg, 1106)))->GetDefaultItem(), wx_item(dlg, 1106));

  // A focused push button shows the default look; elsewhere the dialog's default does.
  SetNextFocus(item(dlg, 1100), cancel, false);
  EXPECT_TRUE(focus_is(cancel));
  EXPECT_TRUE(GetDlgCode(cancel) & DLGC_DEFPUSHBUTTON);
  EXPECT_TRUE(GetDlgCode(apply) & DLGC_UNDEFPUSHBUTTON);
  // 1101 is no push button, so the look goes back to 1106, which stayed the dialog's default while
  // Cancel had the focus.
  SetNextFocus(cancel, item(dlg, 1101), false);
  EXPECT_TRUE(GetDlgCode(apply) & DLGC_DEFPUSHBUTTON);
  EXPECT_TRUE(GetDlgCode(cancel) & DLGC_UNDEFPUSHBUTTON);
  // Enter presses the new default button.
  CWnd edit;
  edit.UseHandle(item(dlg, 1101));
  KeloProcessDialogKeys(&edit, VK_RETURN);
  EXPECT_EQ(dlg.commands.back(), 1106);
}

TEST(DialogKeysGui, FailedExchangeKeepsTheDialogOpenOnTheField) {
  kv_test::scripted_boxes boxes;
  keys_dialog dlg;
  double depth = 2.5;
  bool check = true;
  std::uintptr_t kind = 20;
  std::uint32_t name = 0;
  systime when(2024, 5, 6, 7, 8, 0, 0, milliseconds(0));
  CSpinButtonCtrl spin;
  // Runs in both directions: UpdateData(false) fills the controls and UpdateData(true) reads them.
  // The range check directly follows the exchange of its field, so a failure puts the focus on
  // 1100.
  dlg.exchange = [&](CDataExchange* dx) {
    DDX_Number(dx, 1100, depth, 2, -1, true);
    DDV_GELEDouble(dx, depth, 0, 10);
    DDX_Check(dx, 1102, check);
    DDX_CBItemDataPtr(dx, 1103, kind);
    DDX_LBItemData(dx, 1107, name);
    DDX_DTSetFormat(dx, 1104, u"yyyy/MM/dd HH:mm");
    DDX_DateTimeCtrl(dx, 1104, when, milliseconds(0));
    DDX_Spin(dx, 1105, spin, -5, 5);
    DDX_EnableControl(dx, 1101, false);
  };
  dlg.Create(102u, nullptr);
  ASSERT_TRUE(dlg.GetWxWindow());
  auto* combo = static_cast<wxComboBox*>(wx_item(dlg, 1103));
  // The lists can be filled only once Create has made the controls, and must be filled before
  // UpdateData(false), which looks for the item whose data is 20. The numbers are stored as
  // untyped pointers, which the toolkit never deletes.
  combo->Append("ten", reinterpret_cast<void*>(std::uintptr_t(10)));
  combo->Append("twenty", reinterpret_cast<void*>(std::uintptr_t(20)));
  auto* names = static_cast<wxListBox*>(wx_item(dlg, 1107));
  names->Append("a", reinterpret_cast<void*>(std::uintptr_t(7)));
  dlg.GetWxWindow()->Show();
  ASSERT_TRUE(dlg.UpdateData(false));
  EXPECT_EQ(GetWindowText(item(dlg, 1100)), u"2.50");
  EXPECT_EQ(combo->GetSelection(), 1);
  // name is 0 and the only row carries 7, so nothing matches and no row is selected.
  EXPECT_EQ(names->GetSelection(), wxNOT_FOUND);
  EXPECT_FALSE(IsWindowEnabled(item(dlg, 1101)));
  CDateTimeCtrl picker;
  ASSERT_TRUE(picker.SubclassDlgItem(1104, dlg));
  EXPECT_EQ(picker.GetDisplayText(), u"2024/05/06 07:08");
  int lo = 0, hi = 0;
  spin.GetRange32(lo, hi);
  EXPECT_EQ(lo, -5);
  EXPECT_EQ(hi, 5);

  // 12 lies above the limit of 10, so this save fails.
  SetWindowText(item(dlg, 1100), u"12");
  combo->SetSelection(0);
  EXPECT_FALSE(dlg.UpdateData(true));
  EXPECT_TRUE(focus_is(item(dlg, 1100)));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(depth, 12) << "stored before the range check failed";

  // 7.25 is within 0 to 10, so the exchange goes on past the check and reads the first combo row
  // (10) and the list row (7).
  SetWindowText(item(dlg, 1100), u"7.25");
  names->SetSelection(0);
  EXPECT_TRUE(dlg.UpdateData(true));
  EXPECT_EQ(depth, 7.25);
  EXPECT_EQ(kind, 10u);
  EXPECT_EQ(name, 7u);
  dlg.DestroyWindow();
  kv_gui::pump(10);
}

// The dialog's combo box replaced by ours, as a drop-down list and with an
// edit field: the exchange reads and writes its item data and focuses its
// field on a failure; while its list is open, Enter and Escape are the
// list's, and only with the list closed do they reach the dialog.
TEST(DialogKeysGui, OurComboBoxTakesPartInExchangeAndKeys) {
  for (DWORD kind : {CBS_DROPDOWNLIST, CBS_DROPDOWN}) {
    SCOPED_TRACE(kind == CBS_DROPDOWN ? "drop-down" : "drop-down list");
    // The simulator moves the real pointer, so its place is kept and put back at the end of each
    // round.
    const wxPoint pointer = wxGetMousePosition();
    kv_test::scripted_boxes boxes;
    keys_dialog dlg;
    opened o(dlg);
    ASSERT_TRUE(o.ok);
    const HWND h = item(dlg, 1103);
    ASSERT_TRUE(ReplaceWithComboWindow(h, kind | WS_TABSTOP));
    SetComboDroppedHeight(h, 80);
    CComboBox box;
    box.UseHandle(h);
    box.SetItemData(box.AddString(u"ten"), 10);
    box.SetItemData(box.AddString(u"twenty"), 20);
    // With its list closed the box asks for arrows and characters but not for all keys, which
    // leaves Enter and Escape to the dialog.
    EXPECT_EQ(GetDlgCode(h) & (DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS),
              DLGC_WANTARROWS | DLGC_WANTCHARS);

    std::uintptr_t data = 20;
    bool refuse = false;
    dlg.exchange = [&](CDataExchange* dx) {
      DDX_CBItemDataPtr(dx, 1103, data);
      // Fails only when saving, and after the combo box's exchange, so that the combo box is the
      // last control handled and gets the focus.
      if (refuse && dx->m_bSaveAndValidate) dx->Fail();
    };
    ASSERT_TRUE(dlg.UpdateData(false));
    EXPECT_EQ(box.GetCurSel(), 1);
    box.SetCurSel(0);
    ASSERT_TRUE(dlg.UpdateData(true));
    EXPECT_EQ(data, 10u);
    refuse = true;
    EXPECT_FALSE(dlg.UpdateData(true));
    // The drop-down kind takes keys in its inner edit; the drop-down list has none and takes them
    // itself.
    const HWND field = kind == CBS_DROPDOWN ? GetComboEdit(h) : h;
    EXPECT_TRUE(focus_is(field)) << "a failure focuses the combo box's field";
    refuse = false;

    // Keys typed into the field (without a window manager the keyboard
    // follows the pointer).
    const POINT over = ClientToScreen(h, {5, 5});
    wxUIActionSimulator sim;
    sim.MouseMove(over.x, over.y);
    SetFocus(field);
    ASSERT_TRUE(focus_is(field));
    dlg.commands.clear();
    // Both rounds start at row 0. Down moves to row 1; Escape goes back to 0, which leaves the
    // Enter round the same start, and Enter keeps 1. In the other order the Escape round would
    // start from row 1.
    for (int key : {WXK_ESCAPE, WXK_RETURN}) {
      sim.Char(WXK_F4);
      ASSERT_TRUE(kv_gui::pump_until([&] { return GetDroppedState(h); })) << key;
      EXPECT_TRUE(GetDlgCode(h) & DLGC_WANTALLKEYS);
      sim.Char(WXK_DOWN);
      sim.Char(key);
      EXPECT_TRUE(kv_gui::pump_until([&] { return !GetDroppedState(h); })) << key;
      // Lets a command sent late arrive, so that the check for no button commands below means
      // something.
      kv_gui::pump(20);
      EXPECT_EQ(box.GetCurSel(), key == WXK_ESCAPE ? 0 : 1) << "Escape restores, Enter takes the row";
    }
    // The dialog's buttons among the commands (the combo box's
    // notifications come as commands too).
    const auto buttons = [&dlg] {
      std::vector<int> out;
      for (int id : dlg.commands)
        if (id == kwin::IDOK || id == kwin::IDCANCEL) out.push_back(id);
      return out;
    };
    EXPECT_TRUE(buttons().empty()) << "the dialog heard neither key";
    sim.Char(WXK_RETURN);
    EXPECT_TRUE(kv_gui::pump_until([&] { return !buttons().empty(); }));
    EXPECT_EQ(buttons(), std::vector<int>{kwin::IDOK}) << "with the list closed Enter is the dialog's";
    box.Detach();
    sim.MouseMove(pointer);
    kv_gui::pump(20);
  }
}

TEST(DialogKeysGui, SpinStepsWithinItsRangeAndWritesItsBuddy) {
  keys_dialog dlg;
  opened o(dlg);
  ASSERT_TRUE(o.ok);
  CSpinButtonCtrl spin;
  ASSERT_TRUE(spin.SubclassDlgItem(1105, dlg));
  spin.SetBuddy(item(dlg, 1101));
  // The lowest int is written as a subtraction because 2147483648 does not fit in an int.
  spin.SetRange32(-2147483647 - 1, 2147483647);
  spin.SetPos32(2147483646);
  wxWindow* w = spin.GetWxWindow();
  wxKeyEvent up(wxEVT_KEY_DOWN);
  up.m_keyCode = WXK_UP;
  // Sent to the window directly, so no focus is needed. The first step goes from 2147483646 to
  // 2147483647; the second stays there instead of overflowing.
  w->ProcessWindowEvent(up);
  w->ProcessWindowEvent(up);
  EXPECT_EQ(spin.GetPos32(), 2147483647);
  EXPECT_EQ(GetWindowText(item(dlg, 1101)), u"2147483647");
  // Narrowing the range pulls the position in to the nearest bound, from 2147483647 to 3.
  spin.SetRange32(0, 3);
  EXPECT_EQ(spin.GetPos32(), 3);
}

TEST(DialogKeysGui, DateTimeFieldsStepAndStayInRange) {
  keys_dialog dlg;
  opened o(dlg);
  ASSERT_TRUE(o.ok);
  CDateTimeCtrl picker;
  ASSERT_TRUE(picker.SubclassDlgItem(1104, dlg));
  // Text in quotes is shown as it stands; d, MMM, yy and H are the fields the keys step through.
  picker.SetFormat(u"d'. 'MMM' 'yy' 'H");
  SYSTEMTIME t;
  t.year = 2024, t.month = 2, t.day = 28, t.hour = 5;
  ASSERT_TRUE(picker.SetTime(t));
  EXPECT_EQ(picker.GetDisplayText(), u"28. 02 24 5");
  wxWindow* w = picker.GetWxWindow();
  auto key = [w](int code) {
    wxKeyEvent e(wxEVT_KEY_DOWN);
    e.m_keyCode = code;
    w->ProcessWindowEvent(e);
  };
  key(WXK_UP);  // the day field first: 29 February of a leap year
  key(WXK_UP);  // wraps within the month
  SYSTEMTIME read;
  picker.GetTime(read);
  EXPECT_EQ(read.day, 1);
  // Moves from the day field to the month, where the digits 1 and 2 add up to month 12.
  key(WXK_RIGHT);
  key('1');
  key('2');
  picker.GetTime(read);
  EXPECT_EQ(read.month, 12);
  // Only the upper bound is switched on by GDTR_MAX. It is 28 June 2024, 5 o'clock, and the value,
  // now in December, is pulled back to it.
  SYSTEMTIME bounds[2] = {t, t};
  bounds[1].month = 6;
  picker.SetRange(GDTR_MAX, bounds);
  picker.GetTime(read);
  EXPECT_EQ(read.month, 6) << "clamped to the range";
}

TEST(DialogKeysGui, MouseForwardingAndWorkArea) {
  struct recorder : CWnd {
    std::vector<std::tuple<UINT, WPARAM, LPARAM>> seen;
    // Swallows each message after recording it, so the control behind does not react to the
    // forwarded mouse.
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
      seen.emplace_back(msg, w, l);
      return 0;
    }
  };
  keys_dialog dlg;
  opened o(dlg);
  ASSERT_TRUE(o.ok);
  recorder target, source;
  target.Attach(wx_item(dlg, 1107));
  source.Attach(wx_item(dlg, 1100));
  // With the last argument true the press is followed by a release at the same point.
  SendMouseMessage(&target, &target, MK_LBUTTON, POINT{5, 7}, true);
  ASSERT_EQ(target.seen.size(), 2u);
  EXPECT_EQ(target.seen[0], std::make_tuple(WM_LBUTTONDOWN, WPARAM(MK_LBUTTON), MAKELPARAM(5, 7)));
  EXPECT_EQ(target.seen[1], std::make_tuple(WM_LBUTTONUP, WPARAM(MK_LBUTTON), MAKELPARAM(5, 7)));

  // A point in the source's coordinates reaches the target shifted by the distance between the two
  // controls. That distance can be negative, hence the 16-bit masks in the expected value.
  const wxPoint offset = wx_item(dlg, 1100)->GetScreenPosition() - wx_item(dlg, 1107)->GetScreenPosition();
  SendMouseMessage(&source, &target, 0, POINT{1, 2}, false);
  ASSERT_EQ(target.seen.size(), 3u);
  EXPECT_EQ(std::get<2>(target.seen[2]),
            MAKELPARAM(static_cast<unsigned>(1 + offset.x) & 0xFFFF, static_cast<unsigned>(2 + offset.y) & 0xFFFF));
  const wxPoint screen = wx_item(dlg, 1107)->GetScreenPosition();
  // Without a source the point is taken as screen coordinates, so (3, 4) past the target's corner
  // arrives as (3, 4). Being posted, it arrives only once events are pumped.
  PostMouseMessage(nullptr, &target, 0, POINT{screen.x + 3, screen.y + 4}, false);
  EXPECT_TRUE(kv_gui::pump_until([&] { return target.seen.size() == 4; }));
  EXPECT_EQ(std::get<2>(target.seen.back()), MAKELPARAM(3, 4));
  target.Detach();
  source.Detach();

  RECT area;
  ASSERT_TRUE(GetWorkArea(POINT{100, 100}, area));
  // Expects a test display of 1280 by 1024 with no part of it reserved.
  EXPECT_EQ(area, (RECT{0, 0, 1280, 1024}));
  ASSERT_TRUE(GetWorkArea(RECT{5000, 5000, 5100, 5100}, area)) << "the nearest monitor";
  EXPECT_EQ(area.right, 1280);
  ASSERT_TRUE(GetWorkArea(dlg.GetSafeHwnd(), area));
  // A null window has no work area: the call answers false and empties the rectangle left by the
  // call before.
  EXPECT_FALSE(GetWorkArea(HWND{}, area));
  EXPECT_EQ(area, RECT{});
  ForceSetForegroundWindow(dlg.GetSafeHwnd());
  EXPECT_TRUE(dlg.IsWindowVisible());
}

TEST(DialogKeysGui, EnterAndEscapeTypedWithTheActionSimulator) {
  for (int key : {WXK_RETURN, WXK_ESCAPE}) {
    keys_dialog dlg;
    wxTimer timeout;
    // Click into the edit first so that the server gives the window the
    // keyboard, then type the key on a later turn of the loop.
    auto start = [&dlg, key] {
      wxWindow* edit = wx_item(dlg, 1100);
      if (!edit) return;  // the time-out ends the dialog and the test fails
      wxUIActionSimulator sim;
      sim.MouseMove(edit->ClientToScreen(wxPoint(5, 5)));
      // Move, click and key each get their own turn of the loop, so that the click has been
      // handled and the edit has the keyboard before the key is typed.
      dlg.GetWxWindow()->CallAfter([&dlg, key] {
        wxUIActionSimulator().MouseClick();
        dlg.GetWxWindow()->CallAfter([key] { wxUIActionSimulator().Char(key); });
      });
    };
    // -2 is neither IDOK nor IDCANCEL, so a key that never arrives fails the test instead of
    // leaving DoModal waiting forever. The window is checked first because the dialog may have
    // ended already.
    timeout.Bind(wxEVT_TIMER, [&dlg](wxTimerEvent&) {
      if (dlg.GetWxWindow()) dlg.EndDialog(-2);
    });
    // Started before DoModal, which blocks; the timer fires from within the modal loop.
    timeout.StartOnce(3000);
    dlg.on_init = start;
    EXPECT_EQ(dlg.DoModal(), key == WXK_RETURN ? kwin::IDOK : kwin::IDCANCEL);
    timeout.Stop();
  }
}

// A modal dialog given no owner opens over the window the user works in,
// centred on it; Escape typed in a page placed inside it (a tab's or a
// settings page) cancels the dialog rather than hiding the page.
TEST(DialogKeysGui, DialogWithoutOwnerOpensOverTheFrameAndItsPageLeavesEscapeToIt) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Frame", wxPoint(40, 60), wxSize(700, 520));
  frame->Show();
  // The frame has to be on screen before the dialog opens, as it is to be chosen as the owner.
  kv_gui::pump_until([frame] { return frame->IsShownOnScreen(); });
  keys_dialog dlg, page(160u);
  wxTimer timeout;
  wxRect placed;
  wxWindow* owner = nullptr;
  // Owner and place are noted while the dialog is open, since its window is no longer there to ask
  // after DoModal returns.
  dlg.on_init = [&] {
    wxWindow* w = dlg.GetWxWindow();
    owner = w->GetParent();
    placed = w->GetScreenRect();
    // If the page cannot be made no key is typed, and the time-out ends the dialog with -2.
    if (!page.Create(160u, w)) return;
    wxWindow* edit = wx_item(page, 1600);
    wxUIActionSimulator().MouseMove(edit->ClientToScreen(wxPoint(5, 5)));
    w->CallAfter([w] {
      wxUIActionSimulator().MouseClick();
      w->CallAfter([] { wxUIActionSimulator().Char(WXK_ESCAPE); });
    });
  };
  timeout.Bind(wxEVT_TIMER, [&dlg](wxTimerEvent&) {
    if (dlg.GetWxWindow()) dlg.EndDialog(-2);
  });
  timeout.StartOnce(3000);
  EXPECT_EQ(dlg.DoModal(), kwin::IDCANCEL);
  timeout.Stop();
  EXPECT_EQ(owner, frame);
  const wxRect f = frame->GetScreenRect();
  // Centres are compared with 2 pixels to spare, as halving odd sizes rounds.
  EXPECT_NEAR(placed.x + placed.width / 2, f.x + f.width / 2, 2);
  EXPECT_NEAR(placed.y + placed.height / 2, f.y + f.height / 2, 2);
  // Destroy only marks the frame for deletion; the pumping after it lets that happen before the
  // next test.
  frame->Destroy();
  kv_gui::pump(10);
}

}  // namespace dialog_keys_gui_test
