// The numeric input dialog on its template: rows stacked from the first
// row with their tab order, the place of the preview check box and the
// buttons, OK following the validity of the texts for the ready
// descriptions, delayed updates (one validation and one preview call per
// handled update) and a picture of the layout.
#include <gtest/gtest.h>
#include <wx/window.h>

#include <string>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/window_ops.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/controls/tests/keloview_texts.h"
#include "ui/property/numeric_input_dialog.h"

namespace numeric_input_dialog_gui_test {

using namespace Kelo;
using namespace kwin;
using Dialog = CKeloNumericInputDialog;

namespace {

// Three numbers, preview offered; validations and preview calls counted.
class three_numbers : public Dialog::CInputInfoAdapter {
 public:
  // The one flag both offers the preview and checks it at the start. The initial texts "1" are
  // valid, so the dialog opens with OK enabled and, if the preview is offered, with a first
  // preview call.
  explicit three_numbers(bool preview) : CInputInfoAdapter(3) {
    m_caption = u"Extent";
    m_previewEnabled = preview;
    m_initialPreview = preview;
    const char16_t* labels[] = {u"Width:", u"Height:", u"Depth:"};
    for (unsigned i = 0; i < 3; ++i) {
      m_items[i].label = labels[i];
      m_items[i].unit = u"m";
      m_items[i].initial = u"1";
    }
  }
  using CInputInfoAdapter::OnValidate;
  // Counts the call and leaves the decision to the adapter, so the tests see the real validation
  // rules. The using declaration keeps the other OnValidate overloads of the base visible, which
  // this one would otherwise hide.
  bool OnValidate(const CKeloString* values, unsigned count, bool final) const override {
    ++validations;
    return CInputInfoAdapter::OnValidate(values, count, final);
  }
  void OnValueChanged() override { ++previews; }
  // Mutable because OnValidate is const and still has to count.
  mutable int validations = 0;
  int previews = 0;
};

class open_dialog {
 public:
  // Refers to the dialog without owning it, so the dialog must be declared first and outlive this
  // object. Check ok before using the controls.
  explicit open_dialog(Dialog& d) : dlg(d) {
    ok = kv_test::load_keloview_texts() && dlg.Create(Dialog::IDD, &keloview_resources(), nullptr) == 1;
    if (ok) dlg.GetWxWindow()->Show();
    kv_gui::pump(20);
  }
  ~open_dialog() {
    dlg.DestroyWindow();
    kv_gui::pump(10);
  }
  RECT rect(unsigned id) const {
    // The position is relative to the dialog, not to the screen, so the layout checks do not
    // depend on where the window was placed.
    const wxRect r = window_of(dlg.GetDlgItem(int(id)))->GetRect();
    return RECT{r.x, r.y, r.x + r.width, r.y + r.height};
  }
  bool ok_enabled() const { return IsWindowEnabled(dlg.GetDlgItem(kwin::IDOK)); }
  // A text put in an edit box with its change notification, as typing
  // sends it.
  void change(unsigned item, const char16_t* text) {
    // No events are handled in here. The delayed update stays pending, and several calls in a row
    // can share a single one.
    dlg.SetDlgItemText(int(dlg.EditId(item)), text);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(dlg.EditId(item), EN_CHANGE), 0);
  }
  // Types a text and lets the delayed update run.
  void type(unsigned item, const char16_t* text) {
    change(item, text);
    kv_gui::pump(15);
  }
  Dialog& dlg;
  bool ok = false;
};

}  // namespace

TEST(NumericInputDialogGui, RowsStackWithTheirTabOrder) {
  three_numbers info(true);
  Dialog d(info, nullptr, nullptr);
  open_dialog o(d);
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(d.GetWindowText(), u"Extent");

  const RECT label0 = o.rect(3113), edit0 = o.rect(3060), unit0 = o.rect(3076);
  // The distance between rows is the bottom of the first edit box, so the gap above each further
  // box equals the one above the first. With a first box from 10 to 30, the second starts at 10 +
  // 30 = 40, again 10 below its neighbour.
  const int step = edit0.bottom, margin = label0.top;
  for (unsigned i = 1; i < 3; ++i) {
    EXPECT_EQ(o.rect(d.LabelId(i)).top, label0.top + int(i) * step) << i;
    EXPECT_EQ(o.rect(d.EditId(i)).top, edit0.top + int(i) * step) << i;
    EXPECT_EQ(o.rect(d.UnitId(i)).left, unit0.left) << i;
    EXPECT_EQ(o.rect(d.EditId(i)).right - o.rect(d.EditId(i)).left, edit0.right - edit0.left);
  }
  // The first row keeps the template's ids. Further rows take three consecutive ids each, for
  // label, edit box and unit: 3117 to 3119 for row 1 and 3120 to 3122 for row 2.
  EXPECT_EQ(d.LabelId(2), 3120u);
  EXPECT_EQ(d.EditId(2), 3121u);
  EXPECT_EQ(d.UnitId(2), 3122u);
  EXPECT_EQ(d.GetDlgItemText(int(d.LabelId(1))), u"Height:");
  EXPECT_EQ(d.GetDlgItemText(int(d.EditId(2))), u"1");

  // Check box below the last edit box, the buttons below it.
  const RECT box = o.rect(Dialog::IDC_PREVIEW);
  // The space above the first label also serves as the space around the check box and above the
  // buttons.
  EXPECT_EQ(box.top, o.rect(d.EditId(2)).bottom + margin);
  EXPECT_EQ(o.rect(kwin::IDOK).top, box.bottom + margin);
  EXPECT_EQ(o.rect(kwin::IDCANCEL).top, o.rect(kwin::IDOK).top);
  EXPECT_TRUE(IsWindowVisible(d.GetDlgItem(Dialog::IDC_PREVIEW)));

  // Tab order: label, edit, unit row by row, then the box and the buttons.
  std::vector<int> order;
  // The order of the child windows is the tab order, so cloned rows must be inserted after the row
  // before them and not appended behind the buttons.
  for (HWND c : GetChildWindows(d.GetSafeHwnd())) order.push_back(GetDlgCtrlID(c));
  const std::vector<int> expected = {3113, 3060, 3076, 3117, 3118, 3119, 3120, 3121, 3122, 3080, kwin::IDOK, kwin::IDCANCEL};
  EXPECT_EQ(order, expected);
  // Tab goes from the first edit box straight to the second, passing the unit 3076 and the label
  // 3117, which do not take the focus.
  EXPECT_EQ(GetNextDlgTabItem(d.GetSafeHwnd(), d.GetDlgItem(3060), false), d.GetDlgItem(3118));
}

TEST(NumericInputDialogGui, HiddenPreviewPutsTheButtonsUnderTheLastRow) {
  three_numbers info(false);
  Dialog d(info, nullptr, nullptr);
  open_dialog o(d);
  ASSERT_TRUE(o.ok);
  EXPECT_FALSE(IsWindowVisible(d.GetDlgItem(Dialog::IDC_PREVIEW)));
  // Without the check box, OK moves up to one margin below the last edit box, so the hidden
  // control leaves no empty space.
  EXPECT_EQ(o.rect(kwin::IDOK).top, o.rect(d.EditId(2)).bottom + o.rect(3113).top);
  // The dialog grew by the distance OK moved from the template's place.
  const int okTemplateTop = d.MapDialogRect(RECT{41, 50, 91, 64}).top;
  // The template's measures are in dialog units. MapDialogRect converts them to pixels for this
  // dialog, so no pixel sizes are fixed in the test.
  const int templateHeight = d.MapDialogRect(RECT{0, 0, 151, 71}).bottom;
  // If OK moved down by 40 pixels, the client area must be 40 pixels higher than the template's,
  // which keeps the space below the buttons.
  EXPECT_EQ(d.GetWxWindow()->GetClientSize().y, templateHeight + o.rect(kwin::IDOK).top - okTemplateTop);
}

TEST(NumericInputDialogGui, OkFollowsTheReadyDescriptions) {
  struct row {
    const char16_t* text;
    bool ok;
  };
  {
    Dialog::CInputIntInfo info(5, 1, 10);
    Dialog d(info, nullptr, nullptr);
    open_dialog o(d);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(d.GetDlgItemText(3060), u"5");
    EXPECT_TRUE(o.ok_enabled());
    // Both limits belong to the range: 1 and 10 are accepted, 0 and 11 are not. A fraction and an
    // empty text are refused for an integer as well.
    for (const row& r : {row{u"0", false}, row{u"11", false}, row{u"5.5", false}, row{u"", false},
                         row{u"1", true}, row{u"10", true}}) {
      o.type(0, r.text);
      EXPECT_EQ(o.ok_enabled(), r.ok) << std::string(r.text, r.text + std::char_traits<char16_t>::length(r.text));
    }
    // OK with a bad text: the exchange fails and the dialog stays.
    o.type(0, u"12");
    EXPECT_FALSE(d.UpdateData(true));
    // Spaces around the number are ignored, so this text passes and is read as 7.
    o.type(0, u" 7 ");
    EXPECT_TRUE(d.UpdateData(true));
    int v = 0;
    EXPECT_TRUE(d.GetInt(0, v));
    EXPECT_EQ(v, 7);
    double x = 0;
    // There is a single item, with index 0. Reading beyond it reports false, or an empty text from
    // GetValue, instead of failing.
    EXPECT_FALSE(d.GetDouble(1, x)) << "beyond the items";
    EXPECT_EQ(d.GetValue(3), u"");
  }
  {
    Dialog::CInputUIntInfo info;
    Dialog d(info, nullptr, nullptr);
    open_dialog o(d);
    ASSERT_TRUE(o.ok);
    // 4294967295 is the largest unsigned 32-bit value. One more must be refused and not wrap
    // around to 0.
    for (const row& r : {row{u"-1", false}, row{u"4294967296", false}, row{u"4294967295", true}}) {
      o.type(0, r.text);
      EXPECT_EQ(o.ok_enabled(), r.ok);
    }
  }
}

TEST(NumericInputDialogGui, DelayedUpdatesAndPreviewCalls) {
  three_numbers info(true);
  Dialog d(info, nullptr, nullptr);
  open_dialog o(d);
  ASSERT_TRUE(o.ok);
  // Opening the dialog has already validated and previewed, so the counts up to here are the base
  // and only the differences are checked.
  const int validations = info.validations;
  const int previews = info.previews;
  EXPECT_GE(previews, 1) << "initially checked and valid";
  // Several changes before the update is handled: one validation, one call.
  o.change(0, u"2");
  o.change(1, u"3");
  o.change(2, u"4");
  kv_gui::pump(30);
  // Three change notifications led to a single validation, because they all arrived before the
  // pending update ran.
  EXPECT_EQ(info.validations, validations + 1);
  EXPECT_EQ(info.previews, previews + 1);
  EXPECT_EQ(d.GetValue(2), u"4");

  // An invalid text: no call.
  o.type(1, u"x");
  EXPECT_EQ(info.previews, previews + 1);
  EXPECT_FALSE(o.ok_enabled());
  o.type(1, u"5");
  // Only the return to a valid text adds a call. The invalid "x" before it added none.
  EXPECT_EQ(info.previews, previews + 2);

  // Unchecked: no calls; checked again: a call at the next update.
  CButton box;
  box.SubclassDlgItem(Dialog::IDC_PREVIEW, d);
  box.SetCheck(BST_UNCHECKED);
  // Setting the check mark from code sends no notification, so the click is reported to the dialog
  // by hand.
  d.SendMessage(WM_COMMAND, MAKEWPARAM(Dialog::IDC_PREVIEW, 0), 0);
  o.type(0, u"6");
  // The new text is valid, so the missing call is due to the cleared check box alone.
  EXPECT_EQ(info.previews, previews + 2);
  box.SetCheck(BST_CHECKED);
  d.SendMessage(WM_COMMAND, MAKEWPARAM(Dialog::IDC_PREVIEW, 0), 0);
  kv_gui::pump(15);
  // Checking the box again is enough for a call. No text was changed since.
  EXPECT_EQ(info.previews, previews + 3);
  // The button object is only borrowed for the check box, so it lets go of the window before the
  // dialog destroys it.
  box.Detach();
}

TEST(NumericInputDialog, DescriptionsTextsAndFlags) {
  // Two given decimals pad the text to "1.50". Without them, as in the next line, no zeros are
  // added.
  EXPECT_EQ(Dialog::CInputDoubleInfo(1.5, 1.0, 0.0, 2).InitialValue(0), u"1.50");
  EXPECT_EQ(Dialog::CInputDoubleInfo(1.5).InitialValue(0), u"1.5");
  // The value is above the largest signed 32-bit number, so it would come out negative if it were
  // formatted as signed.
  EXPECT_EQ(Dialog::CInputUIntInfo(4000000000u).InitialValue(0), u"4000000000");
  EXPECT_EQ(Dialog::CInputIntInfo(-3).InitialValue(0), u"-3");

  // Edit flags derived from the item: digits, decimals and a sign.
  EXPECT_EQ(Dialog::CInputIntInfo().GetEditFlags(0), 0x10010000u);
  EXPECT_EQ(Dialog::CInputUIntInfo().GetEditFlags(0), 0x10000000u);
  EXPECT_EQ(Dialog::CInputDoubleInfo(0, 1, 0, 2).GetEditFlags(0), 0x10070000u);
  EXPECT_EQ(Dialog::CInputDoubleInfo().GetEditFlags(0), 0x10010000u);
  Dialog::CInputIntInfo own;
  // Flags set by the item itself replace the derived ones completely: the result is exactly 0x20,
  // with no derived bits added.
  own.m_items[0].editFlags = 0x20;
  EXPECT_EQ(own.GetEditFlags(0), 0x20u);

  struct row {
    // Only a reference is kept, so the descriptions have to be named objects that outlive the
    // table.
    const Dialog::CInputInfoAdapter& info;
    const char16_t* text;
    bool ok;
  };
  const Dialog::CInputIntInfo any;
  const Dialog::CInputDoubleInfo unit(0.5, 0.0, 1.0, 1);
  Dialog::CInputInfoAdapter unsigned_real(1);
  unsigned_real.m_items[0].isInteger = false;
  unsigned_real.m_items[0].isSigned = false;
  // The integers are tested at the edge of the signed 32-bit range, the smallest value and one
  // past the largest. For unit the upper limit 1 is allowed and 1.0001 is not, and an exponent is
  // accepted even though the item has one decimal.
  const row rows[] = {
      {any, u"-2147483648", true},   {any, u"2147483648", false}, {any, u"0x10", false},
      {unit, u"1", true},            {unit, u"1.0001", false},    {unit, u"1e-3", true},
      {unsigned_real, u"2.5", true}, {unsigned_real, u"-0.5", false},
  };
  for (const row& r : rows) {
    const CKeloString text(r.text);
    EXPECT_EQ(r.info.OnValidate(&text, 1, false), r.ok)
        << std::string(r.text, r.text + std::char_traits<char16_t>::length(r.text));
  }
  // With a count of 0 the pointer is not needed, and nothing to check counts as valid.
  EXPECT_TRUE(any.OnValidate(nullptr, 0, true)) << "no items";
}

TEST(NumericInputDialogGui, LayoutPicture) {
  three_numbers info(true);
  Dialog d(info, nullptr, nullptr);
  open_dialog o(d);
  ASSERT_TRUE(o.ok);
  // Each control's place as a filled box, by kind.
  const wxSize client = d.GetWxWindow()->GetClientSize();
  // The canvas has the size of the client area, so the rectangles from o.rect can be drawn without
  // any offset.
  image_canvas c(client.x, client.y);
  c.FillSolidRect(RECT{0, 0, client.x, client.y}, RGB(255, 255, 255));
  for (HWND h : GetChildWindows(d.GetSafeHwnd())) {
    if (!IsWindowVisible(h)) continue;
    const int id = GetDlgCtrlID(h);
    // The first row has ids of its own and is named separately. After it, each third id is a
    // label: 3117 - 3114 = 3 and 3120 - 3114 = 6. The edit boxes follow one higher, and the units,
    // such as 3119, match neither test and get the last colour.
    const bool label = id == 3113 || (id >= 3117 && (id - 3114) % 3 == 0);
    const bool edit = id == 3060 || (id >= 3118 && (id - 3115) % 3 == 0);
    const COLORREF colour = id == kwin::IDOK || id == kwin::IDCANCEL      ? RGB(0, 0, 160)
                            : id == int(Dialog::IDC_PREVIEW) ? RGB(0, 140, 0)
                            : label                          ? RGB(200, 200, 200)
                            : edit                           ? RGB(255, 160, 0)
                                                             : RGB(120, 120, 120);
    // Filled boxes are drawn instead of the controls themselves, so the picture depends on their
    // places and not on how the platform draws them.
    c.FillSolidRect(o.rect(unsigned(id)), colour);
  }
  EXPECT_TRUE(kv_test::matches_golden(c, KELO_PROPERTY_GOLDEN, "numeric_input_layout"));
}

TEST(NumericInputDialogGui, CustomTemplateKeepsItsControls) {
  // The library's own template given as a custom one: nothing is cloned or
  // moved, the description's hooks run instead.
  struct custom : Dialog::CCustomTemplateInfoAdapter {
    void OnInitDialog(Dialog&) override { ++inits; }
    int OnCommand(Dialog&, WPARAM wParam, LPARAM) override {
      commands.push_back(HIWORD(wParam));
      // A result other than 0 marks the command as handled. With 0 the dialog goes on with its own
      // handling, which the delayed update needs.
      return LOWORD(wParam) == 9999 ? 1 : 0;
    }
    int inits = 0;
    std::vector<unsigned> commands;
  } tmpl;
  tmpl.m_template = {keloview_module(), Dialog::IDD};
  // The dialog cannot know the ids in a custom template, so the description maps item 0 to its
  // edit box and names the preview check box.
  tmpl.m_editIds[0] = 3060;
  tmpl.m_previewId = 3080;
  Dialog::CInputDoubleInfo info(2.5, 0, 10, 1);
  info.m_caption = u"Ratio";
  Dialog d(info, &tmpl, nullptr);
  open_dialog o(d);
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(tmpl.inits, 1);
  EXPECT_NE(d.GetWindowText(), u"Ratio") << "the template's caption stays";
  EXPECT_EQ(d.GetDlgItemText(3060), u"2.5");
  EXPECT_EQ(d.GetDlgItemText(3113), u"Item:") << "labels are the template's";
  EXPECT_FALSE(IsWindowVisible(d.GetDlgItem(Dialog::IDC_PREVIEW))) << "preview not offered";
  // 11 is above the limit of 10. OK still follows the text, although the hook sees the change
  // notification too.
  o.type(0, u"11");
  EXPECT_FALSE(o.ok_enabled());
  EXPECT_EQ(tmpl.commands, std::vector<unsigned>{EN_CHANGE});
  // The 1 returned by the hook comes back as the result of the message.
  EXPECT_TRUE(d.SendMessage(WM_COMMAND, MAKEWPARAM(9999, 0), 0));
}

}  // namespace numeric_input_dialog_gui_test
