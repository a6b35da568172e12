// The dialogs in front of project and point-data operations: the
// save-project dialog's guide and checks, the import-project dialog's ticks
// and pruning, and the point-data dialog's column rules, also run by the
// point-data loader through its dialog hook.
#include <gtest/gtest.h>
#include <wx/dialog.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Drives the three dialogs in two ways: held open modelessly by a guard object, with their members
// called directly, or inside DoModal with a step queued beforehand that finds the dialog, posts
// its actions and leaves the loop running until OnOK ends it. Expected texts are built from the
// same resource table the dialogs are created with, so each test loads that table first. Files and
// folders live in scratch trees, one per test or per table row. Values are set on a dialog before
// it is created and read back through control ids or members.
#define KELO_TEST_DATA_DIR KELO_GUI_TEST_DATA "/../../data"
#include "kernel/foundation/tests/temp_tree.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/controls/tests/keloview_texts.h"
#include "ui/framework/import_project_dialog.h"
#include "ui/framework/item_mgr.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/project.h"
#include "ui/framework/save_project_dialog.h"
#include "ui/gis/pointdata/import_lp_data_dialog.h"
#include "ui/gis/pointdata/lp_data.h"
#include "ui/tests/scripted_dialogs.h"

namespace project_dialogs_gui_test {

using namespace Kelo;
using kelo_test::temp_tree;
using kv_test::text_of;

namespace {

// Formats a resource text with one argument, so an expected value follows the loaded table and not
// a copy of its wording. The result is copied out by length into a std::u16string, the type the
// control texts are compared as.
std::u16string format_of(unsigned id, const std::u16string& arg) {
  const CKeloString s = keloview_resources().formatString(id, arg.c_str());
  return std::u16string(s.GetString(), static_cast<std::size_t>(s.GetLength()));
}

// Scratch paths come as UTF-8 std::string while controls and message boxes speak UTF-16; this
// bridges the two, taking the length from the converted string.
std::u16string u16(const std::string& s) {
  const CKeloString w = from_utf8(s.c_str());
  return std::u16string(w.GetString(), static_cast<std::size_t>(w.GetLength()));
}

// Looks the control up on each call, so the answer is the state at that moment and can be asked
// again after a change.
bool enabled(const kwin::CDialog& dlg, int id) { return kwin::IsWindowEnabled(dlg.GetDlgItem(id)); }

// Keeps a dialog window open for the length of a scope. It holds only a reference, so the dialog
// object must be declared before the guard; the guard is then destroyed first and closes the
// window while the dialog still exists.
template <class D>
class open_dialog {
 public:
  explicit open_dialog(D& d) : dlg(d) {
    // Create gives 1 on success. The result is kept in ok because a constructor cannot use the
    // ASSERT macros; the test asserts it before touching controls.
    ok = dlg.Create(D::IDD, &keloview_resources(), nullptr) == 1;
    if (ok) dlg.GetWxWindow()->Show();
    // Gives the event loop a turn after Show, before the test reads texts, states or focus.
    kv_gui::pump(20);
  }
  ~open_dialog() {
    // Runs even when Create failed, since the guard is destroyed in either case.
    dlg.DestroyWindow();
    kv_gui::pump(10);
  }
  D& dlg;
  bool ok = false;
};

// Setting the text is followed by a change notice sent by hand, with the control id in the low
// word and EN_CHANGE in the high word, as if the user had typed. SendMessage returns after the
// handler has run, so the guide and the Save button can be checked on the next line.
void type_into(CKeloSaveProjectDialog& d, unsigned id, const std::u16string& text) {
  d.SetDlgItemText(static_cast<int>(id), text);
  kwin::SendMessage(d.GetSafeHwnd(), kwin::WM_COMMAND, kwin::MAKEWPARAM(id, kwin::EN_CHANGE), 0);
}

}  // namespace

TEST(SaveProjectDialogGui, GuideShowsTheTargetOrThePlaceholders) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  temp_tree tree;
  tree.dir("projects");
  CKeloSaveProjectDialog d;
  d.m_name = u"Flood";
  d.m_location = tree.path("projects");
  open_dialog<CKeloSaveProjectDialog> o(d);
  ASSERT_TRUE(o.ok);
  // The location is given without a trailing slash, but the guide joins it with one: scratch
  // folder, "/projects/", then "Flood".
  const std::u16string folder = u16(tree.at("projects") + "/");
  EXPECT_EQ(d.GetDlgItemText(CKeloSaveProjectDialog::IDC_STC_GUIDE),
            format_of(keloview_text::projectSaveGuide, folder + u"Flood"));
  EXPECT_TRUE(enabled(d, kwin::IDOK));
  // The completion folder also ends in a slash, although m_location does not.
  EXPECT_EQ(d.CompletionFolder().string(), from_utf8((tree.at("projects") + "/").c_str()));

  // Dots and blanks only: the name placeholder, Save disabled.
  type_into(d, CKeloSaveProjectDialog::IDC_EDT_NAME, u" .. ");
  // " .. " has nothing left once dots and blanks are trimmed, so the folder is still shown and the
  // bracketed placeholder takes the place of the name.
  EXPECT_EQ(d.GetDlgItemText(CKeloSaveProjectDialog::IDC_STC_GUIDE),
            format_of(keloview_text::projectSaveGuide,
                      folder + u"<" + text_of(keloview_text::projectNamePlaceholder) + u">"));
  EXPECT_FALSE(enabled(d, kwin::IDOK));
  // No location: the location placeholder.
  type_into(d, CKeloSaveProjectDialog::IDC_EDT_NAME, u"Flood");
  // The name was put back first, so the location alone is at fault now. Two blanks count as no
  // location, and the placeholder then stands alone, without the name behind it.
  type_into(d, CKeloSaveProjectDialog::IDC_EDT_LOCATION, u"  ");
  EXPECT_EQ(d.GetDlgItemText(CKeloSaveProjectDialog::IDC_STC_GUIDE),
            format_of(keloview_text::projectSaveGuide,
                      u"<" + text_of(keloview_text::projectLocationPlaceholder) + u">"));
  EXPECT_FALSE(enabled(d, kwin::IDOK));
}

TEST(SaveProjectDialogGui, ChecksOnSave) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  // One attempt to save: what is typed, how the message boxes are answered, and what must come of
  // it.
  struct row {
    const char* what;
    std::u16string name;
    std::string location;  // below the scratch folder
    // Answers to the message boxes in the order they appear. Rows without any rely on the IDCANCEL
    // given to the scripted boxes below.
    std::vector<int> answers;
    bool accepted;
    unsigned text;  // the last box shown (0: none)
    // Control that must have the focus after a refusal, so the user lands on the field to correct;
    // 0 skips the check.
    unsigned focus;
  } rows[] = {
      {"dots and spaces only", u" . . ", "projects", {}, false, keloview_text::projectNamePlaceholder,
       CKeloSaveProjectDialog::IDC_EDT_NAME},
      {"characters not allowed in file names", u"a/b", "projects", {}, false, keloview_text::projectNameInvalid,
       CKeloSaveProjectDialog::IDC_EDT_NAME},
      {"no location", u"Flood", "", {}, false, keloview_text::projectLocationPlaceholder,
       CKeloSaveProjectDialog::IDC_EDT_LOCATION},
      {"new project in an existing location", u" Flood. ", "projects", {}, true, 0, 0},
      {"existing project folder, No", u"Taken", "projects", {IDNO}, false, keloview_text::projectFolderExists,
       CKeloSaveProjectDialog::IDC_EDT_NAME},
      {"existing project folder, Yes", u"Taken", "projects", {IDYES}, true, keloview_text::projectFolderExists, 0},
      {"missing location, Yes", u"Flood", "new/place", {IDYES}, true, keloview_text::queryCreateProjectLocation, 0},
      {"missing location, No", u"Flood", "new/place", {IDNO}, false, keloview_text::queryCreateProjectLocation,
       CKeloSaveProjectDialog::IDC_EDT_LOCATION},
  };
  for (const row& r : rows) {
    // A new tree and dialog for each row, so nothing one row leaves behind can decide the next.
    temp_tree tree;
    // One call prepares two cases: "projects" is an existing location, and "Taken" inside it is an
    // existing project folder, while "Flood" is free.
    tree.dir("projects/Taken");
    CKeloSaveProjectDialog d;
    open_dialog<CKeloSaveProjectDialog> o(d);
    ASSERT_TRUE(o.ok);
    d.SetDlgItemText(CKeloSaveProjectDialog::IDC_EDT_NAME, r.name);
    // The "no location" row needs a really empty field; sending the empty string through tree.at
    // would give a path in the scratch folder instead.
    d.SetDlgItemText(CKeloSaveProjectDialog::IDC_EDT_LOCATION, r.location.empty() ? u"" : u16(tree.at(r.location)));
    kv_test::scripted_boxes boxes(IDCANCEL);
    boxes.answers = r.answers;
    // Runs the checks behind OK without pressing the button, which the dialog may have disabled
    // for a bad name. False means the input was refused.
    EXPECT_EQ(d.UpdateData(true), r.accepted) << r.what;
    if (r.text == 0) {
      EXPECT_TRUE(boxes.shown.empty()) << r.what;
    } else {
      ASSERT_FALSE(boxes.shown.empty()) << r.what;
      // The last box is the one that decided the outcome, so it is compared and not the first.
      const std::u16string& shown = boxes.shown.back().text;
      // The two questions name different paths: the existing-folder box shows location plus name,
      // such as projects/Taken, while the create question shows the location alone, such as
      // new/place. The remaining texts take no argument.
      if (r.text == keloview_text::projectFolderExists)
        EXPECT_EQ(shown, format_of(r.text, u16(tree.at(r.location) + "/" + to_utf8(CKeloString(r.name.c_str())))))
            << r.what;
      else if (r.text == keloview_text::queryCreateProjectLocation)
        EXPECT_EQ(shown, format_of(r.text, u16(tree.at(r.location)))) << r.what;
      else
        EXPECT_EQ(shown, text_of(r.text)) << r.what;
    }
    if (r.focus) { EXPECT_EQ(kwin::GetFocus(), d.GetDlgItem(static_cast<int>(r.focus))) << r.what; }
    if (r.accepted) {
      // The name is stored trimmed, so the row typed as " Flood. " is compared through the
      // dialog's own TrimName and not with the raw input.
      EXPECT_EQ(to_utf8(d.m_name), to_utf8(CKeloSaveProjectDialog::TrimName(CKeloString(r.name.c_str())))) << r.what;
      EXPECT_EQ(d.m_location.native(), tree.at(r.location)) << r.what;
      EXPECT_FALSE(tree.exists("new")) << "the caller creates the folder";
    }
  }
}

namespace {

// A leaf that can be ticked in the dialog but may still refuse the import: HasImportState is true
// whatever m_allow says. That allows the case of a marked leaf that has to be pruned on OK.
class import_leaf : public CKeloProjectItemImpl {
 public:
  import_leaf(CKeloProjectItemImpl* parent, const CKeloString& name, bool allow)
      : CKeloProjectItemImpl(parent, name), m_allow(allow) {}
  const char16_t* TagName() const override { return u"Leaf"; }
  bool AllowImport() const override { return m_allow; }
  bool HasImportState() const override { return true; }

 private:
  bool m_allow;
};

// An item with children of its own. The collection gets no loader because the children are created
// in code, and it is registered with Add in the constructor.
class import_folder : public CKeloProjectItemMgrImpl {
 public:
  import_folder(CKeloProjectItemImpl* parent, const CKeloString& name)
      : CKeloProjectItemMgrImpl(parent, name), items(this, nullptr) {
    Add(items);
  }
  const char16_t* TagName() const override { return u"Folder"; }
  bool HasImportState() const override { return true; }
  CKeloProjectItemCollection items;
};

// A source project built in memory. It carries the IMPORT_SOURCE flag, as a project read for
// import does.
class import_project : public CKeloProjectImpl {
 public:
  explicit import_project(CKeloModule& module)
      : CKeloProjectImpl(module, u"Source", IMPORT_SOURCE), items(this, nullptr) {
    Add(items);
  }
  // Closing has to happen in this destructor: its body runs while items still exists, whereas the
  // base class destructor runs after that member is gone.
  ~import_project() override { CloseProject(); }
  const char16_t* TagName() const override { return u"Project"; }
  CKeloProjectItemCollection items;
};

// Names in collection order, so a comparison also catches a changed order.
std::vector<std::string> names(const CKeloProjectItemCollection& items) {
  std::vector<std::string> out;
  for (const auto& d : items) out.push_back(to_utf8(d.item->Name()));
  return out;
}

}  // namespace

TEST(ImportProjectDialogGui, TicksMarkBranchesAndOkPrunes) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  CKeloModuleMgr mgr;
  CKeloModule module{mgr};
  {
    CKeloImportProjectDialog none;
    // The -1 has to come back without entering a modal loop, since no scripted step is queued yet
    // that could end one.
    EXPECT_EQ(none.DoModal(), -1) << "no source project";
  }
  // The tree built here is Source with "roads" and "unmarked", and "roads" with "kept" and
  // "refused". The raw pointers stay valid through the collections that hold the items, so after
  // DoModal only the folder and the project are used; the other leaves may have been pruned.
  intrusive_ptr<import_project> source(new import_project(module));
  auto* folder = new import_folder(source.get(), u"roads");
  source->items.AddObject(nullptr, intrusive_ptr<CKeloProjectItemImpl>(folder), true, false);
  auto* kept = new import_leaf(folder, u"kept", true);
  folder->items.AddObject(nullptr, intrusive_ptr<CKeloProjectItemImpl>(kept), true, false);
  auto* refused = new import_leaf(folder, u"refused", false);
  folder->items.AddObject(nullptr, intrusive_ptr<CKeloProjectItemImpl>(refused), true, false);
  auto* unmarked = new import_leaf(source.get(), u"unmarked", true);
  source->items.AddObject(nullptr, intrusive_ptr<CKeloProjectItemImpl>(unmarked), true, false);

  kv_test::scripted_dialogs script;
  // The step is called when the modal dialog opens. Returning wxID_NONE leaves the dialog running;
  // returning wxID_CANCEL ends it, so an unexpected dialog fails the test and does not hang it.
  script.steps.push_back([&](wxDialog* window) {
    auto* d = dynamic_cast<CKeloImportProjectDialog*>(kwin::object_of(kwin::handle_of(window)));
    EXPECT_NE(d, nullptr);
    if (!d) return wxID_CANCEL;
    // The actions are posted to run inside the modal loop, after this step has returned. The
    // pointers are therefore captured by value.
    window->CallAfter([d, folder, kept, unmarked] {
      CKeloTreeCtrl& tree = d->Tree();
      // Finds the tree node by item pointer on each use, searching from the root.
      auto node = [&](CKeloProjectItemImpl* item) { return tree.GetRootItem().FindItem(item); };
      ASSERT_TRUE(node(kept));
      EXPECT_EQ(d->GetTreeItemState(tree.GetRootItem()), 1 + 8) << "the project has no box";
      EXPECT_FALSE(enabled(*d, kwin::IDOK)) << "nothing marked";
      // Ticking the folder marks its branch.
      d->OnProjectTreeCheckStateChanged(node(folder).TreeItem(), 1);
      // Only the folder was ticked, yet the leaf below it has the mark: the handler passes the
      // tick down the branch. It is called directly, as the tree would do after a click.
      EXPECT_TRUE(kept->HasMiscFlag(PROJECT_ITEM_IMPORT_MARK));
      EXPECT_EQ(node(kept).GetState(), 1) << "checked";
      EXPECT_TRUE(enabled(*d, kwin::IDOK));
      // Unticking the last marked item disables Import again.
      d->OnProjectTreeCheckStateChanged(node(folder).TreeItem(), 0);
      EXPECT_FALSE(enabled(*d, kwin::IDOK));
      // Sets up the final state for OK: "kept" and "refused" are marked through their folder,
      // "unmarked" is explicitly not.
      d->OnProjectTreeCheckStateChanged(node(folder).TreeItem(), 1);
      d->OnProjectTreeCheckStateChanged(node(unmarked).TreeItem(), 0);
      d->OnOK();
    });
    return wxID_NONE;
  });
  CKeloImportProjectDialog d;
  // The dialog shares this project and prunes it in place, which is why the result is read from
  // the source collections afterwards.
  d.m_sourceProject = source;
  EXPECT_EQ(d.DoModal(), kwin::IDOK);
  // The marked leaf that allows import stays with its folder; the marked
  // one whose class refuses import and the unmarked one go.
  EXPECT_EQ(names(source->items), std::vector<std::string>{"roads"});
  EXPECT_EQ(names(folder->items), std::vector<std::string>{"kept"});
}

TEST(ImportLPDataDialogGui, StartingColumnsAndTheRulesForOk) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  struct row {
    const char* what;
    std::uint32_t count;
    int elevation;  // the caller's elevation column
    // Column index per kind, in the order X, Y, elevation and the three colours, counted from 0.
    // -1 means the kind is not used and -2 that a needed choice is still open: with 3 columns and
    // no elevation given, the third entry is -2 and OK stays disabled. With 4 columns the first
    // one is skipped, giving 1, 2, 3.
    std::vector<int> expected;
    bool ok;
    unsigned missing;  // the text beside OK, 0 for none
  } rows[] = {
      {"3 columns, no elevation given", 3, -1, {0, 1, -2, -1, -1, -1}, false, keloview_text::lpDataMissingElevation},
      {"3 columns, elevation given", 3, 2, {0, 1, 2, -1, -1, -1}, true, 0},
      {"4 columns", 4, 3, {1, 2, 3, -1, -1, -1}, true, 0},
      {"6 columns", 6, -1, {0, 1, 2, 3, 4, 5}, true, 0},
  };
  // Wrapped to the width of its place.
  const auto missing = [](const CKeloImportLPDataDialog& d) {
    std::u16string text = d.GetDlgItemText(CKeloImportLPDataDialog::IDC_STC_MISSING);
    std::replace(text.begin(), text.end(), u'\n', u' ');
    return text;
  };
  for (const row& r : rows) {
    CKeloImportLPDataDialog d;
    d.m_file = u"/data/points.txt";
    d.m_cs = CoordinateSystem(cs_proj_jpr_jgd, 9);
    d.m_columnCount = r.count;
    // Slot 2 is the elevation, the same position as in the expected lists.
    d.m_columns[2] = r.elevation;
    // The preview lines are uneven on purpose: three cells, none, and four, which is more than the
    // 3 columns of the first rows. The dialog has to cope with each of them.
    d.m_preview = {{u"1", u"2", u"3"}, {}, {u"4", u"5", u"6", u"7"}};
    open_dialog<CKeloImportLPDataDialog> o(d);
    ASSERT_TRUE(o.ok) << r.what;
    std::vector<int> got;
    for (int k = 0; k < CKeloImportLPDataDialog::column_kinds; ++k) got.push_back(d.SelectedColumn(k));
    EXPECT_EQ(got, r.expected) << r.what;
    EXPECT_EQ(enabled(d, kwin::IDOK), r.ok) << r.what;
    EXPECT_EQ(missing(d), r.missing ? text_of(r.missing) : std::u16string()) << r.what;
    // The button stays hidden because m_allShown is left unset in these rows.
    EXPECT_FALSE(kwin::IsWindowVisible(d.GetDlgItem(CKeloImportLPDataDialog::IDC_BTN_IMPORT_ALL))) << r.what;
  }

  // Colour columns all or none; no column twice; the system must be defined.
  CKeloImportLPDataDialog d;
  d.m_columnCount = 6;
  // Shown and enabled are separate switches, and the second is not the last word: the button is
  // still disabled below when the column rules fail.
  d.m_allEnabled = d.m_allShown = true;
  d.m_preview = {{u"1", u"2", u"3", u"4", u"5", u"6"}};
  open_dialog<CKeloImportLPDataDialog> o(d);
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(d.GetDlgItemText(CKeloImportLPDataDialog::IDC_EDT_CS), std::u16string(CoordinateSystem().name().GetString()));
  EXPECT_FALSE(enabled(d, kwin::IDOK)) << "no coordinate system";
  EXPECT_EQ(missing(d), text_of(keloview_text::lpDataNoCoordinateSystem));
  {
    kv_test::scripted_boxes boxes;
    // The same rule is applied on saving, not just by the disabled button, and there it reports
    // its text in a message box.
    EXPECT_FALSE(d.UpdateData(true));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, text_of(keloview_text::lpDataNoCoordinateSystem));
  }
  d.SetCoordinateSystem(CoordinateSystem(cs_geog_grs, 0));
  // A geographic system turns the label of the X row into latitude; the projected system set
  // further down turns it back into X.
  EXPECT_EQ(d.GetDlgItemText(CKeloImportLPDataDialog::IDC_STC_X), text_of(keloview_text::lpDataLabelLatitude));
  EXPECT_TRUE(enabled(d, kwin::IDOK));
  EXPECT_TRUE(enabled(d, CKeloImportLPDataDialog::IDC_BTN_IMPORT_ALL));
  // The selection starts as 0 to 5. Taking away the last colour leaves columns 3 and 4 chosen, two
  // of the three.
  ASSERT_TRUE(d.SelectColumn(5, -1));
  EXPECT_FALSE(enabled(d, kwin::IDOK)) << "two of three colours";
  EXPECT_EQ(missing(d), text_of(keloview_text::lpDataColoursAllOrNone));
  EXPECT_FALSE(enabled(d, CKeloImportLPDataDialog::IDC_BTN_IMPORT_ALL));
  ASSERT_TRUE(d.SelectColumn(4, -1));
  ASSERT_TRUE(d.SelectColumn(3, -1));
  EXPECT_TRUE(enabled(d, kwin::IDOK)) << "no colours";
  // Moves Y onto column 0, which X already holds. The selection itself is accepted; the clash is
  // reported by the text and the disabled OK.
  ASSERT_TRUE(d.SelectColumn(1, 0));
  EXPECT_FALSE(enabled(d, kwin::IDOK)) << "X and Y in one column";
  EXPECT_EQ(missing(d), text_of(keloview_text::lpDataColumnTwice));
  // Column 4 is free again because the colours were cleared, so this ends the clash.
  ASSERT_TRUE(d.SelectColumn(1, 4));
  d.SetCoordinateSystem(CoordinateSystem(cs_proj_utm_n, 54));
  EXPECT_EQ(d.GetDlgItemText(CKeloImportLPDataDialog::IDC_EDT_CS), std::u16string(CoordinateSystem(cs_proj_utm_n, 54).name().GetString()));
  EXPECT_EQ(d.GetDlgItemText(CKeloImportLPDataDialog::IDC_STC_X), text_of(keloview_text::lpDataLabelX));
  EXPECT_TRUE(d.UpdateData(true));
  // Changing the coordinate system left the columns alone: X in 0, Y in 4, elevation in 2 and no
  // colours. UpdateData has written them to the member the caller reads.
  EXPECT_EQ(std::vector<int>(std::begin(d.m_columns), std::end(d.m_columns)),
            (std::vector<int>{0, 4, 2, -1, -1, -1}));
}

TEST(ImportLPDataDialogGui, TheLoaderAsksThroughTheDialog) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  // Sets the loader's static dialog hook; the last line of the test clears it again, so later
  // loads in this process do not open a dialog.
  install_lp_data_import_dialog();
  temp_tree tree;
  // The first column holds the longitudes and the second the latitudes, the reverse of the X and Y
  // order in a geographic system.
  tree.file("points.txt", "139.5,35.5,10\n139.6,35.6,20\n");
  kv_test::scripted_dialogs script;
  script.steps.push_back([](wxDialog* window) {
    auto* d = dynamic_cast<CKeloImportLPDataDialog*>(kwin::object_of(kwin::handle_of(window)));
    EXPECT_NE(d, nullptr);
    if (!d) return wxID_CANCEL;
    window->CallAfter([d] {
      EXPECT_EQ(d->m_columnCount, 3u);
      EXPECT_FALSE(enabled(*d, kwin::IDOK)) << "elevation not chosen yet";
      d->SetCoordinateSystem(CoordinateSystem(cs_geog_grs, 0));
      // Swaps the first two columns. After this call X and Y both point to column 1 until the next
      // line moves Y to column 0; that is allowed because the rules count at OK, not during the
      // selection.
      d->SelectColumn(0, 1);
      d->SelectColumn(1, 0);
      d->SelectColumn(2, 2);
      d->OnOK();
    });
    return wxID_NONE;
  });
  LPData data;
  LPData::CLoadState state;
  state.set_last();
  ASSERT_TRUE(data.load(tree.path("points.txt"), state, nullptr)) << to_utf8(data.get_error_message());
  EXPECT_EQ(data.points().size(), 2u);
  LPData::Conf conf;
  // The test never writes points.def: the loader stored the choice beside the data file, and the
  // indices read back are those picked in the dialog, 1, 0, 2 and no colours.
  ASSERT_TRUE(LPData::load_defs(tree.path("points.def"), conf));
  EXPECT_EQ(std::vector<int>(std::begin(conf.indices), std::end(conf.indices)),
            (std::vector<int>{1, 0, 2, -1, -1, -1}));
  LPData::set_import_dialog(nullptr);
}

}  // namespace project_dialogs_gui_test
