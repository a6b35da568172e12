// The dialog base on real windows under Xvfb: dialogs made from rewritten
// templates (texts, fonts, rectangles), modal runs (twice), Enter and Esc,
// clicks, delayed execution through posted messages, activation with a
// synchronised popup, resizing with a layout table, edit getters and list
// columns from the XML.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "platform/ui/font_roles.h"
#include "platform/ui/list_ctrl.h"
#include "ui/controls/kelo_dialog.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/controls/tests/resource_fixture.h"

namespace kelo_dialog_gui_test {

using namespace Kelo;
using namespace kwin;
using kv_test::resource_texts;

namespace {

// The caption has blanks on both sides and the tests expect "Rewritten", so it must come out
// trimmed. The cancel entry gives no caption, which leaves the template's own "Cancel" in place.
// In the list's columns, 60* marks the width that may stretch, while 80 stays fixed.
const char* const sample_xml =
    "<resources><dialogs>"
    "<defaults fontFace='MS UI Gothic' fontSize='9'/>"
    "<dialog id='sample' caption=' Rewritten ' size='220,120'>"
    "<control id='ok' caption='Go' location='111,99' size='50,14'/>"
    "<control id='cancel' location='165,99'/>"
    "<control id='list' size='206,64' columns='Name,60*,left;Value,80,right'/>"
    "</dialog></dialogs></resources>";

wxWindow* item(const CKeloDialog& d, int id) { return window_of(d.GetDlgItem(id)); }

// Records what the base class asks of its overrides, so a test can count calls instead of looking
// at the screen. The on_init hook lets a test act from inside DoModal, which does not return until
// the dialog has ended.
class recording_dialog : public CKeloDialog {
 public:
  using CKeloDialog::CKeloDialog;
  // One entry per call, holding the codes of that call, so the length shows how often requests
  // were merged.
  std::vector<int> performed;
  int ui_updates = 0;
  std::vector<std::u16string> titles_at_init;
  std::function<void(recording_dialog&)> on_init;

  void PerformDelayExecution(int codes) override { performed.push_back(codes); }
  void UpdateUIState() override { ++ui_updates; }
  // The base runs first, because the title is read after it and must be the one the user would
  // see. on_init comes last and so finds a dialog that is already set up.
  bool OnInitDialog() override {
    const bool r = CKeloDialog::OnInitDialog();
    titles_at_init.push_back(GetWindowText());
    if (on_init) on_init(*this);
    return r;
  }
};

}  // namespace

// Checks that caption, labels, font and rectangles from the XML reach the real windows, and that
// what the XML leaves out is still taken from the template.
TEST(KeloDialogGui, ModelessDialogFromRewrittenTemplate) {
  resource_texts res(sample_xml);
  ASSERT_TRUE(res.loaded);
  recording_dialog dlg(false);
  ASSERT_EQ(dlg.Create(100u, res.mgr.get(), nullptr), 1);
  EXPECT_EQ(dlg.GetDialogTemplateId(), 100u);
  EXPECT_EQ(dlg.GetWindowText(), u"Rewritten");
  EXPECT_EQ(item(dlg, IDOK)->GetLabel(), "Go");
  EXPECT_EQ(item(dlg, IDCANCEL)->GetLabel(), "Cancel");
  const wxFont font = item(dlg, IDOK)->GetFont();
  EXPECT_EQ(font.GetFaceName(), wxString(SANS_FAMILY));
  EXPECT_EQ(font.GetPointSize(), 9);
  const SIZE base = dlg.DialogBaseUnits();
  EXPECT_GT(base.cx, 4);
  EXPECT_GT(base.cy, 10);
  // The rectangle is the XML's location and size in dialog units: 111 + 50 = 161 and 99 + 14 =
  // 113. Mapping it through the dialog itself keeps the test independent of the font's real pixel
  // size.
  const RECT ok = dlg.MapDialogRect({111, 99, 161, 113});
  EXPECT_EQ(item(dlg, IDOK)->GetRect(), wxRect(ok.left, ok.top, ok.width(), ok.height()));
  const RECT client = dlg.MapDialogRect({0, 0, 220, 120});
  EXPECT_EQ(dlg.GetWxWindow()->GetClientSize(), wxSize(client.right, client.bottom));
  dlg.DestroyWindow();
  kv_gui::pump(20);
}

// An empty dialogs node is no error: creation still succeeds, with the template's own caption and
// labels.
TEST(KeloDialogGui, PlainTemplateWhenTheXmlHasNoNodes) {
  resource_texts res("<resources><dialogs/></resources>");
  recording_dialog dlg(false);
  ASSERT_EQ(dlg.Create(100u, res.mgr.get(), nullptr), 1);
  EXPECT_EQ(dlg.GetWindowText(), u"Sample");
  EXPECT_EQ(item(dlg, IDOK)->GetLabel(), "OK");
  dlg.DestroyWindow();
}

// One object is run twice, once through each DoModal overload. The title is recorded on both runs,
// so a rewrite done only the first time would show as a differing second entry. After the runs the
// template id is still known, but the window is gone.
TEST(KeloDialogGui, ModalRunTwiceRewritesTheTemplateEachTime) {
  resource_texts res(sample_xml);
  recording_dialog dlg(100u, nullptr, false);
  // The command is posted, not sent, so it is handled after OnInitDialog has returned and messages
  // are being processed.
  dlg.on_init = [](recording_dialog& d) { d.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); };
  EXPECT_EQ(dlg.DoModal(*res.mgr), IDOK);
  EXPECT_EQ(dlg.DoModal(res.mgr.get()), IDOK);
  EXPECT_EQ(dlg.titles_at_init, (std::vector<std::u16string>{u"Rewritten", u"Rewritten"}));
  EXPECT_EQ(dlg.GetDialogTemplateId(), 100u);
  EXPECT_FALSE(dlg.GetWxWindow());
  EXPECT_EQ(dlg.DialogFlags() & CKeloDialog::flag_modal_unshown, 0);
}

// Each key gets a new dialog, and the result tells which button the key stood for: IDCANCEL for
// Escape, IDOK for Return.
TEST(KeloDialogGui, EscapeCancelsAndEnterPressesTheDefaultButton) {
  for (int key : {WXK_ESCAPE, WXK_RETURN}) {
    recording_dialog dlg(100u, nullptr, false);
    dlg.on_init = [key](recording_dialog& d) {
      // on_init runs before the dialog is waiting for input, so the key event is queued with
      // CallAfter. Holding d by reference works because dlg lives until DoModal has returned.
      d.GetWxWindow()->CallAfter([&d, key] {
        wxKeyEvent e(wxEVT_CHAR_HOOK);
        e.m_keyCode = key;
        e.SetEventObject(d.GetWxWindow());
        d.GetWxWindow()->ProcessWindowEvent(e);
      });
    };
    EXPECT_EQ(dlg.DoModal(), key == WXK_ESCAPE ? IDCANCEL : IDOK);
  }
}

// Uses the real pointer, unlike the key test, which hands its event straight to the window. The
// result therefore also depends on the button being where its rectangle says it is.
TEST(KeloDialogGui, ClickOnCancelWithTheActionSimulator) {
  recording_dialog dlg(100u, nullptr, false);
  wxTimer timeout;
  dlg.on_init = [&timeout](recording_dialog& d) {
    // Move first, click on a later turn of the loop, so that the pointer's
    // arrival is seen before the press.
    d.GetWxWindow()->CallAfter([&d] {
      wxWindow* cancel = item(d, IDCANCEL);
      wxUIActionSimulator().MouseMove(cancel->ClientToScreen(wxPoint(cancel->GetSize().x / 2, cancel->GetSize().y / 2)));
      d.GetWxWindow()->CallAfter([] { wxUIActionSimulator().MouseClick(); });
    });
    // A click that never arrives must not hang the test.
    timeout.Bind(wxEVT_TIMER, [&d](wxTimerEvent&) {
      // The window may already be gone when the timer fires, hence the check. The code -2 differs
      // from IDCANCEL, so a timeout fails the test and cannot pass for a click.
      if (d.GetWxWindow()) d.EndDialog(-2);
    });
    timeout.StartOnce(3000);
  };
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // The timer's handler refers to dlg, so it is stopped as soon as the run is over.
  timeout.Stop();
}

// Requests are collected as bits until the posted message arrives: 1 and 4 become 5, and
// PerformDelayExecution is called once with 5. Three update requests likewise end in one
// UpdateUIState.
TEST(KeloDialogGui, DelayedExecutionMergesPostedRequests) {
  recording_dialog dlg(false);
  ASSERT_EQ(dlg.Create(100u, nullptr), 1);
  dlg.RequestDelayExecution(1);
  dlg.RequestDelayExecution(4);
  EXPECT_EQ(dlg.GetPendingDelayExecutionFlags(), 5);
  for (int i = 0; i < 3; ++i) dlg.DelayUpdateUIState();
  ASSERT_TRUE(kv_gui::pump_until([&] { return !dlg.performed.empty() && dlg.ui_updates > 0; }));
  // Leaves time for a second, unwanted call to arrive. Without it, the counts below could be right
  // only because they were read too early.
  kv_gui::pump(30);
  EXPECT_EQ(dlg.performed, (std::vector<int>{5}));
  EXPECT_EQ(dlg.ui_updates, 1);
  EXPECT_EQ(dlg.GetPendingDelayExecutionFlags(), 0);
  // A list change of the focus alone asks for nothing; a selection change does.
  NMLISTVIEW nm;
  nm.uChanged = LVIF_STATE;
  nm.uOldState = 0;
  nm.uNewState = LVIS_FOCUSED;
  // Starts at a value other than 0, so that the check below proves the handler wrote its result.
  LRESULT result = 7;
  struct probe : recording_dialog {
    using recording_dialog::OnListCtrl_LVNItemChanged;
  };
  static_cast<probe&>(dlg).OnListCtrl_LVNItemChanged(&nm, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(dlg.DialogFlags() & CKeloDialog::flag_ui_state_posted, 0);
  nm.uNewState = LVIS_SELECTED;
  static_cast<probe&>(dlg).OnListCtrl_LVNItemChanged(&nm, &result);
  // The flag is read before the loop turns again, while the update is still only posted. The wait
  // that follows then sees the second update run.
  EXPECT_NE(dlg.DialogFlags() & CKeloDialog::flag_ui_state_posted, 0);
  ASSERT_TRUE(kv_gui::pump_until([&] { return dlg.ui_updates == 2; }));
  dlg.DestroyWindow();
}

// In WM_ACTIVATE, lParam names the other window. When that is the synchronised popup, the state
// goes from 1 to 3 and the caption stays active; when it is a plain dialog, the state falls to 0.
TEST(KeloDialogGui, SynchronisedPopupKeepsTheCaptionLit) {
  recording_dialog dlg(false);
  ASSERT_EQ(dlg.Create(100u, nullptr), 1);
  CKeloSyncActiveWnd<CKeloDialog> popup;
  ASSERT_EQ(popup.Create(101u, nullptr), 1);
  dlg.SendMessage(WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(dlg.ActiveState(), 1);
  dlg.SendMessage(WM_ACTIVATE, WA_INACTIVE, static_cast<LPARAM>(popup.GetSafeHwnd().value));
  EXPECT_EQ(dlg.ActiveState(), 3);
  EXPECT_TRUE(dlg.IsCaptionActive());
  CKeloDialog other(false);
  ASSERT_EQ(other.Create(101u, nullptr), 1);
  dlg.SendMessage(WM_ACTIVATE, WA_INACTIVE, static_cast<LPARAM>(other.GetSafeHwnd().value));
  EXPECT_EQ(dlg.ActiveState(), 0);
  dlg.SendMessage(WM_ACTIVATEAPP, 0, 0);
  EXPECT_FALSE(dlg.IsCaptionActive());
  other.DestroyWindow();
  popup.DestroyWindow();
  dlg.DestroyWindow();
}

namespace {

// A dialog that can be resized: it passes true to its base and returns its own layout table
// through the virtual GetLayoutInfo.
class resizable_dialog : public recording_dialog {
 public:
  resizable_dialog() : recording_dialog(true) {}
  static const CKeloLayoutMgr::LayoutData m_layoutData[];
  static const CKeloLayoutMgr::LayoutInfo m_layoutInfo;
  const CKeloLayoutMgr::LayoutInfo& GetLayoutInfo() const override { return m_layoutInfo; }
};

// The resize test shows what the codes do. With 10 the OK button moves with the bottom right
// corner, and with 15 the list keeps its top left corner and grows. Control 1010 has no entry of
// its own and stays put. The END_ID entry must remain last, as it closes the table.
const CKeloLayoutMgr::LayoutData resizable_dialog::m_layoutData[] = {
    {IDOK, 10}, {IDCANCEL, 10}, {1002, 15}, {1001, 7}, {CKeloLayoutMgr::DEFAULT_ID, 5}, {CKeloLayoutMgr::END_ID, 0}};
// Links to the base dialog's layout info by address, so it does not matter which of the two
// statics is initialised first.
const CKeloLayoutMgr::LayoutInfo resizable_dialog::m_layoutInfo = {m_layoutData, &CKeloDialog::m_layoutInfo};

}  // namespace

TEST(KeloDialogGui, ResizingFollowsTheLayoutTable) {
  resizable_dialog dlg;
  ASSERT_EQ(dlg.Create(100u, nullptr), 1);
  EXPECT_NE(dlg.GetStyle() & WS_THICKFRAME, 0u);
  wxWindow* w = dlg.GetWxWindow();
  const wxRect ok = item(dlg, IDOK)->GetRect();
  const wxRect list = item(dlg, 1002)->GetRect();
  const wxRect label = item(dlg, 1010)->GetRect();
  // The size at creation is also the smallest one allowed, so the test can only grow the dialog.
  EXPECT_EQ(w->GetMinSize(), w->GetSize());
  w->SetClientSize(w->GetClientSize() + wxSize(40, 30));
  // Waits for the OK button to move before the exact rectangles are compared, since the layout may
  // follow the size change only on a later turn of the loop.
  ASSERT_TRUE(kv_gui::pump_until([&] { return item(dlg, IDOK)->GetRect() != ok; }));
  EXPECT_EQ(item(dlg, IDOK)->GetRect(), wxRect(ok.x + 40, ok.y + 30, ok.width, ok.height));
  EXPECT_EQ(item(dlg, 1002)->GetRect(), wxRect(list.x, list.y, list.width + 40, list.height + 30));
  EXPECT_EQ(item(dlg, 1010)->GetRect(), label);
  dlg.DestroyWindow();
}

// Text that is not wholly a number gives the caller's default. Blanks around a number are allowed,
// but "12a", empty text and 99999999999, which is above the int limit of 2147483647, are refused.
// The row with -7 shows that a negative number is not mistaken for a failure.
TEST(KeloDialogGui, EditGettersAndFieldNames) {
  recording_dialog dlg(false);
  ASSERT_EQ(dlg.Create(100u, nullptr), 1);
  struct row {
    const char16_t* text;
    int expected;
  } rows[] = {{u" 12 ", 12}, {u"12a", -1}, {u"", -1}, {u"99999999999", -1}, {u"-7", -7}};
  for (const row& r : rows) {
    dlg.SetDlgItemText(1001, r.text);
    EXPECT_EQ(dlg.GetEditInt(1001, -1), r.expected);
  }
  dlg.SetDlgItemText(1001, u"2.5");
  EXPECT_DOUBLE_EQ(dlg.GetEditDouble(1001, 0), 2.5);
  // The text is still "2.5", which is no whole number, so the default 3 comes back.
  EXPECT_EQ(dlg.GetEditUInt(1001, 3), 3u);
  dlg.SetDlgItemText(1001, u"   ");
  // The second argument decides whether text made only of blanks counts as empty.
  EXPECT_TRUE(dlg.IsEditEmpty(1001, true));
  EXPECT_FALSE(dlg.IsEditEmpty(1001, false));
  dlg.SetDlgItemText(1010, u"Name::");
  // Both trailing colons are dropped, not just one.
  EXPECT_EQ(dlg.GetFieldName(1010), u"Name");
  EXPECT_FALSE(CKeloDialog::IsValidVerticalSBCode(8));
  EXPECT_TRUE(CKeloDialog::IsValidVerticalSBCode(7));
  dlg.Enable(false);
  EXPECT_FALSE(dlg.IsEnabled());
  // IsThisEnabled reads the button's own flag, whereas IsEnabled would also be false for a
  // disabled parent. The check thus proves that Enable reaches the controls themselves.
  EXPECT_FALSE(item(dlg, IDOK)->IsThisEnabled());
  dlg.Enable(true);
  EXPECT_TRUE(item(dlg, IDOK)->IsThisEnabled());
  dlg.DestroyWindow();
}

// The stretching column takes what the fixed one leaves: Value keeps 80, and Name gets the client
// width less 80, so the two fill the list exactly.
TEST(KeloDialogGui, ListColumnsFromTheXml) {
  resource_texts res(sample_xml);
  recording_dialog dlg(false);
  ASSERT_EQ(dlg.Create(100u, res.mgr.get(), nullptr), 1);
  CListCtrl list;
  ASSERT_TRUE(list.SubclassDlgItem(1002, dlg));
  ASSERT_TRUE(dlg.InitListColumns(*res.mgr, list, 2, false, 0, 0));
  ASSERT_EQ(list.GetColumnCount(), 2);
  list_column name, value;
  list.GetColumn(0, name);
  list.GetColumn(1, value);
  EXPECT_EQ(name.title, u"Name");
  EXPECT_EQ(value.format, LVCFMT_RIGHT);
  EXPECT_EQ(value.width, 80);
  EXPECT_EQ(name.width + value.width, list.GetClientRect().width());
  dlg.DestroyWindow();
}

}  // namespace kelo_dialog_gui_test
