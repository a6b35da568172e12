// The library's cursors and push-pin picture, profile-bound path and folder
// values, the file-system completion of path edits and the browse button's
// initial folder.
#include <gtest/gtest.h>

#include <algorithm>

#include "kernel/foundation/tests/temp_tree.h"
#include "ui/controls/auto_complete.h"
#include "ui/controls/cursors.h"
#include "ui/controls/profile_data.h"
#include "ui/controls/tests/keloview_texts.h"
#include "ui/controls/tests/scripted_chooser.h"

namespace pictures_profile_test {

using namespace Kelo;
using kv_test::scripted_boxes;
using kv_test::scripted_chooser;

namespace {

// Each byte becomes one UTF-16 unit, so the result is right only for ASCII text. The comparisons
// with values made by from_utf8 rely on the temporary tree's paths being ASCII.
std::u16string u(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::u16string str(const CKeloString& s) { return std::u16string(s.GetString(), static_cast<std::size_t>(s.GetLength())); }

struct cursor_row {
  kwin::HICON (*load)();
  unsigned id;
  int x, y;
};

// Turns each entry of KELO_CURSORS into one initializer with its trailing comma, so the table
// follows the list and cannot leave out a cursor.
#define KELO_CURSOR_ROW(name, id, x, y) {name, id, x, y},
const cursor_row cursor_rows[] = {KELO_CURSORS(KELO_CURSOR_ROW)};
#undef KELO_CURSOR_ROW

}  // namespace

TEST(Pictures, CursorsLoadOnceWithTheirIdsAndHotSpots) {
  // Pins the length of the list: adding or removing a cursor has to be matched here. It is an
  // assertion because the loop below would prove little on a wrong table.
  ASSERT_EQ(std::size(cursor_rows), 29u);
  for (const cursor_row& r : cursor_rows) {
    const kwin::HICON first = r.load();
    ASSERT_NE(first, nullptr) << r.id;
    EXPECT_EQ(r.load(), first) << "the same handle on every call";
    EXPECT_EQ(kwin::CursorResourceId(first), r.id);
    EXPECT_EQ(kwin::CursorHotSpot(first), (kwin::POINT{r.x, r.y}));
    EXPECT_EQ(kwin::CursorSize(first), (kwin::SIZE{32, 32}));
  }
  EXPECT_EQ(kwin::CursorResourceId(LoadSizeNSCursor()), 2024u);
  EXPECT_EQ(kwin::CursorResourceId(LoadSizeNESWCursor()), 2025u);
  EXPECT_EQ(kwin::CursorResourceId(LoadSizeNWSECursor()), 2026u);
  // An id without a cursor picture yields null, not a default cursor.
  EXPECT_EQ(kwin::LoadCursorPicture(keloview_module(), 99, {0, 0}), nullptr);
}

TEST(Pictures, PushPinAt32PixelsWithItsAnchor) {
  const ImageResourceInfo& pin = LoadDefaultPushPinImage();
  // Compares addresses, not contents: repeated calls must hand out the same object, so callers may
  // keep the reference.
  EXPECT_EQ(&LoadDefaultPushPinImage(), &pin);
  EXPECT_EQ(pin.anchor_x, 25);
  EXPECT_EQ(pin.anchor_y, 2);
  ASSERT_FALSE(pin.image.empty());
  EXPECT_EQ(pin.image.width(), 32);
  EXPECT_EQ(pin.image.height(), 32);
}

// Gives each test its own scratch folder and a file chooser that answers from a script. The
// chooser installs itself on construction and puts the previous one back on destruction, so Browse
// opens no real dialog while a test runs.
class ProfileValues : public testing::Test {
 protected:
  // Names and messages come from the library's resources, so these must be loaded before a value
  // is built. A failed assertion in SetUp keeps the test body from running.
  void SetUp() override { ASSERT_TRUE(kv_test::load_keloview_texts()); }
  kelo_test::temp_tree tree;
  scripted_chooser chooser;
};

TEST_F(ProfileValues, FolderValueChecksAndBrowses) {
  // The folder is never created. This lets the test tell the unchanged value, which passes
  // although it is missing, from a changed value, which is really checked.
  pathname bound(from_utf8(tree.at("missing")));
  CKeloFolderData folder(keloview_text::labelZScale, keloview_resources(), bound, false);
  EXPECT_EQ(str(folder.Name()), kv_test::text_of(keloview_text::labelZScale));
  scripted_boxes boxes(Kelo::IDNO);
  EXPECT_TRUE(folder.Verify()) << "unchanged from the bound variable";
  // Three blanks in front and two behind must be gone when the value is read back; a path kept
  // with its blanks would name a different folder.
  const std::u16string padded = u"   " + u(tree.at("other")) + u"  ";
  folder.SetValue(pathname(padded.c_str()));
  EXPECT_EQ(std::u16string(folder.Value().c_str()), u(tree.at("other")));
  EXPECT_FALSE(folder.Verify()) << "missing, and the user refuses to create it";
  // Exactly one box: the first Verify on the unchanged value stayed silent, and only the second
  // one asked about creating the folder.
  EXPECT_EQ(boxes.shown.size(), 1u);
  folder.SetValue(pathname(u""));
  EXPECT_FALSE(folder.Verify());
  EXPECT_EQ(boxes.shown.back().text,
            str(keloview_resources().formatString(keloview_text::folderNotSpecified, folder.Name().GetString())));
  EXPECT_EQ(boxes.shown.back().style, 48u);

  // One step is queued, for the first Browse only. The second Browse below finds the queue empty,
  // is offered no path and so ends as a cancel.
  chooser.steps.push_back({{u(tree.root())}});
  EXPECT_TRUE(folder.Browse(nullptr));
  EXPECT_EQ(chooser.requests[0].what, kwin::chooser_request::kind::folder);
  EXPECT_EQ(chooser.requests[0].title, kv_test::text_of(keloview_text::selectFolder));
  EXPECT_TRUE(folder.Verify());
  // Browse and Verify work on the value's own copy; Apply carries it to the bound variable.
  folder.Apply();
  EXPECT_EQ(std::u16string(bound.c_str()), u(tree.root()));
  EXPECT_FALSE(folder.Browse(nullptr)) << "cancelled";
  folder.SetValue(pathname(u"/x"));
  // Drops the unapplied "/x" and reads the bound variable again, which has held the tree's root
  // since Apply.
  folder.InitValue();
  EXPECT_EQ(folder.Value(), bound);
  EXPECT_FALSE(folder.IsReadOnly());
}

TEST_F(ProfileValues, FileValueChecksAndBrowses) {
  tree.file("data/rain.csv");
  // old.csv is never created, while the line above makes the folder data and rain.csv in it. The
  // test thus has a missing bound path, an existing folder and an existing file to choose from.
  pathname bound(from_utf8(tree.at("data/old.csv")));
  CKeloPathData file(keloview_text::labelZScale, keloview_resources(), bound, CKeloString(u"CSV|*.csv||"), true);
  EXPECT_TRUE(file.IsReadOnly());
  scripted_boxes boxes;
  EXPECT_TRUE(file.Verify()) << "unchanged, although it does not exist";
  file.SetValue(pathname(from_utf8(tree.at("data"))));
  EXPECT_TRUE(file.Verify()) << "a folder is something that exists";
  file.SetValue(pathname(from_utf8(tree.at("data/none.csv"))));
  EXPECT_FALSE(file.Verify());
  EXPECT_EQ(boxes.shown.back().text,
            str(keloview_resources().formatString(keloview_text::fileNotExists, u(tree.at("data/none.csv")).c_str())));
  // A single blank is trimmed to nothing, so the message is the one for an unspecified file and
  // not the one for a missing file.
  file.SetValue(pathname(u" "));
  EXPECT_FALSE(file.Verify());
  EXPECT_EQ(boxes.shown.back().text,
            str(keloview_resources().formatString(keloview_text::fileNotSpecified, file.Name().GetString())));

  // Sets a missing file again so that the request's initial name can be checked: the chooser
  // starts from the edited value, even if that does not exist, and not from the bound variable.
  file.SetValue(pathname(from_utf8(tree.at("data/none.csv"))));
  chooser.steps.push_back({{u(tree.at("data/rain.csv"))}});
  EXPECT_TRUE(file.Browse(nullptr));
  // The reference points into the chooser's vector, and another Browse would add a request and
  // could move it. It stays valid because none follows in this test.
  const kwin::chooser_request& r = chooser.requests[0];
  EXPECT_EQ(r.what, kwin::chooser_request::kind::open_file);
  EXPECT_EQ(r.flags, 0x80180Cu);
  EXPECT_EQ(r.filter, u"CSV|*.csv||");
  EXPECT_EQ(r.initial_name, u(tree.at("data/none.csv")));
  EXPECT_TRUE(r.choice_items.empty());
  EXPECT_EQ(std::u16string(file.Value().c_str()), u(tree.at("data/rain.csv")));
  EXPECT_TRUE(file.Verify());
}

TEST(PathCompletion, OffersEntriesOfTheTypedFolder) {
  kelo_test::temp_tree tree;
  tree.file("rain/gauge_a.csv");
  tree.file("rain/gauge_b.csv");
  tree.file("rain/river.shp");
  tree.dir("rain/gauges");
  kwin::filesystem_completion list;
  const std::u16string root = u(tree.root());
  // The prefix "gau" picks both CSV files and the folder but not river.shp. A folder is offered
  // with a trailing separator, so typing can go on inside it.
  EXPECT_EQ(list.complete(root + u"/rain/gau"),
            (std::vector<std::u16string>{root + u"/rain/gauge_a.csv", root + u"/rain/gauge_b.csv", root + u"/rain/gauges/"}));
  // The typed separators are kept in the offer; with slashes put in their place the offer would no
  // longer begin with the text in the edit.
  EXPECT_EQ(list.complete(root + u"\\rain\\ri"), (std::vector<std::u16string>{root + u"\\rain\\river.shp"}));
  EXPECT_TRUE(list.complete(root + u"/nothing/x").empty());
  EXPECT_TRUE(list.complete(u"rain/g").empty()) << "relative names need a working folder";
  // The same kind of relative text that gave nothing above now resolves against this folder.
  // "rain/gauges" matches just the folder, since gauge_a.csv and gauge_b.csv do not start with
  // "gauges".
  list.set_working_folder(root);
  EXPECT_EQ(list.complete(u"rain/gauges").size(), 1u);
  // Empty text offers nothing even with a working folder set, so clearing the edit does not list
  // that folder.
  EXPECT_TRUE(list.complete(u"").empty());
}

TEST(BrowseButton, InitialFolderIsAFullPathWithATrailingSeparator) {
  CKeloBrowseFileNameButton button(1300, 1, CKeloString(), CKeloString(), pathname(), kwin::DWORD(-1), true);
  button.SetInitialDir(pathname(u"/data/project"));
  // Slashes become backslashes and one is added at the end: "/data/project" turns into
  // "\data\project\".
  EXPECT_EQ(std::u16string(button.InitialDir().c_str()), u"\\data\\project\\");
  button.SetInitialDir(pathname());
  // An empty folder stays empty. A separator added here would turn "no initial folder" into the
  // root.
  EXPECT_TRUE(button.InitialDir().empty());
  button.OnBnClicked();  // no window, no parent: nothing happens
}

TEST(AutoCompleteEdit, WithoutAnEditNothingIsHeld) {
  CKeloAutoCompleteListEditCtrl edit;
  // Init fails when there is no edit to attach to and creates no list, so the later call to set a
  // working folder has nothing to act on and reports false as well.
  EXPECT_FALSE(edit.Init(0, CKeloAutoCompleteListEditCtrl::ACLO_CURRENTDIR));
  EXPECT_EQ(edit.List(), nullptr);
  EXPECT_FALSE(edit.SetCurrentWorkingDirectory(pathname(u"/")));
}

}  // namespace pictures_profile_test
