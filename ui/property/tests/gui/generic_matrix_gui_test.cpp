// The generic matrix control forwarding its hooks to a handler, and the
// generic matrix input dialog on the library's template: button layouts,
// OK enabled by stored edits, the question before a modified matrix is
// dropped, fitting the width to the columns (up to the screen's work
// area), and where the focus takes an open edit.
#include <gtest/gtest.h>
#include <wx/window.h>

#include <string>
#include <vector>

#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/controls/tests/keloview_texts.h"
#include "ui/property/generic_matrix_dialog.h"
#include "ui/property/matrix_generic.h"
#include "ui/property/tests/matrix_test_support.h"

namespace generic_matrix_gui_test {

using namespace Kelo;
using namespace kwin;
using matrix_test::narrow;

namespace {

using D = CKeloGenericMatrixInputDialog;

// Records each handler call by name.
class recording_handler : public IKeloGenericMatrixCtrlHandler {
 public:
  std::vector<std::string> calls;
  void on_before_edit(CKeloMatrixCtrl&, int, int, const char16_t* t, std::u16string& out) override {
    calls.push_back("before_edit");
    // The text passes through unchanged, so a difference that later shows up in the matrix can
    // only come from on_after_edit.
    out = t;
  }
  void on_after_edit(CKeloMatrixCtrl&, int, int, const char16_t* t, std::u16string& out) override {
    calls.push_back("after_edit");
    // The added mark proves that the control stores what the hook returns and not the text it
    // passed in: "x" filled into a cell must arrive there as "x!".
    out = std::u16string(t) + u"!";
  }
  bool on_validate_edit(CKeloMatrixCtrl&, int, int, const char16_t*) override {
    calls.push_back("validate");
    return true;
  }
  void on_selchanged(CKeloMatrixCtrl&, int, int, int, int) override { calls.push_back("selchanged"); }
  bool on_delkey(CKeloMatrixCtrl&, int, int) override {
    calls.push_back("delkey");
    return true;
  }
  void on_before_drag_apply(CKeloMatrixCtrl&) override { calls.push_back("before_drag_apply"); }
  void on_after_drag_apply(CKeloMatrixCtrl&) override { calls.push_back("after_drag_apply"); }
  void on_setup_edit(CKeloMatrixCtrl&, int, int, CKeloMatrixEdit&) override { calls.push_back("setup_edit"); }
  bool on_drag_apply(CKeloMatrixCtrl&, int, int, int, int) override {
    calls.push_back("drag_apply");
    // False leaves the filling to the control. That is why the expected calls go on with
    // before_drag_apply and the edit hooks after drag_apply.
    return false;
  }
  void on_undo(CKeloMatrixCtrl&, bool) override { calls.push_back("undo"); }
  void on_after_undo(CKeloMatrixCtrl&, int, int) override { calls.push_back("after_undo"); }
  void on_drag_move(CKeloMatrixCtrl&, int, int, int, int) override { calls.push_back("drag_move"); }
  void on_drag_end(CKeloMatrixCtrl&, int, int) override { calls.push_back("drag_end"); }
  bool on_copy(CKeloMatrixCtrl&) override {
    calls.push_back("copy");
    return true;
  }
  bool on_paste(CKeloMatrixCtrl&) override {
    calls.push_back("paste");
    return true;
  }
  bool is_editable(CKeloMatrixCtrl&) override {
    calls.push_back("is_editable");
    return true;
  }
};

TEST(GenericMatrixGui, TheControlHandsEveryHookToItsHandler) {
  // The handler is declared before the control, which gets its address, so it is destroyed after
  // it.
  recording_handler handler;
  CKeloGenericMatrixCtrl m(&handler);
  m.set_rowcol_max(3, 3);
  // No window is created in this test. The extent set here stands in for a client area, so that
  // drag_end can turn its point into a cell.
  m.set_client_extent(300, 200);
  m.set_pos(1, 1);
  m.set_text(1, 1, u"x");
  ASSERT_TRUE(m.drag_start(1, 1));
  m.drag_end(0, POINT{60, 50});  // cell (2, 1)
  EXPECT_EQ(narrow(m.get_text(2, 1)), "x!");
  m.pre_translate_keydown(VK_DELETE);
  // The whole list is compared, so an extra, missing or reordered call fails the test. The single
  // before_edit and after_edit pair belongs to the one filled cell (2, 1). There is no "validate",
  // because a fill does not ask on_validate_edit, and set_text reports no edit either.
  const std::vector<std::string> expected = {"selchanged", "is_editable",       "drag_move",
                                             "drag_end",   "is_editable",       "drag_apply",
                                             "before_drag_apply", "before_edit", "after_edit",
                                             "after_drag_apply", "is_editable",  "delkey"};
  EXPECT_EQ(handler.calls, expected);
}

// An input info that answers as configured and records what it hears.
class test_info : public CKeloGenericMatrixInputInfo {
 public:
  // The defaults describe the plainest dialog: template width, OK shown, no custom button, and a
  // matrix that is accepted when applied. Each test switches on only what it checks, and has to do
  // so before the dialog is created if the layout depends on it.
  bool fit = false, no_ok = false, close_caption = false, custom = false, apply = true, delkey = false;
  std::u16string msg, cancel_caption;
  int applied = 0, custom_clicks = 0;
  int columns = 2, column_width = 50;

  std::u16string caption() override { return u"Attributes"; }
  bool width_fit() const override { return fit; }
  std::u16string message() override { return msg; }
  bool no_ok_button() const override { return no_ok; }
  bool cancel_button_caption_is_close() const override { return close_caption; }
  std::u16string cancel_button_caption() override { return cancel_caption; }
  bool has_custom_button() const override { return custom; }
  std::u16string custom_button_caption() override { return u"Save as CSV"; }
  void init_matrix(CKeloMatrixCtrl& m) override {
    m.set_rowcol_max(3, columns);
    // Widths are set from column 1 on. Column 0 is the row header and keeps its own width, which
    // the width tests count separately as 50 pixels.
    for (int c = 1; c <= columns; ++c) m.set_width(c, column_width);
    m.set_text(1, 1, u"one");
    m.set_text(1, 2, u"two");
  }
  bool apply_matrix(CKeloMatrixCtrl&) override {
    // Counted before the answer is given, so a refused apply can be told from one that was never
    // requested.
    ++applied;
    return apply;
  }
  bool on_delkey(CKeloMatrixCtrl&, int, int) override { return delkey; }
  void on_custom_button() override { ++custom_clicks; }
};

// The dialog made modeless on the library's template, shown.
struct open_dialog {
  // Holds a reference only. The dialog has to be declared before this object, so that the
  // destructor closes the window while the dialog still exists. Tests assert ok before they touch
  // a control.
  explicit open_dialog(D& d) : dlg(d) {
    // The texts are loaded first, and creation is skipped if that fails. Captions such as the one
    // for closing are later compared with these loaded texts.
    ok = kv_test::load_keloview_texts() && dlg.Create(D::IDD, &keloview_resources(), nullptr) == 1;
    if (ok) dlg.GetWxWindow()->Show();
    kv_gui::pump(30);
  }
  ~open_dialog() {
    dlg.DestroyWindow();
    kv_gui::pump(10);
  }
  bool shown(int id) const { return IsWindowVisible(dlg.GetDlgItem(id)); }
  bool enabled(int id) const { return IsWindowEnabled(dlg.GetDlgItem(id)); }
  D& dlg;
  bool ok = false;
};

// The focus may arrive only after events have been handled, so this waits for it up to 1500 ms.
// False means that it never got there, and callers assert on that before relying on the focus.
bool focus_on(HWND h) {
  SetFocus(h);
  return kv_gui::pump_until([h] { return GetFocus() == h; }, 1500);
}

TEST(GenericMatrixGui, LeastInfoGivesTheTemplatesButtonsAndOkAfterAnEdit) {
  test_info info;
  D d(info, nullptr);
  open_dialog o(d);
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(narrow(d.GetWindowText()), "Attributes");
  EXPECT_EQ(d.GetDlgItemText(D::IDC_STC_MESSAGE), u"");
  EXPECT_FALSE(o.shown(D::IDC_BTN_CUSTOM));
  EXPECT_TRUE(o.shown(kwin::IDOK));
  EXPECT_EQ(d.GetDlgItemText(kwin::IDOK), u"OK");
  EXPECT_EQ(d.GetDlgItemText(kwin::IDCANCEL), u"Cancel");
  // Filling the matrix in init_matrix is not a change by the user, so OK starts disabled.
  EXPECT_FALSE(o.enabled(kwin::IDOK));
  EXPECT_EQ(narrow(d.matrix().get_text(1, 2)), "two");
  EXPECT_TRUE(d.matrix().redraw_on());

  // Delete counts as a change only when the info handled it.
  CKeloMatrixCtrl& m = d.matrix();
  // Delete works on the current cell, so one is chosen first.
  m.set_pos(1, 1);
  ASSERT_TRUE(focus_on(m.GetSafeHwnd()));
  m.SendMessage(WM_KEYDOWN, VK_DELETE, 1);
  // A Delete that the info did not handle opens the editor with an empty text. Escape closes it
  // without storing, so the matrix must still count as unmodified.
  m.edit_escape();
  EXPECT_FALSE(d.IsModified());
  info.delkey = true;
  m.SendMessage(WM_KEYDOWN, VK_DELETE, 1);
  EXPECT_TRUE(d.IsModified());
  EXPECT_TRUE(o.enabled(kwin::IDOK));
  // Clearing the mark also disables OK again. Without this, the check after the stored edit below
  // would pass because of the Delete above.
  d.modify(false);
  EXPECT_FALSE(o.enabled(kwin::IDOK));

  // A stored edit enables OK; Enter in the matrix does not press it.
  ASSERT_EQ(m.start_edit(0, nullptr), 1);
  // The new text must differ from the "one" already in the cell, since the control calls no edit
  // hook for an unchanged text.
  m.edit_ctrl().SetWindowText(u"uno");
  ASSERT_EQ(m.end_edit(false, false, false), 1);
  EXPECT_TRUE(o.enabled(kwin::IDOK));
  ASSERT_TRUE(focus_on(m.GetSafeHwnd()));
  m.SendMessage(WM_KEYDOWN, VK_RETURN, 1);
  kv_gui::pump(20);
  // Nothing was applied although OK is enabled at this point, so the key was used by the matrix
  // and did not reach the button.
  EXPECT_EQ(info.applied, 0);
  EXPECT_TRUE(d.GetWxWindow()->IsShown());

  // OK closes only when the info takes the matrix over.
  info.apply = false;
  // The command carries the control id in the low word and the notification in the high word.
  // SendMessage returns after the dialog has handled it, so the results can be checked without
  // pumping events.
  SendMessage(d.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kwin::IDOK, BN_CLICKED), 0);
  EXPECT_EQ(info.applied, 1);
  EXPECT_TRUE(d.GetWxWindow()->IsShown());
  info.apply = true;
  // The refused attempt left the matrix modified and the dialog open, so the same click works
  // again and now closes it.
  SendMessage(d.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kwin::IDOK, BN_CLICKED), 0);
  EXPECT_FALSE(d.GetWxWindow()->IsShown());
}

TEST(GenericMatrixGui, CustomButtonTakesOksPlaceAndCancelCloses) {
  test_info info;
  info.no_ok = info.custom = info.close_caption = true;
  info.msg = u"3 records";
  D d(info, nullptr);
  open_dialog o(d);
  ASSERT_TRUE(o.ok);
  EXPECT_FALSE(o.shown(kwin::IDOK));
  EXPECT_TRUE(o.shown(D::IDC_BTN_CUSTOM));
  EXPECT_EQ(narrow(d.GetDlgItemText(D::IDC_BTN_CUSTOM)), "Save as CSV");
  // The hidden OK button keeps its place in the window, which makes its position usable as the
  // expected one for the custom button.
  EXPECT_EQ(window_of(d.GetDlgItem(D::IDC_BTN_CUSTOM))->GetPosition(), window_of(d.GetDlgItem(kwin::IDOK))->GetPosition());
  // With OK hidden, Cancel becomes the default button. The focus checks further down depend on
  // this, because only the default button stores an open edit.
  EXPECT_EQ(d.DefaultButtonId(), kwin::IDCANCEL);
  EXPECT_EQ(d.GetDlgItemText(kwin::IDCANCEL), kv_test::text_of(D::text_close));
  EXPECT_EQ(narrow(d.GetDlgItemText(D::IDC_STC_MESSAGE)), "3 records");
  // The click only reaches the info's hook. The dialog stays open, and the rest of the test goes
  // on using it.
  SendMessage(d.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(D::IDC_BTN_CUSTOM, BN_CLICKED), 0);
  EXPECT_EQ(info.custom_clicks, 1);

  // The focus going to the default button stores an open edit; any other
  // window drops it.
  CKeloMatrixCtrl& m = d.matrix();
  m.set_pos(1, 2);
  ASSERT_EQ(m.start_edit(0, nullptr), 1);
  m.edit_ctrl().SetWindowText(u"kept");
  ASSERT_TRUE(focus_on(d.GetDlgItem(kwin::IDCANCEL)));
  // The editor may close a moment after the focus has moved, so the text is read only once editing
  // has ended.
  kv_gui::pump_until([&] { return !m.is_editing(); });
  EXPECT_EQ(narrow(m.get_text(1, 2)), "kept");
  // Storing the edit must not pull the focus back into the matrix, or the user would have to go to
  // the button twice.
  EXPECT_EQ(GetFocus(), d.GetDlgItem(kwin::IDCANCEL));
  EXPECT_TRUE(d.IsModified());

  ASSERT_EQ(m.start_edit(0, nullptr), 1);
  m.edit_ctrl().SetWindowText(u"dropped");
  // The custom button stands where OK was but is not the default button, so "dropped" is discarded
  // and the cell keeps "kept" from the step before.
  ASSERT_TRUE(focus_on(d.GetDlgItem(D::IDC_BTN_CUSTOM)));
  kv_gui::pump_until([&] { return !m.is_editing(); });
  EXPECT_EQ(narrow(m.get_text(1, 2)), "kept");
}

TEST(GenericMatrixGui, CancellingAModifiedMatrixAsks) {
  test_info info;
  info.cancel_caption = u"Leave";
  D d(info, nullptr);
  open_dialog o(d);
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(narrow(d.GetDlgItemText(kwin::IDCANCEL)), "Leave");
  d.modify(true);
  kv_test::scripted_boxes boxes;
  // One answer is used up by each question, in this order: Cancel, then Yes, then No. The three
  // clicks on Cancel below have to keep to it.
  boxes.answers = {kwin::IDCANCEL, kwin::IDYES, kwin::IDNO};
  info.apply = false;
  SendMessage(d.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kwin::IDCANCEL, BN_CLICKED), 0);
  EXPECT_TRUE(d.GetWxWindow()->IsShown()) << "Cancel in the question keeps the dialog";
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, kv_test::text_of(D::text_query_apply));
  EXPECT_EQ(boxes.shown[0].style, 0x123u);
  SendMessage(d.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kwin::IDCANCEL, BN_CLICKED), 0);
  // Two questions have been answered but only one apply was requested, so the earlier Cancel did
  // not try to apply anything.
  EXPECT_EQ(info.applied, 1);
  EXPECT_TRUE(d.GetWxWindow()->IsShown()) << "Yes with a refused apply keeps the dialog";
  // The answer No closes the dialog although the info would still refuse to apply.
  SendMessage(d.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kwin::IDCANCEL, BN_CLICKED), 0);
  EXPECT_FALSE(d.GetWxWindow()->IsShown());

  // Closing only hid the window, so the same dialog can be shown again for the case without a
  // question.
  d.GetWxWindow()->Show();
  d.set_no_query(true);
  SendMessage(d.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kwin::IDCANCEL, BN_CLICKED), 0);
  EXPECT_FALSE(d.GetWxWindow()->IsShown());
  // Four clicks on Cancel, but still three questions: the last one closed the dialog without
  // asking.
  EXPECT_EQ(boxes.shown.size(), 3u);
}

TEST(GenericMatrixGui, WidthFitsTheColumns) {
  test_info info;
  info.fit = true;
  info.columns = 6;
  info.column_width = 100;
  D d(info, nullptr);
  open_dialog o(d);
  ASSERT_TRUE(o.ok);
  // The row header column of 50 pixels and six columns of 100, beside the
  // vertical scroll bar. (The dialog never gets smaller than its template.)
  EXPECT_EQ(d.matrix().GetWxWindow()->GetClientSize().x, 650 + GetSystemMetrics(SM_CXVSCROLL));
  // The row header is not counted, so 6 means that each data column fits completely.
  EXPECT_EQ(d.matrix().fully_visible_cols(), 6);
}

// Fourteen columns are wider than the screen: the dialog stops at the work
// area, its buttons stay on the screen and the matrix scrolls.
TEST(GenericMatrixGui, WidthFitStopsAtTheWorkArea) {
  test_info info;
  info.fit = true;
  info.columns = 14;
  info.column_width = 120;
  D d(info, nullptr);
  open_dialog o(d);
  ASSERT_TRUE(o.ok);
  RECT area;
  ASSERT_TRUE(MonitorWorkArea(d.GetSafeHwnd(), area));
  // The columns need 50 + 14 * 120 = 1730 pixels. On a wider work area the limit would never be
  // reached, so the test stops here instead of passing without having checked it.
  ASSERT_GT(50 + 14 * 120, area.width()) << "the case needs columns wider than the screen";
  // Screen coordinates are used for the dialog and its buttons, because the work area is given in
  // them as well.
  const wxRect dialog = d.GetWxWindow()->GetScreenRect();
  EXPECT_GE(dialog.x, area.left);
  EXPECT_LE(dialog.x + dialog.width, area.right);
  for (int id : {kwin::IDOK, kwin::IDCANCEL}) {
    const wxRect button = window_of(d.GetDlgItem(id))->GetScreenRect();
    EXPECT_GE(button.x, area.left) << id;
    EXPECT_LE(button.x + button.width, area.right) << id;
  }
  EXPECT_LT(d.matrix().fully_visible_cols(), 14) << "the matrix scrolls";
}

TEST(GenericMatrixGui, ACallersTemplateKeepsItsMessageAndCustomButton) {
  test_info info;
  info.custom = true;
  info.msg = u"not shown";
  ASSERT_TRUE(kv_test::load_keloview_texts());
  // This is the library's own template, but handing it over explicitly makes it a caller's
  // template. The dialog then leaves the message and custom button texts alone and still fills the
  // matrix through the info.
  D d(info, D::IDD, D::IDC_MATRIX, keloview_module(), keloview_resources(), nullptr);
  ASSERT_EQ(d.Create(D::IDD, &keloview_resources(), nullptr), 1);
  kv_gui::pump(20);
  EXPECT_EQ(d.GetDlgItemText(D::IDC_STC_MESSAGE), u"");
  // The info offers a custom button with this caption, yet the template's own text has to stay.
  EXPECT_NE(narrow(d.GetDlgItemText(D::IDC_BTN_CUSTOM)), "Save as CSV");
  EXPECT_EQ(narrow(d.matrix().get_text(1, 1)), "one");
  // This test does not use open_dialog, so it has to destroy the window itself before the dialog
  // goes out of scope.
  d.DestroyWindow();
  kv_gui::pump(10);
}

}  // namespace

}  // namespace generic_matrix_gui_test
