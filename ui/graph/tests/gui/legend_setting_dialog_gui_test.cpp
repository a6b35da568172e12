// The legend setting dialog and its two editors on a real display: the
// patterns as tabs and the items of the selected one in the list, the
// buttons each state offers, new and copied patterns, items added, edited
// and refused, imports refused with their message and adding nothing, a
// failed export that names the file, and Cancel leaving the legend as it
// was. The dialog and both editors are saved as pictures to look at.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "kernel/foundation/message_box.h"
#include "kernel/foundation/tests/temp_tree.h"
#include "platform/ui/window_ops.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/graph/legend_edit_dialogs.h"
#include "ui/graph/legend_setting_dialog.h"
#include "ui/graph/tests/legend_test_util.h"
#include "ui/map/tests/gui/screen_grab.h"

namespace legend_setting_dialog_gui_test {

using namespace Kelo;
using namespace kwin;
using namespace legend_test;

namespace {

// The message box handler is a plain function pointer and can't carry an object, so the record is
// static. It outlives each test, which is why the fixture clears it and sets the answer back to
// Yes.
struct messages {
  static inline std::vector<std::u16string> shown;
  static inline int answer = Kelo::IDYES;
  static int handler(const char16_t* text, unsigned) {
    shown.emplace_back(text);
    return answer;
  }
};

// Expected texts are taken from the same resources the dialog uses, so a reworded text doesn't
// break the tests.
std::u16string text_of(unsigned id) {
  const CKeloString s = keloview_resources().getString(id);
  return std::u16string(s.GetString(), size_t(s.GetLength()));
}

bool starts_like(const std::u16string& shown, unsigned id) {
  // The first words of the text, before any argument.
  std::u16string t = text_of(id);
  // A text such as "Not read: {0}" is cut to "Not read: ". Without a brace find returns npos and
  // substr keeps the whole text.
  t = t.substr(0, t.find(u'{'));
  return shown.compare(0, t.size(), t) == 0;
}

std::string shot(const std::string& name) { return std::string(KELO_GUI_SCREENSHOT_DIR) + "/" + name; }

// The editors run modeless: the script sets their controls (and may take a
// picture), then OK is pressed as the user would; a refused OK leaves the
// editor open, which ends the run as cancelled.
struct scripted_dialog : CKeloLegendSettingDialog {
  using CKeloLegendSettingDialog::CKeloLegendSettingDialog;
  // One script for each editor expected, used in the order they were added. A script returns true
  // to press OK and false to cancel.
  std::deque<std::function<bool(CKeloLegendPatternEditDialog&)>> pattern_scripts;
  std::deque<std::function<bool(CKeloLegendItemEditDialog&)>> item_scripts;
  int refused_oks = 0;

  // Stands in for the modal run of either editor, and its result tells the dialog whether to take
  // the changes over. Only the window is destroyed here; the editor object belongs to the caller,
  // who can still read its values afterwards.
  template <class E, class S>
  int run(E& editor, std::deque<S>& scripts) {
    // With no script left the editor counts as cancelled and no window is created, so an
    // unexpected call can't block the test.
    if (scripts.empty()) return kwin::IDCANCEL;
    // The script is copied because pop_front destroys the one in the queue before it has run.
    const S script = scripts.front();
    scripts.pop_front();
    EXPECT_EQ(editor.Create(E::IDD, &keloview_resources(), GetWxWindow()), 1);
    editor.GetWxWindow()->Show();
    kv_gui::pump(30);
    int result = kwin::IDCANCEL;
    if (script(editor)) {
      // UpdateData(true) carries the controls into the editor and validates them, as OK does. A
      // failure is counted in refused_oks, which sets it apart from a script that cancels by
      // itself.
      if (editor.UpdateData(true))
        result = kwin::IDOK;
      else
        ++refused_oks;
    }
    editor.DestroyWindow();
    kv_gui::pump(10);
    return result;
  }
  int run_editor(CKeloLegendPatternEditDialog& e) override { return run(e, pattern_scripts); }
  int run_editor(CKeloLegendItemEditDialog& e) override { return run(e, item_scripts); }
};

// The order of the members matters: the texts are loaded before the dialog is built, and value
// comes before dlg, which is constructed from it. On the way out dlg is therefore destroyed first.
struct fixture {
  bool texts = kv_gui::load_library_texts();
  CKeloPropertyLegendValue value;
  scripted_dialog dlg;
  message_box_handler before = set_message_box_handler(&messages::handler);
  explicit fixture(CLegendValue legend, bool with_fields = true) : value(legend), dlg(value) {
    messages::shown.clear();
    messages::answer = Kelo::IDYES;
    // Fields added later come later in the pattern editor's box: elevation is entry 0 and code
    // entry 1. Without any field the dialog only shows the legend.
    if (with_fields) {
      dlg.set_field_name(legend_value_double, u"elevation");
      dlg.add_field_name(legend_value_int32, u"code");
    }
    EXPECT_EQ(dlg.Create(CKeloLegendSettingDialog::IDD, &keloview_resources(), nullptr), 1);
    dlg.GetWxWindow()->Show();
    kv_gui::pump(30);
  }
  ~fixture() {
    // The window is closed and its remaining events are run while the recording handler is still
    // installed, so a message raised on closing can't open a real box and wait for the user.
    dlg.DestroyWindow();
    kv_gui::pump(10);
    set_message_box_handler(before);
  }
  bool enabled(unsigned id) { return IsWindowEnabled(dlg.GetDlgItem(int(id))); }
  std::u16string item(unsigned id) { return dlg.GetDlgItemText(int(id)); }
  // Reads the shown texts from the top row down. Column 1 holds the values of the items and column
  // 2 their texts.
  std::vector<std::u16string> column(int c) {
    std::vector<std::u16string> out;
    for (int r = 0; r < dlg.list().GetItemCount(); ++r) out.push_back(dlg.list().GetItemText(r, c));
    return out;
  }
  std::vector<std::u16string> tab_names() {
    std::vector<std::u16string> out;
    for (int i = 0; i < dlg.tabs().GetItemCount(); ++i) {
      TCITEM t;
      // The mask asks for the text alone; GetItem fills in just the parts named there.
      t.mask = TCIF_TEXT;
      dlg.tabs().GetItem(i, t);
      out.push_back(t.text);
    }
    return out;
  }
  void select_tab(int i) {
    // Setting the selection from code sends no notification, in contrast to a click, so the
    // handler that refills the list has to be called by hand.
    dlg.tabs().SetCurSel(i);
    dlg.OnTcnSelchangeTab();
  }
  void select_row(int r) {
    // The third argument is the mask of the bits to change. The events are pumped so that the
    // dialog has updated its buttons before a test looks at them.
    dlg.list().SetItemState(r, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    kv_gui::pump(10);
  }
};

// One pattern of each kind, in tab order. The first has four items with the values 0, 100, 200 and
// 300, of which 100 is named low and 300 high.
CLegendValue three_kinds() {
  legend_pattern_ptr elevation = color_pattern(u"標高", 4, 1, true);
  elevation->set_fieldname(u"elevation");
  elevation->modify_display_text(1, u"low");
  elevation->modify_display_text(3, u"high");
  return legend_of({elevation, line_pattern(), fill_pattern()}, 0);
}

using ids = CKeloLegendSettingDialog;

}  // namespace

TEST(LegendSettingDialogGui, ShowsPatternsItemsAndInformation) {
  fixture f(three_kinds());
  EXPECT_EQ(f.tab_names(), (std::vector<std::u16string>{u"標高", u"roads", u"areas"}));
  EXPECT_EQ(f.dlg.tabs().GetCurSel(), 0);
  // The last item in the top row; item 0 of a ranged pattern has no text.
  EXPECT_EQ(f.column(1), (std::vector<std::u16string>{u"300", u"200", u"100", u"0"}));
  // The list runs opposite to the item order: item 3, named high, is in row 0 and item 0 in row 3.
  // The size is asserted first because the rows are then indexed.
  const std::vector<std::u16string> texts = f.column(2);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], u"high");
  EXPECT_EQ(texts[3], u"");
  EXPECT_EQ(f.item(ids::IDC_FIELD), u"elevation");
  EXPECT_EQ(f.item(ids::IDC_UNIT), u"m");
  EXPECT_EQ(f.item(ids::IDC_STYLE), text_of(keloview_text::legendStyleColor));
  EXPECT_EQ(f.item(ids::IDC_BOUNDARY), text_of(keloview_text::legendBoundaryLower));
  EXPECT_EQ(f.item(ids::IDC_INTERP), text_of(keloview_text::legendInterpolated));
  EXPECT_TRUE(f.enabled(ids::IDC_INTERP));
  EXPECT_FALSE(f.enabled(ids::IDC_ITEM_EDIT)) << "no row selected";
  f.select_row(1);
  EXPECT_TRUE(f.enabled(ids::IDC_ITEM_EDIT));
  EXPECT_TRUE(f.enabled(ids::IDC_ITEM_DELETE));
  const wxImage picture = kv_map_gui::save_screenshot(f.dlg.GetWxWindow(), shot("legend_setting_dialog.png"));
  EXPECT_TRUE(picture.IsOk());

  // The line pattern: exact values, no interpolation; the row is remembered per tab.
  f.select_tab(1);
  EXPECT_EQ(f.column(1), (std::vector<std::u16string>{u"2", u"1"}));
  EXPECT_EQ(f.item(ids::IDC_INTERP), text_of(keloview_text::legendNotApplicable));
  EXPECT_FALSE(f.enabled(ids::IDC_INTERP));
  // -1 stands for no row, as nothing was selected on this tab yet; going back to the first tab
  // finds row 1 again.
  EXPECT_EQ(f.dlg.selected_row(), -1);
  f.select_tab(0);
  EXPECT_EQ(f.dlg.selected_row(), 1);
}

TEST(LegendSettingDialogGui, WithoutFieldsNothingCanBeEdited) {
  // The legend has patterns and items, so the missing fields are what keeps the buttons disabled.
  fixture f(three_kinds(), false);
  for (unsigned id : {ids::IDC_PATTERN_NEW, ids::IDC_PATTERN_COPY, ids::IDC_PATTERN_EDIT, ids::IDC_PATTERN_DELETE,
                      ids::IDC_ITEM_NEW, ids::IDC_ITEM_EDIT, ids::IDC_ITEM_DELETE, ids::IDC_IMPORT, ids::IDC_EXPORT,
                      ids::IDC_LIST})
    EXPECT_FALSE(f.enabled(id)) << id;
}

TEST(LegendSettingDialogGui, NewAndCopiedPatternsAndTheTenPatternLimit) {
  fixture f(legend_of({color_pattern(u"Rain(7)", 2, 1, true)}));
  const std::u16string base = text_of(keloview_text::legendNewPatternName);
  // The script is only stored here and runs when OnBnClickedPatternNew below opens the editor. Its
  // captures are references to locals that live until the end of the test.
  f.dlg.pattern_scripts.push_back([&](CKeloLegendPatternEditDialog& e) {
    EXPECT_EQ(e.GetDlgItemText(CKeloLegendPatternEditDialog::IDC_NAME), base);
    EXPECT_EQ(e.style_choices().size(), 3u);
    EXPECT_EQ(e.field_box().GetCount(), 2) << "every field for a new pattern";
    EXPECT_EQ(e.boundary_box().GetCount(), 3);
    // No boundary by default: no interpolation to choose.
    EXPECT_FALSE(IsWindowEnabled(e.GetDlgItem(CKeloLegendPatternEditDialog::IDC_INTERP)));
    // As with the tabs, a selection made from code doesn't notify, so the change handler is called
    // after each one. Without it the interpolation control would keep its old state.
    e.boundary_box().SetCurSel(1);
    e.OnCbnSelchangeBoundaryOrField();
    EXPECT_TRUE(IsWindowEnabled(e.GetDlgItem(CKeloLegendPatternEditDialog::IDC_INTERP)));
    e.field_box().SetCurSel(1);
    e.OnCbnSelchangeBoundaryOrField();
    kv_map_gui::save_screenshot(e.GetWxWindow(), shot("legend_pattern_editor.png"));
    return true;
  });
  f.dlg.OnBnClickedPatternNew();
  ASSERT_EQ(f.tab_names().size(), 2u);
  EXPECT_EQ(f.tab_names()[1], base);
  EXPECT_EQ(f.dlg.tabs().GetCurSel(), 1);
  const legend_pattern_ptr made = f.dlg.get_selected_pattern();
  ASSERT_TRUE(made);
  // Entry 1 of the field box was code, which the fixture registered as int32; the pattern takes
  // both its name and its value type from that choice.
  EXPECT_EQ(made->get_fieldname(), CKeloString(u"code"));
  EXPECT_EQ(made->get_value_type(), legend_value_int32);
  EXPECT_EQ(made->get_boundary(), 1);

  f.select_tab(0);
  f.dlg.OnBnClickedPatternCopy();
  // The copy is put last and becomes the selected one. Its name counts on from the number in
  // brackets, 7 to 8.
  EXPECT_EQ(f.tab_names().back(), u"Rain(8)");
  EXPECT_EQ(f.dlg.get_selected_pattern()->size(), 2u) << "a deep copy with its items";
  EXPECT_NE(f.dlg.get_selected_pattern().get(), f.dlg.work()->patterns().front().get());

  while (f.dlg.tabs().GetItemCount() < 10) f.dlg.OnBnClickedPatternCopy();
  EXPECT_FALSE(f.enabled(ids::IDC_PATTERN_NEW));
  EXPECT_FALSE(f.enabled(ids::IDC_PATTERN_COPY));
  EXPECT_FALSE(f.enabled(ids::IDC_IMPORT));
  // The handlers themselves stop at ten too.
  f.dlg.OnBnClickedPatternCopy();
  // This script is meant to stay in the queue: run would have removed it, so a size of 1 proves
  // that the handler returned before it opened an editor.
  f.dlg.pattern_scripts.push_back([](CKeloLegendPatternEditDialog&) { return true; });
  f.dlg.OnBnClickedPatternNew();
  EXPECT_EQ(f.dlg.pattern_scripts.size(), 1u) << "no editor opened";
  // An eleventh pattern from a file is not read either.
  kelo_test::temp_tree tree;
  ASSERT_TRUE(f.dlg.ExportTo(from_utf8(tree.at("eleventh.legend"))));
  messages::shown.clear();
  // The file is a good one, exported just above, so only the limit can refuse it. That happens
  // without a message, unlike the refusal of a file that can't be read.
  EXPECT_FALSE(f.dlg.ImportFrom(from_utf8(tree.at("eleventh.legend"))));
  EXPECT_TRUE(messages::shown.empty());
  EXPECT_EQ(f.dlg.tabs().GetItemCount(), 10);
  EXPECT_EQ(f.dlg.work()->patterns().size(), 10u);
}

TEST(LegendSettingDialogGui, ItemsAddedEditedRefusedAndDeleted) {
  legend_pattern_ptr codes(new CLegendPatternImpl);
  codes->set_name(u"codes");
  // The value type sets the limits of the item editor: uint8 takes 0 to 255. Boundary 0 makes each
  // item stand for its exact value.
  codes->set_value_type(legend_value_uint8);
  codes->set_boundary(0);
  codes->append(u"10", u"ten", color_4<unsigned char>{200, 0, 0, 255}, 0);
  codes->append(u"20", u"twenty", color_4<unsigned char>{0, 200, 0, 255}, 0);
  fixture f(legend_of({codes}));
  auto type_value = [](CKeloLegendItemEditDialog& e, const std::u16string& value, const std::u16string& text) {
    e.SetDlgItemText(CKeloLegendItemEditDialog::IDC_VALUE, value);
    e.SetDlgItemText(CKeloLegendItemEditDialog::IDC_TEXT, text);
  };
  // 256 is no 8-bit value; the editor stays open, its message saying
  // which values are.
  f.dlg.item_scripts.push_back([&](CKeloLegendItemEditDialog& e) {
    type_value(e, u"256", u"big");
    return true;
  });
  f.dlg.OnBnClickedItemNew();
  // The refused 256 has added nothing, and the editor was closed as cancelled after its message.
  EXPECT_EQ(f.dlg.refused_oks, 1);
  ASSERT_EQ(messages::shown.size(), 1u);
  EXPECT_EQ(messages::shown[0], u"Please enter an integer between 0 and 255.");
  // 15 goes between the two; its row is selected.
  f.dlg.item_scripts.push_back([&](CKeloLegendItemEditDialog& e) {
    EXPECT_TRUE(IsWindowVisible(e.GetDlgItem(CKeloLegendItemEditDialog::IDC_COLOR)));
    EXPECT_FALSE(IsWindowVisible(e.GetDlgItem(CKeloLegendItemEditDialog::IDC_LINE)));
    EXPECT_FALSE(IsWindowVisible(e.GetDlgItem(CKeloLegendItemEditDialog::IDC_FILL)));
    type_value(e, u"15", u"fifteen");
    kv_map_gui::save_screenshot(e.GetWxWindow(), shot("legend_item_editor.png"));
    return true;
  });
  f.dlg.OnBnClickedItemNew();
  // New items are sorted in by value, with the highest at the top: 15 lands in row 1, between 20
  // and 10.
  EXPECT_EQ(f.column(1), (std::vector<std::u16string>{u"20", u"15", u"10"}));
  EXPECT_EQ(f.dlg.selected_row(), 1);
  // A duplicate is refused with its own message.
  messages::shown.clear();
  f.dlg.item_scripts.push_back([&](CKeloLegendItemEditDialog& e) {
    type_value(e, u"20", u"again");
    return true;
  });
  f.dlg.OnBnClickedItemNew();
  ASSERT_EQ(messages::shown.size(), 1u);
  EXPECT_EQ(messages::shown[0], text_of(keloview_text::legendItemDuplicate));
  EXPECT_EQ(f.column(1).size(), 3u);
  // Only the text changes: the item keeps its row.
  f.select_row(1);
  f.dlg.item_scripts.push_back([&](CKeloLegendItemEditDialog& e) {
    EXPECT_EQ(e.GetDlgItemText(CKeloLegendItemEditDialog::IDC_VALUE), u"15");
    e.SetDlgItemText(CKeloLegendItemEditDialog::IDC_TEXT, u"mid");
    return true;
  });
  f.dlg.OnBnClickedItemEdit();
  EXPECT_EQ(f.column(2), (std::vector<std::u16string>{u"twenty", u"mid", u"ten"}));
  EXPECT_EQ(f.dlg.selected_row(), 1);
  // A new value moves it to the top.
  f.dlg.item_scripts.push_back([&](CKeloLegendItemEditDialog& e) {
    e.SetDlgItemText(CKeloLegendItemEditDialog::IDC_VALUE, u"99");
    return true;
  });
  f.dlg.OnBnClickedItemEdit();
  EXPECT_EQ(f.column(1), (std::vector<std::u16string>{u"99", u"20", u"10"}));
  EXPECT_EQ(f.dlg.selected_row(), 0);
  // Deleting asks; No keeps the item, Yes removes it and selects the row below.
  messages::answer = Kelo::IDNO;
  // The message box answer stands for the user's choice. After Yes the row number stays 0, which
  // now holds 20.
  f.dlg.OnBnClickedItemDelete();
  EXPECT_EQ(f.column(1).size(), 3u);
  messages::answer = Kelo::IDYES;
  f.dlg.OnBnClickedItemDelete();
  EXPECT_EQ(f.column(1), (std::vector<std::u16string>{u"20", u"10"}));
  EXPECT_EQ(f.dlg.selected_row(), 0);
  // Nothing reached the caller's legend yet.
  EXPECT_EQ(f.value->patterns().front()->size(), 2u);
  EXPECT_TRUE(f.dlg.UpdateData(true));  // what OK does
  EXPECT_EQ(f.value->patterns().front()->size(), 2u);
  CKeloString v;
  // Patterns count their items from the lowest value, so index 1 is 20 although the list shows it
  // in row 0.
  f.value->patterns().front()->get_value(1, v, false);
  EXPECT_EQ(v, CKeloString(u"20"));
}

TEST(LegendSettingDialogGui, LineAndFillItemEditorsShowTheirPickers) {
  fixture f(legend_of({fill_pattern(), line_pattern()}));
  f.select_row(0);
  // An item of a fill pattern offers both the line and the fill picker, while one of a line
  // pattern offers just the line. The script returns false, so this visit changes nothing.
  f.dlg.item_scripts.push_back([&](CKeloLegendItemEditDialog& e) {
    EXPECT_FALSE(IsWindowVisible(e.GetDlgItem(CKeloLegendItemEditDialog::IDC_COLOR)));
    EXPECT_TRUE(IsWindowVisible(e.GetDlgItem(CKeloLegendItemEditDialog::IDC_LINE)));
    EXPECT_TRUE(IsWindowVisible(e.GetDlgItem(CKeloLegendItemEditDialog::IDC_FILL)));
    EXPECT_EQ(e.fill_picker().get_fillstyle().code2, 4) << "the item's own fill";
    kv_map_gui::save_screenshot(e.GetWxWindow(), shot("legend_item_editor_fill.png"));
    return false;
  });
  f.dlg.OnBnClickedItemEdit();
  f.select_tab(1);
  f.dlg.item_scripts.push_back([&](CKeloLegendItemEditDialog& e) {
    EXPECT_TRUE(IsWindowVisible(e.GetDlgItem(CKeloLegendItemEditDialog::IDC_LINE)));
    EXPECT_FALSE(IsWindowVisible(e.GetDlgItem(CKeloLegendItemEditDialog::IDC_FILL)));
    // Going into the value edit chooses the value button.
    e.OnBnClickedRadio(2);
    e.value_edit().SendMessage(WM_SETFOCUS);
    EXPECT_EQ(e.m_radio, 1);
    // A plus infinity for the new item.
    e.OnBnClickedRadio(0);
    return true;
  });
  f.dlg.OnBnClickedItemNew();
  const legend_pattern_ptr roads = f.dlg.get_selected_pattern();
  ASSERT_EQ(roads->size(), 3u);
  // The plus infinity sorts above every number, so it takes the last index, 2, after the pattern's
  // two own items. Its value class is what marks it, not a number.
  EXPECT_EQ(roads->get_value_class(2), 1);
}

TEST(LegendSettingDialogGui, ImportsRefusedOrAddedAndCancelKeepsTheLegend) {
  kelo_test::temp_tree tree;
  fixture f(three_kinds());
  // Every path lies in the temporary tree, including those of files that are never created.
  const auto path = [&](const std::string& name) { return CKeloString(from_utf8(tree.at(name))); };
  // Export, then import the same file: an equal pattern as a new tab.
  ASSERT_TRUE(f.dlg.ExportTo(path("elevation.legend")));
  ASSERT_TRUE(f.dlg.ImportFrom(path("elevation.legend")));
  EXPECT_EQ(f.tab_names().size(), 4u);
  EXPECT_TRUE(f.dlg.get_selected_pattern()->equals(*f.dlg.work()->patterns().front(), false));
  // A legend file's root instead of a pattern's.
  tree.file("legend.legend", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><legend active=\"0\"/>");
  tree.file("text.legend", "just text");
  // Three ways to fail: XML with the wrong root, no XML at all and no file. Each has to give
  // exactly one message that names the file, and the number of tabs must stay at four.
  for (const char* bad : {"legend.legend", "text.legend", "missing.legend"}) {
    SCOPED_TRACE(bad);
    messages::shown.clear();
    EXPECT_FALSE(f.dlg.ImportFrom(path(bad)));
    ASSERT_EQ(messages::shown.size(), 1u);
    EXPECT_TRUE(starts_like(messages::shown[0], keloview_text::legendPatternRefused)) << to_utf8(messages::shown[0]);
    EXPECT_NE(messages::shown[0].find(std::u16string(path(bad).GetString())), std::u16string::npos);
    EXPECT_EQ(f.tab_names().size(), 4u);
  }
  // A failed export says which file and keeps nothing half written.
  messages::shown.clear();
  // The export doesn't create missing folders, so the path can't be opened, and the check below
  // makes sure that not even the first folder was left behind.
  EXPECT_FALSE(f.dlg.ExportTo(path("no/such/folder/x.legend")));
  ASSERT_EQ(messages::shown.size(), 1u);
  EXPECT_NE(messages::shown[0].find(u"x.legend"), std::u16string::npos);
  EXPECT_FALSE(std::filesystem::exists(tree.at("no")));
  // Delete a pattern, add an item and a pattern too; then Cancel.
  f.select_tab(1);
  f.dlg.OnBnClickedPatternDelete();
  EXPECT_EQ(f.tab_names().size(), 3u);
  EXPECT_EQ(f.dlg.tabs().GetCurSel(), 1) << "the next tab takes the deleted one's place";
  f.select_tab(0);
  f.dlg.item_scripts.push_back([](CKeloLegendItemEditDialog& e) {
    // 50 lies between 0 and 100 and is no duplicate, so the working copy grows from four items to
    // five.
    e.SetDlgItemText(CKeloLegendItemEditDialog::IDC_VALUE, u"50");
    return true;
  });
  f.dlg.OnBnClickedItemNew();
  EXPECT_EQ(f.dlg.work()->patterns()[0]->size(), 5u);
  f.dlg.OnBnClickedPatternCopy();
  EXPECT_EQ(f.tab_names().size(), 4u);
  f.dlg.OnCancel();
  // None of the edits may show here: there are three patterns again, roads is in second place and
  // the first pattern still has its four items.
  ASSERT_EQ(f.value->patterns().size(), 3u);
  EXPECT_EQ(f.value->patterns()[1]->get_name(), CKeloString(u"roads"));
  EXPECT_EQ(f.value->patterns()[0]->size(), 4u);
}

// Here the connector opens the dialog modally itself, so no fixture or script can reach it. A
// timer fires inside the modal loop, finds the dialog among the open windows and works it from
// there.
TEST(LegendSettingDialogGui, TheConnectorRunsTheDialogAndOkReachesTheModule) {
  ASSERT_TRUE(kv_gui::load_library_texts());
  std::vector<std::string> log;
  recorder r(log, "m");
  CKeloPropertyLegendValue value(legend_of({color_pattern(u"depth", 3, 1, true)}));
  // The connector keeps the addresses of the recorder and the value. Both are declared before it
  // and so outlive it.
  legend_connector_ptr c(new CKeloLegendConnectorImpl(&r, u"Depth", &value));
  // Once the dialog runs: a copy of the pattern, then OK as the user presses it.
  CKeloLegendSettingDialog* running = nullptr;
  int kinds = 0;
  wxTimer press;
  press.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal() && !running) {
        // object_of leads from the wx window back to the dialog object. The cast gives null for
        // some other modal dialog, which is then passed over, and once running is set later ticks
        // do nothing.
        running = dynamic_cast<CKeloLegendSettingDialog*>(object_of(handle_of(d)));
        if (!running) continue;
        kinds = int(running->get_pattern_type());
        running->OnBnClickedPatternCopy();
        running->OnOK();
      }
  });
  // Must start before setting, which doesn't return until the dialog is closed. The timer repeats,
  // so it doesn't matter if the first ticks come before the dialog is up.
  press.Start(100);
  c->setting(nullptr);
  press.Stop();
  // The pointer is only compared with null, as the dialog may be gone once setting has returned.
  ASSERT_TRUE(running) << "the dialog ran";
  EXPECT_EQ(kinds, 1) << "the module limited the kinds before it showed";
  // The order counts: the module is told of the beginning first and of the legend after OK, each
  // once.
  EXPECT_EQ(log, (std::vector<std::string>{"m:begin", "m:legend"}));
  ASSERT_EQ(value->patterns().size(), 2u);
  // A name without a number in brackets gets (2) for its first copy. The result is read from
  // value, which the connector changed in place.
  EXPECT_EQ(value->patterns()[1]->get_name(), CKeloString(u"depth(2)"));
}

}  // namespace legend_setting_dialog_gui_test
